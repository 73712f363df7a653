/*
 * Builds the main window from the header band, the page view, a help menu and a tray menu, and
 * sends every command through Navigate. Navigate handles Open, Shutdown and Help itself and passes
 * every other command to the view. Header signals, the help shortcut and the tray icon all end in
 * Navigate or OpenFromTray. Closing only hides or minimises the window, so Shutdown is the one
 * path to the quit handler, which SetQuitHandler can replace. The help window is created on first
 * use and deleted by the destructor.
 */
#include "mainwnd/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "common/ui/message_box.h"
#include "common/ui/pictures.h"
#include "host/app.h"
#include "mainwnd/about_dialog.h"
#include "mainwnd/header_band.h"
#include "mainwnd/help_window.h"
#include "mainwnd/page_slots.h"
#include "monitor/ui/events_model.h"
#include "monitor/ui/home_page.h"
#include "monitor/ui/sparkline.h"

namespace corvane {

CMainFrame::CMainFrame(CCorvaneApp& app, EventsModel& events, bool useTray, QWidget* parent)
    : QMainWindow(parent), app_(app), events_(events), useTray_(useTray) {
    setObjectName("mainFrame");
    setWindowTitle("Nostrelle Corvane");
    setWindowIcon(pictures::AppIcon());
    setMinimumSize(790, 560);
    resize(900, 640);
    // The default uses exit rather than quit, because quit would first ask the windows to close,
    // and closeEvent here only hides.
    quit_ = [] { QCoreApplication::exit(0); };

    helpMenu_ = new QMenu(this);
    helpMenu_->setObjectName("helpMenu");
    helpMenu_->addAction("Corvane Help...", this, [this] { Navigate(Command::Help); })
        ->setObjectName("helpAction");
    helpMenu_->addAction("&About Corvane...", this, &CMainFrame::ShowAbout)
        ->setObjectName("aboutAction");
    helpMenu_->addAction("Exit Corvane", this, &CMainFrame::Shutdown)->setObjectName("exitAction");

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header takes helpMenu_ for its Help button's arrow, so the menu has to be built before
    // this line.
    header_ = new CMainReBar(helpMenu_, central);
    view_ = new CCorvaneView(central);
    layout->addWidget(header_);
    layout->addWidget(view_, 1);
    setCentralWidget(central);

    // Home goes into the view before InstallPages, so HomePage() is already set when the other
    // pages and the footer callbacks are created.
    home_ = new CSyslogHomeDlg(app_, view_);
    view_->SetPage(PageId::Home, home_);
    home_->SetSparkline(new CSparkline(events_.Stats()));
    InstallPages(*this);
    connect(header_, &CMainReBar::homeClicked, this, [this] { Navigate(Command::Home); });
    connect(header_, &CMainReBar::scanClicked, this, [this] { Navigate(Command::Scan); });
    connect(header_, &CMainReBar::reportsClicked, this, [this] { Navigate(Command::Reports); });
    connect(header_, &CMainReBar::toolsClicked, this, [this] { Navigate(Command::Tools); });
    connect(header_, &CMainReBar::helpClicked, this, [this] { Navigate(Command::Help); });
    // The settings pages belong to Tools.
    connect(view_, &CCorvaneView::pageShown, this,
            [this](PageId id) { header_->SetCurrent(std::min(static_cast<int>(id), 3)); });
    // Home is marked at start, before any pageShown arrives. Page ids above 3 are clamped to 3 by
    // the handler above, so an id of 5 marks button 3 (Tools).
    header_->SetCurrent(0);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setObjectName("helpShortcut");
    connect(help, &QShortcut::activated, this, [this] { Navigate(Command::Help); });
    // The counters move on the reader threads; the page shows them after each batch.
    connect(&events_, &EventsModel::eventsChanged, this, [this] {
        // Only a visible Home page is refreshed, so batches that arrive while another page is
        // showing or the window is hidden cost nothing here.
        if (home_->isVisible()) home_->RefreshHomePage();
    });

    // The tray menu and its actions are built even when no tray is used, so OpenAction and
    // ShutdownAction never return null.
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName("trayMenu");
    openAction_ = trayMenu_->addAction("Open Corvane", this, &CMainFrame::OpenFromTray);
    openAction_->setObjectName("trayOpenAction");
    trayMenu_->addSeparator();
    shutdownAction_ = trayMenu_->addAction("Shutdown Corvane", this, &CMainFrame::Shutdown);
    shutdownAction_->setObjectName("trayShutdownAction");
    if (useTray_) {
        tray_ = new QSystemTrayIcon(pictures::AppIcon(), this);
        tray_->setToolTip("Corvane");
        tray_->setContextMenu(trayMenu_);
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) {
                    // A single click (Trigger) and a double click both open the window; a context
                    // click shows the menu.
                    if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
                        OpenFromTray();
                });
        tray_->show();
    }
}

