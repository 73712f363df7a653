// The options page in the window: loading, control rules, Save and Cancel
// against the settings file, the start-up mode against the fakes.
#include "settings_ui/options_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWheelEvent>

#include "config/date_format.h"
#include "settings_ui/save_footer.h"
#include "settings_ui_test_util.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Stored() sets non-default values in many option fields so a test can tell loaded values from
// defaults. SaveWritesTheOptionsFields expects smtpServer, actions and exportText to come back
// from the file exactly as stored, since none of its edits touch them.
CCorvaneDoc Stored() {
    CCorvaneDoc d;
    // ShowsTheStoredSettings expects this format to show as date "dd.MM.yyyy" and time "H:m:s", so
    // the %#H:%#M:%#S part selects the unpadded time entry.
    d.dateTimeFormat = "%d.%m.%Y %#H:%#M:%#S";
    // Age 0 with unit -1 is the pair the page shows as an unticked removal box with a blank,
    // disabled age.
    d.removalAge[5] = 0;
    d.removalUnit[5] = -1;
    // Zero seconds is the "no popups" case: popupCheck unticked and popupTree disabled.
    d.popupSeconds = 0;
    d.soundFile = "/tmp/ding.wav";
    // The one sound entry is matched by its text; ShowsTheStoredSettings expects it to tick
    // soundTree item 3 alone.
    d.soundSeverities = {"Play popup on Error events"};
    d.includeFilters["lan"] = {"192.168.0.0", "16", "*", "*", "*"};
    d.excludeFilters["noise"] = {"0.0.0.0", "0", "*", "Debug", "*"};
    d.smtpServer = "mail.example.org";
    d.actions["page"] = CActionItem{};
    d.exportText = 1;
    return d;
}

// Gives the view's footer as the save footer, or nullptr when the footer is some other type.
CSyslogToolsFooter* Footer(Window& w) {
    return dynamic_cast<CSyslogToolsFooter*>(w.frame->View()->Footer());
}

// Reads column 0 of each top-level item in order, so a whole tree compares against one vector;
// children are not read.
std::vector<Qt::CheckState> Ticks(QTreeWidget* tree) {
    std::vector<Qt::CheckState> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out.push_back(tree->topLevelItem(i)->checkState(0));
    return out;
}

}  // namespace

TEST(OptionsPage, ShowsTheStoredSettings) {
    Window w(Stored());
    w.frame->Navigate(Command::Options);
    auto* page = dynamic_cast<CSyslogToolsOptions*>(w.frame->View()->Page(PageId::Options));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    // Filling the controls from the document does not count as a change, so Save starts disabled.
    EXPECT_FALSE(Footer(w)->SaveButton()->isEnabled());

    // With the service and log-on fakes as the Window leaves them, the start-up mode reads as
    // manual.
    EXPECT_TRUE(w.Find<QRadioButton>("startManualRadio")->isChecked());
    EXPECT_TRUE(w.Find<QRadioButton>("hostsAddressRadio")->isChecked());
    // A non-empty dateTimeFormat selects the user radio; SaveWritesTheOptionsFields shows the
    // system radio saving an empty one.
    EXPECT_TRUE(w.Find<QRadioButton>("dateUserRadio")->isChecked());
    // Label texts are compared letter for letter, so a change to a label must be made here as
    // well.
    EXPECT_EQ(w.Find<QRadioButton>("dateUserRadio")->text(), "Uset user defined date format");
    EXPECT_EQ(w.Find<QComboBox>("dateList")->currentText(), "dd.MM.yyyy");
    EXPECT_EQ(w.Find<QComboBox>("timeList")->currentText(), "H:m:s");
    EXPECT_EQ(w.Find<QComboBox>("levelList0")->currentText(), "Severe");
    EXPECT_EQ(w.Find<QComboBox>("levelList8")->currentText(), "Normal");
    EXPECT_EQ(w.Find<QCheckBox>("removalCheck3")->text(), "Remove Erros events after:");
    // Stored() sets nothing for index 0, so the ticked box, 30 and "Days" come from the document's
    // defaults.
    EXPECT_TRUE(w.Find<QCheckBox>("removalCheck0")->isChecked());
    EXPECT_EQ(w.Find<QSpinBox>("removalAge0")->text(), "30");
    EXPECT_EQ(w.Find<QComboBox>("removalUnit0")->currentText(), "Days");
    EXPECT_FALSE(w.Find<QCheckBox>("removalCheck5")->isChecked());
    EXPECT_FALSE(w.Find<QSpinBox>("removalAge5")->isEnabled());
    // The disabled box shows blank text rather than 0; trimming accepts any padding the spin box
    // adds.
    EXPECT_EQ(w.Find<QSpinBox>("removalAge5")->text().trimmed(), "");

    // No popups: every popup item ticked, the tree disabled.
    EXPECT_FALSE(w.Find<QCheckBox>("popupCheck")->isChecked());
    EXPECT_FALSE(w.Find<QTreeWidget>("popupTree")->isEnabled());
    // Comparing whole vectors also pins the count at nine top-level items per tree.
    EXPECT_EQ(Ticks(w.Find<QTreeWidget>("popupTree")), std::vector<Qt::CheckState>(9, Qt::Checked));
    EXPECT_TRUE(w.Find<QCheckBox>("soundCheck")->isChecked());
    EXPECT_EQ(w.Find<QLineEdit>("soundFile")->text(), "/tmp/ding.wav");
    std::vector<Qt::CheckState> sound(9, Qt::Unchecked);
    sound[3] = Qt::Checked;
    EXPECT_EQ(Ticks(w.Find<QTreeWidget>("soundTree")), sound);

    ASSERT_EQ(w.Find<QListWidget>("includeList")->count(), 1);
    EXPECT_EQ(w.Find<QListWidget>("includeList")->item(0)->text(), "lan");
    // The list has an item, but none is selected after loading, so Edit stays off.
    EXPECT_FALSE(w.Find<QPushButton>("includeEditButton")->isEnabled());
    EXPECT_EQ(w.Find<QListWidget>("excludeList")->item(0)->text(), "noise");
}

