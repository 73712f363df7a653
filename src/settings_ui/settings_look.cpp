#include "settings_ui/settings_look.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

QLabel* PageTitle(const QString& text, const char* name, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(name);
    QFont font("Arial");
    font.setPixelSize(24);
    title->setFont(font);
    title->setStyleSheet("color: #1e5aa0; background: transparent;");
    return title;
}

QLabel* PageText(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(name);
    label->setStyleSheet("color: #333333; background: transparent;");
    return label;
}

QLabel* PageLink(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setText(QString("<a href=\"go\" style=\"color:#000080; font-family:Arial; font-size:14px; "
                           "text-decoration:underline;\">%1</a>")
                       .arg(text.toHtmlEscaped()));
    label->setStyleSheet("background: transparent;");
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

void PaintPage(QWidget* page) {
    QPainter p(page);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor light = page->palette().color(QPalette::Light);
    QPainterPath path;
    path.addRoundedRect(QRectF(page->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    p.fillPath(path, light.isValid() ? light : Qt::white);
}

}  // namespace corvane
