#include "settings_ui/secret_input.h"

#include <QTimer>

namespace corvane {

namespace {
// Private-use characters nobody types; shown as dots like any password.
const QString kStandIn(8, QChar(0xF8FF));
}  // namespace

SecretInput::SecretInput(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (touched_) return;
        touched_ = true;
        if (text.contains(kStandIn.front())) {
            QString typed = text;
            typed.remove(kStandIn.front());
            setText(typed);
        }
    });
}

void SecretInput::SetStored(const std::string& stored) {
    stored_ = stored;
    touched_ = false;
    setText(stored.empty() ? QString() : kStandIn);
}

std::string SecretInput::Secret() const {
    return touched_ ? text().toStdString() : stored_;
}

void SecretInput::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Typing replaces the stand-in instead of adding to it.
    if (!touched_ && !text().isEmpty()) QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

}  // namespace corvane
