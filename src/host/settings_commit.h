#pragma once

#include <string>

#include "config/settings.h"

namespace corvane {

class CCorvaneApp;

struct CommitResult {
    enum Outcome {
        Saved,        // written and now this process's settings
        Refused,      // the file failed to load at start-up; nothing written
        WriteFailed,  // the file could not be written; settings unchanged
    };
    Outcome outcome = Saved;
    std::string error;        // why, for Refused and WriteFailed
    std::string reloadError;  // Saved, but the running service was not told
};

// Writes `doc` to the settings file, makes it the settings every thread of
// this process reads, and asks a running service (app.serviceControl) to
// reload. Never overwrites a settings file that failed to load.
CommitResult CommitSettingsFile(CCorvaneApp& app, CCorvaneDoc doc);

}  // namespace corvane
