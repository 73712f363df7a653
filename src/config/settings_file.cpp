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

bool ReadSettingsFile(const std::string& path, CCorvaneDoc& doc, std::string* error) {
    std::string bytes;
    int err = 0;
    if (!ReadRegularFile(path, bytes, err, error)) return false;
    return ReadSettingsArchive(bytes, doc, error);
}

bool WriteSettingsFile(const std::string& path, const CCorvaneDoc& doc, std::string* error) {
    const Result<void> written = PublishFile(path, WriteSettingsArchive(doc), true, nullptr);
    if (!written && error) *error = written.error();
    return written.ok();
}

bool SaveSettings(const std::string& dataFolder, const CCorvaneDoc& doc, std::string* error) {
    return WriteSettingsFile(platform::JoinPath(dataFolder, kSettingsFileName), doc, error);
}

bool OnNewDocument(const std::string& dataFolder, CCorvaneDoc& doc, std::string* error) {
    const std::string path = platform::JoinPath(dataFolder, kSettingsFileName);
    doc.settingsVersion = CORVANE_VERSION;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string bytes, why;
        int err = 0;
        if (ReadRegularFile(path, bytes, err, &why)) {
            if (ReadSettingsArchive(bytes, doc, &why)) return true;
            if (error)
                *error = "cannot read settings file " + path + ": " + why +
                         "; the file is left as it is";
            return false;
        }
        // Only a missing file is made anew; one that exists but cannot be read
        // keeps the user's settings for them to repair.
        if (err != ENOENT) {
            if (error) *error = "cannot open settings file " + path + ": " + why;
            return false;
        }
        CCorvaneDoc fresh = doc;
        SetFileDefaults(fresh);
        bool existed = false;
        const Result<void> made = PublishFile(path, WriteSettingsArchive(fresh), false, &existed);
        if (made) {
            doc = std::move(fresh);
            return true;
        }
        if (!existed) {
            if (error) *error = made.error();
            return false;
        }
        // Another process created the file meanwhile: read theirs.
    }
    if (error) *error = "settings file " + path + " keeps vanishing";
    return false;
}

}  // namespace corvane
