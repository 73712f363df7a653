// The systemd operations against stand-in systemctl and pkexec programs.
#include "platform/service_control.h"

#include <gtest/gtest.h>

#include "fake_tools.h"
#include "platform/paths.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;
using platform::SystemdServiceControl;

namespace {

std::string ProgramFolderOfCorvane() {
    const std::string binary = CORVANE_BINARY;
    // Everything before the last slash, for example "a/b/corvane" gives "a/b"; a path without a
    // slash is returned whole, since substr with npos takes the full string.
    return binary.substr(0, binary.rfind('/'));
}

SystemdServiceControl Control(const FakeTools& tools, bool asRoot) {
    SystemdServiceControl::Options options;
    options.programFolder = ProgramFolderOfCorvane();
    options.unitFolder = tools.folder();
    options.asRoot = asRoot ? 1 : 0;
    return SystemdServiceControl(options);
}

// The order install must follow after writing the unit; removal below runs the reverse steps and
// then reloads.
const std::vector<std::string> kInstallCalls = {"systemctl daemon-reload",
                                                "systemctl enable corvane.service",
                                                "systemctl start corvane.service"};
const std::vector<std::string> kRemoveCalls = {"systemctl stop corvane.service",
                                               "systemctl disable corvane.service",
                                               "systemctl daemon-reload"};

}  // namespace

// The fake answers "show" from the "loaded" flag and "is-active" from the "active" flag, so
// installed and running change independently.
TEST(ServiceControl, InstalledMeansLoadedAndRunningMeansActive) {
    FakeTools tools;
    AddFakeSystemctl(tools);
    auto control = Control(tools, true);
    EXPECT_FALSE(control.IsServiceInstalled());
    EXPECT_FALSE(control.IsServiceRunning());
    tools.SetFlag("loaded", true);
    EXPECT_TRUE(control.IsServiceInstalled());
    EXPECT_FALSE(control.IsServiceRunning());
    tools.SetFlag("active", true);
    EXPECT_TRUE(control.IsServiceRunning());
}

