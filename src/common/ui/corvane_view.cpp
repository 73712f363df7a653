/*
 * Hosts the eight pages and the settings footer in one widget, showing one page at a time on a
 * painted rounded panel. The constructor fills every slot with a hidden, named placeholder.
 * SetPage and SetFooter swap in real widgets, Navigate picks the visible page and footer, and
 * Place lays out every slot again after each swap, navigation and resize.
 */
#include "common/ui/corvane_view.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {
// Indexed by PageId; these names pass to real pages that have none.
const char* const kPageNames[kPageCount] = {"homePage",   "scanPage",    "reportsPage",
                                            "toolsPage",  "optionsPage", "actionsPage",
                                            "exportPage", "forwardPage"};
constexpr int kFooterHeight = 51;
}  // namespace

CCorvaneView::CCorvaneView(QWidget* parent) : QWidget(parent) {
    setObjectName("corvaneView");
    for (int i = 0; i < kPageCount; ++i) {
        auto* empty = new QWidget(this);
        empty->setObjectName(kPageNames[i]);
        empty->hide();
        pages_[i] = empty;
    }
    auto* footer = new QWidget(this);
    footer->setObjectName("toolsFooter");
    footer->hide();
    footer_ = footer;
    // Home shows first, matching the initial current_.
    pages_[0]->show();
}

void CCorvaneView::SetPage(PageId id, QWidget* page) {
    QWidget*& slot = pages_[static_cast<int>(id)];
    if (page->objectName().isEmpty()) page->setObjectName(slot->objectName());
    page->setParent(this);
    // The new widget takes the placeholder's visibility, so replacing the current page keeps it
    // shown; the old widget is deleted.
    page->setVisible(slot->isVisible());
    delete slot;
    slot = page;
    Place();
}

void CCorvaneView::SetFooter(QWidget* footer) {
    if (footer->objectName().isEmpty()) footer->setObjectName(footer_->objectName());
    footer->setParent(this);
    footer->setVisible(footer_->isVisible());
    delete footer_;
    footer_ = footer;
    Place();
}

void CCorvaneView::Navigate(Command command) {
    PageId target;
    switch (command) {
        case Command::Home:
            target = PageId::Home;
            break;
        case Command::Scan:
            target = PageId::Scan;
            break;
        case Command::Reports:
            target = PageId::Reports;
            break;
        case Command::Tools:
            target = PageId::Tools;
            break;
        case Command::Options:
            target = PageId::Options;
            break;
        case Command::Actions:
            target = PageId::Actions;
            break;
        case Command::Export:
            target = PageId::Export;
            break;
        case Command::Forwarding:
            target = PageId::Forwarding;
            break;
        default:
            return;
    }
    // The guard is asked only when a settings page is left for a different page; false keeps the
    // current page.
    if (target != current_ && IsSettingsPage(current_) && leaveGuard_ &&
        !leaveGuard_(current_, target)) {
        return;
    }
    if (IsSettingsPage(target) && !IsSettingsPage(current_)) {
        // Home through Tools have the same order in Command and PageId, so adding the page index
        // to Home gives its command: Reports (2) becomes Home + 2, the Reports command.
        lastMain_ =
            static_cast<Command>(static_cast<int>(Command::Home) + static_cast<int>(current_));
    }
    current_ = target;
    for (int i = 0; i < kPageCount; ++i) {
        if (i != static_cast<int>(target)) pages_[i]->hide();
    }
    footer_->setVisible(IsSettingsPage(target));
    Place();
    pages_[static_cast<int>(target)]->show();
    emit pageShown(target);
}

void CCorvaneView::Place() {
    // The pages sit on the rounded panel that paintEvent draws.
    const int w = width(), h = height();
    // With an 800 by 600 view, main pages get 756 by 560 at (30, 10), settings pages 756 by 509,
    // and the footer fills y 519 to 569, ending where the main pages end.
    const QRect main(30, 10, std::max(0, w - 44), std::max(0, h - 40));
    const QRect settings(30, 10, std::max(0, w - 44), std::max(0, h - 40 - kFooterHeight));
    for (int i = 0; i < kPageCount; ++i) {
        pages_[i]->setGeometry(IsSettingsPage(static_cast<PageId>(i)) ? settings : main);
    }
    footer_->setGeometry(30, settings.bottom() + 1, settings.width(), kFooterHeight);
}

void CCorvaneView::resizeEvent(QResizeEvent*) {
    Place();
}

void CCorvaneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    // Blue to lighter blue from top to bottom, a grey rule on the left.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(1, 103, 204));
    g.setColorAt(1, QColor(83, 184, 247));
    p.fillRect(rect(), g);
    p.fillRect(0, 0, 1, h, QColor(135, 135, 135));
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The panel starts 18 pixels in, runs 6 pixels past the right edge and stops 18 pixels above
    // the bottom.
    panel.addRoundedRect(QRectF(18, 0, w - 18 + 6, h - 18), 11, 11);
    p.fillPath(panel, palette().color(QPalette::Base));
}

}  // namespace corvane
