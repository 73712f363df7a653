#include "config/settings_file.h"

// Placeholder until the archive reader and writer land.
namespace corvane {

bool ReadSettingsFile(const std::string&, CCorvaneDoc&, std::string* error) {
    if (error) *error = "settings file support is not built yet";
    return false;
}

bool WriteSettingsFile(const std::string&, const CCorvaneDoc&, std::string* error) {
    if (error) *error = "settings file support is not built yet";
    return false;
}

bool OnNewDocument(const std::string&, CCorvaneDoc& doc, std::string*) {
    doc = CCorvaneDoc{};
    return true;
}

}  // namespace corvane
