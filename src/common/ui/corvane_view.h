#pragma once

#include <QWidget>
#include <array>
#include <functional>

namespace corvane {

// Navigation commands of the toolbar, the tray menu and the pages.
enum class Command {
    Home = 32771,
    Scan = 32772,
    Reports = 32773,
    Tools = 32774,
    Options = 32776,
    Actions = 32777,
    Export = 32778,
    Open = 32779,
    Shutdown = 32780,
    Help = 32781,
    Forwarding = 32790,
};

enum class PageId { Home, Scan, Reports, Tools, Options, Actions, Export, Forwarding };
constexpr int kPageCount = 8;

// The view under the header band: hosts every page and shows one at a time
// (a settings page together with the Save/Cancel footer).
//
// Plugging a page in: every page starts as an empty placeholder named
// "<name>Page" (homePage, scanPage, reportsPage, toolsPage, optionsPage,
// actionsPage, exportPage, forwardPage), the footer as "toolsFooter". A real page
// replaces its placeholder in InstallPages (page_slots.cpp) with
//     frame.View()->SetPage(PageId::Scan, new CSyslogScanDlg(...));
// or SetFooter(...) for the footer; the view takes ownership, gives the
// widget the placeholder's object name when it has none, and places it.
// Pages reach the shared objects through CMainFrame (App(), Events()) and
// send navigation commands with CMainFrame::Navigate or View()->Navigate.
class CCorvaneView : public QWidget {
    Q_OBJECT
public:
    explicit CCorvaneView(QWidget* parent = nullptr);

    void SetPage(PageId id, QWidget* page);
    QWidget* Page(PageId id) const { return pages_[static_cast<int>(id)]; }
    void SetFooter(QWidget* footer);
    QWidget* Footer() const { return footer_; }

    // Shows exactly the pages the command names and hides all others. The
    // settings pages remember the main page they were opened from.
    void Navigate(Command command);
    PageId CurrentPage() const { return current_; }
    // The main page (Home, Scan, Reports or Tools) to return to from a settings page.
    Command LastMainPage() const { return lastMain_; }
    // Asked before a settings page is left for another page; false stays.
    void SetLeaveGuard(std::function<bool(PageId from, PageId to)> guard) {
        leaveGuard_ = std::move(guard);
    }

signals:
    void pageShown(corvane::PageId id);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Place();
    static bool IsSettingsPage(PageId id) { return id >= PageId::Options; }

    std::array<QWidget*, kPageCount> pages_{};
    QWidget* footer_ = nullptr;
    PageId current_ = PageId::Home;
    Command lastMain_ = Command::Home;
    std::function<bool(PageId, PageId)> leaveGuard_;
};

}  // namespace corvane
