/*
 * Reads the test-only minute length from the environment into an AlertClock. The 60-second default
 * stays when the variable is unset, empty or outside 1 to 60. When `note` is given, it describes
 * an ignored or applied value.
 */
#include "alerts/alert_clock.h"

#include <cstdlib>
#include <cstring>

#include "base/number_text.h"

namespace corvane {

AlertClock AlertClockFromEnvironment(std::string* note) {
    AlertClock clock;
    const char* text = std::getenv("CORVANE_TEST_MINUTE_SECONDS");
    // Unset and empty both mean real minutes, with no note.
    if (!text || !*text) return clock;
    const std::optional<int> seconds = ParseNumber<int>(text, 1, 60);
    if (!seconds) {
        if (note) *note = "CORVANE_TEST_MINUTE_SECONDS is not 1 to 60 and is ignored";
        return clock;
    }
    // For example, a value of "2" makes Seconds(15) return 30.
    clock.minuteSeconds = *seconds;
    if (note) {
        *note = "CORVANE_TEST_MINUTE_SECONDS is set: a minute of the alert rules lasts " +
                std::to_string(*seconds) + " seconds (for tests only)";
    }
    return clock;
}

}  // namespace corvane
