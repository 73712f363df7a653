/*
 * Tests how an incoming event becomes an alert. MakePopupEvent derives a severity word and a
 * colour level from the priority. InSeverityList and DecidePopup decide on the alert and the sound
 * from the settings, and PopupDetailsText and PopupLevelColor shape what is shown. PopupBacklog
 * holds the alerts waiting to be shown. Events are built through ParseMonitorMessage, as the
 * monitor reader gets them.
 */
#include "monitor/popup_rules.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "monitor/monitor_message.h"

using namespace corvane;

namespace {
// The alert of one monitor message, as the consumer makes it from the event
// the reader queued; nullopt when the text is no list change.
std::optional<PopupEvent> PopupOf(std::string_view text, const CCorvaneDoc& doc) {
    std::optional<MonitorMessage> message = ParseMonitorMessage(text);
    if (!message) return std::nullopt;
    return MakePopupEvent(std::move(message->record), doc);
}

// One entry per severity class, nine in all, each in the settings' own wording.
const std::vector<std::string> kAllPopups = {
    "Display popup on Emergency events",   "Display popup on Alerting events",
    "Display popup on Critical events",    "Display popup on Error events",
    "Display popup on Warning events",     "Display popup on Notice events",
    "Display popup on Information events", "Display popup on Debug events",
    "Display popup on Unknown events",
};
}  // namespace

TEST(PopupRules, MembershipTable) {
    struct Case {
        const char* priority;
        std::vector<std::string> ticked;
        bool member;
    } cases[] = {
        {"Local7.Error", {"Display popup on Error events"}, true},
        {"Local7.Warning", {"Display popup on Error events"}, false},
        {"Kernel.Alert", {"Display popup on Alerting events"}, true},
        {"Local7.Informational", {"Display popup on Information events"}, true},
        {"Local7.Informational", {"Display popup on Notice events"}, false},
        {"Unknown", {"Display popup on Unknown events"}, true},
        {"Unknown", {"Display popup on Debug events"}, false},
        {"Local7.", {"Display popup on Unknown events"}, true},  // empty word stands for Unknown
        {"Local7.", {"Display popup on Error events"}, false},
        {"Alert.Debug", {"Display popup on Alerting events"}, false},  // the word is Debug
        {"Alert.Debug", {"Play popup on Debug events"}, true},
        {"Local7.Debug", {}, false},
    };
    CCorvaneDoc doc;
    for (const Case& c : cases) {
        auto ev = PopupOf(std::string("Add:1700000000,") + c.priority + ",10.0.0.1,msg", doc);
        ASSERT_TRUE(ev) << c.priority;
        // An entry matches by the severity name it holds, whatever its leading verb. Alert matches
        // Alerting and Informational matches Information, while Notice does not match
        // Informational. The word is the text after the dot, so Alert.Debug gives Debug, and an
        // empty word counts as Unknown.
        EXPECT_EQ(InSeverityList(c.ticked, ev->severityWord), c.member) << c.priority;
    }
}

TEST(PopupRules, DecisionNeedsSecondsAndSoundFile) {
    CCorvaneDoc doc;
    doc.popupSeverities = kAllPopups;
    doc.soundSeverities = {"Play popup on Debug events"};
    auto ev = PopupOf("Add:1700000000,Local7.Debug,h,m", doc);
    ASSERT_TRUE(ev);
    // showAlert needs popupSeconds above zero as well as a ticked severity. playSound needs a
    // sound file as well as a ticked sound severity.
    PopupDecision d = DecidePopup(*ev, doc);
    EXPECT_FALSE(d.showAlert);  // popupSeconds 0
    EXPECT_FALSE(d.playSound);  // no sound file
    doc.soundFile = "/tmp/ding.wav";
    doc.popupSeconds = 10;
    d = DecidePopup(*ev, doc);
    EXPECT_TRUE(d.showAlert);
    EXPECT_TRUE(d.playSound);
    auto err = PopupOf("Add:1700000000,Local7.Error,h,m", doc);
    // Error is not in soundSeverities, so even with a sound file it plays nothing.
    EXPECT_FALSE(DecidePopup(*err, doc).playSound);
}

