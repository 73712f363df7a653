/*
 * Connects the dotted-IPv4 helpers to Qt. The validator maps the three DottedState results onto
 * Qt's validator states, and both fixup and Ipv4Text complete an address with CompleteDottedIPv4.
 * NewIpv4Input returns a line edit that already has the validator installed.
 */
#include "settings_ui/ipv4_input.h"

#include <QLineEdit>

#include "config/ipv4_text.h"

namespace corvane {

QValidator::State Ipv4Validator::validate(QString& input, int&) const {
    // Partial maps to Intermediate, which keeps an unfinished address in the box while typing.
    // Invalid makes Qt reject the keystroke.
    switch (CheckDottedIPv4(input.toStdString())) {
        case DottedState::Complete:
            return Acceptable;
        case DottedState::Partial:
            return Intermediate;
        case DottedState::Invalid:
            break;
    }
    return Invalid;
}

void Ipv4Validator::fixup(QString& input) const {
    const std::string done = CompleteDottedIPv4(input.toStdString());
    // An empty result means the text could not be completed, and the input is then left as typed.
    if (!done.empty()) input = QString::fromStdString(done);
}

QLineEdit* NewIpv4Input(QWidget* parent, const char* objectName) {
    auto* edit = new QLineEdit("0.0.0.0", parent);
    edit->setObjectName(objectName);
    edit->setValidator(new Ipv4Validator(edit));
    edit->setMaxLength(15);
    edit->setPlaceholderText("0.0.0.0");
    return edit;
}

QString Ipv4Text(const QLineEdit* input) {
    const std::string done = CompleteDottedIPv4(input->text().toStdString());
    return QString::fromStdString(done.empty() ? "0.0.0.0" : done);
}

}  // namespace corvane
