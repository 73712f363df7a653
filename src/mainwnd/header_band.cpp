/*
 * Draws the blue header band with its page buttons. CMainReBar places five CMainToolButtons at
 * fixed positions, and each click emits the band's matching signal. The four page buttons are
 * checkable and auto-exclusive, and SetCurrent marks one of them; Help opens the menu it was
 * given. paintEvent paints a gradient, a grey bottom line, the brand when the band is wide enough,
 * and a tag line. CMainToolButton underlines its text while the pointer is over it.
 */
#include "mainwnd/header_band.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "common/ui/pictures.h"

namespace corvane {

void CMainToolButton::enterEvent(QEnterEvent* e) {
    // font() returns a copy, so the copy is changed and set back; leaveEvent removes the underline
    // the same way.
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QToolButton::enterEvent(e);
}

void CMainToolButton::leaveEvent(QEvent* e) {
    QFont f = font();
    f.setUnderline(false);
    setFont(f);
    QToolButton::leaveEvent(e);
}

CMainReBar::CMainReBar(QMenu* helpMenu, QWidget* parent) : QWidget(parent) {
    setObjectName("headerBand");
    // The height of 88 leaves room for the buttons from y 8 to 60 and for the tag line from y 64
    // to 84, both drawn at fixed positions.
    setFixedHeight(88);
    setMinimumWidth(400);
    setStyleSheet(
        "QToolButton { color: white; background: transparent; border: none; padding: 2px; }"
        "QToolButton:hover { background: rgba(255,255,255,38); border-radius: 4px; }"
        "QToolButton:pressed { background: rgba(255,255,255,64); }"
        // The page on show, and the button the keyboard is on, are marked.
        "QToolButton:checked { background: rgba(255,255,255,56); border-radius: 4px; "
        "border-bottom: 3px solid white; }"
        "QToolButton:focus { border: 1px dotted white; border-radius: 4px; }"
        "QToolButton::menu-button { border: none; width: 14px; }");

    struct Def {
        const char* name;
        const char* text;
        const char* image;
        void (CMainReBar::*signal)();
        int width;
    };
    // The buttons sit side by side from x 10: Home at 10, Scan at 95, Reports at 180, Tools at 265
    // and Help at 350, ending at 416.
    const Def defs[] = {
        {"homeButton", "Home", "home", &CMainReBar::homeClicked, 85},
        {"scanButton", "Scan", "scan", &CMainReBar::scanClicked, 85},
        {"reportsButton", "Reports", "reports", &CMainReBar::reportsClicked, 85},
        {"toolsButton", "Tools", "tools", &CMainReBar::toolsClicked, 85},
        {"helpButton", "Help", "help", &CMainReBar::helpClicked, 66},
    };
    QFont font("Tahoma");
    font.setPixelSize(15);
    int x = 10;
    for (const Def& d : defs) {
        auto* b = new CMainToolButton(this);
        b->setObjectName(d.name);
        b->setText(d.text);
        b->setIcon(pictures::Toolbar(d.image));
        b->setIconSize(QSize(26, 26));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFont(font);
        b->setCursor(Qt::PointingHandCursor);
        b->setGeometry(x, 8, d.width, 52);
        x += d.width;
        // The pointer to member picks which of the band's signals this button emits when it is
        // clicked.
        connect(b, &QToolButton::clicked, this, d.signal);
        // Help is left out of pageButtons_, so only the other four buttons can be checked.
        if (QString(d.name) != "helpButton") {
            b->setCheckable(true);
            b->setAutoExclusive(true);
            pageButtons_.push_back(b);
        }
        if (QString(d.name) == "helpButton") {
            b->setMenu(helpMenu);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

// The index follows the order in defs without Help: 0 is Home and 3 is Tools.
void CMainReBar::SetCurrent(int button) {
    for (int i = 0; i < static_cast<int>(pageButtons_.size()); ++i) {
        pageButtons_[static_cast<size_t>(i)]->setChecked(i == button);
    }
}

void CMainReBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(1, 103, 204));
    g.setColorAt(1, QColor(97, 198, 254));
    // The gradient runs left to right across the full width; the last pixel row is kept for the
    // grey bottom line.
    p.fillRect(0, 0, w, h - 1, g);
    p.fillRect(0, h - 1, w, 1, QColor(135, 135, 135));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Brand on the right, when there is room beside the buttons.
    if (w >= 640) {
        QFont maker("Arial");
        maker.setPixelSize(30);
        maker.setBold(true);
        QFont product("Arial");
        product.setPixelSize(21);
        product.setBold(true);
        // Where Arial is missing a wider font stands in: the brand moves left
        // as far as its words need, never cut at the window's edge.
        const int words = std::max(QFontMetrics(maker).horizontalAdvance("Nostrelle"),
                                   QFontMetrics(product).horizontalAdvance("Corvane") + 1);
        // The brand block reaches at least 205 pixels in from the right edge. For example, with
        // words at 150 it takes 56+150+12 = 218 and starts at w - 218.
        const int bx = w - std::max(205, 56 + words + 12);
        // The 48-pixel icon sits at bx, and the two words start 56 and 57 pixels to its right,
        // just past the icon.
        p.drawPixmap(bx, 14, pictures::AppIcon().pixmap(48, 48));
        p.setFont(maker);
        p.setPen(Qt::white);
        p.drawText(QRect(bx + 56, 6, words + 4, 34), Qt::AlignLeft | Qt::AlignVCenter, "Nostrelle");
        p.setFont(product);
        p.setPen(QColor(235, 40, 0));
        p.drawText(QRect(bx + 57, 36, words + 4, 26), Qt::AlignLeft | Qt::AlignVCenter, "Corvane");
    }
    QFont tag("Sans Serif");
    tag.setPixelSize(12);
    p.setFont(tag);
    p.setPen(Qt::white);
    // The tag line is drawn at every width, under the buttons.
    p.drawText(QRect(15, 64, w - 15, 20), Qt::AlignLeft | Qt::AlignVCenter,
               "Syslog events and notifications monitor");
}

}  // namespace corvane
