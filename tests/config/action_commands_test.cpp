/*
 * Checks the helpers for an action's semicolon-separated command texts, its recipient list and the
 * storing of an edited action. Run commands have five parts and event commands three, each
 * followed by ';'. StoreActionEdit writes an edit into a WorkingSet of actions and refuses a taken
 * name for a new action.
 */
#include "config/action_commands.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(ActionCommands, PartsRoundTripAndMissingPartsAreEmpty) {
    // A part counts only when a ';' follows it; formatting writes every part with its ';', empty
    // ones included.
    EXPECT_EQ(FormatRunCommand(ParseRunCommand("a;b;c;d;e;")), "a;b;c;d;e;");
    const RunCommandParts short_ = ParseRunCommand("cmd;args");
    EXPECT_EQ(short_.command, "cmd");
    EXPECT_EQ(short_.parameters, "");  // no ";" after it
    EXPECT_EQ(FormatRunCommand({"a", "", "", "", "pw"}), "a;;;;pw;");
    // Only three parts are kept, so the fourth is lost when formatting.
    const EventCommandParts ev = ParseEventCommand("Error;src;one;two;");
    EXPECT_EQ(ev.description, "one");
    EXPECT_EQ(FormatEventCommand(ev), "Error;src;one;");
}

// Each accepted recipient is inserted at the front, and a duplicate returns false. The last
// argument chooses a comparison that ignores case.
TEST(ActionCommands, NewRecipientsGoFirst) {
    std::vector<std::string> rows;
    EXPECT_TRUE(AddRecipientFirst(rows, "A", false));
    EXPECT_TRUE(AddRecipientFirst(rows, "B", false));
    EXPECT_TRUE(AddRecipientFirst(rows, "a", false));  // exact comparison
    EXPECT_FALSE(AddRecipientFirst(rows, "b", true));  // ignoring case
    EXPECT_EQ(JoinRecipients(rows), "a;B;A;");
}

TEST(ActionCommands, StoreRefusesATakenNameAndDropsUntickedCommands) {
    WorkingSet<CActionItem> set;
    CActionItem old;
    old.enabled = 0;
    old.mailRecipients = "x;";
    set.Load({{"Disk", old}});

    ActionEdit edit;
    edit.name = "Disk";
    EXPECT_FALSE(StoreActionEdit(set, edit));
    edit.name = "disk";  // names are case-sensitive
    edit.commands = {"run;;;;;", "m@x;", "Error;s;d;"};
    // Ticks match commands by position: run and event are kept and the mail command is dropped,
    // which leaves mailRecipients empty. A new action starts enabled and goes first in Rows.
    edit.ticked = {true, false, true};
    ASSERT_TRUE(StoreActionEdit(set, edit));
    EXPECT_EQ(set.Rows().front(), "disk");
    EXPECT_EQ(set.Find("disk")->enabled, 1);
    EXPECT_EQ(set.Find("disk")->mailRecipients, "");
    EXPECT_EQ(set.Find("disk")->windowsEvent, "Error;s;d;");

    // With isNew false the existing "Disk" is updated in place: its enabled value stays, the
    // conditions are applied and no row is added.
    edit.name = "Disk";
    edit.isNew = false;
    edit.conditions.severity = "Error";
    ASSERT_TRUE(StoreActionEdit(set, edit));
    EXPECT_EQ(set.Find("Disk")->enabled, 0);  // editing keeps the tick
    EXPECT_EQ(set.Find("Disk")->severity, "Error");
    EXPECT_EQ(set.Rows().size(), 2u);
}
