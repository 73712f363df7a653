/*
 * Reads and writes corvane.toml and Corvane.ini together for start, reload and save. Each function
 * reads into locals or a copy and assigns to the caller's object only after every step has worked,
 * so a failure leaves the caller with its old settings.
 */
#include "config/settings_load.h"

#include <unistd.h>

#include <cerrno>

#include "config/settings_file.h"
#include "config/toml_file.h"
#include "platform/paths.h"

namespace corvane {

namespace {

std::string TomlPath(const std::string& folder) {
    return platform::JoinPath(folder, kTomlFileName);
}

}  // namespace

Result<void> LoadSettingsFiles(const std::string& folder, CCorvaneDoc& doc,
                               std::vector<std::string>* notes) {
    TomlSettings toml;
    // corvane.toml is read first, so a bad toml file stops the load before OnNewDocument can write
    // a new Corvane.ini.
    if (Result<void> read = ReadTomlFile(TomlPath(folder), toml, notes); !read) return read;
    CCorvaneDoc next = doc;
    if (Result<void> read = OnNewDocument(folder, next); !read) return read;
    next.toml = std::move(toml);
    doc = std::move(next);
    return {};
}

Result<void> ReloadSettingsFiles(const std::string& folder, const CCorvaneDoc& running,
                                 CCorvaneDoc& next, std::vector<std::string>* notes) {
    TomlSettings toml;
    if (Result<void> read = ReadTomlFile(TomlPath(folder), toml, notes); !read) return read;
    CCorvaneDoc doc = running;
    const std::string ini = platform::JoinPath(folder, kSettingsFileName);
    // A missing Corvane.ini is written anew, as at a first start: the file
    // defaults with the running filters and actions.
    if (::access(ini.c_str(), F_OK) != 0 && errno == ENOENT) {
        if (Result<void> made = OnNewDocument(folder, doc); !made) return made;
        if (notes) notes->push_back("settings file " + ini + " was missing and is written anew");
    } else if (Result<void> read = ReadSettingsFile(ini, doc); !read) {
        return Fail("cannot read settings file " + ini + ": " + read.error());
    }
    doc.toml = std::move(toml);
    next = std::move(doc);
    return {};
}

Result<void> WriteSettingsFiles(const std::string& folder, const CCorvaneDoc& before,
                                CCorvaneDoc& doc) {
    TomlSettings onDisk;
    if (Result<void> saved = WriteTomlChanges(TomlPath(folder), before.toml, doc.toml, &onDisk);
        !saved)
        return saved;
    // doc.toml takes what is on disk before Corvane.ini is written, so it matches corvane.toml
    // even if that write then fails.
    doc.toml = std::move(onDisk);
    return WriteSettingsFileIn(folder, doc);
}

}  // namespace corvane
