// Save's start-up mode step against the recording service and log-on
// fakes, with a real engine for the hand-over.
#include "host/startup_mode.h"

#include <gtest/gtest.h>

#include "config/settings_file.h"
#include "engine/engine_test_util.h"
#include "host/app.h"
#include "host/app_rig.h"
#include "host/settings_commit.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

using Rig = AppRig;

}  // namespace

// Each case sets whether the service is installed and whether the log-on entry exists, then checks
// the mode the page would show. It then switches to the chosen mode and checks the commands sent
// and serviceInstalled afterwards. Keeping a mode sends nothing, except when both are present:
// then the service is removed, so only log-on remains. Moving between service and log-on removes
// the old start and creates the new one.
TEST(StartupMode, ShownModeAndCommandsPerChange) {
    using M = StartupMode;
    struct Case {
        const char* name;
        bool installed, entry;
        M shown, chosen;
        std::vector<std::string> serviceCalls, autostartCalls;
        int serviceInstalledAfter;
    };
    const Case cases[] = {
        {"service kept", true, false, M::Service, M::Service, {}, {}, 1},
        {"manual kept", false, false, M::Manual, M::Manual, {}, {}, 0},
        {"log-on kept", false, true, M::LogOn, M::LogOn, {}, {}, 0},
        {"log-on to service", false, true, M::LogOn, M::Service, {"install"}, {"remove"}, 1},
        {"manual to log-on", false, false, M::Manual, M::LogOn, {}, {"write"}, 0},
        {"both shown as log-on, kept", true, true, M::LogOn, M::LogOn, {"remove"}, {}, 0},
        {"service to log-on", true, false, M::Service, M::LogOn, {"remove"}, {"write"}, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.service.installed = c.installed;
        rig.autostart.present = c.entry;
        // The app's flag is kept in step with the fake manager, as a start-up check would leave
        // it.
        rig.app->serviceInstalled = c.installed ? 1 : 0;
        const StartupState shown = ReadStartupState(*rig.app);
        EXPECT_EQ(shown.Shown(), c.shown) << c.name;
        // An empty list means the switch reported no problem.
        EXPECT_TRUE(SwitchStartupMode(*rig.app, c.chosen, shown).empty()) << c.name;
        EXPECT_EQ(rig.service.calls, c.serviceCalls) << c.name;
        EXPECT_EQ(rig.autostart.calls, c.autostartCalls) << c.name;
        // The flag follows the switch: 1 after "install", 0 after "remove".
        EXPECT_EQ(rig.app->serviceInstalled.load(), c.serviceInstalledAfter) << c.name;
    }
}

// Installing hands the engine to the service; removing it again in the same
// run starts this process's engine once more, and it keeps running.
TEST(StartupMode, EngineHandsOverAndComesBack) {
    // A real engine runs on the rig's port before any switch.
    Rig rig;
    std::string error;
    ASSERT_TRUE(Worked(rig.app->StartEngineThread(), error)) << error;

    EXPECT_TRUE(
        SwitchStartupMode(*rig.app, StartupMode::Service, ReadStartupState(*rig.app)).empty());
    // After the install, the flag is 1 and this process's engine has stopped, handed to the
    // service.
    EXPECT_EQ(rig.app->serviceInstalled.load(), 1);
    EXPECT_FALSE(rig.app->EngineRunning());

    EXPECT_TRUE(
        SwitchStartupMode(*rig.app, StartupMode::Manual, ReadStartupState(*rig.app)).empty());
    // The fake records both commands in the order they were sent.
    EXPECT_EQ(rig.service.calls, (std::vector<std::string>{"install", "remove"}));
    EXPECT_EQ(rig.app->serviceInstalled.load(), 0);
    // Removing the service restarts this process's engine within the same call, so it is checked
    // at once.
    ASSERT_TRUE(rig.app->EngineRunning());

    // The engine that came back stores datagrams.
    UdpSender sender(rig.port);
    // "<11>" is the syslog priority user error (1 × 8 + 3); the text is then searched for in all
    // the folder's logs.
    ASSERT_TRUE(sender.Send("<11>back again"));
    EXPECT_TRUE(WaitFor(
        [&] { return ReadAllLogs(rig.dir.path()).find("back again") != std::string::npos; }));
}

TEST(StartupMode, RefusedServiceCommandChangesNothingHere) {
    Rig rig;
    std::string error;
    ASSERT_TRUE(Worked(rig.app->StartEngineThread(), error)) << error;
    // With fail set, the fake refuses every command.
    rig.service.fail = true;
    rig.autostart.present = true;  // the working log-on start
    const auto problems =
        SwitchStartupMode(*rig.app, StartupMode::Service, ReadStartupState(*rig.app));
    // Exactly one problem comes back, and it names the refusal.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("refused"), std::string::npos);
    // A refused install leaves the flag at 0 and the local engine running, and the log-on entry is
    // neither removed nor rewritten.
    EXPECT_EQ(rig.app->serviceInstalled.load(), 0);
    EXPECT_TRUE(rig.app->EngineRunning());
    EXPECT_TRUE(rig.autostart.calls.empty());
    EXPECT_TRUE(rig.autostart.present);

    // Nor does a refused removal on the way to the log-on start write the entry.
    Rig installed;
    installed.service.installed = true;
    installed.service.fail = true;
    installed.app->serviceInstalled = 1;
    // Moving to log-on first removes the installed service; when that is refused, one problem
    // comes back and the entry is never written.
    EXPECT_EQ(
        SwitchStartupMode(*installed.app, StartupMode::LogOn, ReadStartupState(*installed.app))
            .size(),
        1u);
    EXPECT_TRUE(installed.autostart.calls.empty());
}

// A commit writes the file and publishes the doc through app.settings. Because the service is
// installed and running, it also sends the service one "reload".
TEST(SettingsCommit, WritesPublishesAndAsksTheRunningServiceToReload) {
    Rig rig;
    CCorvaneDoc doc;
    doc.hostsDisplay = 1;
    rig.app->serviceInstalled = 1;
    rig.service.installed = rig.service.running = true;
    const CommitResult r = CommitSettingsFile(*rig.app, doc);
    EXPECT_EQ(r.outcome, CommitResult::Saved);
    EXPECT_EQ(rig.app->settings.Get()->hostsDisplay, 1);
    CCorvaneDoc read;
    ASSERT_TRUE(ReadSettingsFile(rig.dir.path() + "/Corvane.ini", read));
    EXPECT_EQ(read.hostsDisplay, 1);
    EXPECT_EQ(rig.service.calls, (std::vector<std::string>{"reload"}));

    // No service running: nothing to tell.
    rig.service.calls.clear();
    rig.service.running = false;
    // Still Saved, but no command is sent while the service is not running.
    EXPECT_EQ(CommitSettingsFile(*rig.app, doc).outcome, CommitResult::Saved);
    EXPECT_TRUE(rig.service.calls.empty());
}

// The rig's unreadable file makes the commit refuse: the file's bytes stay as they were, and the
// published hostsDisplay keeps its default of 0.
TEST(SettingsCommit, NeverOverwritesAFileThatFailedToLoad) {
    Rig rig;
    const std::string path = rig.UnreadableSettingsFile();
    CCorvaneDoc doc;
    doc.hostsDisplay = 1;
    const CommitResult r = CommitSettingsFile(*rig.app, doc);
    EXPECT_EQ(r.outcome, CommitResult::Refused);
    EXPECT_EQ(ReadFile(path), "not an archive");
    EXPECT_EQ(rig.app->settings.Get()->hostsDisplay, 0);
}

TEST(SettingsCommit, FailedWriteKeepsTheSettings) {
    Rig rig;
    CCorvaneDoc doc;
    doc.hostsDisplay = 1;
    // The folder does not exist, so the write fails: the outcome is WriteFailed with a non-empty
    // error, and the published settings keep the old value.
    rig.app->dataFolder = rig.dir.path() + "/missing/folder";
    const CommitResult r = CommitSettingsFile(*rig.app, doc);
    EXPECT_EQ(r.outcome, CommitResult::WriteFailed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(rig.app->settings.Get()->hostsDisplay, 0);
}
