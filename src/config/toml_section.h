#pragma once

// What the files of the corvane.toml sections share. Only those files and
// toml_file.cpp include it, so toml++ stays out of every other header.
#include <toml++/toml.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/toml_settings.h"

namespace corvane {

// Collects what a section reader finds wrong. The first failure ends the read;
// notes (an unknown key, a key that does not apply) are reported and the
// read goes on.
class TomlReading {
public:
    // Always false, so a reader can `return reading.Fail(...)`.
    bool Fail(const toml::node& at, std::string_view why);
    void Note(const toml::node& at, std::string_view why);

    const std::string& Error() const { return error_; }
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    std::string error_;
    std::vector<std::string> notes_;
};

// Value readers for section files. A missing key leaves `out` as it is and
// succeeds; a key of the wrong type or out of range fails with its line.
bool ReadText(const toml::table& table, std::string_view key, std::string& out,
              TomlReading& reading);
bool ReadInt(const toml::table& table, std::string_view key, int64_t low, int64_t high, int& out,
             TomlReading& reading);
bool ReadBool(const toml::table& table, std::string_view key, bool& out, TomlReading& reading);
bool ReadTextList(const toml::table& table, std::string_view key, std::vector<std::string>& out,
                  TomlReading& reading);
// Notes every key of `table` that is not in `known`; `where` names the
// table in the note ("[[listen]]").
void NoteUnknownKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                     std::string_view where, TomlReading& reading);
// The tables of an array of tables (`[[name]]`); fails on any other value.
bool TablesOf(const toml::node& value, std::string_view name,
              std::vector<const toml::table*>& tables, TomlReading& reading);

// Fails, naming `where`, unless `table` has every key of `keys`.
bool RequireKeys(const toml::table& table, std::initializer_list<const char*> keys,
                 std::string_view where, TomlReading& reading);

// Writers keep keys they do not know: `OldEntry` gives the first table of the
// array `file[key]` for which `same` holds, or an empty table.
toml::table OldEntry(const toml::table& file, std::string_view key,
                     const std::function<bool(const toml::table&)>& same);

// `key` set to `value` when `keep` holds, else removed, so a writer drops a
// key whose value went back to its default.
template <class Value>
void SetOrErase(toml::table& t, std::string_view key, const Value& value, bool keep) {
    if (keep) {
        t.insert_or_assign(key, value);
    } else {
        t.erase(key);
    }
}

// An array of tables (`[[name]]`) read into `out`, each table by `one`, which
// also sees the items read before it. The first failure ends the read and
// leaves `out` as it was.
template <class Item>
bool ReadTables(const toml::node& value, std::string_view name, std::vector<Item>& out,
                TomlReading& reading,
                const std::function<bool(const toml::table&, const std::vector<Item>& before, Item&,
                                         TomlReading&)>& one) {
    std::vector<const toml::table*> tables;
    if (!TablesOf(value, name, tables, reading)) return false;
    std::vector<Item> items;
    for (const toml::table* t : tables) {
        Item item;
        if (!one(*t, items, item, reading)) return false;
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

// `items` as the array of tables `file[key]`, or no key when there are none.
// Each table starts as the old one for which `same` holds, so the keys
// Corvane does not know stay; `fill` sets the ones it knows.
template <class Item>
void WriteTables(toml::table& file, std::string_view key, const std::vector<Item>& items,
                 const std::function<bool(const toml::table& old, const Item&)>& same,
                 const std::function<void(toml::table&, const Item&)>& fill) {
    if (items.empty()) {
        file.erase(key);
        return;
    }
    toml::array entries;
    for (const Item& item : items) {
        toml::table t =
            OldEntry(file, key, [&](const toml::table& old) { return same(old, item); });
        fill(t, item);
        entries.push_back(std::move(t));
    }
    file.insert_or_assign(key, std::move(entries));
}

// One top-level key of corvane.toml and the two functions that carry it.
struct TomlSection {
    std::string_view key;
    // Reads `value` (the file's value at `key`) into `out`.
    bool (*read)(const toml::node& value, TomlSettings& out, TomlReading& reading);
    // Puts `in`'s value at `key` of `file`, or erases the key when `in`
    // holds the default; keys inside the old value that it does not know stay.
    void (*write)(const TomlSettings& in, toml::table& file);
};

// Every section, in file order.
std::span<const TomlSection> TomlSections();

}  // namespace corvane
