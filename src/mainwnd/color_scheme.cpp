/*
 * Makes the window follow the desktop's light or dark preference. DesktopColorScheme reads an
 * environment override or asks the desktop portal over the session D-Bus. Apply switches to the
 * Fusion style with DarkPalette or LightPalette only when the darkness of the current palette
 * disagrees. FollowDesktopColorScheme applies this once; without the override it also registers a
 * PortalWatcher that applies it again on each portal SettingChanged signal.
 */
#include "mainwnd/color_scheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>

#include "common/ui/tones.h"

namespace corvane {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";

// The portal's color-scheme value: 0 no preference, 1 dark, 2 light.
ColorScheme FromPortal(const QVariant& value) {
    QVariant v = value;
    // A D-Bus reply can wrap the value in one or more QDBusVariant layers; unwrapping until a
    // plain value remains lets toUInt read the number.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    // Any other value counts as no preference, including one that fails to convert, because toUInt
    // then gives 0.
    switch (v.toUInt()) {
        case 1:
            return ColorScheme::Dark;
        case 2:
            return ColorScheme::Light;
        default:
            return ColorScheme::NoPreference;
    }
}

void Apply(QApplication& app, ColorScheme scheme) {
    // No preference leaves whatever style and palette the platform chose.
    if (scheme == ColorScheme::NoPreference) return;
    const bool wantDark = scheme == ColorScheme::Dark;
    // Already matching means nothing changes, so a desktop whose theme plug-in works keeps its
    // native style.
    if (tones::IsDark(QApplication::palette()) == wantDark) return;
    // If Fusion cannot be created, the palette is still set on the current style.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) app.setStyle(fusion);
    app.setPalette(wantDark ? DarkPalette() : LightPalette());
}

class PortalWatcher : public QObject {
    Q_OBJECT
public:
    explicit PortalWatcher(QApplication& app) : QObject(&app), app_(app) {}
public slots:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        if (group == "org.freedesktop.appearance" && key == "color-scheme")
            Apply(app_, FromPortal(value.variant()));
    }

private:
    QApplication& app_;
};

}  // namespace

ColorScheme DesktopColorScheme() {
    // Compared lower-cased, so "Dark" or "LIGHT" also force a scheme; any other value falls
    // through to the portal.
    const QByteArray forced = qgetenv("CORVANE_COLOR_SCHEME").toLower();
    if (forced == "dark") return ColorScheme::Dark;
    if (forced == "light") return ColorScheme::Light;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return ColorScheme::NoPreference;
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
    read << QString("org.freedesktop.appearance") << QString("color-scheme");
    const QDBusMessage reply = bus.call(read, QDBus::Block, 500);
    // A timeout or an error reply is not a ReplyMessage, so both end as NoPreference here.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return ColorScheme::NoPreference;
    return FromPortal(reply.arguments().first());
}

QPalette DarkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230);
    const QColor disabled(130, 130, 130);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(55, 55, 60));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(75, 75, 80));
    p.setColor(QPalette::Midlight, QColor(62, 62, 66));
    p.setColor(QPalette::Mid, QColor(40, 40, 43));
    p.setColor(QPalette::Dark, QColor(25, 25, 27));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Highlight, QColor(42, 110, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(140, 190, 255));
    p.setColor(QPalette::LinkVisited, QColor(180, 160, 255));
    // Only the text roles get a disabled color; the other disabled roles keep the palette's
    // defaults.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

QPalette LightPalette() {
    // The style object is only borrowed for its standard palette and deleted right after; without
    // Fusion, a palette generated from a light grey stands in.
    QStyle* fusion = QStyleFactory::create("Fusion");
    QPalette p = fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239));
    delete fusion;
    return p;
}

void FollowDesktopColorScheme(QApplication& app) {
    Apply(app, DesktopColorScheme());
    // With the override set, the portal is never watched, so the forced scheme stays for the whole
    // run.
    if (!qEnvironmentVariableIsEmpty("CORVANE_COLOR_SCHEME")) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Parented to the application, so it is deleted with the application.
    auto* watcher = new PortalWatcher(app);
    bus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", watcher,
                SLOT(SettingChanged(QString, QString, QDBusVariant)));
}

}  // namespace corvane

#include "color_scheme.moc"
