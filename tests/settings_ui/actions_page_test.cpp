/*
 * Tests the actions settings page and the action editor with its run, e-mail and event command
 * sheets. A fixture puts two actions, one include filter and a popup time into an app and collects
 * message boxes. Each test either loads the page or builds an editor over a WorkingSet, then
 * drives the modal sheets through ModalSteps and Later. The checks look at list rows and ticks, at
 * what Apply writes into a copy of the document, and at how each sheet splits its
 * semicolon-separated text and rebuilds it.
 */
#include "settings_ui/actions_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <map>

#include "actions/command_program.h"
#include "config/settings_file.h"
#include "engine/engine_test_util.h"
#include "host/app.h"
#include "settings_ui/action_editor.h"
#include "settings_ui/action_editor_pages.h"
#include "settings_ui/modal_steps.h"
#include "settings_ui/secret_input.h"
#include "settings_ui/settings_messages.h"

using namespace corvane;
using namespace corvane::uitest;

namespace {

// Sets only the four given fields; every other field keeps the CActionItem default.
CActionItem Action(int enabled, std::string run, std::string mail, std::string event) {
    CActionItem a;
    a.enabled = enabled;
    a.runCommand = std::move(run);
    a.mailRecipients = std::move(mail);
    a.windowsEvent = std::move(event);
    return a;
}

// Members are built in declaration order: the QApplication from EnsureApp comes first, then app,
// doc and the page over app. The constructor body fills doc afterwards and installs it into
// app.settings.
struct Fixture {
    Fixture() {
        SetSettingsMessageHandler([this](QMessageBox::Icon, const QString& text) {
            messages.push_back(text.toStdString());
        });
        // alpha is enabled and has a run command and one recipient; beta is disabled and has only
        // an event text. Ticked(0..2) maps to run, mail and event.
        doc.actions["alpha"] = Action(1, "/bin/true;-x;;;;", "a@example.com;", "");
        doc.actions["beta"] = Action(0, "", "", "Warning;corvane;disk full;");
        doc.includeFilters["keep"] = CFilterItem{};
        doc.popupSeconds = 7;
        app.settings.Replace(doc);
    }
    // Clears the handler so boxes raised by a later test do not push into this destroyed fixture.
    ~Fixture() { SetSettingsMessageHandler(nullptr); }
    QListWidget* List() { return page.findChild<QListWidget*>("actionList"); }
    // Pairs each row's text with its tick, in display order.
    std::vector<std::pair<std::string, bool>> Rows() {
        std::vector<std::pair<std::string, bool>> rows;
        for (int i = 0; i < List()->count(); ++i) {
            rows.emplace_back(List()->item(i)->text().toStdString(),
                              List()->item(i)->checkState() == Qt::Checked);
        }
        return rows;
    }
    QApplication* qapp = EnsureApp();
    CCorvaneApp app;
    CCorvaneDoc doc;
    CSyslogToolsActions page{app};
    std::vector<std::string> messages;
};

}  // namespace

TEST(ActionsPage, LoadShowsActionsWithTicksAndSaveTouchesOnlyActions) {
    Fixture f;
    int changes = 0;
    f.page.SetChangedHandler([&] { ++changes; });
    f.page.Load(f.doc);
    EXPECT_EQ(f.List()->count(), 2);
    std::map<std::string, bool> ticks;
    for (auto& [name, on] : f.Rows()) ticks[name] = on;
    // Ticks follow the enabled field: alpha's 1 is checked and beta's 0 is unchecked.
    EXPECT_EQ(ticks, (std::map<std::string, bool>{{"alpha", true}, {"beta", false}}));
    // Edit stays disabled because Load leaves no row selected.
    EXPECT_FALSE(f.page.findChild<QPushButton*>("editButton")->isEnabled());
    EXPECT_EQ(changes, 0);

    // Unticking alpha enables Save and stores enabled 0; nothing else moves.
    for (int i = 0; i < f.List()->count(); ++i) {
        if (f.List()->item(i)->text() == "alpha") f.List()->item(i)->setCheckState(Qt::Unchecked);
    }
    // One untick reports exactly one change, while Load above reported none.
    EXPECT_EQ(changes, 1);
    CCorvaneDoc after = f.doc;
    f.page.Apply(after);
    CCorvaneDoc expected = f.doc;
    expected.actions["alpha"].enabled = 0;
    // Apply writes into a copy of the original, and expected differs only in alpha.enabled, so the
    // filter, popupSeconds and beta all survive.
    EXPECT_EQ(after, expected);
}

