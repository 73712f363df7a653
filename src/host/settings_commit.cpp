/*
 * Saves a settings document for the whole process: it refuses when start-up loading failed, writes
 * the files against the current settings, swaps the shared settings only after a good write, and
 * then asks a running service to reload.
 */
#include "host/settings_commit.h"

#include "config/settings_load.h"
#include "host/app.h"
#include "platform/service_control.h"

namespace corvane {

CommitResult CommitSettingsFile(CCorvaneApp& app, CCorvaneDoc doc) {
    CommitResult result;
    if (!app.settingsLoadError.empty()) {
        result.outcome = CommitResult::Refused;
        result.error = app.settingsLoadError;
        return result;
    }
    if (const Result<void> saved = WriteSettingsFiles(app.dataFolder, *app.settings.Get(), doc);
        !saved) {
        result.error = saved.error();
        result.outcome = CommitResult::WriteFailed;
        return result;
    }
    // Replaced only after the write succeeds, so a WriteFailed result leaves every reader on the
    // old settings.
    app.settings.Replace(std::move(doc));
    // The service reads the file only when told to.
    if (app.serviceInstalled && app.serviceControl && app.serviceControl->IsServiceRunning()) {
        result.reloadError = app.serviceControl->RequestReload().error();
    }
    return result;
}

}  // namespace corvane
