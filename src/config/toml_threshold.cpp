// [[threshold]]: so many events of an include filter in so many minutes.
#include "config/toml_section.h"

namespace corvane {

namespace {

constexpr std::string_view kWhere = "[[threshold]]";

}  // namespace

bool ReadThresholdSection(const toml::node& value, TomlSettings& out, TomlReading& reading) {
    std::vector<const toml::table*> tables;
    if (!TablesOf(value, "threshold", tables, reading)) return false;
    std::vector<ThresholdRule> rules;
    for (const toml::table* t : tables) {
        NoteUnknownKeys(*t, {"filter", "count", "minutes", "per_host"}, kWhere, reading);
        ThresholdRule rule;
        for (const char* key : {"filter", "count", "minutes"}) {
            if (!t->contains(key)) {
                return reading.Fail(*t, std::string(kWhere) + " needs \"" + key + "\"");
            }
        }
        if (!ReadText(*t, "filter", rule.filter, reading)) return false;
        if (rule.filter.empty()) {
            return reading.Fail(*t->get("filter"), "\"filter\" must name an include filter");
        }
        if (!ReadInt(*t, "count", 1, ThresholdRule::kMaxCount, rule.count, reading) ||
            !ReadInt(*t, "minutes", 1, SilentHostRule::kMaxMinutes, rule.minutes, reading) ||
            !ReadBool(*t, "per_host", rule.perHost, reading)) {
            return false;
        }
        rules.push_back(std::move(rule));
    }
    out.thresholds = std::move(rules);
    return true;
}

void WriteThresholdSection(const TomlSettings& in, toml::table& file) {
    if (in.thresholds.empty()) {
        file.erase("threshold");
        return;
    }
    toml::array entries;
    for (const ThresholdRule& rule : in.thresholds) {
        toml::table t = OldEntry(file, "threshold", [&](const toml::table& old) {
            return old["filter"].value_or(std::string_view()) == rule.filter &&
                   old["count"].value_or(int64_t{0}) == rule.count &&
                   old["minutes"].value_or(int64_t{0}) == rule.minutes &&
                   old["per_host"].value_or(false) == rule.perHost;
        });
        t.insert_or_assign("filter", rule.filter);
        t.insert_or_assign("count", rule.count);
        t.insert_or_assign("minutes", rule.minutes);
        t.insert_or_assign("per_host", rule.perHost);
        entries.push_back(std::move(t));
    }
    file.insert_or_assign("threshold", std::move(entries));
}

}  // namespace corvane
