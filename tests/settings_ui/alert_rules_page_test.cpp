// The alert rules in the window: silent hosts and thresholds on the options
// page, flood control in the action editor, saved to corvane.toml.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <fstream>

#include "alerts/heard_hosts_file.h"
#include "config/toml_file.h"
#include "monitor/ui/home_page.h"
#include "settings_ui/action_editor.h"
#include "settings_ui/actions_page.h"
#include "settings_ui/modal_steps.h"
#include "settings_ui/save_footer.h"
#include "settings_ui_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Reads corvane.toml from the window's data folder and returns what was parsed. A read failure
// fails the test through EXPECT_TRUE without stopping it, so the caller's comparison still runs
// and shows what differs.
TomlSettings TomlOnDisk(const Window& w) {
    TomlSettings settings;
    std::string error;
    EXPECT_TRUE(Worked(ReadTomlFile(w.dir.path() + "/corvane.toml", settings), error)) << error;
    return settings;
}

// Collects the text of each row in list order, so a whole list can be checked against one expected
// vector.
std::vector<std::string> Rows(QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

// Presses Save in the frame's footer. ASSERT_TRUE returns only from this helper when Save is
// disabled, so the calling test keeps running and its later on-disk checks still report.
void Save(Window& w) {
    auto* footer = dynamic_cast<CSyslogToolsFooter*>(w.frame->View()->Footer());
    ASSERT_TRUE(footer->SaveButton()->isEnabled());
    footer->SaveButton()->click();
}

}  // namespace

TEST(AlertRulesPage, SilentHostsAndThresholdsAreEditedAndSavedToCorvaneToml) {
    CCorvaneDoc stored;
    // This is the only include filter, so the threshold dialog later offers it as its single
    // choice.
    stored.includeFilters["Failed logins"] = {"0.0.0.0", "0", "*", "*", "*failed password*"};
    stored.toml.silentHosts = {{"10.0.0.0/24", 15}};
    Window w(stored);
    w.frame->Navigate(Command::Options);
    auto* silent = w.Find<QListWidget>("silentHostList");
    // A stored rule is shown as its range followed by the minutes without events.
    EXPECT_EQ(Rows(silent), std::vector<std::string>{"10.0.0.0/24: no events for 15 minutes"});

    // A text that is no range, then one the list has already, are refused.
    for (const char* text : {"10.0.0.0/33", "10.0.0.9/24"}) {
        // The filler is registered before the click because the click opens the dialog that it
        // must fill.
        OnNextModal([text](QDialog* d) {
            d->findChild<QLineEdit*>("silentHosts")->setText(text);
            d->findChild<QPushButton*>("okButton")->click();
        });
        w.Find<QPushButton>("silentHostAddButton")->click();
    }
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[0].rfind("Hosts must be an address", 0), 0u);
    EXPECT_EQ(w.messages[1].rfind("These hosts are watched already (10.0.0.0/24)", 0), 0u);
    // Neither refused text adds a row.
    EXPECT_EQ(silent->count(), 1);

    // An IPv6 range with its own minutes is accepted next to the stored IPv4 rule.
    OnNextModal([](QDialog* d) {
        d->findChild<QLineEdit*>("silentHosts")->setText("2001:db8::/64");
        d->findChild<QSpinBox*>("silentMinutes")->setValue(60);
        d->findChild<QPushButton*>("okButton")->click();
    });
    w.Find<QPushButton>("silentHostAddButton")->click();
    OnNextModal([](QDialog* d) {
        // Only include filters are listed as threshold sources, and the single stored one is
        // preselected.
        auto* filter = d->findChild<QComboBox*>("thresholdFilter");
        EXPECT_EQ(filter->count(), 1);
        EXPECT_EQ(filter->currentText(), "Failed logins");
        d->findChild<QSpinBox*>("thresholdCount")->setValue(25);
        d->findChild<QSpinBox*>("thresholdMinutes")->setValue(1);
        d->findChild<QCheckBox*>("thresholdPerHost")->setChecked(true);
        d->findChild<QPushButton*>("okButton")->click();
    });
    w.Find<QPushButton>("thresholdAddButton")->click();
    // The row text uses "minute" for a count of 1 and adds "per host" when that box is ticked.
    EXPECT_EQ(Rows(w.Find<QListWidget>("thresholdList")),
              std::vector<std::string>{"Failed logins: 25 events in 1 minute, per host"});
    Save(w);
    // Saving adds no message, so the count stays at the two refusals.
    EXPECT_EQ(w.messages.size(), 2u);

    TomlSettings expected;
    // The stored rule stays first and the added rule follows it. The threshold fields are filter,
    // count, minutes and per-host.
    expected.silentHosts = {{"10.0.0.0/24", 15}, {"2001:db8::/64", 60}};
    expected.thresholds = {{"Failed logins", 25, 1, true}};
    EXPECT_EQ(TomlOnDisk(w), expected);
    // The app's live settings must match the file, so saving also updates them.
    EXPECT_EQ(w.app->settings.Get()->toml, expected);
    // Saving the TOML rules leaves the include filters in the other settings file as stored.
    EXPECT_EQ(w.FileSettings().includeFilters, stored.includeFilters);

    // Removing the first rule keeps the other.
    w.frame->Navigate(Command::Options);
    w.Find<QListWidget>("silentHostList")->setCurrentRow(0);
    w.Find<QPushButton>("silentHostRemoveButton")->click();
    Save(w);
    // Removing row 0 drops the /24 rule and keeps the IPv6 rule with its 60 minutes.
    EXPECT_EQ(TomlOnDisk(w).silentHosts, (std::vector<SilentHostRule>{{"2001:db8::/64", 60}}));
}

