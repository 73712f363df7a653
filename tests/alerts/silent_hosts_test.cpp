// The silent-host watch with a clock the test turns by hand.
#include "alerts/silent_hosts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "alerts/heard_hosts_file.h"
#include "config/ip_address.h"

using namespace corvane;

namespace {

constexpr int64_t T0 = 1700000000;
constexpr int64_t kMinute = 60;

SilentHostRule Rule(std::string hosts, int minutes) {
    return {std::move(hosts), minutes};
}

struct Watch {
    explicit Watch(std::vector<SilentHostRule> rules, size_t maxHosts = SilentHostWatch::kMaxHosts)
        : watch({}, maxHosts) {
        watch.SetRules(rules);
    }
    std::vector<Alert> Heard(std::string_view address, int64_t time) {
        std::vector<Alert> out;
        watch.Heard(address, time, out);
        return out;
    }
    std::vector<Alert> Check(int64_t now) {
        std::vector<Alert> out;
        watch.Check(now, out);
        return out;
    }
    SilentHostWatch watch;
};

Alert Silent(int64_t time, const char* host, int minutes) {
    return {time, InternalLevel::Warning, SilentHostMessage(host, minutes)};
}

Alert Back(int64_t time, const char* host, int minutes) {
    return {time, InternalLevel::Informational, HostBackMessage(host, minutes)};
}

}  // namespace

TEST(SilentHostWatch, AHostThatStopsSendingIsToldOnceAndAgainWhenItSpeaks) {
    Watch w({Rule("10.0.0.0/24", 15)});
    EXPECT_TRUE(w.Heard("10.0.0.7", T0).empty());
    EXPECT_TRUE(w.Check(T0 + 15 * kMinute - 1).empty());
    EXPECT_EQ(w.Check(T0 + 15 * kMinute), std::vector<Alert>{Silent(T0 + 900, "10.0.0.7", 15)});
    EXPECT_TRUE(w.Check(T0 + 40 * kMinute).empty());  // told once
    EXPECT_EQ(w.Heard("10.0.0.7", T0 + 42 * kMinute + 30),
              std::vector<Alert>{Back(T0 + 42 * kMinute + 30, "10.0.0.7", 42)});
    EXPECT_TRUE(w.Heard("10.0.0.7", T0 + 43 * kMinute).empty());
    // Silence counts again from the last event.
    EXPECT_TRUE(w.Check(T0 + 57 * kMinute).empty());
    EXPECT_EQ(w.Check(T0 + 58 * kMinute).size(), 1u);
}

TEST(SilentHostWatch, EveryEventKeepsAHostAlive) {
    Watch w({Rule("*", 1)});
    for (int64_t t = T0; t < T0 + 600; t += 59) {
        w.Heard("2001:db8::5", t);
        EXPECT_TRUE(w.Check(t + 58).empty()) << t - T0;
    }
}

TEST(SilentHostWatch, OnlyCoveredHostsThatWereHeardAreWatched) {
    Watch w({Rule("10.0.0.0/24", 1)});
    w.Heard("10.0.1.7", T0);          // not covered
    w.Heard("corvane", T0);           // an internal event has no address
    w.Heard("host.example.net", T0);  // nor has a name
    EXPECT_EQ(w.watch.Size(), 0u);
    EXPECT_TRUE(w.Check(T0 + 3600).empty());  // never heard hosts are never silent
}

TEST(SilentHostWatch, TheMostSpecificRangeDecides) {
    Watch w({Rule("*", 60), Rule("10.0.0.0/8", 30), Rule("10.0.0.9", 5), Rule("10.0.0.0/8", 20)});
    for (const char* host : {"192.168.0.1", "10.1.1.1", "10.0.0.9"}) w.Heard(host, T0);
    EXPECT_EQ(w.Check(T0 + 5 * kMinute), std::vector<Alert>{Silent(T0 + 300, "10.0.0.9", 5)});
    // Of two equal ranges the first in the file.
    EXPECT_EQ(w.Check(T0 + 30 * kMinute), std::vector<Alert>{Silent(T0 + 1800, "10.1.1.1", 30)});
    EXPECT_EQ(w.Check(T0 + 60 * kMinute), std::vector<Alert>{Silent(T0 + 3600, "192.168.0.1", 60)});
}

