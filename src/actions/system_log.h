#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>

namespace corvane {

// One system-log command: type name, source and the expanded description.
struct EventLogJob {
    std::string type;
    std::string source;
    std::string description;
};

// syslog priority (facility * 8 + severity) for a type name: "Information"
// user.info, "Warning" user.warning, "Error" user.err, "Success audit"
// authpriv.notice, "Failure audit" authpriv.warning, anything else user.info.
int SystemLogPriority(std::string_view type);

// The source as a syslog tag: letters, digits and "._-" kept, every other
// byte "_", at most 32 bytes; an empty source gives "corvane".
std::string SystemLogTag(std::string_view source);

// "<PRI>Mmm dd hh:mm:ss TAG[PID]: DESCRIPTION" in local time, as syslog(3)
// writes it; control characters in the description become blanks, so the
// entry stays one line.
std::string FormatSystemLogEntry(const EventLogJob& job, std::time_t now, pid_t pid);

// Writes one entry to the system log through the local log socket.
class CSyslogThreadSet {
public:
    explicit CSyslogThreadSet(EventLogJob job) : job_(std::move(job)) {}
    void Run();

private:
    EventLogJob job_;
};

}  // namespace corvane