TEST(ServiceControl, RootInstallWritesTheUnitThenReloadsEnablesStarts) {
    FakeTools tools;
    AddFakeSystemctl(tools);
    auto control = Control(tools, true);
    std::string error;
    // As root, the install writes the unit text for the program folder, mode 0644, then reloads,
    // enables and starts.
    ASSERT_TRUE(Worked(control.InstallService(), error)) << error;
    EXPECT_EQ(tools.Calls(), kInstallCalls);
    EXPECT_EQ(ReadFile(control.UnitPath()), platform::UnitFileText(ProgramFolderOfCorvane()));
    struct stat st {};
    ASSERT_EQ(::stat(control.UnitPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Removal adds its three calls after the install's and deletes the unit file.
    ASSERT_TRUE(Worked(control.RemoveService(), error)) << error;
    std::vector<std::string> all = kInstallCalls;
    all.insert(all.end(), kRemoveCalls.begin(), kRemoveCalls.end());
    EXPECT_EQ(tools.Calls(), all);
    EXPECT_NE(::access(control.UnitPath().c_str(), F_OK), 0);
}

// Unprivileged, the whole install is one pkexec run of the program itself,
// which (as root here) writes the unit and drives systemctl.
TEST(ServiceControl, UserInstallAndRemovalAreOneElevatedRunOfTheProgram) {
    if (::geteuid() != 0) GTEST_SKIP() << "the elevated run needs root";
    FakeTools tools;
    AddFakeSystemctl(tools);
    // The fake pkexec runs its command directly, so the elevated program's own systemctl calls are
    // recorded after the pkexec line.
    tools.Add("pkexec", "exec \"$@\"");
    ::setenv("CORVANE_UNIT_DIR", tools.folder().c_str(), 1);
    auto control = Control(tools, false);
    std::string error;
    ASSERT_TRUE(Worked(control.InstallService(), error)) << error;
    ::unsetenv("CORVANE_UNIT_DIR");

    std::vector<std::string> expected = {"pkexec " + std::string(CORVANE_BINARY) +
                                         " /install-unit"};
    expected.insert(expected.end(), kInstallCalls.begin(), kInstallCalls.end());
    EXPECT_EQ(tools.Calls(), expected);
    EXPECT_EQ(ReadFile(control.UnitPath()), platform::UnitFileText(ProgramFolderOfCorvane()));

    ::setenv("CORVANE_UNIT_DIR", tools.folder().c_str(), 1);
    ASSERT_TRUE(Worked(control.RemoveService(), error)) << error;
    ::unsetenv("CORVANE_UNIT_DIR");
    // Entry [4] follows the pkexec line and three systemctl calls of the install, so it is the
    // first call of the removal.
    EXPECT_EQ(tools.Calls()[4], "pkexec " + std::string(CORVANE_BINARY) + " /remove-unit");
    EXPECT_NE(::access(control.UnitPath().c_str(), F_OK), 0);
}

// Without root, the package's polkit rule lets systemctl itself start and
// reload the unit; pkexec asks only when no rule allows it.
TEST(ServiceControl, StartAndReloadWithoutRootTryThePolkitRuleBeforePkexec) {
    struct Case {
        bool asRoot, ruleAllows;
        std::vector<std::string> calls;
    };
    for (const Case& c : {
             Case{true,
                  true,
                  {"systemctl start corvane.service", "systemctl reload corvane.service"}},
             Case{false,
                  true,
                  {"systemctl --no-ask-password start corvane.service",
                   "systemctl --no-ask-password reload corvane.service"}},
             Case{false,
                  false,
                  {"systemctl --no-ask-password start corvane.service",
                   "pkexec systemctl start corvane.service", "systemctl start corvane.service",
                   "systemctl --no-ask-password reload corvane.service",
                   "pkexec systemctl reload corvane.service", "systemctl reload corvane.service"}},
         }) {
        FakeTools tools;
        AddFakeSystemctl(tools);
        tools.SetFlag("no-polkit-rule", !c.ruleAllows);
        tools.Add("pkexec", "exec \"$@\"");
        auto control = Control(tools, c.asRoot);
        std::string error;
        EXPECT_TRUE(Worked(control.StartService(), error)) << error;
        EXPECT_TRUE(Worked(control.RequestReload(), error)) << error;
        EXPECT_EQ(tools.Calls(), c.calls) << "asRoot " << c.asRoot << " rule " << c.ruleAllows;
    }
}

// Nothing may claim success that did not happen.
TEST(ServiceControl, MissingOrFailingToolsAreFailures) {
    {
        // With no systemctl, nothing reports installed, every operation fails, and the start error
        // names systemctl.
        FakeTools tools;  // no systemctl at all
        auto control = Control(tools, true);
        std::string error;
        EXPECT_FALSE(control.IsServiceInstalled());
        EXPECT_FALSE(Worked(control.StartService(), error));
        EXPECT_NE(error.find("systemctl"), std::string::npos) << error;
        EXPECT_FALSE(Worked(control.InstallService(), error));
        EXPECT_FALSE(Worked(control.RequestReload(), error));
        EXPECT_FALSE(Worked(control.RemoveService(), error));
    }
    {
        FakeTools tools;  // systemctl without pkexec, and no polkit rule
        AddFakeSystemctl(tools);
        tools.SetFlag("no-polkit-rule", true);
        auto control = Control(tools, false);
        std::string error;
        // Once "--no-ask-password" is refused and pkexec is missing, the start fails with an error
        // naming pkexec. The install records no call at all, since the missing pkexec is never
        // recorded.
        EXPECT_FALSE(Worked(control.StartService(), error));
        EXPECT_NE(error.find("pkexec"), std::string::npos) << error;
        EXPECT_FALSE(Worked(control.InstallService(), error));
        EXPECT_EQ(tools.Calls(),
                  std::vector<std::string>{"systemctl --no-ask-password start corvane.service"});
    }
    {
        FakeTools tools;  // authentication refused
        AddFakeSystemctl(tools);
        tools.Add("pkexec",
                  "echo 'Error executing command as another user: Not authorized' >&2; exit 127");
        auto control = Control(tools, false);
        std::string error;
        // pkexec's refusal text reaches the error, and no unit file appears.
        EXPECT_FALSE(Worked(control.InstallService(), error));
        EXPECT_NE(error.find("Not authorized"), std::string::npos) << error;
        EXPECT_NE(::access(control.UnitPath().c_str(), F_OK), 0);
    }
    {
        FakeTools tools;  // systemctl refuses: install stops at the first failure
        AddFakeSystemctl(tools);
        tools.SetFlag("fail", true);
        auto control = Control(tools, true);
        std::string error;
        EXPECT_FALSE(Worked(control.InstallService(), error));
        EXPECT_NE(error.find("Access denied"), std::string::npos) << error;
        // The "fail" flag makes daemon-reload, the first systemctl call, fail, so enable and start
        // never run and the unit file is absent afterwards.
        EXPECT_EQ(tools.Calls(), std::vector<std::string>{"systemctl daemon-reload"});
        EXPECT_NE(::access(control.UnitPath().c_str(), F_OK), 0) << "no half install left behind";
    }
}
