#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ip_address.h"
#include "config/settings.h"
#include "engine/event_record.h"
#include "engine/host_condition.h"
#include "engine/wildcard.h"

namespace corvane {

// The four condition texts of a filter or an action, as the editors store them.
struct Condition {
    std::string_view host;      // IPv4 or IPv6 address
    std::string_view maskBits;  // decimal mask (IPv4) or prefix (IPv6) length
    std::string_view facility;  // pattern
    std::string_view severity;  // pattern
    std::string_view message;   // pattern

    static Condition Of(const CFilterItem& item) {
        return {item.host, item.maskBits, item.facility, item.severity, item.message};
    }
    static Condition Of(const CActionItem& item) {
        return {item.host, item.maskBits, item.facility, item.severity, item.message};
    }
};

// The texts of an event that conditions look at.
struct EventFields {
    std::string_view address;   // sender's address text, never the resolved name
    std::string_view facility;  // priority text before its first "." (empty for "Unknown")
    std::string_view severity;  // after the first "."; the whole text when there is none
    std::string_view message;   // cleaned message after time-stamp removal

    static EventFields Of(std::string_view address, std::string_view priority,
                          std::string_view message) {
        return {address, FacilityText(priority), SeverityText(priority), message};
    }
};

// Leading decimal number of the text, like atoi; anything else gives 0.
long ParseMaskLength(std::string_view maskBits);
// 32-bit mask of a mask length; 0 and below give 0, 32 and above all ones.
uint32_t MaskFromLength(long bits);
// "255.255.255.0" for "24".
std::string MaskFromBits(std::string_view maskBits);
// Dotted IPv4 text to a number in host byte order; a text that is not a
// valid dotted address gives 255.255.255.255. Stored filters have always
// been read this way (a group may have any number of leading zeros), which
// IpAddress::ParseLenient does not take.
uint32_t ParseIPv4(std::string_view text);
std::string FormatIPv4(uint32_t address);

// Whether the sender's address text lies in the range of a host and mask
// text (HostCondition); an address text that reads as no address counts as
// 255.255.255.255.
bool MatchHostRange(std::string_view address, std::string_view host, std::string_view maskBits);

// All four conditions hold (include filters, actions).
bool RecordTest(const EventFields& event, const Condition& condition);
// Any one condition holds (exclude filters).
bool ExcludeTest(const EventFields& event, const Condition& condition);

// Included (no include filters, or one passes the record test) and not
// excluded (no exclude filter passes the exclude test).
bool FilterAccepts(const EventFields& event, const CCorvaneDoc& settings);

// A condition that holds for every event: its field's name as the editors
// label it and the value that makes it so.
struct MatchAllCondition {
    std::string field;  // "Facility", "Severity", "Message" or "Host"; empty: none
    std::string value;  // "*", or "0.0.0.0/0" for the host
    explicit operator bool() const { return !field.empty(); }
};

// An exclude filter fires on any one condition, so one condition that holds
// for every event makes it drop every event. Gives the first such condition.
MatchAllCondition ExcludeMatchesEverything(const CFilterItem& filter);

// A condition with its address range and patterns prepared once, for the
// engine's per-datagram tests.
class CompiledCondition {
public:
    explicit CompiledCondition(const Condition& condition);
    bool HostMatches(const IpAddress& address) const { return host_.Matches(address); }
    bool RecordTest(const IpAddress& address, const EventFields& event) const;
    bool ExcludeTest(const IpAddress& address, const EventFields& event) const;

private:
    HostCondition host_;
    WildcardPattern facility_;
    WildcardPattern severity_;
    WildcardPattern message_;
};

// The include and exclude lists of one settings snapshot, prepared.
class CompiledFilters {
public:
    enum class Verdict { Accepted, NotIncluded, Excluded };
    explicit CompiledFilters(const CCorvaneDoc& settings);
    Verdict Judge(const IpAddress& address, const EventFields& event) const;
    bool Accepts(const IpAddress& address, const EventFields& event) const {
        return Judge(address, event) == Verdict::Accepted;
    }

private:
    std::vector<CompiledCondition> include_;
    std::vector<CompiledCondition> exclude_;
};

}  // namespace corvane
