// A user sets the mail server, an action with e-mail and a run command, and
// the file export in the real window; after Save the running engine fires
// the action for a datagram and exports it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "actions/smtp_test_peers.h"
#include "config/settings_file.h"
#include "engine/engine_test_util.h"
#include "export/ui/export_page.h"
#include "host/app.h"
#include "host/app_rig.h"
#include "mainwnd/main_frame.h"
#include "monitor/ui/events_model.h"
#include "platform/fake_service_control.h"
#include "settings_ui/action_editor.h"
#include "settings_ui/actions_page.h"
#include "settings_ui/modal_steps.h"
#include "settings_ui/save_footer.h"
#include "settings_ui/settings_messages.h"
#include "support/result.h"

using corvane::testing::Worked;

using namespace corvane;
using namespace corvane::uitest;

// Drives the settings window as a user would and checks that the saved configuration reaches an
// engine that is already running. It starts the engine on a free UDP port with a temporary data
// folder, fills in the mail server sheet, and builds a new action through a chain of modal steps:
// a run command that touches a marker file, plus one e-mail recipient. It then saves, turns on
// text export and applies. After checking that the settings file on disk equals the in-memory
// settings, it sends one syslog datagram and waits for the marker file, the mail at the local SMTP
// peer and the exported line.
TEST(ActionsEndToEnd, SavedActionFiresInTheRunningEngineAndExportsRun) {
    EnsureApp();
    std::vector<std::string> messages;
    // Collects settings message boxes in the vector instead of showing them, so no dialog blocks
    // the run; the final check fails the test if any message appeared.
    SetSettingsMessageHandler(
        [&](QMessageBox::Icon, const QString& t) { messages.push_back(t.toStdString()); });
    corvane::testing::TempDir dir;
    const int port = corvane::testing::FreeUdpPort();
    const auto owned = corvane::testing::AppOn(dir.path(), port);
    CCorvaneApp& app = *owned;
    platform::FakeServiceControl service;
    app.serviceControl = &service;
    CCorvaneDoc doc;
    std::string error;
    // Builds a default document in the data folder and installs it as the current settings before
    // the window is created and reads them.
    ASSERT_TRUE(Worked(OnNewDocument(app.dataFolder, doc), error)) << error;
    app.settings.Replace(doc);
    mailtest::AiosmtpdServer smtp({});
    const std::string exportDir = dir.path() + "/export";
    std::filesystem::create_directory(exportDir);

    EventsModel events(app);
    CMainFrame frame(app, events, false);
    // The engine thread starts before any page is edited, so the later Save and Apply must reach
    // an engine that is already running.
    ASSERT_TRUE(Worked(app.StartEngineThread(), error)) << error;
    frame.Navigate(Command::Actions);
    auto* page = dynamic_cast<CSyslogToolsActions*>(frame.View()->Page(PageId::Actions));
    ASSERT_NE(page, nullptr);

    ModalSteps server;
    // The step gets the server sheet opened below; the OK click is deferred with Later so it runs
    // after the fields are filled.
    server.Then([&](QWidget* w) {
        Find<QLineEdit>(w, "serverInput")->setText("127.0.0.1");
        Find<QLineEdit>(w, "portInput")->setText(QString::number(smtp.port()));
        Find<QLineEdit>(w, "senderInput")->setText("corvane@example.com");
        Later([w] { Find<QPushButton>(w, "okButton")->click(); });
    });
    page->OpenServerSheet();
    EXPECT_EQ(app.settings.Get()->smtpServer, "127.0.0.1");  // saved on its own OK

    const std::string marker = dir.path() + "/fired";
    QWidget* editor = nullptr;
    ModalSteps steps;
    // Three steps follow each other: the new-action editor, the run-command sheet (row 0) and the
    // e-mail sheet (row 1); editor is kept so the later steps can click its controls once their
    // own sheet has closed.
    steps
        .Then([&](QWidget* w) {
            editor = w;
            Find<QLineEdit>(w, "actionName")->setText("Disk alarm");
            Find<QLineEdit>(w, "messageInput")->setText("*disk*");
            Later([w] { static_cast<CSyslogToolsAction*>(w)->ClickCommand(0, true); });
        })
        .Then([&](QWidget* sheet) {
            Find<QLineEdit>(sheet, "commandInput")->setText("/usr/bin/touch");
            Find<QLineEdit>(sheet, "parametersInput")->setText(QString::fromStdString(marker));
            Later([&, sheet] {
                Find<QPushButton>(sheet, "okButton")->click();
                // The e-mail row is clicked only after the run sheet's OK has been handled, so the
                // two sheets open one after the other.
                Later([&] { static_cast<CSyslogToolsAction*>(editor)->ClickCommand(1, true); });
            });
        })
        .Then([&](QWidget* sheet) {
            Find<QLineEdit>(sheet, "recipientInput")->setText("ops@example.com");
            Find<QPushButton>(sheet, "addRecipientButton")->click();
            Later([&, sheet] {
                Find<QPushButton>(sheet, "okButton")->click();
                Later([&] { Find<QPushButton>(editor, "okButton")->click(); });
            });
        });
    // Opens the editor for a new action and returns once the last step has clicked the editor's
    // OK; Done confirms that all three steps ran.
    page->EditAction({});
    ASSERT_TRUE(steps.Done());

    auto* footer = static_cast<CSyslogToolsFooter*>(frame.View()->Footer());
    // Save is enabled because adding the action marked the page as changed.
    EXPECT_TRUE(footer->SaveButton()->isEnabled());
    footer->SaveButton()->click();
    ASSERT_EQ(app.settings.Get()->actions.count("Disk alarm"), 1u);
    EXPECT_EQ(app.settings.Get()->smtpServer, "127.0.0.1");

    frame.Navigate(Command::Export);
    auto* exportPage = frame.View()->Page(PageId::Export);
    exportPage->findChild<QCheckBox*>("textExportCheck")->click();
    exportPage->findChild<QLineEdit*>("folderInput")->setText(QString::fromStdString(exportDir));
    // Applies the export page's settings; the check on the action shows that the earlier Save is
    // not undone.
    footer->ApplySettings();
    EXPECT_EQ(app.settings.Get()->exportText, 1);
    EXPECT_EQ(app.settings.Get()->actions.count("Disk alarm"), 1u);

    CCorvaneDoc onDisk;
    ASSERT_TRUE(Worked(ReadSettingsFile(app.dataFolder + "/Corvane.ini", onDisk), error)) << error;
    // The whole file read back must equal the in-memory document, so both Save and Apply have
    // written it.
    EXPECT_EQ(onDisk, *app.settings.Get());

    // The text contains "disk", so it matches the action's "*disk*" message pattern.
    corvane::testing::UdpSender(port).Send("<10>host1 app: disk nearly full");
    EXPECT_TRUE(corvane::testing::WaitFor([&] { return std::filesystem::exists(marker); },
                                          std::chrono::seconds(20)));
    ASSERT_TRUE(smtp.WaitForMails(1, 20000));
    EXPECT_EQ(smtp.Mails().front().meta.at("to"), "ops@example.com");
    EXPECT_NE(smtp.Mails().front().content.find("disk nearly full"), std::string::npos);
    EXPECT_TRUE(corvane::testing::WaitFor(
        [&] {
            return corvane::testing::ReadFile(exportDir + "/Corvane.txt")
                       .find("disk nearly full") != std::string::npos;
        },
        std::chrono::seconds(20)));
    // messages.front() is evaluated only when the expectation fails, that is, when the vector is
    // not empty.
    EXPECT_TRUE(messages.empty()) << messages.front();
    app.StopEngineThread(5000);
    // Clears the port variable from the environment so later tests in the same process do not pick
    // up this test's port.
    unsetenv("CORVANE_SYSLOG_PORT");
    SetSettingsMessageHandler(nullptr);
}
