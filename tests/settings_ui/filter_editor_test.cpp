// "Filter Properties" on its own and from the options page's lists.
#include "settings_ui/filter_editor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "settings_ui/ipv4_input.h"
#include "settings_ui/save_footer.h"
#include "settings_ui_test_util.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Finds a named child and reports the name through EXPECT_NE when it is missing, so the test goes
// on and names every missing widget.
template <typename T>
T* In(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Records each settings message while the object lives. The destructor clears the handler because
// the handler captures this.
struct Messages {
    std::vector<std::string> texts;
    Messages() {
        EnsureApp();
        SetSettingsMessageHandler(
            [this](QMessageBox::Icon, const QString& t) { texts.push_back(t.toStdString()); });
    }
    ~Messages() { SetSettingsMessageHandler(nullptr); }
};

// The exact refusal text for a duplicate name, compared whole.
const char* kDuplicate = "Filter name already exist, please use another name.";

}  // namespace

TEST(FilterEditor, NewFilterDefaultsAndDuplicateNames) {
    Messages m;
    WorkingSet<CFilterItem> set;
    // The set starts with one filter, "F".
    set.Load({{"F", {}}});
    {
        // An empty name opens the editor on a new filter.
        CSyslogToolsOptionsFilter editor(set, "", nullptr);
        EXPECT_EQ(editor.windowTitle(), "Filter Properties");
        EXPECT_EQ(In<QTabWidget>(&editor, "filterSheet")->tabText(0), "Filter");
        EXPECT_EQ(In<QLineEdit>(&editor, "filterName")->text(), "New Filter");
        EXPECT_EQ(In<QLineEdit>(&editor, "hostInput")->text(), "0.0.0.0");
        EXPECT_EQ(In<QLineEdit>(&editor, "maskInput")->text(), "0");
        EXPECT_EQ(In<QComboBox>(&editor, "facilityList")->currentText(), "*");
        EXPECT_EQ(In<QComboBox>(&editor, "facilityList")->count(), 25);
        EXPECT_EQ(In<QComboBox>(&editor, "severityList")->count(), 9);
        EXPECT_EQ(In<QLineEdit>(&editor, "messageInput")->text(), "*");
        // Accepting the defaults adds "New Filter" to the set, which makes the first loop case a
        // duplicate.
        editor.accept();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    struct Case {
        const char* name;
        bool accepted;
    };
    // "New Filter" twice, an existing name, another case, an empty name twice.
    for (const Case& c : {Case{"New Filter", false}, Case{"F", false}, Case{"f", true},
                          Case{"", true}, Case{"", false}}) {
        m.texts.clear();
        CSyslogToolsOptionsFilter editor(set, "", nullptr);
        In<QLineEdit>(&editor, "filterName")->setText(c.name);
        editor.accept();
        EXPECT_EQ(editor.result() == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(m.texts,
                  c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kDuplicate})
            << c.name;
    }
    // The listing puts the added names newest first, ahead of the loaded "F".
    EXPECT_EQ(set.Rows(), (std::vector<std::string>{"", "f", "New Filter", "F"}));
}

TEST(FilterEditor, EditsAnExistingFilterUnderItsName) {
    Messages m;
    WorkingSet<CFilterItem> set;
    // The facility is stored in lowercase, and the severity "Nonsense" matches no entry.
    set.Load({{"lan", {"192.168.0.0", "16", "kernel", "Nonsense", "*x*"}}});
    CSyslogToolsOptionsFilter editor(set, "lan", nullptr);
    auto* name = In<QLineEdit>(&editor, "filterName");
    EXPECT_EQ(name->text(), "lan");
    // An existing filter's name cannot be edited.
    EXPECT_FALSE(name->isEnabled());
    EXPECT_EQ(In<QLineEdit>(&editor, "hostInput")->text(), "192.168.0.0");
    EXPECT_EQ(In<QComboBox>(&editor, "facilityList")->currentText(), "Kernel")
        << "matched ignoring case";
    EXPECT_EQ(In<QComboBox>(&editor, "severityList")->currentIndex(), -1) << "no such item";

    In<QPushButton>(&editor, "anyHostButton")->click();
    EXPECT_EQ(In<QLineEdit>(&editor, "maskInput")->text(), "0");
    In<QPushButton>(&editor, "anyMessageButton")->click();
    editor.accept();
    EXPECT_TRUE(m.texts.empty());
    // The facility is saved in the list's own spelling. The unmatched severity is saved as empty
    // text.
    const CFilterItem expected{"0.0.0.0", "0", "Kernel", "", "*"};
    EXPECT_EQ(*set.Find("lan"), expected);
    // The edit replaced "lan" in place instead of adding a second row.
    EXPECT_EQ(set.Rows().size(), 1u);
}

TEST(FilterEditor, AddressAndMaskBoxesTakeOnlyWhatFits) {
    Messages m;
    WorkingSet<CFilterItem> set;
    CSyslogToolsOptionsFilter editor(set, "", nullptr);
    auto* host = In<QLineEdit>(&editor, "hostInput");
    auto* mask = In<QLineEdit>(&editor, "maskInput");
    host->clear();
    host->setFocus();
    QTest::keyClicks(host, "10.300.1x.2");
    EXPECT_EQ(host->text(), "10.30.1.2");
    mask->clear();
    // "a" is dropped, then "5" is dropped because 245 exceeds 32, which leaves "24".
    QTest::keyClicks(mask, "2a45");
    EXPECT_EQ(mask->text(), "24");

    host->clear();
    // A partial address is saved with its missing octets as 0. The mask keeps the 24 typed before.
    QTest::keyClicks(host, "172.16.");
    In<QLineEdit>(&editor, "filterName")->setText("partial");
    editor.accept();
    EXPECT_EQ(set.Find("partial")->host, "172.16.0.0");
    EXPECT_EQ(set.Find("partial")->maskBits, "24");
}

// Through the page: Add opens the editor; a filter removed from the list
// keeps its name until Save.
TEST(FilterEditor, FromTheOptionsPage) {
    CCorvaneDoc stored;
    stored.includeFilters["F"] = {};
    Window w(stored);
    w.frame->Navigate(Command::Options);
    auto* list = w.Find<QListWidget>("includeList");
    list->setCurrentRow(0);
    // Remove empties the list at once, before Save.
    w.Find<QPushButton>("includeRemoveButton")->click();
    ASSERT_EQ(list->count(), 0);

    bool seen = false;
    // seen shows that the dialog opened. Reusing "F" is refused, so the list stays empty.
    OnNextModal(
        [](QDialog* d) {
            d->findChild<QLineEdit*>("filterName")->setText("F");
            d->accept();
        },
        &seen);
    w.Find<QPushButton>("includeAddButton")->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(w.messages, std::vector<std::string>{kDuplicate});
    EXPECT_EQ(list->count(), 0);

    OnNextModal([](QDialog* d) {
        d->findChild<QLineEdit*>("filterName")->setText("ssh");
        d->findChild<QLineEdit*>("messageInput")->setText("*sshd*");
        d->accept();
    });
    w.Find<QPushButton>("includeAddButton")->click();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "ssh");

    auto* footer = dynamic_cast<CSyslogToolsFooter*>(w.frame->View()->Footer());
    // Save is enabled because the list differs from the stored filters.
    ASSERT_TRUE(footer->SaveButton()->isEnabled());
    footer->SaveButton()->click();
    const auto saved = w.FileSettings().includeFilters;
    // The saved file holds only "ssh", so "F" was removed on Save.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.at("ssh").message, "*sshd*");
}

