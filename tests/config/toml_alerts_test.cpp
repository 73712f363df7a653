// The alert sections of corvane.toml: [[silent_host]], [[threshold]] and
// [[action_limit]].
#include <gtest/gtest.h>

#include <fstream>

#include "config/toml_file.h"
#include "config/toml_test_util.h"
#include "engine/engine_test_util.h"
#include "support/result.h"

using corvane::testing::Worked;

namespace corvane {
namespace {

// Rules keep file order; per_host left out reads as false, as the "Disk" threshold and "Mail
// admins" limit show, and IPv4 prefixes, IPv6 prefixes and "*" are all accepted as hosts.
TEST(TomlAlerts, WhatTheRulesMean) {
    const char* text =
        "[[silent_host]]\nhosts = \"10.0.0.0/24\"\nminutes = 15\n"
        "[[silent_host]]\nhosts = \"2001:db8::/64\"\nminutes = 60\n"
        "[[silent_host]]\nhosts = \"*\"\nminutes = 1440\n"
        "[[threshold]]\nfilter = \"Failed logins\"\ncount = 20\nminutes = 5\nper_host = true\n"
        "[[threshold]]\nfilter = \"Disk\"\ncount = 1\nminutes = 1\n"
        "[[action_limit]]\naction = \"Mail admins\"\nruns = 1\nminutes = 10\n"
        "[[action_limit]]\naction = \"Page\"\nruns = 3\nminutes = 60\nper_host = true\n";
    TomlSettings settings;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(Worked(ParseTomlSettings(text, settings, &notes), error)) << error;
    // No notes means every key in this text is one the parser knows.
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(settings.silentHosts, (std::vector<SilentHostRule>{
                                        {"10.0.0.0/24", 15}, {"2001:db8::/64", 60}, {"*", 1440}}));
    EXPECT_EQ(settings.thresholds,
              (std::vector<ThresholdRule>{{"Failed logins", 20, 5, true}, {"Disk", 1, 1, false}}));
    EXPECT_EQ(settings.actionLimits,
              (std::vector<ActionLimit>{{"Mail admins", 1, 10, false}, {"Page", 3, 60, true}}));
    testing::ExpectReadsBack(settings);
}

// The reported line is the section header when a required key is missing and the key's own line
// when its value is bad; each error text must appear in the refusal.
TEST(TomlAlerts, BadRulesNameTheLineAndTheReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[[silent_host]]\nminutes = 5\n", "line 1: [[silent_host]] needs \"hosts\""},
        {"[[silent_host]]\nhosts = \"*\"\n", "line 1: [[silent_host]] needs \"minutes\""},
        {"[[silent_host]]\nhosts = \"10.0.0.0/33\"\nminutes = 5\n",
         "line 2: \"hosts\" must be an address, an address/prefix such as \"10.0.0.0/24\""},
        {"[[silent_host]]\nhosts = \"router\"\nminutes = 5\n", "not \"router\""},
        {"[[silent_host]]\nhosts = \"*\"\nminutes = 0\n",
         "line 3: \"minutes\" must be a whole number from 1 to 525600"},
        {"[[silent_host]]\nhosts = \"10.0.0.0/24\"\nminutes = 5\n"
         "[[silent_host]]\nhosts = \"10.0.0.7/24\"\nminutes = 9\n",
         "line 4: another [[silent_host]] already watches \"10.0.0.7/24\""},
        {"silent_host = \"*\"\n", "line 1: \"silent_host\" must be written as [[silent_host]]"},
        {"[[threshold]]\ncount = 5\nminutes = 1\n", "line 1: [[threshold]] needs \"filter\""},
        {"[[threshold]]\nfilter = \"\"\ncount = 5\nminutes = 1\n",
         "line 2: \"filter\" must name an include filter"},
        {"[[threshold]]\nfilter = \"F\"\ncount = 0\nminutes = 1\n",
         "line 3: \"count\" must be a whole number from 1 to 1000000"},
        {"[[threshold]]\nfilter = \"F\"\ncount = 5\nminutes = 1\nper_host = \"yes\"\n",
         "line 5: \"per_host\" must be true or false"},
        {"[[action_limit]]\naction = \"A\"\nminutes = 1\n",
         "line 1: [[action_limit]] needs \"runs\""},
        {"[[action_limit]]\naction = \"A\"\nruns = -1\nminutes = 1\n",
         "line 3: \"runs\" must be a whole number from 1"},
        {"[[action_limit]]\naction = \"A\"\nruns = 1\nminutes = 1\n"
         "[[action_limit]]\naction = \"A\"\nruns = 2\nminutes = 2\n",
         "line 5: another [[action_limit]] already limits action \"A\""},
    };
    for (const Case& c : cases) testing::ExpectRefused(c.text, c.error);
}

TEST(TomlAlerts, SaveKeepsTheKeysCorvaneDoesNotKnow) {
    const testing::TomlFile file;
    file.Write(
        "[[silent_host]]\nhosts = \"10.0.0.0/24\"\nminutes = 15\n"
        "comment = \"core switches\"\n"
        "[[action_limit]]\naction = \"Mail\"\nruns = 1\nminutes = 10\n"
        "owner = \"ops\"\n");
    std::vector<std::string> notes;
    const TomlSettings before = file.Read(&notes);
    // Each unknown key, comment and owner, gives one note, hence two.
    EXPECT_EQ(notes.size(), 2u);
    // The edits change an existing rule in two sections, add a rule to an existing section and
    // start a threshold section the file did not have.
    TomlSettings after = before;
    after.silentHosts[0].minutes = 30;
    after.silentHosts.push_back({"*", 1440});
    after.actionLimits[0].runs = 5;
    after.thresholds.push_back({"Failed", 20, 5, true});
    TomlSettings onDisk;
    // onDisk is what the saved file reads back as, so equality with after proves every edit, the
    // new threshold section included, was written.
    ASSERT_TRUE(file.Save(before, after, &onDisk));
    EXPECT_EQ(onDisk, after);
    const std::string text = file.Text();
    // The unknown keys survive the rewrite, now written with single quotes.
    EXPECT_NE(text.find("comment = 'core switches'"), std::string::npos) << text;
    EXPECT_NE(text.find("owner = 'ops'"), std::string::npos) << text;

    // No rules left: the sections go.
    ASSERT_TRUE(file.Save(after, {}, &onDisk));
    // Saving empty settings over the rules removes every section, so no "silent_host" text remains
    // anywhere in the file.
    EXPECT_EQ(onDisk, TomlSettings{});
    EXPECT_EQ(file.Text().find("silent_host"), std::string::npos);
}

}  // namespace
}  // namespace corvane
