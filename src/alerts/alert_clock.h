#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// How long a minute of the alert rules lasts. Always 60 seconds, except under
// the test-only variable CORVANE_TEST_MINUTE_SECONDS, so the tests of the real
// service can watch "15 minutes of silence" pass in seconds.
struct AlertClock {
    int64_t minuteSeconds = 60;

    int64_t Seconds(int minutes) const { return minuteSeconds * minutes; }
    // Whole minutes in a span of seconds.
    int64_t Minutes(int64_t seconds) const { return seconds / minuteSeconds; }
};

// The clock of this process. With the test variable set (1 to 60), `note`
// gets a warning for the journal.
AlertClock AlertClockFromEnvironment(std::string* note);

}  // namespace corvane
