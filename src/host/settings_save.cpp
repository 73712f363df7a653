/*
 * Runs one settings-page Save and the start-up settings load. SaveSettingsPage calls the window's
 * steps in a fixed order around CommitSettingsFile. CommitSettingsFile refuses whenever
 * LoadStartupSettings has set app.settingsLoadError. LoadStartupSettings fills app.settings with
 * the loaded files or the defaults, and marks an existing file that could not be read.
 */
#include "host/settings_save.h"

#include <filesystem>

#include "config/apply_settings.h"
#include "config/settings_file.h"
#include "config/settings_load.h"
#include "config/toml_file.h"
#include "host/app.h"
#include "platform/paths.h"

namespace corvane {

bool SaveSettingsPage(CCorvaneApp& app, ISettingsSaveSteps& steps) {
    // Refuse before anything outside the file changes.
    if (!app.settingsLoadError.empty()) {
        // Commits the unchanged settings only to get a Refused result the window can show; nothing
        // is switched or applied on this path.
        steps.Committed(CommitSettingsFile(app, *app.settings.Get()));
        return false;
    }

    steps.Busy(true);
    std::vector<std::string> problems;
    if (const auto startup = steps.Startup()) {
        problems = SwitchStartupMode(app, startup->chosen, startup->shown);
    }
    // Kept so that the display comparison after the commit sees the settings as they were before
    // the page was applied.
    const SettingsSnapshot before = app.settings.Get();
    CCorvaneDoc doc = *before;
    steps.ApplyPage(doc);
    steps.Busy(false);

    if (!problems.empty()) steps.StartupFailed(problems);
    const CommitResult result = CommitSettingsFile(app, std::move(doc));
    steps.Committed(result);
    const bool saved = result.outcome == CommitResult::Saved;
    if (saved) {
        const DisplayChange change = CompareDisplay(*before, *app.settings.Get());
        if (change.dates || change.levels) steps.RefreshEvents();
    }
    if (saved || !problems.empty()) steps.RefreshHome();
    return saved;
}

StartupSettings LoadStartupSettings(CCorvaneApp& app) {
    StartupSettings out;
    CCorvaneDoc doc;
    if (const Result<void> loaded = LoadSettingsFiles(app.dataFolder, doc, &out.notes); !loaded) {
        out.error = loaded.error();
        out.loaded = false;
        std::error_code ec;
        for (const char* name : {kSettingsFileName, kTomlFileName}) {
            // An error from exists (ec set) counts as the file being there, so a folder that
            // cannot be checked still blocks overwriting with defaults.
            if (std::filesystem::exists(platform::JoinPath(app.dataFolder, name), ec) || ec) {
                app.settingsLoadError =
                    out.error.empty() ? "the settings file could not be read" : out.error;
            }
        }
    }
    app.settings.Replace(std::move(doc));
    return out;
}

}  // namespace corvane
