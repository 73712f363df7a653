#include "alerts/alert_clock.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace corvane {

AlertClock AlertClockFromEnvironment(std::string* note) {
    AlertClock clock;
    const char* text = std::getenv("CORVANE_TEST_MINUTE_SECONDS");
    if (!text || !*text) return clock;
    int seconds = 0;
    const char* end = text + std::strlen(text);
    const auto [at, ec] = std::from_chars(text, end, seconds);
    if (ec != std::errc() || at != end || seconds < 1 || seconds > 60) {
        if (note) *note = "CORVANE_TEST_MINUTE_SECONDS is not 1 to 60 and is ignored";
        return clock;
    }
    clock.minuteSeconds = seconds;
    if (note) {
        *note = "CORVANE_TEST_MINUTE_SECONDS is set: a minute of the alert rules lasts " +
                std::to_string(seconds) + " seconds (for tests only)";
    }
    return clock;
}

}  // namespace corvane
