// Every page in the light and the dark scheme, as pictures: each text on a
// page must stand out from what is behind it. The pictures are kept in
// build/screenshots for a look by eye.
#include "mainwnd/color_scheme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>
#include <map>

#include "common/ui/tones.h"
#include "host/app.h"
#include "mainwnd/main_frame.h"
#include "monitor/ui/events_model.h"
#include "support/qt_app.h"

using namespace corvane;

namespace {

using corvane::testing::EnsureApp;

// Relative luminance of an sRGB colour, from 0 for black to 1 for white: each channel is made
// linear, then weighted 0.2126, 0.7152 and 0.0722.
double Luminance(QRgb c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        // A channel at or below 0.03928 is scaled straight; above it, the curve with exponent 2.4
        // applies.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// WCAG contrast ratio of two colours, 1 to 21.
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    // Adding 0.05 keeps the ratio finite: black on white gives (1 + 0.05) / (0 + 0.05) = 21, and
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text's ink against its background: the commonest colour of the area
// is the background, the pixel that differs most from it is the ink.
double InkContrast(const QImage& shot, const QRect& area) {
    const QRect r = area.intersected(shot.rect());
    // An area less than 2 pixels wide or high counts as passing, with the maximum 21.
    if (r.width() < 2 || r.height() < 2) return 21;
    std::map<QRgb, int> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++seen[shot.pixel(x, y) | 0xff000000u];
    // The colour with the most pixels is the background; on a tie, max_element keeps the first,
    // the lowest QRgb in map order.
    const QRgb background = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
    // Starts at 1, so an area of one colour returns 1 and fails any bar above it.
    double best = 1;
    for (const auto& [colour, n] : seen) best = std::max(best, Contrast(colour, background));
    return best;
}

// The part of a widget that holds its words.
QRect TextArea(QWidget* w) {
    // For check boxes and radio buttons, the style's contents rectangle leaves out the indicator,
    // whose colours would otherwise count as ink.
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        return w->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, w);
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(radio);
        opt.text = radio->text();
        return w->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, w);
    }
    // Any other widget's whole rectangle is used.
    return w->rect();
}

struct Page {
    Command command;
    const char* name;
};
// The pages visited through Navigate, with the names used in the screenshot files.
const Page kPages[] = {{Command::Home, "home"},       {Command::Scan, "scan"},
                       {Command::Reports, "reports"}, {Command::Tools, "tools"},
                       {Command::Options, "options"}, {Command::Actions, "actions"},
                       {Command::Export, "export"}};

}  // namespace

TEST(ColorScheme, EveryPageIsReadableInTheLightAndTheDarkScheme) {
    EnsureApp();
    // The Fusion style is set, so the pixels do not depend on the desktop's own style.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    CCorvaneApp app;
    EventsModel events(app);
    events.AddEvent({"1700000000", "Daemon.Error", "10.0.0.7", "eth0: link down"});
    events.AddEvent({"1700000060", "Kernel.Warning", "10.0.0.8", "disk almost full"});
    events.FlushPending();
    app.severityCounts[static_cast<int>(SeverityClass::Error)] = 1;
    CMainFrame frame(app, events, false);
    frame.resize(1000, 720);
    frame.show();
    // section('/', 0, -2) drops the last part of CORVANE_BINARY's path, so the pictures go beside
    // the binary in "screenshots".
    const QString dir = QString(CORVANE_BINARY).section('/', 0, -2) + "/screenshots";
    QDir().mkpath(dir);

    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkPalette() : LightPalette());
        QApplication::processEvents();  // tones follow on the next turn
        QApplication::processEvents();
        EXPECT_EQ(tones::IsDark(), dark);
        for (const Page& page : kPages) {
            frame.Navigate(page.command);
            QApplication::processEvents();
            const QImage shot = frame.grab().toImage();
            shot.save(QString("%1/%2-%3.png").arg(dir, dark ? "dark" : "light", page.name));
            // Only the widgets on the page now shown are checked.
            QWidget* shown = frame.View()->Page(frame.View()->CurrentPage());
            std::vector<QWidget*> texts;
            for (QWidget* w : shown->findChildren<QWidget*>()) {
                // Labels count when they have text and no pixmap; buttons count when they have
                // text.
                const bool hasText =
                    (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty() &&
                     static_cast<QLabel*>(w)->pixmap().isNull()) ||
                    (qobject_cast<QAbstractButton*>(w) &&
                     !static_cast<QAbstractButton*>(w)->text().isEmpty());
                // Hidden, disabled or fully covered widgets are skipped, so disabled text is not
                // held to the bar.
                if (hasText && w->isVisible() && w->isEnabled() && !w->visibleRegion().isEmpty())
                    texts.push_back(w);
            }
            // Requiring more than 3 text widgets keeps a search that found nothing from passing
            // with no checks.
            ASSERT_GT(texts.size(), 3u) << page.name;
            for (QWidget* w : texts) {
                // The widget's visible part, cut to its text area, is mapped into frame
                // coordinates to match the grabbed image.
                const QRect area = w->visibleRegion().boundingRect().intersected(TextArea(w));
                const QRect inFrame(w->mapTo(&frame, area.topLeft()), area.size());
                EXPECT_GE(InkContrast(shot, inFrame), 3.0)
                    << (dark ? "dark " : "light ") << page.name << ": "
                    << w->objectName().toStdString() << " \""
                    << (qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text()
                                                 : static_cast<QAbstractButton*>(w)->text())
                           .left(40)
                           .toStdString()
                    << "\"";
            }
            if (page.command == Command::Home) {
                // The banner's words are painted by the page itself.
                const QRect banner(shown->mapTo(&frame, QPoint(45, 20)), QSize(300, 19));
                EXPECT_GE(InkContrast(shot, banner), 4.5) << (dark ? "dark" : "light");
            }
        }
    }
    // The light palette is restored, so later tests start from it.
    QApplication::setPalette(LightPalette());
}

TEST(ColorScheme, DesktopWishComesFromTheEnvironmentFirst) {
    EnsureApp();
    // With CORVANE_COLOR_SCHEME set, its value decides the scheme, and following it overrides the
    // light palette just set.
    qputenv("CORVANE_COLOR_SCHEME", "dark");
    EXPECT_EQ(DesktopColorScheme(), ColorScheme::Dark);
    QApplication::setPalette(LightPalette());
    FollowDesktopColorScheme(*qApp);
    EXPECT_TRUE(tones::IsDark());
    qputenv("CORVANE_COLOR_SCHEME", "light");
    FollowDesktopColorScheme(*qApp);
    EXPECT_FALSE(tones::IsDark());
    // The variable is removed, so other tests see only the desktop.
    qunsetenv("CORVANE_COLOR_SCHEME");
}
