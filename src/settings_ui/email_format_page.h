#pragma once

#include "settings_ui/property_sheet.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace corvane {

class CCorvaneApp;

// "Format": the subject and body templates; OK and Apply save them at once.
class CSyslogToolsActionsFormat : public SheetPage {
    Q_OBJECT
public:
    explicit CSyslogToolsActionsFormat(CCorvaneApp& app, QWidget* parent = nullptr);
    bool Accept() override;

private:
    CCorvaneApp& app_;
    QCheckBox* subjectCheck_;
    QLineEdit* subject_;
    QCheckBox* bodyCheck_;
    QPlainTextEdit* body_;
};

}  // namespace corvane