TEST(AlertRulesPage, AThresholdNeedsAnIncludeFilter) {
    Window w;
    w.frame->Navigate(Command::Options);
    // The flag starts true, so the EXPECT_FALSE below passes only if OnNextModal writes false to
    // it because no dialog appeared.
    bool opened = true;
    OnNextModal([](QDialog*) {}, &opened);
    // With no include filter, Add shows a message instead of opening the dialog.
    w.Find<QPushButton>("thresholdAddButton")->click();
    EXPECT_EQ(w.messages,
              std::vector<std::string>{
                  "A threshold counts the events of an include filter: add one first."});
    // Pending events are processed so that any modal handler could run before the flag is checked.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST(AlertRulesPage, TheActionEditorSetsFloodControl) {
    uitest::EnsureApp();
    CCorvaneApp app;
    CCorvaneDoc doc;
    // "Mail admins" has no stored limit, so its editor should open with flood control off.
    doc.actions["Mail admins"] = CActionItem{};
    doc.actions["Mail admins"].mailRecipients = "ops@example.com;";
    doc.actions["Page"] = CActionItem{};
    // "Page" starts with a limit of 2 runs in 30 minutes, not per host.
    doc.toml.actionLimits = {{"Page", 2, 30, false}};
    CSyslogToolsActions page(app);
    page.Load(doc);

    // Each step runs on the next new modal window, in the order added. The first EditAction call
    // therefore meets the first step.
    uitest::ModalSteps steps;
    steps.Then([](QWidget* editor) {
        EXPECT_FALSE(uitest::Find<QCheckBox>(editor, "floodLimitCheck")->isChecked());
        EXPECT_FALSE(uitest::Find<QSpinBox>(editor, "floodRuns")->isEnabled());
        uitest::Find<QCheckBox>(editor, "floodLimitCheck")->setChecked(true);
        // floodRuns becomes enabled once floodLimitCheck is ticked; it was disabled while the box
        // was clear.
        uitest::Find<QSpinBox>(editor, "floodRuns")->setValue(1);
        uitest::Find<QSpinBox>(editor, "floodMinutes")->setValue(10);
        uitest::Find<QCheckBox>(editor, "floodPerHost")->setChecked(true);
        // OK is pressed through Later, from the event loop after the step returns, so the editor's
        // exec() is not closed from inside the step.
        uitest::Later([editor] { uitest::Find<QPushButton>(editor, "okButton")->click(); });
    });
    steps.Then([](QWidget* editor) {
        EXPECT_TRUE(uitest::Find<QCheckBox>(editor, "floodLimitCheck")->isChecked());
        // The editor shows the stored limit's runs and minutes.
        EXPECT_EQ(uitest::Find<QSpinBox>(editor, "floodRuns")->value(), 2);
        EXPECT_EQ(uitest::Find<QSpinBox>(editor, "floodMinutes")->value(), 30);
        uitest::Find<QCheckBox>(editor, "floodLimitCheck")->setChecked(false);
        uitest::Later([editor] { uitest::Find<QPushButton>(editor, "okButton")->click(); });
    });
    page.EditAction("Mail admins");
    page.EditAction("Page");
    // Done is true only when both steps have run, meaning both editors opened.
    ASSERT_TRUE(steps.Done());

    CCorvaneDoc after = doc;
    page.Apply(after);
    // Apply writes the page's edits into the document. Only the new "Mail admins" limit remains,
    // because the "Page" limit was unticked.
    EXPECT_EQ(after.toml.actionLimits, (std::vector<ActionLimit>{{"Mail admins", 1, 10, true}}));

    // A removed action takes its limit with it.
    auto* list = page.findChild<QListWidget*>("actionList");
    // The row is found by its text, so the test does not depend on the list's order.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == "Mail admins") list->item(i)->setSelected(true);
    }
    page.findChild<QPushButton*>("removeButton")->click();
    // Applying again after the removal leaves no limit for the deleted action.
    page.Apply(after);
    EXPECT_TRUE(after.toml.actionLimits.empty());
}

