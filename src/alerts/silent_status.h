#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "alerts/alert_clock.h"
#include "alerts/silent_hosts.h"

namespace corvane {

// What the home page says of the silent-host watch.
struct SilentHostsStatus {
    std::string text;     // empty: no rule, the line is not shown
    std::string details;  // one silent host a line, for the tooltip
    bool anySilent = false;
};

// From the rules and the senders the engine keeps in heard-hosts.txt: the
// silent ones, longest silent first ("10.0.0.7, silent for 25 minutes",
// "3 silent: ..."), or how many are watched when none is.
SilentHostsStatus DescribeSilentHosts(const std::vector<SilentHostRule>& rules,
                                      std::vector<SilentHostWatch::Host> heard, int64_t now,
                                      AlertClock clock = {});

// Reads heard-hosts.txt of a data folder again only when it changed, so the
// home page may ask at every refresh.
class HeardHostsReader {
public:
    const std::vector<SilentHostWatch::Host>& Read(const std::string& dataFolder);

private:
    std::string folder_;
    ino_t inode_ = 0;
    std::time_t modified_ = 0;
    long modifiedNs_ = 0;
    off_t size_ = -1;
    std::vector<SilentHostWatch::Host> hosts_;
};

}  // namespace corvane
