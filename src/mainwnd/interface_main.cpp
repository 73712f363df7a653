#include "mainwnd/interface_main.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "common/ui/message_box.h"
#include "common/ui/pictures.h"
#include "host/app.h"
#include "host/engine_keeper.h"
#include "host/firewall_step.h"
#include "host/service_presence.h"
#include "host/settings_save.h"
#include "host/startup_load.h"
#include "mainwnd/color_scheme.h"
#include "mainwnd/main_frame.h"
#include "mainwnd/popup_consumer.h"
#include "mainwnd/splash.h"
#include "mainwnd/window_memory.h"
#include "monitor/monitor_client.h"
#include "monitor/monitor_server.h"
#include "monitor/ui/events_model.h"
#include "monitor/ui/home_page.h"
#include "platform/autostart.h"
#include "platform/paths.h"
#include "platform/quit_signals.h"
#include "platform/safe_file.h"
#include "platform/service_control.h"
#include "platform/single_instance.h"

namespace corvane {

namespace {

// How often a window engine that could not bind tries again.
constexpr int kRetryMs = 5000;

void Warn(const QString& text) {
    ShowMessageBox(nullptr, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::NoButton,
                   "startupWarning");
}

// Alerts and sounds for new events: the popup consumer drains app.popupQueue
// here, on the GUI thread, for the life of the window. The monitor reader
// already fills the queue whenever alerts or sounds are configured.
void StartPopupConsumer(CCorvaneApp& app, CMainFrame& frame) {
    auto* consumer = new CSyslogThreadPopup(app, &frame);
    consumer->Start();
}

}  // namespace

int RunInterface(int argc, char** argv, RunMode mode) {
    QApplication qapp(argc, argv);
    platform::QuitSignals quitSignals;  // outlives the window and its notifier
    QApplication::setApplicationName("Corvane");
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(pictures::AppIcon());
    FollowDesktopColorScheme(qapp);

    CCorvaneApp app(mode);
    std::string error;

    // An installed service that is stopped is started first, also by a
    // second start that then only brings the first window forward.
    platform::SystemdServiceControl service;
    platform::XdgAutostart autostart(app.programFolder);
    app.serviceControl = &service;
    app.autostart = &autostart;
    const bool ownEngine = CheckServicePresence(app, service);

    // One window per user: a second start shows the first one and ends.
    platform::SingleInstance instance;
    if (const Result<bool> primary = instance.TryBecomePrimary(); !primary) {
        std::fprintf(stderr, "corvane: cannot check for another window (%s); going on\n",
                     primary.error().c_str());
    } else if (!*primary) {
        if (const Result<void> shown = instance.AskPrimaryToShow(); !shown) {
            std::fprintf(stderr, "corvane: another window runs but did not answer: %s\n",
                         shown.error().c_str());
        }
        return 0;
    }

    if (const Result<void> ready = platform::EnsureDataFolder(app.dataFolder); !ready) {
        Warn(QString::fromStdString("The data folder cannot be used: " + ready.error()));
    }
    platform::RemoveStaleTemporaryFiles(app.dataFolder);  // a crash's leftovers
    const StartupSettings settings = LoadStartupSettings(app);
    if (!settings.loaded) {
        Warn(QString::fromStdString(
            "The settings could not be loaded; Corvane runs with its defaults.\n\n" +
            settings.error));
    }
    for (const std::string& note : settings.notes) {
        std::fprintf(stderr, "corvane: %s\n", note.c_str());
    }

    EventsModel events(app);
    CMainFrame frame(app, events, QSystemTrayIcon::isSystemTrayAvailable());
    if (instance.NotifyFd() >= 0) {
        auto* notifier = new QSocketNotifier(instance.NotifyFd(), QSocketNotifier::Read, &frame);
        QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&] {
            if (!instance.TakeRequests().empty()) frame.OpenFromTray();
        });
    }

    auto load = [&] {
        events.BeginBulkLoad();
        LoadStoredEvents(app, events.Rows(), static_cast<int64_t>(std::time(nullptr)));
        events.EndBulkLoad();
    };
    if (mode == RunMode::Interactive) {
        CMainSplash splash(load);
        splash.exec();
    } else {
        load();
    }

    QStringList problems;
    CSyslogScanThread monitor(app, events, MonitorSocketPath(app.dataFolder), app.monitorStop);
    if (const Result<void> started = monitor.Start(); !started) {
        problems << QString::fromStdString("Not receiving: " + started.error());
        Warn(QString::fromStdString("The window cannot receive events from the engine: " +
                                    started.error()));
    }

    StartPopupConsumer(app, frame);

    if (ownEngine) {
        app.SetEngineHandedOver([&frame] {
            QMetaObject::invokeMethod(&frame, [&frame] { frame.HomePage()->RefreshHomePage(); });
        });
        // The monitor line names a receive loop that stopped by itself, and
        // listeners that cannot run.
        app.SetEngineFailed([&frame](const std::string&) {
            QMetaObject::invokeMethod(&frame, [&frame] { frame.HomePage()->RefreshHomePage(); });
        });
    }
    // The window's engine opens its ports in the firewall as the service
    // does. Started at log-on it never asks for a password by itself; the
    // home page offers to.
    std::unique_ptr<FirewallStep> firewall;
    if (ownEngine) {
        FirewallStep::Options options;
        options.askFirst = mode == RunMode::Interactive;
        firewall = std::make_unique<FirewallStep>(app, options);
        firewall->onChanged = [&frame] {
            QMetaObject::invokeMethod(&frame, [&frame] { frame.HomePage()->RefreshHomePage(); });
        };
        app.firewall = firewall.get();
        app.SetEngineListenersChanged([&frame, step = firewall.get()] {
            step->Update();
            QMetaObject::invokeMethod(&frame, [&frame] { frame.HomePage()->RefreshHomePage(); });
        });
    }
    // The window's engine: a port that was taken is tried again every few
    // seconds, and at once with "Start receiving".
    EngineKeeper keeper(app);
    CSyslogHomeDlg* home = frame.HomePage();
    if (ownEngine && !keeper.Ensure().empty()) {
        Warn(QString::fromStdString("Corvane cannot receive syslog messages: " + keeper.Problem() +
                                    "\n\nIt tries again every few seconds."));
    }
    home->SetEngineProblem(QString::fromStdString(keeper.Problem()));
    home->SetMonitorProblem(problems.join("; "));
    ServiceWatch serviceWatch(app, service);
    home->SetStartHandlers([&] { home->SetEngineProblem(QString::fromStdString(keeper.Ensure())); },
                           [&] {
                               QApplication::setOverrideCursor(Qt::WaitCursor);
                               const Result<void> started = service.StartService();
                               QApplication::restoreOverrideCursor();
                               serviceWatch.Poke();
                               if (!started) {
                                   Warn(QString::fromStdString(
                                       "The service could not be started: " + started.error()));
                               }
                           });
    QTimer retry;
    QObject::connect(&retry, &QTimer::timeout, home, [&] {
        if (!keeper.Problem().empty()) {
            home->SetEngineProblem(QString::fromStdString(keeper.Ensure()));
        } else {
            home->RefreshHomePage();  // the service's state may have changed
        }
    });
    retry.start(kRetryMs);

    // The layout the user left, kept per user beside the desktop's other settings.
    QSettings layout("Nostrelle", "Corvane");
    RestoreWindowLayout(frame, layout);
    QObject::connect(&qapp, &QApplication::aboutToQuit, [&] { SaveWindowLayout(frame, layout); });

    // SIGTERM (a log-out, systemd, kill) and SIGINT end the loop, so the
    // engine stops and monitor.sock is removed as on Shutdown.
    if (const Result<void> installed = quitSignals.Install(); installed) {
        auto* quitNotifier = new QSocketNotifier(quitSignals.fd(), QSocketNotifier::Read, &frame);
        QObject::connect(quitNotifier, &QSocketNotifier::activated, &qapp, [&] {
            // exit, not quit: quit asks the windows, and the frame may only hide.
            if (quitSignals.Take() != 0) QCoreApplication::exit(0);
        });
    } else {
        std::fprintf(stderr, "corvane: %s; SIGTERM ends the window abruptly\n",
                     installed.error().c_str());
    }

    if (mode == RunMode::Interactive) {
        frame.show();
    } else if (!frame.UsesTray()) {
        frame.showMinimized();  // no tray: the task bar is the way back
    }

    const int rc = qapp.exec();
    app.monitorStop.Set();
    app.StopEngineThread(2000);
    app.firewall = nullptr;
    monitor.Join();
    return rc;
}

}  // namespace corvane
