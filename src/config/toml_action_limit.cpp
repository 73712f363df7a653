// [[action_limit]]: flood control of an action, with a digest of what it held back.
#include "config/toml_section.h"

namespace corvane {

namespace {

constexpr std::string_view kWhere = "[[action_limit]]";

// `before` holds the limits read from earlier tables, so a second table for the same action fails
// instead of replacing the first one.
bool ReadOne(const toml::table& t, const std::vector<ActionLimit>& before, ActionLimit& limit,
             TomlReading& reading) {
    NoteUnknownKeys(t, {"action", "runs", "minutes", "per_host"}, kWhere, reading);
    // Unknown keys are noted first, so they are reported even when the table then fails on a
    // missing key.
    if (!RequireKeys(t, {"action", "runs", "minutes"}, kWhere, reading) ||
        !ReadText(t, "action", limit.action, reading)) {
        return false;
    }
    for (const ActionLimit& other : before) {
        if (other.action == limit.action) {
            return reading.Fail(
                t, "another [[action_limit]] already limits action \"" + limit.action + "\"");
        }
    }
    // per_host is optional: when it is absent, ReadBool leaves limit.perHost at its default.
    // minutes uses the same ceiling as silent hosts.
    return ReadInt(t, "runs", 1, ActionLimit::kMaxRuns, limit.runs, reading) &&
           ReadInt(t, "minutes", 1, SilentHostRule::kMaxMinutes, limit.minutes, reading) &&
           ReadBool(t, "per_host", limit.perHost, reading);
}

}  // namespace

bool ReadActionLimitSection(const toml::node& value, TomlSettings& out, TomlReading& reading) {
    return ReadTables<ActionLimit>(value, "action_limit", out.actionLimits, reading, ReadOne);
}

void WriteActionLimitSection(const TomlSettings& in, toml::table& file) {
    WriteTables<ActionLimit>(
        file, "action_limit", in.actionLimits,
        [](const toml::table& old, const ActionLimit& limit) {
            // Matching is by action text, which reading keeps unique, so an old table keeps its
            // unknown keys as long as its action stays the same.
            return old["action"].value_or(std::string_view()) == limit.action;
        },
        [](toml::table& t, const ActionLimit& limit) {
            t.insert_or_assign("action", limit.action);
            t.insert_or_assign("runs", limit.runs);
            t.insert_or_assign("minutes", limit.minutes);
            t.insert_or_assign("per_host", limit.perHost);
        });
}

}  // namespace corvane
