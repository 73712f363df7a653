// [[threshold]]: so many events of an include filter in so many minutes.
#include "config/toml_section.h"

namespace corvane {

namespace {

constexpr std::string_view kWhere = "[[threshold]]";

// Earlier rules are not looked at: two identical [[threshold]] tables are both kept.
bool ReadOne(const toml::table& t, const std::vector<ThresholdRule>&, ThresholdRule& rule,
             TomlReading& reading) {
    NoteUnknownKeys(t, {"filter", "count", "minutes", "per_host"}, kWhere, reading);
    if (!RequireKeys(t, {"filter", "count", "minutes"}, kWhere, reading) ||
        !ReadText(t, "filter", rule.filter, reading)) {
        return false;
    }
    // A missing filter already failed in RequireKeys; this rejects an empty one.
    if (rule.filter.empty()) {
        return reading.Fail(*t.get("filter"), "\"filter\" must name an include filter");
    }
    // The chain stops at the first bad value. minutes shares the silent-host ceiling, and an
    // absent per_host keeps the rule's default.
    return ReadInt(t, "count", 1, ThresholdRule::kMaxCount, rule.count, reading) &&
           ReadInt(t, "minutes", 1, SilentHostRule::kMaxMinutes, rule.minutes, reading) &&
           ReadBool(t, "per_host", rule.perHost, reading);
}

}  // namespace

bool ReadThresholdSection(const toml::node& value, TomlSettings& out, TomlReading& reading) {
    return ReadTables<ThresholdRule>(value, "threshold", out.thresholds, reading, ReadOne);
}

void WriteThresholdSection(const TomlSettings& in, toml::table& file) {
    WriteTables<ThresholdRule>(
        file, "threshold", in.thresholds,
        [](const toml::table& old, const ThresholdRule& rule) {
            // An old table only matches when all four fields are equal, so editing any field makes
            // the rule start from an empty table and lose its unknown keys. Two identical rules
            // both match the first such old table.
            return old["filter"].value_or(std::string_view()) == rule.filter &&
                   old["count"].value_or(int64_t{0}) == rule.count &&
                   old["minutes"].value_or(int64_t{0}) == rule.minutes &&
                   old["per_host"].value_or(false) == rule.perHost;
        },
        [](toml::table& t, const ThresholdRule& rule) {
            t.insert_or_assign("filter", rule.filter);
            t.insert_or_assign("count", rule.count);
            t.insert_or_assign("minutes", rule.minutes);
            t.insert_or_assign("per_host", rule.perHost);
        });
}

}  // namespace corvane
