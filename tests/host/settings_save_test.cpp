// The order of one Save and the start-up decision about the settings file,
// against a recording page and the fake service and log-on entry.
#include "host/settings_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/settings_file.h"
#include "config/toml_file.h"
#include "engine/engine_test_util.h"
#include "host/app.h"
#include "host/app_rig.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

using Rig = AppRig;

// Writes what the page holds and records each step with what it saw.
struct RecordingSteps : ISettingsSaveSteps {
    std::optional<StartupChoice> startup;
    std::function<void(CCorvaneDoc&)> edit = [](CCorvaneDoc&) {};
    std::vector<std::string> log;

    std::optional<StartupChoice> Startup() const override { return startup; }
    void Busy(bool on) override { log.push_back(on ? "busy" : "idle"); }
    void ApplyPage(CCorvaneDoc& doc) override {
        log.push_back("page");
        edit(doc);
    }
    void StartupFailed(const std::vector<std::string>& problems) override {
        log.push_back("startup failed: " + problems.at(0));
    }
    void Committed(const CommitResult& r) override {
        static const char* names[] = {"saved", "refused", "write failed"};
        log.push_back(std::string("commit ") + names[r.outcome]);
    }
    void RefreshEvents() override { log.push_back("refresh events"); }
    void RefreshHome() override { log.push_back("refresh home"); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST(SettingsSave, StepsRunInOrderAndRefreshOnlyForDisplayChanges) {
    Rig rig;
    RecordingSteps steps;
    steps.edit = [](CCorvaneDoc& doc) { doc.hostsDisplay = 1; };
    EXPECT_TRUE(SaveSettingsPage(*rig.app, steps));
    EXPECT_EQ(steps.log, (Log{"busy", "page", "idle", "commit saved", "refresh home"}));
    CCorvaneDoc read;
    ASSERT_TRUE(ReadSettingsFile(rig.dir.path() + "/Corvane.ini", read));
    EXPECT_EQ(read.hostsDisplay, 1);
    EXPECT_EQ(rig.app->settings.Get()->hostsDisplay, 1);

    // A new date notation re-renders the events once the settings are published.
    RecordingSteps dates;
    dates.edit = [](CCorvaneDoc& doc) { doc.dateTimeFormat = "yyyy-MM-dd HH:mm:ss"; };
    EXPECT_TRUE(SaveSettingsPage(*rig.app, dates));
    EXPECT_EQ(dates.log,
              (Log{"busy", "page", "idle", "commit saved", "refresh events", "refresh home"}));
    EXPECT_TRUE(rig.service.calls.empty());
    EXPECT_TRUE(rig.autostart.calls.empty());
}

// A file that failed to load refuses before the start-up mode or the page is
// touched, so nothing outside the file changes either.
TEST(SettingsSave, RefusesFirstWhenTheFileFailedToLoad) {
    Rig rig;
    const std::string path = rig.UnreadableSettingsFile();
    RecordingSteps steps;
    steps.startup = {StartupMode::LogOn, StartupState{}};
    EXPECT_FALSE(SaveSettingsPage(*rig.app, steps));
    EXPECT_EQ(steps.log, (Log{"commit refused"}));
    EXPECT_TRUE(rig.autostart.calls.empty());
    EXPECT_EQ(ReadFile(path), "not an archive");
}

// The start-up mode goes first; its failures are shown before the write,
// and the home page still refreshes when the write then fails too.
TEST(SettingsSave, StartupModeFirstAndItsFailuresBeforeTheWrite) {
    Rig rig;
    rig.service.fail = true;
    rig.app->dataFolder = rig.dir.path() + "/missing/folder";
    RecordingSteps steps;
    steps.startup = {StartupMode::Service, StartupState{}};
    steps.edit = [&](CCorvaneDoc&) {
        steps.log.push_back("service calls: " + std::to_string(rig.service.calls.size()));
    };
    EXPECT_FALSE(SaveSettingsPage(*rig.app, steps));
    EXPECT_EQ(steps.log,
              (Log{"busy", "page", "service calls: 1", "idle",
                   "startup failed: The system service could not be installed: install: refused",
                   "commit write failed", "refresh home"}));
    EXPECT_EQ(rig.service.calls, (std::vector<std::string>{"install"}));

    // Log-on succeeds and the write succeeds: nothing to report.
    Rig ok;
    RecordingSteps logOn;
    logOn.startup = {StartupMode::LogOn, StartupState{}};
    EXPECT_TRUE(SaveSettingsPage(*ok.app, logOn));
    EXPECT_EQ(logOn.log, (Log{"busy", "page", "idle", "commit saved", "refresh home"}));
    EXPECT_EQ(ok.autostart.calls, (std::vector<std::string>{"write"}));
}

// Only a file that is there but unreadable makes Save refuse later.
TEST(SettingsStartup, RefusalOnlyForAFileThatExists) {
    struct Case {
        const char* name;
        const char* file;      // written into the folder, nullptr for none
        const char* contents;  // its bytes
        bool missingFolder;
        bool loaded;
        bool refuses;
    };
    const Case cases[] = {
        {"no files: defaults written", nullptr, "", false, true, false},
        {"unreadable ini", kSettingsFileName, "not an archive", false, false, true},
        {"unreadable toml", kTomlFileName, "[[[ not toml", false, false, true},
        {"folder missing, nothing to protect", nullptr, "", true, false, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.missingFolder) rig.app->dataFolder = rig.dir.path() + "/missing/folder";
        if (c.file) std::ofstream(rig.dir.path() + "/" + c.file, std::ios::binary) << c.contents;
        const StartupSettings s = LoadStartupSettings(*rig.app);
        EXPECT_EQ(s.loaded, c.loaded) << c.name;
        EXPECT_EQ(s.error.empty(), c.loaded) << c.name;
        EXPECT_EQ(!rig.app->settingsLoadError.empty(), c.refuses) << c.name;
        if (c.refuses) {
            EXPECT_EQ(rig.app->settingsLoadError, s.error) << c.name;
        }
        EXPECT_EQ(rig.app->settings.Get()->hostsDisplay, CCorvaneDoc{}.hostsDisplay) << c.name;
    }
}
