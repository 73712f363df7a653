#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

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

// Answers a page's message boxes instead of showing them; tests set one.
using PagePrompt = std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&)>;

// A page's message: a question gets Yes, No and Cancel with No as the default
// (deleting for good is never the default answer), anything else OK. When
// `prompt` is set, it answers instead.
QMessageBox::StandardButton ShowPageMessage(QWidget* parent, const PagePrompt& prompt,
                                            QMessageBox::Icon icon, const QString& text);

}  // namespace corvane
