/*
 * Sends the settings pages' message and question boxes either to a handler installed for the whole
 * process or to the shared modal message box. Each handler is a function-local static, created on
 * first use, so a handler set before any box is shown takes every later call until another one is
 * set; setting an empty handler brings the box back.
 */
#include "settings_ui/settings_messages.h"

#include "common/ui/message_box.h"

namespace corvane {

namespace {
SettingsMessageHandler& Handler() {
    static SettingsMessageHandler handler;
    return handler;
}
SettingsQuestionHandler& Questions() {
    static SettingsQuestionHandler handler;
    return handler;
}
}  // namespace

void SetSettingsMessageHandler(SettingsMessageHandler handler) {
    Handler() = std::move(handler);
}

void ShowSettingsMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    if (Handler()) {
        Handler()(icon, text);
        return;
    }
    ShowMessageBox(parent, icon, text, QMessageBox::Ok, QMessageBox::NoButton, "settingsMessage");
}

void SetSettingsQuestionHandler(SettingsQuestionHandler handler) {
    Questions() = std::move(handler);
}

QMessageBox::StandardButton AskSettingsQuestion(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) {
    // A question handler's answer replaces the box entirely, and the default button is not passed
    // to it.
    if (Questions()) return Questions()(text, buttons);
    return ShowMessageBox(parent, QMessageBox::Question, text, buttons, defaultButton,
                          "settingsQuestion");
}

}  // namespace corvane
