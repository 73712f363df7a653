// The Debian package built from this build tree.
#include <gtest/gtest.h>

#include "engine/engine_test_util.h"
#include "platform/command_runner.h"
#include "platform/service_control.h"

using namespace corvane;
using namespace corvane::testing;
using platform::RunCommand;

TEST(Package, DebHoldsProgramUnitEntriesHelpAndSetsUpTheSystem) {
    const std::string binary = CORVANE_BINARY;
    // CORVANE_BINARY sits in the build folder, which also holds the CPackConfig.cmake that cpack
    // reads.
    const std::string build = binary.substr(0, binary.rfind('/'));
    TempDir out;
    auto made = RunCommand(
        {"cpack", "-G", "DEB", "--config", build + "/CPackConfig.cmake", "-B", out.path()}, 240000);
    // Only a cpack that cannot be started skips the test; one that runs and fails fails it.
    if (!made.started) GTEST_SKIP() << "cpack is not installed";
    ASSERT_TRUE(made.Succeeded()) << made.output << made.errorText;
    const std::string deb = out.path() + "/corvane_" + std::string(CORVANE_VERSION) + "_amd64.deb";

    auto contents = RunCommand({"dpkg-deb", "--contents", deb});
    ASSERT_TRUE(contents.Succeeded()) << contents.errorText;
    // Each path is searched as a substring of the listing; the help entry ends in "/" so it
    // matches the directory itself.
    for (const char* path :
         {"./usr/bin/corvane", "./usr/share/corvane/corvane.service",
          "./usr/share/applications/corvane.desktop",
          "./usr/share/corvane/corvane-autostart.desktop",
          "./usr/share/icons/hicolor/scalable/apps/corvane.svg", "./usr/share/corvane/help/",
          "./etc/pam.d/corvane", "./usr/share/polkit-1/rules.d/50-corvane.rules",
          "./usr/share/doc/corvane/examples/corvane.toml"}) {
        EXPECT_NE(contents.output.find(path), std::string::npos) << path << "\n" << contents.output;
    }
    // The unit is shipped for reference, never where systemd would load it.
    EXPECT_EQ(contents.output.find("systemd/system"), std::string::npos);

    // The program is stripped of its debug information.
    auto size = RunCommand({"dpkg-deb", "--field", deb, "Installed-Size"});
    // Installed-Size is given in KiB; together with the readelf check below it guards that the
    // shipped program carries no debug information.
    EXPECT_LT(std::stol(size.output), 20000) << "KiB installed";

    auto depends = RunCommand({"dpkg-deb", "--field", deb, "Depends"});
    // Matching is by substring, so a dependency whose name only starts with one of these also
    // passes.
    for (const char* package : {"libcap2-bin", "libssl3", "libodbc2", "libc6"}) {
        EXPECT_NE(depends.output.find(package), std::string::npos)
            << package << ": " << depends.output;
    }

    const std::string control = out.path() + "/control";
    ASSERT_TRUE(RunCommand({"dpkg-deb", "--control", deb, control}).Succeeded());
    const std::string postinst = ReadFile(control + "/postinst");
    // The postinst must create the system group, give the data folder mode 2770 and grant
    // cap_net_bind_service, which lets the program bind ports below 1024 without running as root.
    for (const char* step : {"groupadd --system corvane", "chmod 2770",
                             "/var/lib/Nostrelle/Corvane", "cap_net_bind_service"}) {
        EXPECT_NE(postinst.find(step), std::string::npos) << step;
    }
    // Exactly one conffile, the PAM file, is expected.
    EXPECT_EQ(ReadFile(control + "/conffiles"), "/etc/pam.d/corvane\n");
    EXPECT_NE(ReadFile(control + "/prerm").find("rm -f /etc/systemd/system/corvane.service"),
              std::string::npos);

    const std::string files = out.path() + "/files";
    ASSERT_TRUE(RunCommand({"dpkg-deb", "--extract", deb, files}).Succeeded());
    // The shipped unit must equal the text the program itself generates for /usr/bin, so the two
    // cannot drift apart.
    EXPECT_EQ(ReadFile(files + "/usr/share/corvane/corvane.service"),
              platform::UnitFileText("/usr/bin"));
    auto sections = RunCommand({"readelf", "-S", files + "/usr/bin/corvane"});
    ASSERT_TRUE(sections.Succeeded()) << sections.errorText;
    EXPECT_EQ(sections.output.find(".debug_info"), std::string::npos);
    EXPECT_NE(ReadFile(files + "/usr/share/polkit-1/rules.d/50-corvane.rules")
                  .find("subject.isInGroup(\"corvane\")"),
              std::string::npos);
    // The newlines on both sides require an Exec line holding just the program path, with no
    // arguments.
    EXPECT_NE(ReadFile(files + "/usr/share/applications/corvane.desktop")
                  .find("\nExec=/usr/bin/corvane\n"),
              std::string::npos);
}
