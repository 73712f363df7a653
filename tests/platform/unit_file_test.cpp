// The systemd unit the program installs.
#include <gtest/gtest.h>

#include "fake_tools.h"
#include "platform/command_runner.h"
#include "platform/service_control.h"

using namespace corvane;
using namespace corvane::testing;

// Golden comparison of the whole unit text. Any change to a key, the section order, the blank
// lines between sections or the final newline fails it. The folder passed in gets "/corvane
// /service" appended on the ExecStart line.
TEST(UnitFile, RunsTheProgramAsANotifyingServiceThatReloadsOnHup) {
    EXPECT_EQ(platform::UnitFileText("/usr/bin"),
              "[Unit]\n"
              "Description=Monitors syslog events and notifications.\n"
              "After=network.target\n"
              "\n"
              "[Service]\n"
              "Type=notify\n"
              "ExecStart=/usr/bin/corvane /service\n"
              "ExecReload=/bin/kill -HUP $MAINPID\n"
              "Restart=on-failure\n"
              "\n"
              "[Install]\n"
              "WantedBy=multi-user.target\n");
}

// systemd would otherwise split the path at blanks and expand % and $.
TEST(UnitFile, ProgramPathIsQuotedAndEscapedForSystemd) {
    struct Case {
        const char* folder;
        const char* execStart;
    };
    // Each case pairs a folder with the ExecStart line expected for it. A blank or a double quote
    // makes the whole program path quoted, with an inner quote backslash-escaped. A % becomes %%
    // and a $ becomes $$, whether the path is quoted or not.
    const Case cases[] = {
        {"/opt/corvane", "ExecStart=/opt/corvane/corvane /service\n"},
        {"/opt/my tools", "ExecStart=\"/opt/my tools/corvane\" /service\n"},
        {"/opt/100%", "ExecStart=/opt/100%%/corvane /service\n"},
        {"/opt/$HOME", "ExecStart=/opt/$$HOME/corvane /service\n"},
        {"/opt/a\"b", "ExecStart=\"/opt/a\\\"b/corvane\" /service\n"},
    };
    for (const Case& c : cases) {
        // A substring search checks only the ExecStart line and ignores the rest of the unit. The
        // folder is streamed as the failure message, so a broken case names itself.
        EXPECT_NE(platform::UnitFileText(c.folder).find(c.execStart), std::string::npos)
            << c.folder;
    }
}

TEST(UnitFile, SystemdAnalyzeFindsNothingToSay) {
    const std::string binary = CORVANE_BINARY;
    TempDir dir;
    const std::string path = dir.path() + "/corvane.service";
    // CORVANE_BINARY is a build macro. Its part before the last slash is the folder, so the unit
    // is checked against the program actually built.
    std::ofstream(path) << platform::UnitFileText(binary.substr(0, binary.rfind('/')));
    const platform::CommandResult result =
        platform::RunCommand({"systemd-analyze", "verify", path});
    // started is false when the tool could not be launched at all, and the test then skips rather
    // than fails. Once it runs, any text on stderr fails the test even when the exit code is 0.
    if (!result.started) GTEST_SKIP() << "systemd-analyze is not installed";
    EXPECT_EQ(result.exitCode, 0) << result.errorText;
    EXPECT_EQ(result.errorText, "");
}

// The copy shipped for administrators is the same text for the installed program.
TEST(UnitFile, PackagedCopyMatches) {
    std::string packaged =
        ReadFile(std::string(CORVANE_SOURCE_DIR) + "/packaging/corvane.service.in");
    ASSERT_FALSE(packaged.empty());
    const std::string marker = "@CORVANE_BINDIR@";
    // Only the first occurrence of the placeholder is replaced. A second placeholder in the
    // template would leave the two texts unequal.
    packaged.replace(packaged.find(marker), marker.size(), "/usr/bin");
    EXPECT_EQ(packaged, platform::UnitFileText("/usr/bin"));
}
