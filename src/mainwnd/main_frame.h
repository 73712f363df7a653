#pragma once

#include <QMainWindow>
#include <functional>

#include "common/ui/corvane_view.h"

class QMenu;
class QAction;
class QSystemTrayIcon;

namespace corvane {

class CCorvaneApp;
class CMainReBar;
class CSyslogHomeDlg;
class EventsModel;

// The main window "Nostrelle Corvane": header band with the navigation
// buttons, the view with one page at a time, and the notification-area icon.
// Closing hides it to the tray (minimises it when the desktop has no tray);
// only Shutdown ends the program.
//
// Pages get the shared objects from here: App() (settings, counters, popup
// queue, service state) and Events() (the events list model). How a later
// page takes its place in the view is described in corvane_view.h.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CCorvaneApp& app, EventsModel& events, bool useTray, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CCorvaneApp& App() { return app_; }
    EventsModel& Events() { return events_; }
    CCorvaneView* View() { return view_; }
    CSyslogHomeDlg* HomePage() { return home_; }
    bool UsesTray() const { return useTray_; }

    // Every command of the toolbar, the menus and the pages.
    void Navigate(Command command);
    // Tray double-click and "Open Corvane": show the window on Home.
    void OpenFromTray();
    // "Shutdown Corvane" / "Exit Corvane": asks first when no service is
    // installed, then hides the window, removes the icon and calls the quit
    // handler.
    void Shutdown();
    void ShowAbout();
    void ShowHelp(const QString& topic = "Welcome.html");

    // What Shutdown calls to end the program; QCoreApplication::exit(0) by default.
    void SetQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    QAction* OpenAction() const { return openAction_; }
    QAction* ShutdownAction() const { return shutdownAction_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CCorvaneApp& app_;
    EventsModel& events_;
    bool useTray_;
    CMainReBar* header_ = nullptr;
    CCorvaneView* view_ = nullptr;
    CSyslogHomeDlg* home_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* shutdownAction_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QWidget* helpWindow_ = nullptr;
    std::function<void()> quit_;
};

}  // namespace corvane
