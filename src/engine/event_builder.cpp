/*
 * Builds AcceptedEvent values from raw datagrams. Each datagram is cleaned, its PRI turned into
 * text and its syslog header decoded. The filters then judge it on address text, priority text and
 * message. Accepted events get an optional resolved host name. Cleaning buffers and the last
 * address and time texts are members reused across calls, so consecutive datagrams from one sender
 * in one second reuse the same strings.
 */
#include "engine/event_builder.h"

#include <array>

#include "engine/syslog_header.h"

namespace corvane {
namespace {

// DecodePriority of every PRI a datagram can carry, made once.
const std::string& PriorityText(int pri) {
    // Built on first use: entries 0 to 191 hold each valid PRI, and entry 192 holds the text for
    // no PRI.
    static const auto table = [] {
        std::array<std::string, 193> t;
        for (int i = 0; i < 192; ++i) t[i] = DecodePriority(i);
        t[192] = DecodePriority(-1);
        return t;
    }();
    // Every value outside 0 to 191, including -1 and kPriTooLong, maps to the shared last entry.
    return (pri >= 0 && pri < 192) ? table[pri] : table[192];
}

bool IsInternalHostName(std::string_view name) {
    if (name.size() != kInternalHost.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // ASCII-only case folding, so any capitalisation of the internal host text is caught.
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
        if (c != kInternalHost[i]) return false;
    }
    return true;
}

}  // namespace

const std::string& EventBuilder::AddressText(const IpAddress& address) {
    // The empty-text test covers the first call, when the default address might equal the one
    // given.
    if (address != lastAddress_ || lastAddressText_.empty()) {
        lastAddress_ = address;
        lastAddressText_ = address.Text();
    }
    return lastAddressText_;
}

const std::string& EventBuilder::TimeText(std::time_t t) {
    if (t != lastTime_ || lastTimeText_.empty()) {
        lastTime_ = t;
        lastTimeText_ = std::to_string(static_cast<long long>(t));
    }
    return lastTimeText_;
}

bool EventBuilder::Build(std::string_view bytes, const IpAddress& address, std::time_t received,
                         const CompiledFilters& filters, bool showNames, HostNameCache& names,
                         AcceptedEvent& out) {
    CleanDatagram(bytes, cleaned_);
    // A datagram with nothing printable is dropped before filtering and is not counted as
    // excluded.
    if (cleaned_.text.empty()) return false;
    const std::string& priority = PriorityText(cleaned_.pri);
    const std::string_view message = DecodeSyslogHeader(cleaned_.text, header_);
    const std::string& addressText = AddressText(address);
    switch (filters.Judge(address, EventFields::Of(addressText, priority, message))) {
        case CompiledFilters::Verdict::Accepted:
            break;
        case CompiledFilters::Verdict::Excluded:
            // Only exclusions are counted; a datagram that no include filter took is dropped
            // silently.
            ++excluded_;
            return false;
        case CompiledFilters::Verdict::NotIncluded:
            return false;
    }

    out.address = addressText;
    out.pri = cleaned_.pri;
    out.resolvedName.clear();
    if (showNames) {
        // The look-up runs only after the filters accepted the event, so rejected traffic causes
        // no name queries.
        out.resolvedName = names.Lookup(address, received);
        // A name server cannot make a sender pass for Corvane's own events.
        if (IsInternalHostName(out.resolvedName)) out.resolvedName.clear();
    }
    out.record.time = TimeText(received);
    out.record.priority = priority;
    out.record.host = out.resolvedName.empty() ? addressText : out.resolvedName;
    out.record.message.assign(message);
    return true;
}

}  // namespace corvane
