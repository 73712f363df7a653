/*
 * Colours text by tone and keeps it coloured across palette changes. Apply stores the tone as a
 * dynamic property on the widget and paints it at once. The first call installs one
 * application-wide event filter. On each application palette change, that filter repaints every
 * widget that carries the property, choosing the dark or light colour set by comparing the
 * palette's text and window lightness.
 */
#include "common/ui/tones.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

namespace corvane::tones {

namespace {

constexpr const char* kToneProperty = "corvaneTone";

void Paint(QWidget* w) {
    const QVariant v = w->property(kToneProperty);
    // Widgets never given a tone are left alone, which lets the repaint loop pass over all
    // widgets.
    if (!v.isValid()) return;
    const Tone tone = static_cast<Tone>(v.toInt());
    const QColor c = Color(tone, IsDark());
    QPalette p = w->palette();
    if (tone == Tone::Link) {
        // A link label's other words are page text.
        p.setColor(QPalette::Link, c);
        p.setColor(QPalette::LinkVisited, c);
        p.setColor(QPalette::WindowText, Color(Tone::Text, IsDark()));
        // Rich text takes a link's colour when it is read, so the text is set again.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Removes the colour put in by an earlier paint, in the #rrggbb form QColor::name()
            // gives, so repeated palette changes replace the style instead of stacking it; only
            // anchors whose href is "go" get the new colour.
            static const QRegularExpression oldColour("color:#[0-9a-fA-F]{6}; ");
            QString text = label->text();
            text.remove(oldColour);
            text.replace("<a href=\"go\" style=\"",
                         QString("<a href=\"go\" style=\"color:%1; ").arg(c.name()));
            label->setText(text);
        }
    } else {
        p.setColor(QPalette::WindowText, c);
    }
    w->setPalette(p);
}

// Puts the tones back once the widgets have taken a new application
// palette. The application itself is told of every palette change.
class Repainter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
            // The zero-delay timer runs the repaint after the current event has been handled.
            QTimer::singleShot(0, this, [] {
                for (QWidget* w : QApplication::allWidgets()) Paint(w);
            });
        }
        // Returning false lets the event reach its target as usual.
        return false;
    }
};

void WatchPalette() {
    // Built once; the filter object is kept for the life of the program.
    static Repainter* r = [] {
        auto* repainter = new Repainter;
        qApp->installEventFilter(repainter);
        return repainter;
    }();
    (void)r;
}

}  // namespace

bool IsDark(const QPalette& palette) {
    // For example, black text of lightness 0 on a window of lightness 240 gives false, a light
    // palette.
    return palette.color(QPalette::WindowText).lightness() >
           palette.color(QPalette::Window).lightness();
}

bool IsDark() {
    return IsDark(QApplication::palette());
}

QColor Color(Tone tone, bool dark) {
    switch (tone) {
        case Tone::Title:
            return dark ? QColor(120, 178, 255) : QColor(30, 90, 160);
        case Tone::Text:
            return dark ? QColor(220, 220, 220) : QColor(51, 51, 51);
        case Tone::Link:
            return dark ? QColor(140, 190, 255) : QColor(0, 0, 128);
        case Tone::Rule:
            return dark ? QColor(70, 95, 130) : QColor(185, 205, 229);
        case Tone::Problem:
            return dark ? QColor(255, 120, 110) : QColor(176, 0, 0);
    }
    // Reached only for a value outside the enum; gives an invalid QColor.
    return {};
}

QColor Page(const QPalette& palette) {
    return palette.color(QPalette::Base);
}

QColor Band(const QPalette& palette) {
    return IsDark(palette) ? palette.color(QPalette::Window) : QColor(239, 239, 239);
}

QColor Severity(SeverityClass severity, bool dark) {
    // Worst to mildest: reds, oranges, yellow, blues, greys.
    static const QColor light[kSeverityClassCount] = {
        {120, 0, 40},   {170, 20, 60}, {210, 40, 40},   {230, 110, 30}, {220, 170, 0},
        {40, 120, 200}, {60, 160, 90}, {130, 130, 140}, {170, 150, 190}};
    static const QColor darkSet[kSeverityClassCount] = {
        {255, 90, 140},  {255, 100, 110}, {255, 120, 90},  {255, 160, 70}, {240, 210, 80},
        {100, 170, 255}, {110, 210, 140}, {170, 170, 180}, {200, 180, 230}};
    const int i = static_cast<int>(severity);
    return dark ? darkSet[i] : light[i];
}

void Apply(QWidget* widget, Tone tone) {
    widget->setProperty(kToneProperty, static_cast<int>(tone));
    WatchPalette();
    Paint(widget);
}

}  // namespace corvane::tones
