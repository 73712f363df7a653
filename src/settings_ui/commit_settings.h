#pragma once

#include "config/settings.h"
#include "host/settings_commit.h"

class QWidget;

namespace corvane {

class CCorvaneApp;

// Writes `doc` to the settings file, makes it the settings of this process
// and asks a running service to reload it. Refuses (with a message box on
// `parent`) when the settings file could not be read at start-up, so a file
// that is only unreadable is never replaced by defaults, and reports a failed
// write. Returns true when the file was written. Used by the pages that save
// on their own OK (the e-mail pages).
bool CommitSettings(QWidget* parent, CCorvaneApp& app, CCorvaneDoc doc);
// The message boxes of CommitSettings for a commit already made; true when
// the file was written.
bool ShowCommitResult(QWidget* parent, const CommitResult& result);

}  // namespace corvane
