#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "host/settings_commit.h"
#include "host/startup_mode.h"

namespace corvane {

class CCorvaneApp;

// What one Save needs from the page being saved and the window around it.
// The core decides the order; the window only applies the page, shows the
// outcome and refreshes.
class ISettingsSaveSteps {
public:
    virtual ~ISettingsSaveSteps() = default;
    struct StartupChoice {
        StartupMode chosen;
        StartupState shown;
    };
    // The start-up mode the page asks for; only the options page has one.
    virtual std::optional<StartupChoice> Startup() const { return std::nullopt; }
    // Marks the time the start-up mode is switched and the page applied.
    virtual void Busy(bool) {}
    // Writes the page's fields into a copy of the running settings.
    virtual void ApplyPage(CCorvaneDoc& doc) = 0;
    // The start-up mode steps that failed, before the settings are committed.
    virtual void StartupFailed(const std::vector<std::string>&) {}
    // The outcome of the commit.
    virtual void Committed(const CommitResult& result) = 0;
    // The event list's dates or levels changed.
    virtual void RefreshEvents() {}
    // Something was committed or the start-up mode was touched.
    virtual void RefreshHome() {}
};

// One Save of a settings page, in this order: refuse when the settings file
// failed to load (before anything outside the file changes), switch the
// start-up mode, apply the page, commit the settings, then the refreshes.
// True when the settings were committed.
bool SaveSettingsPage(CCorvaneApp& app, ISettingsSaveSteps& steps);

struct StartupSettings {
    bool loaded = true;
    std::string error;               // why not loaded
    std::vector<std::string> notes;  // what the files held that was ignored
};

// Loads the settings files of app.dataFolder into app.settings, or the
// defaults when they fail to load. A file that exists but cannot be read
// then sets app.settingsLoadError, so Save never replaces it with defaults;
// a missing file that could not be created is no loss.
StartupSettings LoadStartupSettings(CCorvaneApp& app);

}  // namespace corvane
