// [[action_limit]]: flood control of an action, with a digest of what it held back.
#include "config/toml_section.h"

namespace corvane {

namespace {

constexpr std::string_view kWhere = "[[action_limit]]";

}  // namespace

bool ReadActionLimitSection(const toml::node& value, TomlSettings& out, TomlReading& reading) {
    std::vector<const toml::table*> tables;
    if (!TablesOf(value, "action_limit", tables, reading)) return false;
    std::vector<ActionLimit> limits;
    for (const toml::table* t : tables) {
        NoteUnknownKeys(*t, {"action", "runs", "minutes", "per_host"}, kWhere, reading);
        ActionLimit limit;
        for (const char* key : {"action", "runs", "minutes"}) {
            if (!t->contains(key)) {
                return reading.Fail(*t, std::string(kWhere) + " needs \"" + key + "\"");
            }
        }
        if (!ReadText(*t, "action", limit.action, reading)) return false;
        for (const ActionLimit& other : limits) {
            if (other.action == limit.action) {
                return reading.Fail(
                    *t, "another [[action_limit]] already limits action \"" + limit.action + "\"");
            }
        }
        if (!ReadInt(*t, "runs", 1, ActionLimit::kMaxRuns, limit.runs, reading) ||
            !ReadInt(*t, "minutes", 1, SilentHostRule::kMaxMinutes, limit.minutes, reading) ||
            !ReadBool(*t, "per_host", limit.perHost, reading)) {
            return false;
        }
        limits.push_back(std::move(limit));
    }
    out.actionLimits = std::move(limits);
    return true;
}

void WriteActionLimitSection(const TomlSettings& in, toml::table& file) {
    if (in.actionLimits.empty()) {
        file.erase("action_limit");
        return;
    }
    toml::array entries;
    for (const ActionLimit& limit : in.actionLimits) {
        toml::table t = OldEntry(file, "action_limit", [&](const toml::table& old) {
            return old["action"].value_or(std::string_view()) == limit.action;
        });
        t.insert_or_assign("action", limit.action);
        t.insert_or_assign("runs", limit.runs);
        t.insert_or_assign("minutes", limit.minutes);
        t.insert_or_assign("per_host", limit.perHost);
        entries.push_back(std::move(t));
    }
    file.insert_or_assign("action_limit", std::move(entries));
}

}  // namespace corvane
