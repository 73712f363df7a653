/*
 * Builds the events Corvane raises itself, and the message texts its watches put into them.
 */
#include "alerts/internal_event.h"

#include "engine/event_record.h"

namespace corvane {

namespace {

constexpr int kInternalFacility = 5;
constexpr int kWarning = 4;
constexpr int kInformational = 6;

}  // namespace

AcceptedEvent MakeInternalEvent(int64_t time, InternalLevel level, std::string message) {
    AcceptedEvent event;
    // Only Warning maps to severity 4; any other level gives 6.
    const int severity = level == InternalLevel::Warning ? kWarning : kInformational;
    event.record.time = std::to_string(time);
    // Priority is facility times 8 plus severity, as in syslog: Internal with a warning gives
    // 5*8+4 = 44, and with informational gives 46.
    event.record.priority = DecodePriority(kInternalFacility * 8 + severity);
    event.record.host = std::string(kInternalHost);
    event.record.message = std::move(message);
    // The address field gets the same host text, which never parses as a sender address.
    event.address = std::string(kInternalHost);
    return event;
}

std::string SilentHostMessage(std::string_view host, int64_t minutes) {
    // Minutes are printed as given, with no singular form.
    return "no events from " + std::string(host) + " for " + std::to_string(minutes) + " minutes";
}

std::string HostBackMessage(std::string_view host, int64_t minutes) {
    return "events from " + std::string(host) + " again after " + std::to_string(minutes) +
           " minutes";
}

std::string ThresholdMessage(std::string_view filter, int count, int minutes,
                             std::string_view host) {
    std::string text = std::string(filter) + ": " + std::to_string(count) + " events in " +
                       std::to_string(minutes) + " minutes";
    if (!host.empty()) text += " from " + std::string(host);
    return text;
}

}  // namespace corvane
