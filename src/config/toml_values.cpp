/*
 * Small readers that pull typed values out of a parsed TOML table into settings fields and report
 * problems through a TomlReading. Each Read function leaves its output untouched when the key is
 * absent. It calls Fail when the value has the wrong type or range, so callers can chain them and
 * stop at the first false. Fail keeps only the first error, while Note gathers every unknown-key
 * remark. TablesOf, RequireKeys and OldEntry help with arrays of tables.
 */
#include <algorithm>

#include "config/toml_section.h"

namespace corvane {

namespace {

std::string At(const toml::node& node, std::string_view why) {
    const auto line = node.source().begin.line;
    std::string text = line > 0 ? "line " + std::to_string(line) + ": " : std::string();
    text += why;
    return text;
}

std::string Quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

}  // namespace

// Only the first failure is kept, and the result is always false so that a reader can return it
// directly.
bool TomlReading::Fail(const toml::node& at, std::string_view why) {
    if (error_.empty()) error_ = At(at, why);
    return false;
}

void TomlReading::Note(const toml::node& at, std::string_view why) {
    notes_.push_back(At(at, why));
}

bool ReadText(const toml::table& table, std::string_view key, std::string& out,
              TomlReading& reading) {
    const toml::node* node = table.get(key);
    // An absent key is not an error: the caller's default stays in place.
    if (!node) return true;
    const auto* text = node->as_string();
    if (!text) return reading.Fail(*node, Quoted(key) + " must be a text in quotes");
    out = text->get();
    return true;
}

bool ReadInt(const toml::table& table, std::string_view key, int64_t low, int64_t high, int& out,
             TomlReading& reading) {
    const toml::node* node = table.get(key);
    if (!node) return true;
    const auto* value = node->as_integer();
    // Both bounds are inclusive; a non-integer value gets the same message as an out-of-range one.
    if (!value || value->get() < low || value->get() > high) {
        return reading.Fail(*node, Quoted(key) + " must be a whole number from " +
                                       std::to_string(low) + " to " + std::to_string(high));
    }
    // The output is written only after the range check passed.
    out = static_cast<int>(value->get());
    return true;
}

bool ReadBool(const toml::table& table, std::string_view key, bool& out, TomlReading& reading) {
    const toml::node* node = table.get(key);
    if (!node) return true;
    const auto* value = node->as_boolean();
    if (!value) return reading.Fail(*node, Quoted(key) + " must be true or false");
    out = value->get();
    return true;
}

bool ReadTextList(const toml::table& table, std::string_view key, std::vector<std::string>& out,
                  TomlReading& reading) {
    const toml::node* node = table.get(key);
    if (!node) return true;
    const auto* array = node->as_array();
    if (!array)
        return reading.Fail(*node, Quoted(key) + " must be a list of texts: [\"a\", \"b\"]");
    // Items are gathered in a local list, so one bad item leaves the caller's list unchanged.
    std::vector<std::string> texts;
    for (const toml::node& item : *array) {
        const auto* text = item.as_string();
        if (!text) return reading.Fail(item, Quoted(key) + " must hold only texts in quotes");
        texts.push_back(text->get());
    }
    out = std::move(texts);
    return true;
}

void NoteUnknownKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                     std::string_view where, TomlReading& reading) {
    for (const auto& [key, value] : table) {
        // Linear search of the known keys for each key in the table; unknown keys only add a note
        // and never stop reading.
        if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
            reading.Note(value, "unknown key " + Quoted(key.str()) + " in " + std::string(where) +
                                    " is ignored");
        }
    }
}

bool TablesOf(const toml::node& value, std::string_view name,
              std::vector<const toml::table*>& tables, TomlReading& reading) {
    const std::string form = "[[" + std::string(name) + "]]";
    const auto* array = value.as_array();
    if (!array)
        return reading.Fail(value, Quoted(name) + " must be written as " + form + " tables");
    // Tables are appended to the caller's vector; on a non-table item the ones pushed before it
    // remain.
    for (const toml::node& item : *array) {
        const auto* table = item.as_table();
        if (!table)
            return reading.Fail(item, Quoted(name) + " must be written as " + form + " tables");
        tables.push_back(table);
    }
    return true;
}

bool RequireKeys(const toml::table& table, std::initializer_list<const char*> keys,
                 std::string_view where, TomlReading& reading) {
    for (const char* key : keys) {
        if (!table.contains(key)) {
            // Reports at the table's own position and stops at the first missing key in the given
            // order.
            return reading.Fail(table, std::string(where) + " needs " + Quoted(key));
        }
    }
    return true;
}

toml::table OldEntry(const toml::table& file, std::string_view key,
                     const std::function<bool(const toml::table&)>& same) {
    // Yields a copy of the first array item that is a table and satisfies `same`; an absent key, a
    // non-array value or no match all give an empty table.
    if (const auto* array = file.get_as<toml::array>(key)) {
        for (const toml::node& item : *array) {
            const auto* table = item.as_table();
            if (table && same(*table)) return *table;
        }
    }
    return {};
}

}  // namespace corvane
