/*
 * Checks ThrottledReporter, which passes up to a burst of lines per window to a sink and counts
 * the rest. It tells that count once a later window starts, or on Flush. The tests move the clock
 * by hand through Options.now, so a window ends only when fakeNow advances. With a heldLine
 * function the count goes out as its own line; without one it is added to the next reported text.
 * Fail and Recover tell a failure once per cause and its end once.
 */
#include "base/throttled_reporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand.
ThrottledReporter::Clock::time_point fakeNow{};
// fakeNow is shared by every test, and the tests only ever add to it, so each relies on relative
// moves alone.
ThrottledReporter::Clock::time_point FakeNow() {
    return fakeNow;
}

struct Lines {
    std::vector<std::string> lines;
    ThrottledReporter::Options Options(int burst, bool heldLine) {
        ThrottledReporter::Options o;
        o.burst = burst;
        o.window = 1min;
        if (heldLine) o.heldLine = [](uint64_t n) { return std::to_string(n) + " held back"; };
        // The sink captures this, so the Lines object must outlive the reporter; each test
        // declares it first for that reason.
        o.sink = [this](const std::string& line) { lines.push_back(line); };
        o.now = &FakeNow;
        return o;
    }
};

}  // namespace

// Burst 2: notes 0 and 1 go out and three are held. Tick tells the count only once 61 s have
// passed. The "3 held back" line uses one of the new window's two lines, so note 6 is held until
// Flush.
TEST(ThrottledReporter, ABurstGoesOutTheRestIsCountedAndToldOnceTheWindowIsOver) {
    Lines out;
    ThrottledReporter r(out.Options(2, true));
    for (int i = 0; i < 5; ++i) r.Report("note " + std::to_string(i));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"note 0", "note 1"}));
    fakeNow += 30s;
    r.Tick();  // the window is not over yet
    EXPECT_EQ(out.lines.size(), 2u);
    fakeNow += 31s;
    r.Tick();
    r.Report("note 5");
    // The count is one of the new window's lines.
    r.Report("note 6");
    EXPECT_EQ(out.lines, (std::vector<std::string>{"note 0", "note 1", "3 held back", "note 5"}));
    r.Flush();
    EXPECT_EQ(out.lines.back(), "1 held back");
    r.Flush();  // nothing more held
    EXPECT_EQ(out.lines.size(), 5u);
}

// Burst 1 without heldLine: the count waits for a text, whatever that text is. The second "cannot
// start" is held in its window and told with the third a minute later.
TEST(ThrottledReporter, WithoutAHeldLineTheCountGoesWithTheNextText) {
    Lines out;
    ThrottledReporter r(out.Options(1, false));
    r.Report("cannot write");
    r.Report("cannot write");
    r.Report("cannot write");
    r.Tick();
    fakeNow += 2min;
    r.Tick();  // nothing to say without a text
    EXPECT_EQ(out.lines.size(), 1u);
    r.Report("cannot start");
    r.Report("cannot start");
    fakeNow += 1min;
    r.Report("cannot start");
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             "cannot write", "cannot start (2 more like it since the last report)",
                             "cannot start (1 more like it since the last report)"}));
}

// Count adds an event without text. The first goes out at once, and the nine after it are held.
TEST(ThrottledReporter, CountedEventsAreToldAsOneLineWithTheHeldOnes) {
    Lines out;
    ThrottledReporter r(out.Options(1, true));
    r.Count();
    for (int i = 0; i < 9; ++i) r.Count();
    fakeNow += 1min;
    r.Count();  // the window is over: this one goes with the nine held
    r.Count();
    r.Flush();
    EXPECT_EQ(out.lines, (std::vector<std::string>{"1 held back", "10 held back", "1 held back"}));
}

// Burst 1 with no clock change still lets all five lines out, so failure lines are not held by the
// burst. A second Fail with the same text and cause says nothing, and a Recover with nothing
// failing says nothing.
TEST(ThrottledReporter, AFailureIsToldOnceAgainWhenItsCauseChangesAndItsEndOnce) {
    Lines out;
    ThrottledReporter r(out.Options(1, false));
    r.Recover("works again");  // nothing failed
    r.Fail("disk full");
    r.Fail("disk full");
    EXPECT_TRUE(r.failing());
    r.Fail("port 514 busy", "514");
    r.Fail("port 514 busy", "514");
    r.Fail("port 515 busy", "515");
    r.Recover("works again");
    r.Recover("works again");
    EXPECT_FALSE(r.failing());
    r.Fail("disk full");
    EXPECT_EQ(out.lines, (std::vector<std::string>{"disk full", "port 514 busy", "port 515 busy",
                                                   "works again", "disk full"}));
}
