// Settings texts beyond ASCII survive Save and reload: the settings file
// holds them in its code page, the running engine matches them against
// UTF-8 messages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "config/settings_file.h"
#include "settings_ui/save_footer.h"
#include "settings_ui_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

TEST(SettingsTexts, FilterWithUmlautsIsSavedInTheCodePageAndMatchesAfterReload) {
    CCorvaneDoc stored;
    // Non-ASCII text goes into fields the page does not edit, so the test can check they survive
    // the rewrite on Save.
    stored.mailSubject = "St\u00F6rung \u00E9t\u00E9 5\u20AC";
    stored.textExportFolder = "/srv/\u00C4rger";
    Window w(stored);
    // The file holds the code page's bytes, as every reader of the format expects.
    EXPECT_NE(w.FileBytes().find("St\xF6rung \xE9t\xE9 5\x80"), std::string::npos);
    EXPECT_NE(w.FileBytes().find("/srv/\xC4rger"), std::string::npos);
    std::string error;
    // The engine runs before Save, so the new filter must reach it while it is running.
    ASSERT_TRUE(Worked(w.app->StartEngineThread(), error)) << error;

    w.frame->Navigate(Command::Options);
    OnNextModal([](QDialog* d) {
        d->findChild<QLineEdit*>("filterName")->setText("\u00DCberlast \u20AC");
        d->findChild<QLineEdit*>("hostInput")->setText("255.255.255.255");
        d->findChild<QLineEdit*>("maskInput")->setText("32");
        d->findChild<QComboBox*>("facilityList")->setCurrentIndex(-1);
        d->findChild<QComboBox*>("severityList")->setCurrentIndex(-1);
        d->findChild<QLineEdit*>("messageInput")->setText("*\u00DCberlast*");
        d->accept();
    });
    w.Find<QPushButton>("excludeAddButton")->click();
    dynamic_cast<CSyslogToolsFooter*>(w.frame->View()->Footer())->SaveButton()->click();

    // The literal is split because "\xDCb" would read the 'b' as a further hex digit.
    EXPECT_NE(w.FileBytes().find("*\xDC"
                                 "berlast*"),
              std::string::npos);
    // Reading the file back must give the same UTF-8 strings, including the two fields written
    // before the edit.
    const CCorvaneDoc reloaded = w.FileSettings();
    ASSERT_EQ(reloaded.excludeFilters.count("\u00DCberlast \u20AC"), 1u);
    EXPECT_EQ(reloaded.excludeFilters.at("\u00DCberlast \u20AC").message, "*\u00DCberlast*");
    EXPECT_EQ(reloaded.mailSubject, stored.mailSubject);
    EXPECT_EQ(reloaded.textExportFolder, stored.textExportFolder);

    UdpSender sender(w.port);
    // The engine matches the saved pattern against UTF-8 messages. The "ruhig" line also holds
    // non-ASCII letters but must not match; it is awaited, then the other line's absence is
    // checked.
    ASSERT_TRUE(sender.Send("<11>\u00DCberlast im Netz"));
    ASSERT_TRUE(sender.Send("<11>ruhig: \u00E4\u00F6\u00FC \u20AC"));
    ASSERT_TRUE(WaitFor([&] {
        return ReadAllLogs(w.dir.path()).find("ruhig: \u00E4\u00F6\u00FC \u20AC") !=
               std::string::npos;
    })) << ReadAllLogs(w.dir.path());
    EXPECT_EQ(ReadAllLogs(w.dir.path()).find("im Netz"), std::string::npos);
    w.app->StopEngineThread(2000);
}
