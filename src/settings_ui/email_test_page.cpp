/*
 * Builds the Test page, whose OK sends a test message to each listed recipient on a background
 * thread and returns without waiting. The results are gathered into one text shared by the worker
 * and the completion callback, which puts it into the status label when one was given.
 */
#include "settings_ui/email_test_page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <ctime>
#include <memory>

#include "actions/test_mail.h"
#include "host/app.h"
#include "settings_ui/action_editor_pages.h"
#include "settings_ui/background_task.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

CSyslogToolsActionsTest::CSyslogToolsActionsTest(CCorvaneApp& app, QLabel* status, QWidget* parent)
    : SheetPage(parent), app_(app), status_(status) {
    setObjectName("testPage");
    auto* intro = new QLabel(
        "Set the preferred email recipients that will be used for sending test message to your "
        "email server.",
        this);
    intro->setWordWrap(true);
    box_ = new RecipientsBox(true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(intro);
    layout->addWidget(box_, 1);
    setMinimumWidth(420);
}

bool CSyslogToolsActionsTest::Accept() {
    const std::vector<std::string> rows = box_->Rows();
    // An empty list keeps the sheet open and shows a hint.
    if (rows.empty()) {
        ShowSettingsMessage(this, QMessageBox::Information,
                            "No recipients selected, please add recipient.");
        return false;
    }
    const MailJob job = MakeTestMailJob(*app_.settings.Get(), rows, std::time(nullptr));
    // The shared pointer keeps the text alive for the worker and for the callback, which both run
    // after Accept has returned.
    auto outcome = std::make_shared<std::string>();
    auto work = [job, outcome] {
        // Each recipient adds one line, for example "Test message delivered to a@b" or "Test
        // message to a@b failed: " followed by the server text.
        DeliverMailJob(job, [&](const std::string& recipient, const smtp::DeliveryResult& r) {
            if (!outcome->empty()) *outcome += "\n";
            *outcome += (r.delivered ? "Test message delivered to " : "Test message to ") +
                        recipient + (r.delivered ? "" : " failed") +
                        (r.text.empty() ? "" : ": " + r.text);
        });
    };
    if (!status_) {
        // Without a status label the results are dropped, and the application object serves as the
        // receiver.
        RunInBackground(QCoreApplication::instance(), work, [] {});
        return true;
    }
    status_->setText(QString("Sending test message to %1 recipient(s)...").arg(rows.size()));
    // Copied to a plain pointer so the callback does not capture this; RunInBackground skips the
    // callback once the label is gone.
    QLabel* status = status_;
    RunInBackground(status, work,
                    [status, outcome] { status->setText(QString::fromStdString(*outcome)); });
    return true;
}

}  // namespace corvane
