#include "reports/report_sort.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

std::vector<std::string> Sorted(ReportKind kind, const std::vector<std::string>& keys,
                                bool ascending, const std::string& pattern = "") {
    ReportData data(kind, pattern);
    for (const auto& k : keys) {
        // The key is written into one field only. Every other field stays as set here, including
        // time "0".
        EventRecord ev{"0", "", "", ""};
        if (kind == ReportKind::Host) ev.host = k;
        if (kind == ReportKind::Message) ev.message = k;
        if (kind == ReportKind::Priority) ev.priority = k;
        if (kind == ReportKind::TimeDate) ev.time = k;
        data.Add(ev);
    }
    data.FinishLoading();
    SortGroups(data, ascending);
    std::vector<std::string> out;
    for (uint32_t g : data.order()) out.push_back(data.group(g).key);
    return out;
}

}  // namespace

TEST(ReportSort, HostsByAddressThenNames) {
    std::vector<std::string> keys = {"router", "10.0.0.10",       "10.0.0.2",
                                     "1.2.3",  "255.255.255.255", "9.9.9.9"};
    EXPECT_EQ(Sorted(ReportKind::Host, keys, true),
              (std::vector<std::string>{"9.9.9.9", "10.0.0.2", "10.0.0.10", "1.2.3",
                                        "255.255.255.255", "router"}));
    EXPECT_EQ(Sorted(ReportKind::Host, keys, false),
              (std::vector<std::string>{"router", "255.255.255.255", "1.2.3", "10.0.0.10",
                                        "10.0.0.2", "9.9.9.9"}));
}

TEST(ReportSort, OnlyDottedIpv4HostsSortAsAddresses) {
    // Leading zeros and IPv6 texts, mapped ones included, sort with the names.
    EXPECT_EQ(
        Sorted(ReportKind::Host, {"::ffff:1.2.3.4", "2001:db8::1", "01.2.3.4", "10.0.0.2"}, true),
        (std::vector<std::string>{"10.0.0.2", "01.2.3.4", "2001:db8::1", "::ffff:1.2.3.4"}));
}

TEST(ReportSort, MessagesByUnsignedBytesAndDatesByTime) {
    // As unsigned bytes, "B" (0x42) comes before "a" and "b", and a key starting with a byte above
    // 0x7F comes last.
    EXPECT_EQ(Sorted(ReportKind::Message, {"b", "B", "\xE9t\xE9", "a"}, true),
              (std::vector<std::string>{"B", "a", "b", "\xE9t\xE9"}));
    setenv("TZ", "UTC", 1);
    tzset();
    // Day-first dates would sort wrongly as text.
    EXPECT_EQ(Sorted(ReportKind::TimeDate, {"1704103200", "1701424800", "1706781600"}, true,
                     "%d.%m.%Y %H:%M:%S"),
              (std::vector<std::string>{"01.12.2023 10:00:00", "01.01.2024 10:00:00",
                                        "01.02.2024 10:00:00"}));
    // A key that does not parse with the pattern compares equal to anything, giving 0.
    EXPECT_EQ(
        CompareGroupRows(ReportKind::TimeDate, "junk", "01.12.2023 10:00:00", "%d.%m.%Y %H:%M:%S"),
        0);
    EXPECT_LT(CompareGroupRows(ReportKind::Host, "10.0.0.2", "10.0.0.10", ""), 0);
    EXPECT_GT(CompareGroupRows(ReportKind::Priority, "User", "Kernel", ""), 0);
}
