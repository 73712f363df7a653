/*
 * Decides, from a filter's host, mask and pattern texts, whether an event is kept. RecordTest
 * needs all four conditions and serves include filters; ExcludeTest needs any one and serves
 * exclude filters. FilterAccepts works from the texts on each call. CompiledFilters builds a
 * CompiledCondition per filter once per settings snapshot and applies the same
 * include-then-exclude order, also telling "not included" apart from "excluded".
 */
#include "engine/filters.h"

#include "base/number_text.h"

namespace corvane {

long ParseMaskLength(std::string_view text) {
    return ParseLeadingLong(text);
}

uint32_t MaskFromLength(long bits) {
    if (bits <= 0) return 0;
    if (bits >= 32) return 0xFFFFFFFFu;
    return ~((1u << (32 - bits)) - 1u);
}

std::string FormatIPv4(uint32_t a) {
    return IpAddress::FromV4(a).Text();
}

std::string MaskFromBits(std::string_view maskBits) {
    return FormatIPv4(MaskFromLength(ParseMaskLength(maskBits)));
}

uint32_t ParseIPv4(std::string_view text) {
    uint32_t result = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return 0xFFFFFFFFu;
            ++i;
        }
        unsigned value = 0;
        size_t digits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            if (value > 255) return 0xFFFFFFFFu;
        }
        if (digits == 0) return 0xFFFFFFFFu;
        result = (result << 8) | value;
    }
    return i == text.size() ? result : 0xFFFFFFFFu;
}

bool MatchHostRange(std::string_view address, std::string_view host, std::string_view maskBits) {
    const auto sender = IpAddress::Parse(address);
    return HostCondition(host, maskBits).Matches(sender ? *sender : IpAddress::FromV4(0xFFFFFFFFu));
}

bool RecordTest(const EventFields& event, const Condition& c) {
    return MatchHostRange(event.address, c.host, c.maskBits) &&
           MatchWildcard(event.facility, c.facility) && MatchWildcard(event.severity, c.severity) &&
           MatchWildcard(event.message, c.message);
}

bool ExcludeTest(const EventFields& event, const Condition& c) {
    return MatchHostRange(event.address, c.host, c.maskBits) ||
           MatchWildcard(event.facility, c.facility) || MatchWildcard(event.severity, c.severity) ||
           MatchWildcard(event.message, c.message);
}

bool FilterAccepts(const EventFields& event, const CCorvaneDoc& settings) {
    // With no include filters, every event counts as included. Otherwise the first include filter
    // that passes is enough. Only then is each exclude filter tried, and any hit rejects the
    // event.
    bool included = settings.includeFilters.empty();
    for (const auto& [name, item] : settings.includeFilters) {
        if (RecordTest(event, Condition::Of(item))) {
            included = true;
            break;
        }
    }
    if (!included) return false;
    for (const auto& [name, item] : settings.excludeFilters) {
        if (ExcludeTest(event, Condition::Of(item))) return false;
    }
    return true;
}

namespace {
// Only stars match every text, the empty one included.
bool MatchesEveryText(std::string_view pattern) {
    // The empty pattern does not count here, even though it matches the empty text.
    return !pattern.empty() && pattern.find_first_not_of('*') == std::string_view::npos;
}
}  // namespace

MatchAllCondition ExcludeMatchesEverything(const CFilterItem& f) {
    if (MatchesEveryText(f.facility)) return {"Facility", f.facility};
    if (MatchesEveryText(f.severity)) return {"Severity", f.severity};
    if (MatchesEveryText(f.message)) return {"Message", f.message};
    if (ParseIPv4(f.host) == 0 && MaskFromLength(ParseMaskLength(f.maskBits)) == 0) {
        return {"Host", f.host + "/" + f.maskBits};
    }
    return {};
}

CompiledCondition::CompiledCondition(const Condition& c)
    : host_(c.host, c.maskBits),
      facility_(c.facility),
      severity_(c.severity),
      message_(c.message) {}

bool CompiledCondition::RecordTest(const IpAddress& address, const EventFields& e) const {
    return HostMatches(address) && facility_.Match(e.facility) && severity_.Match(e.severity) &&
           message_.Match(e.message);
}

bool CompiledCondition::ExcludeTest(const IpAddress& address, const EventFields& e) const {
    return HostMatches(address) || facility_.Match(e.facility) || severity_.Match(e.severity) ||
           message_.Match(e.message);
}

// Filters keep the order in which the settings' maps list them. That order decides only which
// include filter is tried first, not the verdict.
CompiledFilters::CompiledFilters(const CCorvaneDoc& settings) {
    for (const auto& [name, item] : settings.includeFilters) {
        include_.emplace_back(Condition::Of(item));
    }
    for (const auto& [name, item] : settings.excludeFilters) {
        exclude_.emplace_back(Condition::Of(item));
    }
}

CompiledFilters::Verdict CompiledFilters::Judge(const IpAddress& address,
                                                const EventFields& event) const {
    // Same order as FilterAccepts, but the sender address is parsed once by the caller and the
    // patterns were prepared in the constructor.
    bool included = include_.empty();
    for (const auto& condition : include_) {
        if (condition.RecordTest(address, event)) {
            included = true;
            break;
        }
    }
    if (!included) return Verdict::NotIncluded;
    for (const auto& condition : exclude_) {
        if (condition.ExcludeTest(address, event)) return Verdict::Excluded;
    }
    return Verdict::Accepted;
}

}  // namespace corvane