TEST(ActionsPage, RemovedActionIsDroppedAtSaveButItsNameStaysTakenUntilThen) {
    Fixture f;
    f.page.Load(f.doc);
    for (int i = 0; i < f.List()->count(); ++i) {
        if (f.List()->item(i)->text() == "beta") f.List()->item(i)->setSelected(true);
    }
    // Remove drops only the list row; the document keeps beta until Apply.
    f.page.findChild<QPushButton*>("removeButton")->click();
    EXPECT_EQ(f.List()->count(), 1);

    // The step tries to create a new action named beta, which is refused with a message, and then
    // cancels the editor.
    ModalSteps steps;
    steps.Then([](QWidget* w) {
        Find<QLineEdit>(w, "actionName")->setText("beta");
        Later([w] {
            Find<QPushButton>(w, "okButton")->click();  // refused, the sheet stays
            Later([w] { Find<QPushButton>(w, "cancelButton")->click(); });
        });
    });
    f.page.EditAction({});
    EXPECT_EQ(f.messages,
              std::vector<std::string>{"Action name already exist, please use another name."});

    CCorvaneDoc after = f.doc;
    f.page.Apply(after);
    EXPECT_EQ(after.actions.count("beta"), 0u);
    EXPECT_EQ(after.actions.count("alpha"), 1u);
}

TEST(ActionsPage, NewActionWithMailAndRunCommandIsListedFirstAndTicked) {
    Fixture f;
    f.page.Load(f.doc);
    QWidget* editor = nullptr;
    ModalSteps steps;
    steps
        .Then([&](QWidget* w) {
            editor = w;
            Find<QLineEdit>(w, "actionName")->setText("gamma");
            Find<QLineEdit>(w, "messageInput")->setText("*disk*");
            // Row 1 is the e-mail command, so ticking it opens the recipient sheet handled by the
            // next step.
            Later([w] { static_cast<CSyslogToolsAction*>(w)->ClickCommand(1, true); });
        })
        .Then([&](QWidget* sheet) {
            auto* address = Find<QLineEdit>(sheet, "recipientInput");
            auto* add = Find<QPushButton>(sheet, "addRecipientButton");
            address->setText("A@example.com");
            add->click();
            address->setText("B@example.com");
            add->click();
            address->setText("B@example.com");
            add->click();  // exact duplicate
            Later([sheet, &editor] {
                Find<QPushButton>(sheet, "okButton")->click();
                Later(
                    [&editor] { static_cast<CSyslogToolsAction*>(editor)->ClickCommand(0, true); });
            });
        })
        .Then([&](QWidget* sheet) {
            Find<QLineEdit>(sheet, "commandInput")->setText("/bin/echo");
            Find<QLineEdit>(sheet, "parametersInput")->setText("$host $message");
            // Typed key by key into the secret field instead of being set as text.
            QTest::keyClicks(Find<SecretInput>(sheet, "passwordInput"), "pw");
            Later([sheet, &editor] {
                Find<QPushButton>(sheet, "okButton")->click();
                Later([&editor] { Find<QPushButton>(editor, "okButton")->click(); });
            });
        });
    f.page.EditAction({});
    ASSERT_TRUE(steps.Done());
    // Only the exact repeat of B produces a message, and exactly one.
    EXPECT_EQ(f.messages, std::vector<std::string>{"Recipient already exists"});
    ASSERT_GE(f.List()->count(), 3);
    // The new action is listed first and ticked, as new actions start enabled.
    EXPECT_EQ(f.Rows().front(), (std::pair<std::string, bool>{"gamma", true}));

    CCorvaneDoc after = f.doc;
    f.page.Apply(after);
    const CActionItem& g = after.actions.at("gamma");
    EXPECT_EQ(g.enabled, 1);
    EXPECT_EQ(g.message, "*disk*");
    // Recipients are stored newest first, each followed by ";": B, then A, and the refused
    // duplicate does not appear.
    EXPECT_EQ(g.mailRecipients, "B@example.com;A@example.com;");
    // The fields are program, parameters, an empty user, an empty fourth field and the password,
    // each ending in ";".
    EXPECT_EQ(g.runCommand, "/bin/echo;$host $message;;;pw;");
    // The event sheet was never opened, so nothing is stored for it.
    EXPECT_EQ(g.windowsEvent, "");
}

