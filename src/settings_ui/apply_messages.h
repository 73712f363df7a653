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

// A modal box titled "Corvane" with an OK button.
void ShowSettingsMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

}  // namespace corvane
