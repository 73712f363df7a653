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

bool LoadSettingsFiles(const std::string& folder, CCorvaneDoc& doc, std::string* error,
                       std::vector<std::string>* notes) {
    TomlSettings toml;
    if (!ReadTomlFile(TomlPath(folder), toml, error, notes)) return false;
    CCorvaneDoc next = doc;
    if (!OnNewDocument(folder, next, error)) return false;
    next.toml = std::move(toml);
    doc = std::move(next);
    return true;
}

bool ReloadSettingsFiles(const std::string& folder, const CCorvaneDoc& running, CCorvaneDoc& next,
                         std::string* error, std::vector<std::string>* notes) {
    TomlSettings toml;
    if (!ReadTomlFile(TomlPath(folder), toml, error, notes)) return false;
    CCorvaneDoc doc = running;
    const std::string ini = platform::JoinPath(folder, kSettingsFileName);
    std::string why;
    // A missing Corvane.ini is written anew, as at a first start: the file
    // defaults with the running filters and actions.
    if (::access(ini.c_str(), F_OK) != 0 && errno == ENOENT) {
        if (!OnNewDocument(folder, doc, error)) return false;
        if (notes) notes->push_back("settings file " + ini + " was missing and is written anew");
    } else if (!ReadSettingsFile(ini, doc, &why)) {
        if (error) *error = "cannot read settings file " + ini + ": " + why;
        return false;
    }
    doc.toml = std::move(toml);
    next = std::move(doc);
    return true;
}

bool SaveSettingsFiles(const std::string& folder, const CCorvaneDoc& before, CCorvaneDoc& doc,
                       std::string* error) {
    TomlSettings onDisk;
    if (!SaveTomlChanges(TomlPath(folder), before.toml, doc.toml, &onDisk, error)) return false;
    doc.toml = std::move(onDisk);
    return SaveSettings(folder, doc, error);
}

}  // namespace corvane