TEST(ActionEditor, UntickedCommandIsNotStoredAndAnEmptyPageLeavesItUnticked) {
    Fixture f;
    WorkingSet<CActionItem> set;
    // The editors write into this working set on accept, not into the document.
    set.Load(f.doc.actions);
    {
        CSyslogToolsAction editor(set, "alpha");
        // The name cannot be edited for an action that already exists.
        EXPECT_FALSE(editor.findChild<QLineEdit*>("actionName")->isEnabled());
        EXPECT_TRUE(editor.Ticked(0));
        EXPECT_TRUE(editor.Ticked(1));
        EXPECT_FALSE(editor.Ticked(2));
        editor.ClickCommand(1, true);  // a ticked box: unticks, opens nothing
        EXPECT_FALSE(editor.Ticked(1));
        // Unticking keeps the text in the editor.
        EXPECT_EQ(editor.CommandText(1), "a@example.com;");
        editor.accept();
    }
    // On accept an unticked row is stored empty, while the ticked run command is kept as it was.
    EXPECT_EQ(set.Find("alpha")->mailRecipients, "");
    EXPECT_EQ(set.Find("alpha")->runCommand, "/bin/true;-x;;;;");

    CSyslogToolsAction editor(set, "alpha");
    ModalSteps steps;
    // With no recipients, OK is refused with a message; the 50 ms timer then cancels, and the row
    // stays unticked.
    steps.Then([](QWidget* sheet) {
        Later(
            [sheet] { Find<QPushButton>(sheet, "okButton")->click(); });  // refused: no recipients
        QTimer::singleShot(50, sheet,
                           [sheet] { Find<QPushButton>(sheet, "cancelButton")->click(); });
    });
    editor.ClickCommand(1, true);
    EXPECT_FALSE(editor.Ticked(1));
    EXPECT_EQ(f.messages, std::vector<std::string>{"Invalid email recipients, please try again."});

    // A click on the text opens the page; Cancel leaves the tick as it was.
    steps.Then([](QWidget* sheet) {
        Find<QLineEdit>(sheet, "recipientInput")->setText("c@x");
        Find<QPushButton>(sheet, "addRecipientButton")->click();
        Later([sheet] { Find<QPushButton>(sheet, "cancelButton")->click(); });
    });
    editor.ClickCommand(1, false);
    EXPECT_FALSE(editor.Ticked(1));

    // OK with recipients ticks the row, so what was typed is stored.
    steps.Then([](QWidget* sheet) {
        Find<QLineEdit>(sheet, "recipientInput")->setText("c@x");
        Find<QPushButton>(sheet, "addRecipientButton")->click();
        Later([sheet] { Find<QPushButton>(sheet, "okButton")->click(); });
    });
    editor.ClickCommand(1, false);
    EXPECT_TRUE(editor.Ticked(1));
    // The stored text is rebuilt from the list: "c@x" becomes "c@x;".
    EXPECT_EQ(editor.CommandText(1), "c@x;");
    editor.accept();
    EXPECT_EQ(set.Find("alpha")->mailRecipients, "c@x;");
}

