/*
 * Shows the program's modal message boxes, each titled with kMessageTitle. ShowPageMessage chooses
 * a page message's buttons from its icon and hands them to ShowMessageBox, unless a prompt
 * callback is set, which answers without any box being shown.
 */
#include "common/ui/message_box.h"

namespace corvane {

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           const char* objectName) {
    QMessageBox box(icon, kMessageTitle, text, buttons, parent);
    box.setObjectName(objectName);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    // exec() returns the pressed standard button's value, which the cast turns back into the enum.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton ShowPageMessage(QWidget* parent, const PagePrompt& prompt,
                                            QMessageBox::Icon icon, const QString& text) {
    if (prompt) return prompt(icon, text);
    if (icon == QMessageBox::Question) {
        return ShowMessageBox(parent, icon, text,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              QMessageBox::No, "deleteQuestion");
    }
    return ShowMessageBox(parent, icon, text);
}

}  // namespace corvane
