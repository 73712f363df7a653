#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_hooks.h"

namespace corvane {

// The events Corvane raises itself. They have a fixed form, so filters and
// actions can select them: host text "corvane" (which no sender gets: the
// address of a sender never reads so, and a resolved name "corvane" is not
// used), facility Internal (5), and a message that begins as below. To the
// host condition of a filter or action the host is no address, which reads
// as 255.255.255.255: "Any Host" covers it, and host 255.255.255.255 with
// mask 32 selects internal events only. The host text is kInternalHost.

enum class InternalLevel { Warning, Informational };

AcceptedEvent MakeInternalEvent(int64_t time, InternalLevel level, std::string message);

// What a watch found, before it becomes an internal event.
struct Alert {
    int64_t time = 0;
    InternalLevel level = InternalLevel::Warning;
    std::string message;

    bool operator==(const Alert&) const = default;
};

// "no events from HOST for N minutes"
std::string SilentHostMessage(std::string_view host, int64_t minutes);
// "events from HOST again after N minutes"
std::string HostBackMessage(std::string_view host, int64_t minutes);
// "FILTER: N events in T minutes", then " from HOST" when counted per host.
std::string ThresholdMessage(std::string_view filter, int count, int minutes,
                             std::string_view host);

}  // namespace corvane
