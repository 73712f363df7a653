/*
 * Turns the outcome of a settings commit into message boxes and a success flag for the settings
 * pages.
 */
#include "settings_ui/commit_settings.h"

#include "host/app.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

bool CommitSettings(QWidget* parent, CCorvaneApp& app, CCorvaneDoc doc) {
    return ShowCommitResult(parent, CommitSettingsFile(app, std::move(doc)));
}

bool ShowCommitResult(QWidget* parent, const CommitResult& result) {
    // Refused and WriteFailed each show a critical box and return false; only Saved goes on.
    switch (result.outcome) {
        case CommitResult::Refused:
            ShowSettingsMessage(
                parent, QMessageBox::Critical,
                QString::fromStdString(
                    "The settings file could not be read when Corvane started, so it is not "
                    "overwritten: nothing was saved.\n\n" +
                    result.error +
                    "\n\nRepair the file or move it away, then start Corvane again."));
            return false;
        case CommitResult::WriteFailed:
            ShowSettingsMessage(
                parent, QMessageBox::Critical,
                QString::fromStdString("The settings could not be saved: " + result.error));
            return false;
        case CommitResult::Saved:
            break;
    }
    // A failed reload request still counts as saved: the file was written, so only a warning is
    // shown.
    if (!result.reloadError.empty()) {
        ShowSettingsMessage(
            parent, QMessageBox::Warning,
            QString::fromStdString("The settings were saved, but the running service could not "
                                   "be asked to load them: " +
                                   result.reloadError));
    }
    return true;
}

}  // namespace corvane