// "Drop cron" with its Message set and the rest at the editor's defaults
// would drop every event: OK asks first, and No keeps the sheet open.
TEST(FilterEditor, ExcludeFilterThatDropsEverythingIsConfirmed) {
    Messages m;
    std::vector<std::string> asked;
    // answer is captured by reference, so changing it later changes the reply to the next
    // question.
    QMessageBox::StandardButton answer = QMessageBox::No;
    SetSettingsQuestionHandler([&](const QString& text, QMessageBox::StandardButtons) {
        asked.push_back(text.toStdString());
        return answer;
    });
    WorkingSet<CFilterItem> set;
    {
        // The fourth argument marks an exclude filter, which is the only kind checked here for
        // matching everything.
        CSyslogToolsOptionsFilter editor(set, "", nullptr, true);
        In<QLineEdit>(&editor, "filterName")->setText("Drop cron");
        In<QLineEdit>(&editor, "messageInput")->setText("*CMD*");
        // Answering No leaves the dialog unaccepted and adds nothing to the set.
        editor.accept();
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_FALSE(set.Has("Drop cron"));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0],
                  "This filter excludes every event, because its Facility is *. Exclude all "
                  "events?");
        answer = QMessageBox::Yes;
        // The same editor is accepted again, and the Yes answer lets the filter in.
        editor.accept();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_TRUE(set.Has("Drop cron"));
    }
    asked.clear();
    {
        // Conditions that never match everything, and include filters, ask nothing.
        CSyslogToolsOptionsFilter editor(set, "", nullptr, true);
        In<QLineEdit>(&editor, "filterName")->setText("Drop kernel");
        // A single host with mask 32, a named facility and a named severity cannot match every
        // event.
        In<QLineEdit>(&editor, "hostInput")->setText("255.255.255.255");
        In<QLineEdit>(&editor, "maskInput")->setText("32");
        In<QComboBox>(&editor, "facilityList")->setCurrentText("Kernel");
        In<QComboBox>(&editor, "severityList")->setCurrentText("Debug");
        In<QLineEdit>(&editor, "messageInput")->setText("kernel:*");
        editor.accept();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        // An include editor built with false asks nothing, even when every field keeps its
        // default.
        CSyslogToolsOptionsFilter include(set, "", nullptr, false);
        In<QLineEdit>(&include, "filterName")->setText("All");
        include.accept();
        EXPECT_EQ(include.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(asked.empty());
    // The question handler captures locals of this test, so it is cleared before they go out of
    // scope.
    SetSettingsQuestionHandler(nullptr);
}