TEST(AlertRulesPage, TheHomePageShowsSilentHostsWhileRulesAreSet) {
    uitest::EnsureApp();
    TempDir dir;
    // The variable is set only while the app is built, so the app takes the temp folder as its
    // data folder. Unsetting it afterwards keeps later tests from inheriting it.
    setenv("CORVANE_DATA_DIR", dir.path().c_str(), 1);
    CCorvaneApp app;
    unsetenv("CORVANE_DATA_DIR");
    CSyslogHomeDlg home(app);
    home.resize(700, 500);
    home.show();
    auto* value = home.findChild<QLabel*>("silentHostsValue");
    // With no silent-host rule, the label stays hidden.
    EXPECT_FALSE(value->isVisible());  // no rule: as ever

    CCorvaneDoc doc;
    // A "*" rule with 15 minutes applies to every host and makes the label visible.
    doc.toml.silentHosts = {{"*", 15}};
    app.settings.Replace(doc);
    home.RefreshHomePage();
    EXPECT_TRUE(value->isVisible());
    // No heard-hosts file exists yet, so the label says no host has been heard.
    EXPECT_EQ(value->text(), "None silent (no host heard yet)");

    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The first host was last heard 1505 seconds ago, which is 25 whole minutes and past the
    // 15-minute rule. The second was heard now, so only the first is listed as silent.
    std::ofstream(HeardHostsPath(app.dataFolder))
        << FormatHeardHosts({{"10.0.0.7", now - 25 * 60 - 5, true}, {"10.0.0.8", now, false}});
    home.RefreshHomePage();
    EXPECT_EQ(value->text(), "10.0.0.7, silent for 25 minutes");
    EXPECT_EQ(value->toolTip(), "10.0.0.7: no events for 25 minutes");

    // Replacing the settings with an empty document removes the rule, and the label hides again.
    app.settings.Replace(CCorvaneDoc{});
    home.RefreshHomePage();
    EXPECT_FALSE(value->isVisible());
}