TEST(SilentHostWatch, NewRulesKeepWhatWasHeardAndForgetUncoveredHosts) {
    Watch w({Rule("*", 10)});
    w.Heard("10.0.0.1", T0);
    w.Heard("10.0.1.1", T0 + 60);
    EXPECT_EQ(w.Check(T0 + 10 * kMinute).size(), 1u);
    w.watch.TakeChanged();
    w.watch.SetRules({Rule("10.0.0.0/24", 5)});
    EXPECT_TRUE(w.watch.TakeChanged());
    ASSERT_EQ(w.watch.Size(), 1u);
    EXPECT_EQ(w.watch.Hosts()[0], (SilentHostWatch::Host{"10.0.0.1", T0, true}));
    // Still silent: no second warning, and its return is told.
    EXPECT_TRUE(w.Check(T0 + 20 * kMinute).empty());
    EXPECT_EQ(w.Heard("10.0.0.1", T0 + 20 * kMinute).size(), 1u);
    w.watch.SetRules({});
    EXPECT_FALSE(w.watch.Active());
    EXPECT_EQ(w.watch.Size(), 0u);
}

TEST(SilentHostWatch, ARestartRemembersHostsWithoutCountingItsOwnDowntime) {
    Watch before({Rule("*", 15)});
    before.Heard("10.0.0.1", T0);
    before.Heard("10.0.0.2", T0);
    before.Check(T0 + 15 * kMinute);  // both silent
    before.Heard("10.0.0.2", T0 + 16 * kMinute);
    before.Heard("10.0.0.3", T0 + 16 * kMinute);
    const std::string saved = FormatHeardHosts(before.watch.Hosts());

    // Corvane was down for an hour.
    const int64_t start = T0 + 76 * kMinute;
    Watch after({Rule("*", 15)});
    after.watch.Restore(ParseHeardHosts(saved), start);
    EXPECT_EQ(after.watch.Size(), 3u);
    EXPECT_TRUE(after.Check(start + 15 * kMinute - 1).empty());
    std::vector<Alert> alerts = after.Check(start + 15 * kMinute);
    ASSERT_EQ(alerts.size(), 2u);  // .2 and .3; .1 was told before the restart
    // The silent one tells its return with its whole silence.
    EXPECT_EQ(after.Heard("10.0.0.1", start + 20 * kMinute),
              std::vector<Alert>{Back(start + 20 * kMinute, "10.0.0.1", 96)});
}