// The radio comes from two fakes. An installed service alone gives the service radio, and an
// autostart entry gives log-on. Log-on wins when both are present.
TEST(OptionsPage, StartupRadioFromServiceAndLogOnEntry) {
    struct Case {
        bool installed, entry;
        const char* checked;
    };
    for (const Case& c :
         {Case{false, false, "startManualRadio"}, Case{true, false, "startServiceRadio"},
          Case{false, true, "startLogOnRadio"}, Case{true, true, "startLogOnRadio"}}) {
        // A fresh Window for each case, with the fakes set before Navigate, because the page reads
        // them when it is shown.
        Window w;
        w.service.installed = c.installed;
        w.autostart.present = c.entry;
        w.frame->Navigate(Command::Options);
        EXPECT_TRUE(w.Find<QRadioButton>(c.checked)->isChecked()) << c.checked;
    }
}

// The format matches no list entry, so both lists show no selection (-1). Saving after an
// unrelated edit must write the string back unchanged, not rebuild it from the empty lists.
TEST(OptionsPage, HandMadeDateFormatShowsNoSelectionAndSurvivesSave) {
    CCorvaneDoc stored;
    stored.dateTimeFormat = "%Y%m%d-%H%M";
    Window w(stored);
    w.frame->Navigate(Command::Options);
    EXPECT_TRUE(w.Find<QRadioButton>("dateUserRadio")->isChecked());
    EXPECT_EQ(w.Find<QComboBox>("dateList")->currentIndex(), -1);
    EXPECT_EQ(w.Find<QComboBox>("timeList")->currentIndex(), -1);
    // One unrelated edit gives Save something to write.
    w.Find<QRadioButton>("hostsNameRadio")->click();
    ASSERT_TRUE(Footer(w)->ApplySettings());
    EXPECT_EQ(w.FileSettings().dateTimeFormat, "%Y%m%d-%H%M");
}