// A program path with a blank: Browse quotes it, so the run worker gets it as
// one word; a command whose program is not an executable file is confirmed.
TEST(ActionEditor, BrowseQuotesBlanksAndOkChecksTheProgram) {
    // The folder and file names contain blanks, so the path must be quoted to stay one word.
    Fixture f;
    corvane::testing::TempDir dir;
    const std::string folder = dir.path() + "/my tools";
    std::filesystem::create_directory(folder);
    const std::string program = folder + "/notify me.sh";
    // A one-line shell script made executable, so it counts as an executable program.
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0755);

    std::string run;
    CSyslogToolsActionCmdRun page(run);
    // Runs once the file dialog is active, picks the script and accepts the dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->selectFile(QString::fromStdString(program));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    page.findChild<QPushButton*>("browseButton")->click();
    const QString typed = page.findChild<QLineEdit*>("commandInput")->text();
    // Browse puts the whole path in double quotes because it contains blanks.
    EXPECT_EQ(typed.toStdString(), "\"" + program + "\"");
    EXPECT_EQ(CommandProgram(typed.toStdString()), program);
    // Quoting and then extracting the program gives back the same path, even with quotes and
    // backslashes inside; a plain path is left unquoted.
    for (const std::string& path : {std::string("/opt/a \"b\" \\c"), std::string("/plain/path")}) {
        EXPECT_EQ(CommandProgram(QuoteCommandWord(path)), path);
    }
    EXPECT_EQ(QuoteCommandWord("/plain/path"), "/plain/path");
    // Accept writes the sheet's fields into run, which the first case reuses.
    ASSERT_TRUE(page.Accept());

    std::vector<std::string> asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Records each question and returns whatever answer the loop has set.
    SetSettingsQuestionHandler([&](const QString& text, QMessageBox::StandardButtons) {
        asked.push_back(text.toStdString());
        return answer;
    });
    struct Case {
        std::string command;
        bool asks;
    };
    const Case cases[] = {
        {run, false},                         // the quoted path
        {"/bin/echo;hi;;;;", false},          // an absolute path
        {"echo;hi;;;;", false},               // found in PATH
        {folder + "/notify;;;;;", true},      // the unquoted path, cut at the blank
        {dir.path() + ";;;;;", true},         // a folder
        {"no-such-program-here;;;;;", true},  // not in PATH
    };
    // Each case first accepts with No: cases that ask stay unaccepted, while the others are
    // accepted without a question. Answering Yes then accepts anyway.
    for (const Case& c : cases) {
        WorkingSet<CActionItem> set;
        CActionItem item;
        item.runCommand = c.command;
        set.Load({{"a", item}});
        asked.clear();
        answer = QMessageBox::No;
        CSyslogToolsAction editor(set, "a");
        editor.accept();
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u) << c.command;
        EXPECT_EQ(editor.result() == QDialog::Accepted, !c.asks) << c.command;
        if (!c.asks) continue;
        EXPECT_NE(asked[0].find("is not an executable file"), std::string::npos) << asked[0];
        answer = QMessageBox::Yes;
        editor.accept();
        EXPECT_EQ(editor.result(), QDialog::Accepted) << c.command;
    }
    SetSettingsQuestionHandler(nullptr);
}

TEST(ActionEditor, CommandPagesSplitTheStoredTextsAndCheckTheirInput) {
    Fixture f;
    {
        // Fields: program, parameters, user, empty, password.
        std::string run = "/usr/bin/logger;-t x;alice;;s3cret;";
        CSyslogToolsActionCmdRun page(run);
        auto* password = page.findChild<SecretInput*>("passwordInput");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // The stored password is not shown in the field.
        EXPECT_FALSE(password->text().contains("s3cret"));
        EXPECT_EQ(page.findChild<QLineEdit*>("userInput")->text(), "alice");
        page.findChild<QLineEdit*>("parametersInput")->setText("$message");
        ASSERT_TRUE(page.Accept());
        EXPECT_EQ(run, "/usr/bin/logger;$message;alice;;s3cret;");  // untouched password kept
        page.findChild<QLineEdit*>("commandInput")->clear();
        // An empty program is refused and produces the first expected message.
        EXPECT_FALSE(page.Accept());
    }
    {
        // Blanks around addresses are trimmed and empty parts skipped, so this text gives two
        // rows.
        std::string mail = " a@x ; ;b@y;";
        CSyslogToolsActionCmdEmail page(mail);
        auto* list = page.findChild<QListWidget*>("recipientList");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "a@x");
        EXPECT_EQ(list->item(1)->text(), "b@y");
    }
    {
        // A ";" in a description shifts the parts: only what stands before it comes back.
        std::string event = "failure AUDIT;src;first;second;";
        CSyslogToolsActionCmdSet page(event);
        // The stored type is matched without regard to case: "failure AUDIT" selects "Failure
        // audit".
        EXPECT_EQ(page.findChild<QComboBox*>("eventTypeList")->currentText(), "Failure audit");
        EXPECT_EQ(page.findChild<QTextEdit*>("descriptionInput")->toPlainText(), "first");
        ASSERT_TRUE(page.Accept());
        // The rebuilt text keeps three parts, and "second" is lost.
        EXPECT_EQ(event, "Failure audit;src;first;");
        std::string unknown = "Bogus;s;d;";
        CSyslogToolsActionCmdSet none(unknown);
        // An unknown event type is refused and produces the second message.
        EXPECT_FALSE(none.Accept());
    }
    // Exactly two messages in total: one from the emptied command and one from the unknown type;
    // the e-mail sheet raised none.
    EXPECT_EQ(f.messages,
              (std::vector<std::string>{"Invalid command line, please try again.",
                                        "Invalid event properties, please try again."}));
}
