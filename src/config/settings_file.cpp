/*
 * Reads and writes Corvane.ini, the archive half of the settings, and creates it on a first start.
 * Reading and writing go through the platform file helpers and the archive codec. OnNewDocument
 * combines them: it reads an existing file, writes defaults only when the file is missing, and
 * reads the file again when another process created it first.
 */
#include "config/settings_file.h"

#include <cerrno>

#include "config/archive_settings.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace corvane {

using platform::PublishFile;
using platform::ReadRegularFile;

namespace {

// The fields a new settings file starts with; the rest keep their value.
void SetFileDefaults(CCorvaneDoc& doc) {
    // Fields not copied here, such as the filters, actions, SMTP server and corvane.toml settings,
    // keep the caller's values in a new file.
    const CCorvaneDoc defaults;
    doc.hostsDisplay = defaults.hostsDisplay;
    doc.severityLevel = defaults.severityLevel;
    doc.removalAge = defaults.removalAge;
    doc.removalUnit = defaults.removalUnit;
    doc.popupSeconds = defaults.popupSeconds;
    doc.smtpPort = defaults.smtpPort;
    doc.smtpTimeout = defaults.smtpTimeout;
    doc.mailBody = defaults.mailBody;
    doc.mailSubject = defaults.mailSubject;
    doc.exportSql = defaults.exportSql;
    doc.exportCsv = defaults.exportCsv;
    doc.exportText = defaults.exportText;
    doc.exportAccess = defaults.exportAccess;
    doc.dbExportInterval = defaults.dbExportInterval;
    doc.textExportInterval = defaults.textExportInterval;
}

}  // namespace

Result<void> ReadSettingsFile(const std::string& path, CCorvaneDoc& doc) {
    std::string bytes, why;
    int err = 0;
    // The error code is not needed here; only the reason text goes back.
    if (!ReadRegularFile(path, bytes, err, &why)) return Fail(why);
    return ReadSettingsArchive(bytes, doc);
}

Result<void> WriteSettingsFile(const std::string& path, const CCorvaneDoc& doc) {
    return PublishFile(path, WriteSettingsArchive(doc), true, nullptr);
}

Result<void> WriteSettingsFileIn(const std::string& dataFolder, const CCorvaneDoc& doc) {
    return WriteSettingsFile(platform::JoinPath(dataFolder, kSettingsFileName), doc);
}

Result<void> OnNewDocument(const std::string& dataFolder, CCorvaneDoc& doc) {
    const std::string path = platform::JoinPath(dataFolder, kSettingsFileName);
    // Set before any read or write, so a newly written file carries this version.
    doc.settingsVersion = CORVANE_VERSION;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string bytes, why;
        int err = 0;
        if (ReadRegularFile(path, bytes, err, &why)) {
            const Result<void> read = ReadSettingsArchive(bytes, doc);
            if (read) return {};
            return Fail("cannot read settings file " + path + ": " + read.error() +
                        "; the file is left as it is");
        }
        // Only a missing file is made anew; one that exists but cannot be read
        // keeps the user's settings for them to repair.
        if (err != ENOENT) return Fail("cannot open settings file " + path + ": " + why);
        // Defaults go into a copy, so `doc` changes only once the new file is on disk.
        CCorvaneDoc fresh = doc;
        SetFileDefaults(fresh);
        bool existed = false;
        const Result<void> made = PublishFile(path, WriteSettingsArchive(fresh), false, &existed);
        if (made) {
            doc = std::move(fresh);
            return {};
        }
        if (!existed) return made;
        // Another process created the file meanwhile: read theirs.
    }
    // Reached only when both attempts found the file missing, yet publishing reported each time
    // that it was already there.
    return Fail("settings file " + path + " keeps vanishing");
}

}  // namespace corvane