TEST(OptionsPage, ControlRules) {
    Window w(Stored());
    w.frame->Navigate(Command::Options);
    auto* save = Footer(w)->SaveButton();

    auto* notice = w.Find<QCheckBox>("removalCheck5");
    // Ticking the empty removal row fills in 1 and "Minutes" and enables Save; unticking blanks
    // both again (age text empty, unit -1).
    notice->click();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(w.Find<QSpinBox>("removalAge5")->text(), "1");
    EXPECT_EQ(w.Find<QComboBox>("removalUnit5")->currentText(), "Minutes");
    notice->click();
    EXPECT_EQ(w.Find<QSpinBox>("removalAge5")->text().trimmed(), "");
    EXPECT_EQ(w.Find<QComboBox>("removalUnit5")->currentIndex(), -1);

    // Stored popupSeconds is 0; ticking popups fills in 10 and enables the tree.
    w.Find<QCheckBox>("popupCheck")->click();
    EXPECT_EQ(w.Find<QSpinBox>("popupSeconds")->value(), 10);
    EXPECT_TRUE(w.Find<QTreeWidget>("popupTree")->isEnabled());
    // Unticking sound clears the path and disables Browse.
    w.Find<QCheckBox>("soundCheck")->click();
    EXPECT_EQ(w.Find<QLineEdit>("soundFile")->text(), "");
    EXPECT_FALSE(w.Find<QPushButton>("soundBrowseButton")->isEnabled());

    // The system radio disables the lists and clears their selection. Back on the user radio the
    // lists show "MM/dd/yyyy" and "H:m:s", not the stored dd.MM.yyyy, so the earlier choice is not
    // kept.
    w.Find<QRadioButton>("dateSystemRadio")->click();
    EXPECT_FALSE(w.Find<QComboBox>("dateList")->isEnabled());
    EXPECT_EQ(w.Find<QComboBox>("timeList")->currentIndex(), -1);
    w.Find<QRadioButton>("dateUserRadio")->click();
    EXPECT_EQ(w.Find<QComboBox>("dateList")->currentText(), "MM/dd/yyyy");
    EXPECT_EQ(w.Find<QComboBox>("timeList")->currentText(), "H:m:s");

    // The spin box keeps to 1..999 like the up-down control.
    auto* age = w.Find<QSpinBox>("removalAge0");
    age->setValue(5000);
    EXPECT_EQ(age->value(), 999);
}

// Save writes exactly the options fields; every other field of the file
// stays as it was.
TEST(OptionsPage, SaveWritesTheOptionsFields) {
    const CCorvaneDoc stored = Stored();
    Window w(stored);
    // Opening Options from Scan lets the test check that Save returns to Scan.
    w.frame->Navigate(Command::Scan);
    w.frame->Navigate(Command::Options);
    // Building the Window and showing the page changed nothing in the file.
    ASSERT_EQ(w.FileSettings(), stored);

    w.Find<QRadioButton>("hostsNameRadio")->click();
    w.Find<QCheckBox>("removalCheck5")->click();
    w.Find<QSpinBox>("removalAge5")->setValue(7);
    auto* unknown = w.Find<QComboBox>("levelList8");
    unknown->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, the signal Qt sends for a user's pick, so the test
    // emits it itself.
    emit unknown->activated(2);
    w.Find<QRadioButton>("dateSystemRadio")->click();
    w.Find<QCheckBox>("popupCheck")->click();
    // After popups are switched on all nine items are ticked; unticking item 0 leaves eight, and
    // expected.popupSeverities lists those eight texts.
    w.Find<QTreeWidget>("popupTree")->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    w.Find<QListWidget>("excludeList")->setCurrentRow(0);
    // Remove acts on the current row, so row 0 is made current first.
    w.Find<QPushButton>("excludeRemoveButton")->click();
    EXPECT_EQ(w.Find<QListWidget>("excludeList")->count(), 0);

    auto* save = Footer(w)->SaveButton();
    ASSERT_TRUE(save->isEnabled());
    save->click();
    EXPECT_TRUE(w.messages.empty());

    // Each changed field follows from an edit above: the name radio gives hostsDisplay 1,
    // "Minutes" is unit 0, the system radio gives an empty format, and 10 is the popup default.
    CCorvaneDoc expected = stored;
    expected.hostsDisplay = 1;
    expected.removalAge[5] = 7;
    expected.removalUnit[5] = 0;
    expected.severityLevel[8] = 2;
    expected.dateTimeFormat = "";
    expected.popupSeconds = 10;
    expected.popupSeverities.assign(
        {"Display popup on Alerting events", "Display popup on Critical events",
         "Display popup on Error events", "Display popup on Warning events",
         "Display popup on Notice events", "Display popup on Information events",
         "Display popup on Debug events", "Display popup on Unknown events"});
    expected.excludeFilters.clear();
    EXPECT_EQ(w.FileSettings(), expected);
    // The in-memory settings must match the file after Save.
    EXPECT_EQ(*w.app->settings.Get(), expected);
    // Back where the page was opened from; nothing to start or stop.
    EXPECT_EQ(w.frame->View()->CurrentPage(), PageId::Scan);
    // The start-up mode was not touched, so neither fake is called.
    EXPECT_TRUE(w.service.calls.empty());
    EXPECT_TRUE(w.autostart.calls.empty());
}

