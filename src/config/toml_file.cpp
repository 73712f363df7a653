/*
 * Turns the text of corvane.toml into TomlSettings and back, through a toml++ table and the
 * section list from TomlSections(). Reading parses the text, then lets each listed section's
 * reader fill a fresh TomlSettings that replaces the caller's only when every section reads.
 * Writing lets each section's writer put its value into a table, which is printed under a fixed
 * header. WriteTomlChanges joins the two: it starts from the table on disk, rewrites only the
 * sections whose written form differs between `before` and `after`, reads the result back to check
 * it, and publishes it only if something changed.
 */
#include "config/toml_file.h"

#include <cerrno>
#include <sstream>

#include "config/toml_section.h"
#include "platform/file_io.h"

namespace corvane {

namespace {

// Format puts this in front of every written file; comments a user wrote are lost because the file
// is printed again from the table.
constexpr std::string_view kHeader =
    "# Corvane settings beyond Corvane.ini; see the help page \"Settings file corvane.toml\".\n"
    "# Save on the options page rewrites this file: keys it does not know stay, comments do "
    "not.\n\n";

Result<void> ParseTable(std::string_view text, toml::table& table) {
    try {
        table = toml::parse(text);
        return {};
    } catch (const toml::parse_error& e) {
        return Fail("line " + std::to_string(e.source().begin.line) + ": " +
                    std::string(e.description()));
    }
}

// Sections are read in list order and the first failure stops the rest; unknown top-level keys are
// only noted when every section read.
Result<void> ReadSections(const toml::table& table, TomlSettings& out,
                          std::vector<std::string>* notes) {
    TomlReading reading;
    TomlSettings next;
    bool ok = true;
    for (const TomlSection& section : TomlSections()) {
        // A section absent from the file is never called, so its field keeps the default of
        // `next`.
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
    // Notes are handed out even when the read failed, so the caller also sees what was noted
    // before the error.
    if (notes) *notes = reading.Notes();
    if (!ok) return Fail(reading.Error());
    out = std::move(next);
    return {};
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

Result<void> ParseTomlSettings(std::string_view text, TomlSettings& out,
                               std::vector<std::string>* notes) {
    toml::table table;
    if (Result<void> parsed = ParseTable(text, table); !parsed) return parsed;
    return ReadSections(table, out, notes);
}

std::string FormatTomlSettings(const TomlSettings& settings) {
    toml::table table;
    WriteSections(settings, table);
    return Format(table);
}

Result<void> ReadTomlFile(const std::string& path, TomlSettings& out,
                          std::vector<std::string>* notes) {
    std::string text, why;
    int err = 0;
    if (!platform::ReadRegularFile(path, text, err, &why)) {
        // A missing file is not an error: it stands for all defaults and no notes.
        if (err == ENOENT) {
            out = TomlSettings{};
            if (notes) notes->clear();
            return {};
        }
        return Fail("cannot open settings file " + path + ": " + why);
    }
    if (Result<void> parsed = ParseTomlSettings(text, out, notes); !parsed) {
        return Fail(InFile(path, parsed.error()));
    }
    if (notes) {
        for (std::string& note : *notes) note = InFile(path, note);
    }
    return {};
}

Result<void> WriteTomlChanges(const std::string& path, const TomlSettings& before,
                              const TomlSettings& after, TomlSettings* onDisk) {
    std::string text, why;
    int err = 0;
    toml::table file;
    if (platform::ReadRegularFile(path, text, err, &why)) {
        // A file edited by hand into one the next start would refuse is left
        // for its author to repair, never guessed over.
        TomlSettings current;
        Result<void> readable = ParseTable(text, file);
        if (readable) readable = ReadSections(file, current, nullptr);
        if (!readable) return Fail(InFile(path, readable.error()) + "; repair it before saving");
    } else if (err != ENOENT) {
        return Fail("cannot open settings file " + path + ": " + why);
    }

    bool changed = false;
    for (const TomlSection& section : TomlSections()) {
        // Each section is written from `before` and from `after` into empty tables; if both come
        // out equal, that section of the file, including any hand edits, is left as it is. If only
        // thresholds changed, only the "threshold" key of `file` is rewritten.
        toml::table was, is;
        section.write(before, was);
        section.write(after, is);
        if (was != is) {
            section.write(after, file);
            changed = true;
        }
    }
    TomlSettings merged;
    // The merged table is read again to check it, so a save that would produce a file the next
    // start refuses fails here, before anything is written.
    if (Result<void> readable = ReadSections(file, merged, nullptr); !readable) {
        return Fail(InFile(path, readable.error()) + "; repair it before saving");
    }
    // With nothing changed the file is not written, but `onDisk` still gets what the file holds.
    if (changed) {
        if (Result<void> written = platform::PublishFile(path, Format(file), true, nullptr);
            !written)
            return written;
    }
    if (onDisk) *onDisk = std::move(merged);
    return {};
}

}  // namespace corvane
