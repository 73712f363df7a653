// [[silent_host]]: senders whose silence raises an alert.
#include <algorithm>

#include "config/toml_section.h"
#include "engine/host_range.h"

namespace corvane {

namespace {

constexpr std::string_view kWhere = "[[silent_host]]";
constexpr std::string_view kHostsForm =
    "an address, an address/prefix such as \"10.0.0.0/24\" or \"2001:db8::/64\", or \"*\"";

}  // namespace

bool ReadSilentHostSection(const toml::node& value, TomlSettings& out, TomlReading& reading) {
    std::vector<const toml::table*> tables;
    if (!TablesOf(value, "silent_host", tables, reading)) return false;
    std::vector<SilentHostRule> rules;
    std::vector<HostRange> ranges;
    for (const toml::table* t : tables) {
        NoteUnknownKeys(*t, {"hosts", "minutes"}, kWhere, reading);
        SilentHostRule rule;
        for (const char* key : {"hosts", "minutes"}) {
            if (!t->contains(key)) {
                return reading.Fail(*t, std::string(kWhere) + " needs \"" + key + "\"");
            }
        }
        if (!ReadText(*t, "hosts", rule.hosts, reading)) return false;
        const auto range = HostRange::Parse(rule.hosts);
        if (!range) {
            return reading.Fail(*t->get("hosts"), "\"hosts\" must be " + std::string(kHostsForm) +
                                                      ", not \"" + rule.hosts + "\"");
        }
        if (std::find(ranges.begin(), ranges.end(), *range) != ranges.end()) {
            return reading.Fail(*t,
                                "another [[silent_host]] already watches \"" + rule.hosts + "\"");
        }
        if (!ReadInt(*t, "minutes", 1, SilentHostRule::kMaxMinutes, rule.minutes, reading)) {
            return false;
        }
        ranges.push_back(*range);
        rules.push_back(std::move(rule));
    }
    out.silentHosts = std::move(rules);
    return true;
}

void WriteSilentHostSection(const TomlSettings& in, toml::table& file) {
    if (in.silentHosts.empty()) {
        file.erase("silent_host");
        return;
    }
    toml::array entries;
    for (const SilentHostRule& rule : in.silentHosts) {
        toml::table t = OldEntry(file, "silent_host", [&](const toml::table& old) {
            return old["hosts"].value_or(std::string_view()) == rule.hosts;
        });
        t.insert_or_assign("hosts", rule.hosts);
        t.insert_or_assign("minutes", rule.minutes);
        entries.push_back(std::move(t));
    }
    file.insert_or_assign("silent_host", std::move(entries));
}

}  // namespace corvane
