#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace corvane {

// Message boxes of the settings pages. Tests install a handler to see the
// texts instead of a modal box.
using SettingsMessageHandler = std::function<void(QMessageBox::Icon, const QString&)>;
void SetSettingsMessageHandler(SettingsMessageHandler handler);

// A modal box with the window's title and an OK button.
void ShowSettingsMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

// Questions of the settings pages; tests answer them through a handler.
using SettingsQuestionHandler =
    std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)>;
void SetSettingsQuestionHandler(SettingsQuestionHandler handler);

// A question box; No (or Cancel) is the default unless told otherwise.
QMessageBox::StandardButton AskSettingsQuestion(
    QWidget* parent, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
    QMessageBox::StandardButton defaultButton = QMessageBox::No);

}  // namespace corvane
