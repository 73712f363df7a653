// The command line is searched for substrings only.
#include "host/run_mode.h"

#include <gtest/gtest.h>

using corvane::ParseRunMode;
using corvane::RunMode;

// Each case gives the arguments after the program name and the mode ParseRunMode must pick. A
// match is case-sensitive and may sit anywhere inside one argument. "service" wins over "autoRun"
// in either order, and a word split across two arguments never matches.
TEST(RunMode, SubstringRuleTable) {
    struct Case {
        std::vector<const char*> args;
        RunMode mode;
    };
    const Case cases[] = {
        {{}, RunMode::Interactive},
        {{"/service"}, RunMode::Service},
        {{"/service-test"}, RunMode::Service},
        {{"xservicex"}, RunMode::Service},
        {{"/autoRun"}, RunMode::AutoRun},
        {{"--autoRunNow"}, RunMode::AutoRun},
        {{"/autoRun", "/service"}, RunMode::Service},
        {{"/Service"}, RunMode::Interactive},
        {{"/autorun"}, RunMode::Interactive},
        {{"/AUTORUN"}, RunMode::Interactive},
        {{"serv", "ice"}, RunMode::Interactive},  // arguments are joined with a blank
        {{"auto", "Run"}, RunMode::Interactive},
        {{"/install-unit"}, RunMode::Interactive},
        {{"/help"}, RunMode::Interactive},
    };
    for (const Case& c : cases) {
        // argv[0] is the program name, as in a real start, and "corvane" contains neither searched
        // substring.
        std::vector<const char*> argv = {"corvane"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string line;
        // line only labels a failure: the case's arguments separated by blanks.
        for (const char* a : c.args) line += std::string(a) + " ";
        EXPECT_EQ(ParseRunMode(static_cast<int>(argv.size()), argv.data()), c.mode) << line;
    }
}
