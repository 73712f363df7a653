/*
 * Sends settings messages either to an installed handler or to a modal box; one function-local
 * static holds the handler for both functions.
 */
#include "settings_ui/apply_messages.h"

namespace corvane {

namespace {
SettingsMessageHandler& Handler() {
    static SettingsMessageHandler handler;
    return handler;
}
}  // namespace

void SetSettingsMessageHandler(SettingsMessageHandler handler) {
    Handler() = std::move(handler);
}

void ShowSettingsMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    // An empty handler, the default, falls through to the modal box.
    if (Handler()) {
        Handler()(icon, text);
        return;
    }
    QMessageBox box(icon, "Corvane", text, QMessageBox::Ok, parent);
    box.setObjectName("settingsMessage");
    box.exec();
}

}  // namespace corvane