TEST(SilentHostWatch, AnIpv4CompatibleSenderIsNamedAsInItsEvents) {
    // ::1.2.3.4, a deprecated form some stacks still send from.
    const uint8_t compatible[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    const std::string eventHost = IpAddress::FromV6(compatible).Text();  // as the events show it
    ASSERT_EQ(eventHost, "::102:304");

    Watch w({Rule("::/96", 5)});
    w.Heard(eventHost, T0);
    EXPECT_EQ(w.Check(T0 + 5 * kMinute),
              std::vector<Alert>{Silent(T0 + 5 * kMinute, "::102:304", 5)});
    EXPECT_EQ(FormatHeardHosts(w.watch.Hosts()).find("::1.2.3.4"), std::string::npos);
    EXPECT_NE(FormatHeardHosts(w.watch.Hosts()).find("\n::102:304 "), std::string::npos);

    // A file written before names it "::1.2.3.4": still the same sender.
    Watch after({Rule("::/96", 5)});
    after.watch.Restore(ParseHeardHosts("::1.2.3.4 1700000000 1\n"), T0 + 10 * kMinute);
    EXPECT_EQ(after.watch.Hosts(), (std::vector<SilentHostWatch::Host>{{"::102:304", T0, true}}));
    EXPECT_EQ(after.Heard(eventHost, T0 + 12 * kMinute),
              std::vector<Alert>{Back(T0 + 12 * kMinute, "::102:304", 12)});
    EXPECT_EQ(after.watch.Size(), 1u);
}

TEST(SilentHostWatch, AClockSetBackDoesNotPostponeTheAlert) {
    Watch w({Rule("*", 10)});
    w.Heard("10.0.0.1", T0 + 3600);  // heard, then the clock goes back an hour
    EXPECT_TRUE(w.Check(T0).empty());
    EXPECT_EQ(w.Check(T0 + 10 * kMinute).size(), 1u);
}

// Checks come after every batch of events, so they skip the table until a
// sender may be due; no sender may be told late for it.
TEST(SilentHostWatch, FrequentChecksTellEverySenderOnTime) {
    Watch w({Rule("10.0.0.0/24", 15), Rule("10.0.1.0/24", 1)});
    w.Heard("10.0.0.1", T0);
    for (int64_t t = T0; t < T0 + kMinute; ++t) EXPECT_TRUE(w.Check(t).empty());
    // A later sender with a shorter silence is due first.
    w.Heard("10.0.1.1", T0 + kMinute);
    EXPECT_TRUE(w.Check(T0 + 2 * kMinute - 1).empty());
    EXPECT_EQ(w.Check(T0 + 2 * kMinute),
              std::vector<Alert>{Silent(T0 + 2 * kMinute, "10.0.1.1", 1)});
    // Back from silence, it is due again a minute on.
    w.Heard("10.0.1.1", T0 + 3 * kMinute);
    EXPECT_TRUE(w.Check(T0 + 4 * kMinute - 1).empty());
    EXPECT_EQ(w.Check(T0 + 4 * kMinute).size(), 1u);
    EXPECT_EQ(w.Check(T0 + 15 * kMinute),
              std::vector<Alert>{Silent(T0 + 15 * kMinute, "10.0.0.1", 15)});

    // A saved time after the start (the clock went back meanwhile) does not
    // postpone the alert either.
    Watch restored({Rule("*", 15)});
    restored.watch.Restore({{"10.0.0.9", T0 + 3600, false}}, T0);
    EXPECT_TRUE(restored.Check(T0).empty());
    EXPECT_EQ(restored.Check(T0 + 15 * kMinute).size(), 1u);
}

TEST(SilentHostWatch, AFullTableRefusesNewHostsAndSaysHowMany) {
    Watch w({Rule("*", 1)}, 100);
    for (int i = 0; i < 150; ++i)
        w.Heard("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), T0);
    EXPECT_EQ(w.watch.Size(), 100u);
    EXPECT_EQ(w.watch.TakeRefused(), 50u);
    EXPECT_EQ(w.watch.TakeRefused(), 0u);
    EXPECT_EQ(w.Check(T0 + kMinute).size(), 100u);
}

TEST(SilentHostWatch, ManyHostsGrowTheTableWithoutLosingAny) {
    Watch w({Rule("*", 1)});
    for (int i = 0; i < 20000; ++i) {
        w.Heard("10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." +
                    std::to_string(i & 255),
                T0 + (i % 2));
    }
    EXPECT_EQ(w.watch.Size(), 20000u);
    EXPECT_EQ(w.Check(T0 + 60).size(), 10000u);
    EXPECT_EQ(w.Check(T0 + 61).size(), 10000u);
}

TEST(HeardHostsFile, ReadsWhatItWritesAndSkipsLinesItCannotRead) {
    const std::vector<SilentHostWatch::Host> hosts = {{"10.0.0.1", T0, false},
                                                      {"2001:db8::1", T0 + 5, true}};
    EXPECT_EQ(ParseHeardHosts(FormatHeardHosts(hosts)), hosts);
    const std::string text =
        "# comment\n10.0.0.1 1700000000 0\r\n\nbroken\n10.0.0.2 x 0\n10.0.0.3 5 2\n"
        "10.0.0.4 5 1 extra\n  10.0.0.5   7   1\n10.0.0.6 -3 0";
    EXPECT_EQ(ParseHeardHosts(text),
              (std::vector<SilentHostWatch::Host>{
                  {"10.0.0.1", T0, false}, {"10.0.0.5", 7, true}, {"10.0.0.6", -3, false}}));
}