TEST(PopupRules, AlertDebugTakesColourFromAlertClassAndWordDebug) {
    CCorvaneDoc doc;
    // Levels follow the class order of kAllPopups: the first three classes get 2, the next three
    // get 1, and the rest get 0.
    doc.severityLevel = {2, 2, 2, 1, 1, 1, 0, 0, 0};
    auto ev = PopupOf("Add:1700000000,Alert.Debug,10.0.0.1,disk full\r\n", doc);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->severityWord, "Debug");
    // The level of 2 comes from the Alert part, since Debug's own level here is 0, while the word
    // stays Debug.
    EXPECT_EQ(ev->level, 2);
    EXPECT_EQ(PopupLevelColor(ev->level), 0xCC0000u);
    // The trailing CR LF is cut off the message.
    EXPECT_EQ(ev->record.message, "disk full");
    // Each of the three levels maps to its own colour.
    EXPECT_EQ(PopupLevelColor(0), 0x4DBF26u);
    EXPECT_EQ(PopupLevelColor(1), 0xFFCC00u);
}

TEST(PopupRules, EntriesAndDetailsText) {
    CCorvaneDoc doc;
    doc.dateTimeFormat = "%Y";
    auto ev = PopupOf("Add:1700000000,Security.Critical,10.0.0.1,su: 'su root' failed, twice", doc);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->record.host, "10.0.0.1");
    EXPECT_EQ(ev->record.message, "su: 'su root' failed, twice");
    // The date follows dateTimeFormat, here the year only. Lines are joined with CR LF, and a
    // blank line comes before the message.
    EXPECT_EQ(PopupDetailsText(*ev),
              "Date: 2023\r\nPriority: Security.Critical\r\nHost: 10.0.0.1\r\n\r\nMessage:\r\nsu: "
              "'su root' failed, twice");
    auto plain = PopupOf("Add:1700000000,Kernel,h,m", doc);
    EXPECT_EQ(plain->severityWord, "Kernel");  // no "." : the whole priority
    // Text without a monitor prefix gives no event.
    EXPECT_FALSE(PopupOf("no colon here", doc));
}

TEST(PopupBacklog, FewAlertsOneByOneAStormAsOneWithTheWorstFirst) {
    auto ev = [](const std::string& message, int level) {
        PopupEvent e;
        e.record.message = message;
        e.level = level;
        return e;
    };
    PopupBacklog few;
    few.Add(ev("a", 0), false);
    few.Add(ev("b", 2), true);
    few.Add(ev("c", 1), false);
    std::vector<std::string> order;
    while (!few.Empty()) {
        // Each of the three alerts comes out on its own, in the order added, with nothing folded
        // in.
        const PopupBacklog::Next n = few.Take();
        EXPECT_EQ(n.more, 0u);
        order.push_back(n.event.record.message);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));

    // 29 errors in one second, one of them critical: one alert says it all.
    PopupBacklog storm;
    for (int i = 0; i < 29; ++i) storm.Add(ev(i == 7 ? "worst" : "error", i == 7 ? 2 : 1), i == 3);
    // The storm comes out as one entry holding the highest level, 2, even though that alert
    // arrived eighth. more counts the other 28, and playSound is set because one of the 29 asked
    // for sound.
    const PopupBacklog::Next n = storm.Take();
    EXPECT_EQ(n.event.record.message, "worst");
    EXPECT_EQ(n.more, 28u);
    EXPECT_TRUE(n.playSound);
    EXPECT_TRUE(storm.Empty());

    // Memory is bounded; what is past the limit is still counted.
    PopupBacklog flood;
    for (size_t i = 0; i < PopupBacklog::kLimit + 500; ++i) flood.Add(ev("x", 0), false);
    // Size and more count every add, so the 500 past kLimit still show in more, which is Size
    // minus one.
    EXPECT_EQ(flood.Size(), PopupBacklog::kLimit + 500);
    EXPECT_EQ(flood.Take().more, PopupBacklog::kLimit + 499);
}