CMainFrame::~CMainFrame() {
    // The help window is made without a parent, so Qt's child cleanup would not delete it. If help
    // was never opened the pointer is null, and deleting null does nothing.
    delete helpWindow_;
}

void CMainFrame::Navigate(Command command) {
    switch (command) {
        case Command::Open:
            OpenFromTray();
            return;
        case Command::Shutdown:
            Shutdown();
            return;
        case Command::Help: {
            // The array is indexed by the current page's PageId value, so it needs one entry for
            // each value the view can report. Entries 3 to 6 all name Tools.html. A hidden frame
            // shows Welcome.html instead.
            static const char* const topics[] = {"Home.html",  "Scan.html",  "Reports.html",
                                                 "Tools.html", "Tools.html", "Tools.html",
                                                 "Tools.html"};
            ShowHelp(isVisible() ? topics[static_cast<int>(view_->CurrentPage())] : "Welcome.html");
            return;
        }
        default:
            view_->Navigate(command);
    }
}

void CMainFrame::OpenFromTray() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // showNormal restores a minimised window first; show() on its own would leave it minimised.
    if (isMinimized()) showNormal();
    show();
    Navigate(Command::Home);
    raise();
    activateWindow();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::Shutdown() {
    // The user is asked only when no service is installed. Any answer except Yes keeps the program
    // running, and that includes the default No and closing the box.
    if (!app_.serviceInstalled) {
        // A hidden frame cannot parent the box, so in that case the box appears on its own.
        if (ShowMessageBox(isVisible() ? this : nullptr, QMessageBox::Question,
                           "Are you sure you want to stop Corvane? By clicking 'Yes' you will be "
                           "shutting down syslog monitoring.",
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                           QMessageBox::No, "shutdownQuestion") != QMessageBox::Yes) {
            return;
        }
    }
    // The window, the icon and the help window are all hidden before quit_ runs, so nothing is
    // left on screen while the loop ends.
    hide();
    if (tray_) tray_->hide();
    if (helpWindow_) helpWindow_->hide();
    quit_();
}

void CMainFrame::ShowAbout() {
    CAboutDialog about(app_.version, this);
    about.exec();
}

void CMainFrame::ShowHelp(const QString& topic) {
    // The help window has no parent, so it stays a top-level window whether or not the frame is
    // shown.
    if (!helpWindow_) helpWindow_ = new CHelpWindow(nullptr);
    static_cast<CHelpWindow*>(helpWindow_)->ShowTopic(topic);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Closing never stops monitoring.
    event->ignore();
    // Without a tray a hidden window could not be reached again, so it is minimised to the task
    // bar instead.
    if (useTray_) {
        hide();
    } else {
        showMinimized();
    }
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only a show made by the program (show, showNormal) resets the view to Home and takes focus.
    // A spontaneous show from the window system keeps the current page.
    if (!event->spontaneous()) {
        view_->Navigate(Command::Home);
        raise();
        activateWindow();
    }
}

}  // namespace corvane
