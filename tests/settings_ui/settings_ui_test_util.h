#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "engine/engine_test_util.h"
#include "host/app.h"
#include "host/app_rig.h"
#include "mainwnd/main_frame.h"
#include "monitor/ui/events_model.h"
#include "platform/fake_autostart.h"
#include "platform/fake_service_control.h"
#include "settings_ui/settings_messages.h"
#include "support/qt_app.h"

namespace corvane::testing {

// A window over its own data folder with a settings file, the recording
// service and log-on fakes, and the message boxes captured.
struct Window : AppRig {
    std::vector<std::string> messages;
    std::unique_ptr<EventsModel> events;
    std::unique_ptr<CMainFrame> frame;

    explicit Window(const CCorvaneDoc& stored = {}, bool writeFile = true) {
        EnsureApp();
        if (writeFile) (void)WriteSettingsFileIn(app->dataFolder, stored);
        app->settings.Replace(stored);
        SetSettingsMessageHandler([this](QMessageBox::Icon, const QString& text) {
            messages.push_back(text.toStdString());
        });
        events = std::make_unique<EventsModel>(*app);
        frame = std::make_unique<CMainFrame>(*app, *events, false);
        frame->resize(900, 700);
        frame->show();
    }
    ~Window() {
        SetSettingsMessageHandler(nullptr);
        frame.reset();
        events.reset();
    }

    std::string SettingsPath() const { return dir.path() + "/Corvane.ini"; }
    std::string FileBytes() const { return ReadFile(SettingsPath()); }
    CCorvaneDoc FileSettings() const {
        CCorvaneDoc doc;
        (void)ReadSettingsFile(SettingsPath(), doc);
        return doc;
    }
    template <typename T>
    T* Find(const char* name) const {
        return frame->findChild<T*>(name);
    }
};

// Runs `act` on the modal dialog that the next call opens, then closes it
// if `act` left it open. Returns through `seen` whether one was opened.
inline void OnNextModal(std::function<void(QDialog*)> act, bool* seen = nullptr) {
    QTimer::singleShot(0, [act = std::move(act), seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (seen) *seen = dialog != nullptr;
        if (!dialog) return;
        act(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

}  // namespace corvane::testing