TEST(OptionsPage, CancelWritesNothingAndTheNextShowIsTheStoredOne) {
    Window w(Stored());
    // The raw bytes are kept so Cancel can be checked byte for byte, not only field by field.
    const std::string bytes = w.FileBytes();
    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("hostsNameRadio")->click();
    w.Find<QRadioButton>("startServiceRadio")->click();
    w.Find<QPushButton>("cancelButton")->click();
    EXPECT_EQ(w.frame->View()->CurrentPage(), PageId::Home);
    EXPECT_EQ(w.FileBytes(), bytes);
    EXPECT_TRUE(w.service.calls.empty());

    // Reopening shows the stored values, not the cancelled edits, and Save is disabled again.
    w.frame->Navigate(Command::Options);
    EXPECT_TRUE(w.Find<QRadioButton>("hostsAddressRadio")->isChecked());
    EXPECT_TRUE(w.Find<QRadioButton>("startManualRadio")->isChecked());
    EXPECT_FALSE(Footer(w)->SaveButton()->isEnabled());
}

TEST(OptionsPage, SaveSetsTheStartupMode) {
    Window w;
    // With the autostart entry present, the page opens in log-on mode.
    w.autostart.present = true;
    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("startServiceRadio")->click();
    Footer(w)->SaveButton()->click();
    // The new service started on the old file, so it is told to reload.
    EXPECT_EQ(w.service.calls, (std::vector<std::string>{"install", "reload"}));
    EXPECT_EQ(w.autostart.calls, (std::vector<std::string>{"remove"}));
    EXPECT_EQ(w.app->serviceInstalled.load(), 1);

    // Saved with the service kept: nothing runs again; the new settings are
    // sent to the running service.
    w.service.calls.clear();
    w.frame->Navigate(Command::Options);
    EXPECT_TRUE(w.Find<QRadioButton>("startServiceRadio")->isChecked());
    w.Find<QRadioButton>("hostsNameRadio")->click();
    Footer(w)->SaveButton()->click();
    EXPECT_EQ(w.service.calls, (std::vector<std::string>{"reload"}));

    w.service.calls.clear();
    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("startLogOnRadio")->click();
    Footer(w)->SaveButton()->click();
    EXPECT_EQ(w.service.calls, (std::vector<std::string>{"remove"}));
    // The second round never touched autostart, so the earlier "remove" is followed by this
    // round's "write".
    EXPECT_EQ(w.autostart.calls, (std::vector<std::string>{"remove", "write"}));
    EXPECT_EQ(w.app->serviceInstalled.load(), 0);
    // Leaving service mode hands logging back to the window's engine.
    EXPECT_TRUE(w.app->EngineRunning()) << "the window runs its own engine again";
    EXPECT_TRUE(w.messages.empty()) << w.messages.front();
}

TEST(OptionsPage, RefusedServiceInstallIsReported) {
    Window w;
    // The fake refuses the install, so Save must report it and leave serviceInstalled at 0.
    w.service.fail = true;
    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("startServiceRadio")->click();
    Footer(w)->SaveButton()->click();
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_NE(w.messages[0].find("could not be installed"), std::string::npos);
    EXPECT_EQ(w.app->serviceInstalled.load(), 0);
}

TEST(OptionsPage, SaveRefusesToOverwriteASettingsFileThatFailedToLoad) {
    Window w;
    // Junk bytes plus a load error stand for a settings file that failed to load.
    std::ofstream(w.SettingsPath(), std::ios::binary | std::ios::trunc) << "damaged";
    w.app->settingsLoadError = "cannot read settings file: bad archive";
    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("hostsNameRadio")->click();
    w.Find<QRadioButton>("startServiceRadio")->click();
    // ApplySettings returns false: the damaged file keeps its bytes, no service call is made, and
    // the page stays open.
    EXPECT_FALSE(Footer(w)->ApplySettings());
    EXPECT_EQ(w.FileBytes(), "damaged");
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_NE(w.messages[0].find("not overwritten"), std::string::npos);
    EXPECT_TRUE(w.service.calls.empty()) << "nothing outside the file changes either";
    EXPECT_EQ(w.frame->View()->CurrentPage(), PageId::Options);
}

TEST(OptionsPage, DateFormatChangeRerendersTheEventsList) {
    Window w;
    w.events->BeginBulkLoad();
    // One row whose first field is a timestamp text, added inside a bulk load.
    w.events->Rows().PushTop("1700000000", "Local7.Error", "10.0.0.1", "m");
    w.events->EndBulkLoad();
    const QString before = w.events->index(0, 0).data().toString();
    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("dateUserRadio")->click();
    auto* date = w.Find<QComboBox>("dateList");
    date->setCurrentIndex(6);  // yyyy-MM-dd
    auto* time = w.Find<QComboBox>("timeList");
    time->setCurrentIndex(2);  // HH:mm:ss
    int changed = 0;
    // The counter is connected after the edits and before Save, so it counts only the re-render
    // Save causes: one signal for the list.
    QObject::connect(w.events.get(), &QAbstractItemModel::dataChanged, [&] { ++changed; });
    Footer(w)->SaveButton()->click();
    // "yyyy-MM-dd" and "HH:mm:ss" join with a space into "%Y-%m-%d %H:%M:%S".
    EXPECT_EQ(w.app->settings.Get()->dateTimeFormat, "%Y-%m-%d %H:%M:%S");
    EXPECT_EQ(changed, 1);
    const QString after = w.events->index(0, 0).data().toString();
    EXPECT_NE(after, before);
    // The expected text comes from FormatDisplayDate, so the check does not depend on the
    // machine's time zone.
    EXPECT_EQ(after, QString::fromStdString(FormatDisplayDate(1700000000, "%Y-%m-%d %H:%M:%S")));
}

