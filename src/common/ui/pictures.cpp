/*
 * Renders the program's SVG pictures from the Qt resource system into pixmaps and icons. Each
 * public function picks a file name and one or more pixel sizes, and Multi renders that file once
 * per size through Render, which first registers the resources a single time.
 */
#include "common/ui/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

static void InitPictureResources() {
    // The resource lives in a static library: it is registered by hand.
    static const bool done = [] {
        Q_INIT_RESOURCE(pictures);
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)done;
}

namespace corvane::pictures {

namespace {

QPixmap Render(const QString& name, int size) {
    InitPictureResources();
    QSvgRenderer svg(":/pictures/" + name);
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared to transparent before the SVG is
    // scaled onto the whole square.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return pixmap;
}

QIcon Multi(const QString& name, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int s : sizes) icon.addPixmap(Render(name, s));
    return icon;
}

const char* const kShields[] = {"shield_ok.svg", "shield_warn.svg", "shield_alarm.svg"};

}  // namespace

QPixmap Shield(int level, int size) {
    // Out-of-range levels are clamped: -1 gives the first shield, 5 the last.
    return Render(kShields[std::clamp(level, 0, 2)], size);
}

QIcon LevelIcon(int level) {
    return Multi(kShields[std::clamp(level, 0, 2)], {16, 24, 32});
}

QIcon Toolbar(const QString& name) {
    return Multi("tb_" + name + ".svg", {26, 52});
}

QIcon AppIcon() {
    return Multi("corvane.svg", {16, 22, 32, 48, 64, 128});
}

QIcon PlusBox() {
    return Multi("plus.svg", {11, 22});
}
QIcon MinusBox() {
    return Multi("minus.svg", {11, 22});
}

}  // namespace corvane::pictures
