#pragma once

#include <QValidator>

class QLineEdit;
class QWidget;

namespace corvane {

// Lets only a dotted IPv4 address be typed; an unfinished one is completed
// with zeros ("10.1." becomes "10.1.0.0") when editing ends.
class Ipv4Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// An address box with that validator, "0.0.0.0" to start with.
QLineEdit* NewIpv4Input(QWidget* parent, const char* objectName);

// The box's address, completed as fixup does.
QString Ipv4Text(const QLineEdit* input);

}  // namespace corvane