// The wheel over a list the user has not clicked scrolls the page and
// leaves the value alone.
TEST(OptionsPage, WheelOverAnUnfocusedListScrollsThePage) {
    Window w;
    w.frame->Navigate(Command::Options);
    auto* page = dynamic_cast<CSyslogToolsOptions*>(w.frame->View()->Page(PageId::Options));
    auto* level = w.Find<QComboBox>("levelList3");
    const int before = level->currentIndex();
    // An angle delta of (0, -120) is one standard wheel notch downward.
    QWheelEvent wheel(QPointF(5, 5), level->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event goes straight to the combo box, which never had focus.
    QApplication::sendEvent(level, &wheel);
    EXPECT_EQ(level->currentIndex(), before);
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    // The value stayed put, so no change was flagged and Save stays disabled.
    EXPECT_FALSE(
        dynamic_cast<CSyslogToolsFooter*>(w.frame->View()->Footer())->SaveButton()->isEnabled());
}

// Leaving a page with unsaved changes asks first instead of dropping them.
TEST(OptionsPage, LeavingWithUnsavedChangesAsksSaveDiscardOrCancel) {
    Window w(Stored());
    const std::string bytes = w.FileBytes();
    std::vector<std::string> asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    // The handler stands in for the question box: it records the text, checks the three buttons,
    // and returns whatever `answer` holds at that moment.
    SetSettingsQuestionHandler([&](const QString& text, QMessageBox::StandardButtons buttons) {
        asked.push_back(text.toStdString());
        EXPECT_EQ(buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        return answer;
    });
    w.frame->Navigate(Command::Options);
    w.frame->Navigate(Command::Scan);  // nothing changed: no question
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(w.frame->View()->CurrentPage(), PageId::Scan);

    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("hostsNameRadio")->click();
    // With the answer Cancel, the page stays open and the edit survives.
    w.frame->Navigate(Command::Home);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
              "The changes on this page are not saved yet. Save them before leaving the page?");
    EXPECT_EQ(w.frame->View()->CurrentPage(), PageId::Options) << "Cancel stays";
    EXPECT_TRUE(w.Find<QRadioButton>("hostsNameRadio")->isChecked());

    answer = QMessageBox::Discard;
    // Discard leaves the page and writes nothing; this is the second question asked.
    w.frame->Navigate(Command::Home);
    EXPECT_EQ(w.frame->View()->CurrentPage(), PageId::Home);
    EXPECT_EQ(w.FileBytes(), bytes);

    answer = QMessageBox::Save;
    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("hostsNameRadio")->click();
    // Save writes the edit and then moves on; that makes three questions in all.
    w.frame->Navigate(Command::Reports);
    EXPECT_EQ(w.frame->View()->CurrentPage(), PageId::Reports);
    EXPECT_EQ(w.FileSettings().hostsDisplay, 1);
    EXPECT_EQ(asked.size(), 3u);

    // The footer's own Save and Cancel never ask.
    w.frame->Navigate(Command::Options);
    w.Find<QRadioButton>("hostsAddressRadio")->click();
    // The footer's Cancel leaves without asking, so the count stays at 3.
    w.Find<QPushButton>("cancelButton")->click();
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(w.frame->View()->CurrentPage(), PageId::Reports);
    // The handler captures locals of this test, so it is removed before they go.
    SetSettingsQuestionHandler(nullptr);
}

TEST(OptionsPage, SecondsLabelKeepsItsDistance) {
    Window w(Stored());
    w.frame->Navigate(Command::Options);
    auto* box = w.Find<QSpinBox>("popupSeconds");
    auto* label = w.Find<QLabel>("popupSecondsLabel");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(label, nullptr);
    // This is the gap between the spin box's right edge and the label's left edge.
    EXPECT_GE(label->x() - (box->x() + box->width()), 4);
}
