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
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace corvane
