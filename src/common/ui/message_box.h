#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace corvane {

// Every message box of the window carries the main window's title.
inline constexpr const char* kMessageTitle = "Nostrelle Corvane";

// Shows a modal box and returns the button pressed. With several buttons,
// `defaultButton` is the one Enter presses (destructive questions default to
// No). `objectName` lets tests find the box.
QMessageBox::StandardButton ShowMessageBox(
    QWidget* parent, QMessageBox::Icon icon, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
    const char* objectName = "messageBox");

}  // namespace corvane
