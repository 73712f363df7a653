#include "config/toml_file.h"

#include <cerrno>
#include <sstream>

#include "config/toml_section.h"
#include "platform/file_io.h"

namespace corvane {

namespace {

constexpr std::string_view kHeader =
    "# Corvane settings beyond Corvane.ini; see the help page \"Settings file corvane.toml\".\n"
    "# Save on the options page rewrites this file: keys it does not know stay, comments do "
    "not.\n\n";

bool ParseTable(std::string_view text, toml::table& table, std::string* error) {
    try {
        table = toml::parse(text);
        return true;
    } catch (const toml::parse_error& e) {
        if (error) {
            *error = "line " + std::to_string(e.source().begin.line) + ": " +
                     std::string(e.description());
        }
        return false;
    }
}

bool ReadSections(const toml::table& table, TomlSettings& out, std::string* error,
                  std::vector<std::string>* notes) {
    TomlReading reading;
    TomlSettings next;
    bool ok = true;
    for (const TomlSection& section : TomlSections()) {
        if (const toml::node* value = table.get(section.key)) {
            ok = section.read(*value, next, reading);
            if (!ok) break;
        }
    }
    if (ok) {
        for (const auto& [key, value] : table) {
            bool known = false;
            for (const TomlSection& section : TomlSections()) known |= section.key == key.str();
            if (!known) {
                reading.Note(value, "unknown setting \"" + std::string(key.str()) +
                                        "\" is ignored (and kept on Save)");
            }
        }
    }
    if (notes) *notes = reading.Notes();
    if (!ok) {
        if (error) *error = reading.Error();
        return false;
    }
    out = std::move(next);
    return true;
}

std::string Format(const toml::table& table) {
    std::ostringstream out;
    out << kHeader << toml::toml_formatter(table) << '\n';
    return out.str();
}

void WriteSections(const TomlSettings& settings, toml::table& table) {
    for (const TomlSection& section : TomlSections()) section.write(settings, table);
}

std::string InFile(const std::string& path, const std::string& what) {
    return "settings file " + path + ", " + what;
}

}  // namespace

bool ParseTomlSettings(std::string_view text, TomlSettings& out, std::string* error,
                       std::vector<std::string>* notes) {
    toml::table table;
    if (!ParseTable(text, table, error)) return false;
    return ReadSections(table, out, error, notes);
}

std::string FormatTomlSettings(const TomlSettings& settings) {
    toml::table table;
    WriteSections(settings, table);
    return Format(table);
}

bool ReadTomlFile(const std::string& path, TomlSettings& out, std::string* error,
                  std::vector<std::string>* notes) {
    std::string text, why;
    int err = 0;
    if (!platform::ReadRegularFile(path, text, err, &why)) {
        if (err == ENOENT) {
            out = TomlSettings{};
            if (notes) notes->clear();
            return true;
        }
        if (error) *error = "cannot open settings file " + path + ": " + why;
        return false;
    }
    if (!ParseTomlSettings(text, out, &why, notes)) {
        if (error) *error = InFile(path, why);
        return false;
    }
    if (notes) {
        for (std::string& note : *notes) note = InFile(path, note);
    }
    return true;
}

bool SaveTomlChanges(const std::string& path, const TomlSettings& before, const TomlSettings& after,
                     TomlSettings* onDisk, std::string* error) {
    std::string text, why;
    int err = 0;
    toml::table file;
    if (platform::ReadRegularFile(path, text, err, &why)) {
        // A file edited by hand into one the next start would refuse is left
        // for its author to repair, never guessed over.
        TomlSettings current;
        if (!ParseTable(text, file, &why) || !ReadSections(file, current, &why, nullptr)) {
            if (error) *error = InFile(path, why) + "; repair it before saving";
            return false;
        }
    } else if (err != ENOENT) {
        if (error) *error = "cannot open settings file " + path + ": " + why;
        return false;
    }

    bool changed = false;
    for (const TomlSection& section : TomlSections()) {
        toml::table was, is;
        section.write(before, was);
        section.write(after, is);
        if (was != is) {
            section.write(after, file);
            changed = true;
        }
    }
    TomlSettings merged;
    if (!ReadSections(file, merged, &why, nullptr)) {
        if (error) *error = InFile(path, why) + "; repair it before saving";
        return false;
    }
    if (changed) {
        const Result<void> written = platform::PublishFile(path, Format(file), true, nullptr);
        if (!written) {
            if (error) *error = written.error();
            return false;
        }
    }
    if (onDisk) *onDisk = std::move(merged);
    return true;
}

}  // namespace corvane
