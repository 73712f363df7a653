// [[silent_host]]: senders whose silence raises an alert.
#include "config/host_range.h"
#include "config/toml_section.h"

namespace corvane {

namespace {

constexpr std::string_view kWhere = "[[silent_host]]";

// `before` holds the rules read from earlier tables; an overlapping but different range is
// allowed, and only an equal one fails.
bool ReadOne(const toml::table& t, const std::vector<SilentHostRule>& before, SilentHostRule& rule,
             TomlReading& reading) {
    NoteUnknownKeys(t, {"hosts", "minutes"}, kWhere, reading);
    if (!RequireKeys(t, {"hosts", "minutes"}, kWhere, reading) ||
        !ReadText(t, "hosts", rule.hosts, reading)) {
        return false;
    }
    // The text stays in rule.hosts as written; the parsed range is only used to check it and to
    // find duplicates.
    const auto range = HostRange::Parse(rule.hosts);
    if (!range) {
        return reading.Fail(*t.get("hosts"),
                            "\"hosts\" must be an address, an address/prefix such as "
                            "\"10.0.0.0/24\" or \"2001:db8::/64\", or \"*\", not \"" +
                                rule.hosts + "\"");
    }
    // Rules are compared by parsed range, not by text, so two spellings that HostRange::Parse
    // makes equal count as the same rule. Earlier rules already parsed, so parsing them again
    // succeeds.
    for (const SilentHostRule& other : before) {
        if (HostRange::Parse(other.hosts) == range) {
            return reading.Fail(t,
                                "another [[silent_host]] already watches \"" + rule.hosts + "\"");
        }
    }
    return ReadInt(t, "minutes", 1, SilentHostRule::kMaxMinutes, rule.minutes, reading);
}

}  // namespace

bool ReadSilentHostSection(const toml::node& value, TomlSettings& out, TomlReading& reading) {
    return ReadTables<SilentHostRule>(value, "silent_host", out.silentHosts, reading, ReadOne);
}

void WriteSilentHostSection(const TomlSettings& in, toml::table& file) {
    WriteTables<SilentHostRule>(
        file, "silent_host", in.silentHosts,
        [](const toml::table& old, const SilentHostRule& rule) {
            // Matching is by the text as written, so rewriting "hosts" in another spelling starts
            // from an empty table and drops the old table's unknown keys.
            return old["hosts"].value_or(std::string_view()) == rule.hosts;
        },
        [](toml::table& t, const SilentHostRule& rule) {
            t.insert_or_assign("hosts", rule.hosts);
            t.insert_or_assign("minutes", rule.minutes);
        });
}

}  // namespace corvane
