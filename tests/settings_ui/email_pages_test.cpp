/*
 * Tests the SMTP server, mail format and test-mail pages against settings kept in a fresh data
 * folder. MailFixture writes a starting document both to Corvane.ini and into the app's live
 * settings, and records every settings message. Each test changes widgets, calls Accept or Apply,
 * and then compares the reread file and the live settings with the document it expects. The
 * delivery test runs a real local SMTP server and waits both for the mails and for the page's
 * status text.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <set>

#include "actions/mail_worker.h"
#include "actions/smtp_test_peers.h"
#include "actions/test_mail.h"
#include "config/date_format.h"
#include "config/settings_file.h"
#include "host/app.h"
#include "settings_ui/email_format_page.h"
#include "settings_ui/email_server_page.h"
#include "settings_ui/email_test_page.h"
#include "settings_ui/modal_steps.h"
#include "settings_ui/property_sheet.h"
#include "settings_ui/secret_input.h"
#include "settings_ui/settings_messages.h"
#include "support/result.h"

using corvane::testing::Worked;

using namespace corvane;
using namespace corvane::uitest;

namespace {

// An application whose settings live in a fresh data folder, as written there.
struct MailFixture {
    // Members are built before the constructor body, so the temp folder and app exist here. The
    // data folder is set before Store, because Store writes into it.
    MailFixture() {
        EnsureApp();
        SetSettingsMessageHandler(
            [this](QMessageBox::Icon, const QString& t) { messages.push_back(t.toStdString()); });
        app.dataFolder = folder.path();
        CCorvaneDoc doc;
        doc.smtpServer = "mail.example.com";
        doc.smtpSecurity = "TLS";
        doc.smtpPassword = "hunter2";
        doc.smtpUser = "bob";
        doc.actions["keep"] = CActionItem{};
        Store(doc);
    }
    // The handler is cleared because it captures this, and later messages would otherwise write
    // into a destroyed vector.
    ~MailFixture() { SetSettingsMessageHandler(nullptr); }
    // Writes the file and replaces the live settings, so both start out equal. A failing write
    // returns from Store only.
    void Store(const CCorvaneDoc& doc) {
        std::string error;
        ASSERT_TRUE(Worked(WriteSettingsFileIn(app.dataFolder, doc), error)) << error;
        app.settings.Replace(doc);
    }
    CCorvaneDoc OnDisk() {
        CCorvaneDoc doc;
        std::string error;
        // Rereads Corvane.ini, so a comparison sees what Accept actually wrote.
        EXPECT_TRUE(Worked(ReadSettingsFile(app.dataFolder + "/Corvane.ini", doc), error)) << error;
        return doc;
    }
    corvane::testing::TempDir folder{"corvane-mail"};
    CCorvaneApp app;
    std::vector<std::string> messages;
};

}  // namespace

TEST(EmailServerPage, ShowsStoredValuesWithoutThePasswordAndSavesWhatOkNames) {
    MailFixture f;
    CSyslogToolsActionsServer page(f.app);
    EXPECT_EQ(page.findChild<QComboBox*>("securityList")->currentText(), "TLS");
    auto* password = page.findChild<SecretInput*>("passwordInput");
    // The stored password never appears in the field's text, which is also masked.
    EXPECT_FALSE(password->text().contains("hunter2"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    page.findChild<QSlider*>("timeoutSlider")->setValue(7);
    EXPECT_EQ(page.findChild<QLabel*>("timeoutValue")->text(), "7");
    page.findChild<QLineEdit*>("portInput")->setText("2525");
    // The file is read before Accept, so the expected document differs from it only in the two
    // fields changed above.
    const CCorvaneDoc before = f.OnDisk();
    ASSERT_TRUE(page.Accept());
    CCorvaneDoc expected = before;
    expected.smtpTimeout = "7";
    expected.smtpPort = "2525";
    EXPECT_EQ(f.OnDisk(), expected);  // the untouched password stays as stored
    EXPECT_EQ(*f.app.settings.Get(), expected);

    // A new password typed over the stand-in replaces it.
    password->setFocus();
    // Selecting all first makes the typed keys replace the field's whole content.
    password->selectAll();
    QTest::keyClicks(password, "n3w");
    ASSERT_TRUE(page.Accept());
    EXPECT_EQ(f.OnDisk().smtpPassword, "n3w");
}

TEST(EmailServerPage, UnknownSecurityShowsNoneAndStoresEmpty) {
    MailFixture f;
    CCorvaneDoc doc = *f.app.settings.Get();
    doc.smtpSecurity = "starttls";
    f.Store(doc);
    PropertySheet sheet("Server Properties", "Server", new CSyslogToolsActionsServer(f.app), true);
    // "starttls" matches no list entry, so the combo shows "None".
    EXPECT_EQ(sheet.findChild<QComboBox*>("securityList")->currentText(), "None");
    // Apply stays disabled until a field changes.
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    QTest::keyClicks(sheet.findChild<QLineEdit*>("serverInput"), "x");
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    // After Apply the button is disabled again. The unmatched security is stored as empty text.
    sheet.ApplyButton()->click();
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    EXPECT_EQ(f.OnDisk().smtpSecurity, "");
    // The typed "x" is appended to the stored server name.
    EXPECT_EQ(f.OnDisk().smtpServer, "mail.example.comx");
}

// The page shows the time-out the mail worker waits, whatever the stored text.
TEST(EmailServerPage, ShowsTheTimeoutTheWorkerUses) {
    // The stored text is read as its leading number after skipping spaces. "99" is capped at 10
    // and "abc" falls back to 1. The page slider and MailJobSettings must agree on every case.
    struct Case {
        const char* stored;
        int minutes;
    } cases[] = {{"5x", 5}, {" 3 ", 3}, {"99", 10}, {"abc", 1}};
    for (const auto& c : cases) {
        // Each case uses a new fixture, so it starts from its own freshly written folder.
        MailFixture f;
        CCorvaneDoc doc = *f.app.settings.Get();
        doc.smtpTimeout = c.stored;
        f.Store(doc);
        CSyslogToolsActionsServer page(f.app);
        EXPECT_EQ(page.findChild<QSlider*>("timeoutSlider")->value(), c.minutes) << c.stored;
        EXPECT_EQ(page.findChild<QLabel*>("timeoutValue")->text(), QString::number(c.minutes));
        MailJob job;
        job.timeout = c.stored;
        EXPECT_EQ(MailJobSettings(job).timeout, std::chrono::minutes(c.minutes)) << c.stored;
    }
}

TEST(EmailFormatPage, UntickingTheSubjectStoresItEmpty) {
    MailFixture f;
    CSyslogToolsActionsFormat page(f.app);
    auto* subjectCheck = page.findChild<QCheckBox*>("subjectCheck");
    EXPECT_TRUE(subjectCheck->isChecked());
    // A new document's default subject template is "$message", and the body template begins with a
    // date line.
    EXPECT_EQ(page.findChild<QLineEdit*>("subjectInput")->text(), "$message");
    EXPECT_TRUE(page.findChild<QCheckBox*>("bodyCheck")->isChecked());
    EXPECT_TRUE(page.findChild<QPlainTextEdit*>("bodyInput")
                    ->toPlainText()
                    .startsWith("Date: $date\nPriority:"));
    // Unticking the subject disables its input.
    subjectCheck->click();
    EXPECT_FALSE(page.findChild<QLineEdit*>("subjectInput")->isEnabled());
    const CCorvaneDoc before = f.OnDisk();
    ASSERT_TRUE(page.Accept());
    CCorvaneDoc expected = before;
    // Only mailSubject changes, to empty text, while the default body is stored unchanged.
    expected.mailSubject = "";
    EXPECT_EQ(f.OnDisk(), expected);  // the body keeps its CR LF line ends
}

TEST(EmailTestPage, RefusesDuplicatesIgnoringCaseAndAnEmptyList) {
    MailFixture f;
    CSyslogToolsActionsTest page(f.app);
    // Accepting with no recipient fails and produces the first message checked below.
    EXPECT_FALSE(page.Accept());
    auto* address = page.findChild<QLineEdit*>("recipientInput");
    auto* add = page.findChild<QPushButton*>("addRecipientButton");
    // Add is enabled only while the address box holds text.
    EXPECT_FALSE(add->isEnabled());
    address->setText("ops@example.com");
    EXPECT_TRUE(add->isEnabled());
    add->click();
    address->setText("OPS@EXAMPLE.COM");
    add->click();
    // The duplicate differs only in case, yet it is refused, and the input is cleared anyway.
    EXPECT_TRUE(address->text().isEmpty());
    EXPECT_EQ(page.findChild<QListWidget*>("recipientList")->count(), 1);
    EXPECT_EQ(f.messages, (std::vector<std::string>{"No recipients selected, please add recipient.",
                                                    "Recipient already exists"}));
}

TEST(EmailTestPage, DefaultTemplatesGiveTheTestMessageAsSubjectAndADateLine) {
    CCorvaneDoc doc;
    // Recipients are joined in the order given, each followed by ";". The fixed time makes the
    // date line reproducible.
    const MailJob job = MakeTestMailJob(doc, {"b@x", "a@x"}, 1700000000);
    EXPECT_EQ(job.recipients, "b@x;a@x;");
    EXPECT_EQ(job.subject, "Nostrelle Corvane - Test message");
    // The date uses FormatDisplayDate with an empty format, the same call a test can repeat.
    EXPECT_EQ(job.body.rfind("Date: " + FormatDisplayDate(1700000000, ""), 0), 0u) << job.body;
    // The body's fields end in CR LF.
    EXPECT_NE(job.body.find("Priority: Local7.Debug\r\nHost: 127.0.0.1\r\n"), std::string::npos);
}

TEST(EmailTestPage, OkDeliversToARealServerAndShowsTheOutcome) {
    MailFixture f;
    mailtest::AiosmtpdServer server({});
    CCorvaneDoc doc = *f.app.settings.Get();
    doc.smtpServer = "127.0.0.1";
    doc.smtpPort = std::to_string(server.port());
    // Empty security and user mean a plain connection without login to the local server.
    doc.smtpSecurity = "";
    doc.smtpUser = "";
    doc.smtpSender = "corvane@example.com";
    f.Store(doc);

    QLabel status;
    PropertySheet sheet("Test Properties", "Test", new CSyslogToolsActionsTest(f.app, &status),
                        true);
    // Apply is disabled because adding recipients is no settings change.
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    auto* address = sheet.findChild<QLineEdit*>("recipientInput");
    address->setText("first@example.com");
    sheet.findChild<QPushButton*>("addRecipientButton")->click();
    address->setText("second@example.com");
    sheet.findChild<QPushButton*>("addRecipientButton")->click();
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // "Sending" is already shown when accept returns, before any mail has arrived.
    EXPECT_TRUE(status.text().startsWith("Sending"));
    // Waits up to 20000 ms for one mail per recipient.
    ASSERT_TRUE(server.WaitForMails(2, 20000));
    const auto mails = server.Mails();
    std::set<std::string> to;
    for (const auto& m : mails) {
        // Each mail's "to" entry is collected, so the set proves both recipients got a separate
        // mail with the subject.
        to.insert(m.meta.at("to"));
        EXPECT_NE(m.content.find("Nostrelle Corvane - Test message"), std::string::npos);
    }
    EXPECT_EQ(to, (std::set<std::string>{"first@example.com", "second@example.com"}));
    // The outcome reaches the label later, so the test polls the label for up to 20000 ms.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status.text().contains("delivered to first@example.com"); }, 20000))
        << status.text().toStdString();
    EXPECT_EQ(f.OnDisk(), doc);  // the test stores nothing
}
