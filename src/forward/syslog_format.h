#pragma once

#include <string>

#include "config/forward_settings.h"
#include "forward/queue_record.h"

namespace corvane::forward {

// The PRI a forwarded message carries: the sender's, or user.notice (13)
// when it gave none, as a relay adds it. PRI 0 counts as none: the cleaner
// gives 0 for "<x>" too, and the event is stored as "Unknown" either way.
int ForwardPri(int pri);

// Appends one syslog message for `event` in `format`: the original PRI, the
// receive time as time stamp (RFC 5424: UTC; RFC 3164: local time), the
// stored host as HOST and the stored message as MSG.
void AppendSyslogMessage(std::string& out, const QueuedEvent& event, ForwardFormat format);

// RFC 6587 octet counting: "LEN SP MSG".
void AppendOctetCounted(std::string& out, std::string_view message);

}  // namespace corvane::forward
