#pragma once

#include <QPointer>

#include "settings_ui/property_sheet.h"

class QLabel;

namespace corvane {

class CCorvaneApp;
class RecipientsBox;

// "Test": recipients that live while the sheet is open; OK sends one test
// message to each through the mail worker and stores nothing. The sheet
// does not wait: `status` (when given) shows the progress and the outcome.
class CSyslogToolsActionsTest : public SheetPage {
    Q_OBJECT
public:
    CSyslogToolsActionsTest(CCorvaneApp& app, QLabel* status = nullptr, QWidget* parent = nullptr);
    bool Accept() override;

private:
    CCorvaneApp& app_;
    QPointer<QLabel> status_;
    RecipientsBox* box_;
};

}  // namespace corvane
