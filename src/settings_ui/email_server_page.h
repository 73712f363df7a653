#pragma once

#include "settings_ui/property_sheet.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace corvane {

class CCorvaneApp;
class SecretInput;

// "Server": the SMTP server settings; OK and Apply save them at once.
class CSyslogToolsActionsServer : public SheetPage {
    Q_OBJECT
public:
    explicit CSyslogToolsActionsServer(CCorvaneApp& app, QWidget* parent = nullptr);
    bool Accept() override;

private:
    CCorvaneApp& app_;
    QLineEdit* server_;
    QLineEdit* port_;
    QLineEdit* sender_;
    QLineEdit* user_;
    SecretInput* password_;
    QComboBox* security_;
    QSlider* timeout_;
    QLabel* timeoutValue_;
};

}  // namespace corvane
