#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "engine/datagram.h"
#include "engine/engine_hooks.h"
#include "engine/filters.h"
#include "engine/host_name_cache.h"

namespace corvane {

// Turns received messages into accepted events: cleaning and PRI, header
// decoding (time stamps, RFC 5424), the filters, then host naming. Keeps its buffers and the last
// texts it made, so a burst costs few allocations.
class EventBuilder {
public:
    // False when the datagram is empty after cleaning or the filters reject it.
    // `names` is used only when showNames is set.
    bool Build(std::string_view bytes, const IpAddress& address, std::time_t received,
               const CompiledFilters& filters, bool showNames, HostNameCache& names,
               AcceptedEvent& out);
    // How many datagrams the exclude filters dropped since the last call.
    uint64_t TakeExcluded() { return std::exchange(excluded_, 0); }

private:
    const std::string& AddressText(const IpAddress& address);
    const std::string& TimeText(std::time_t t);

    CleanedDatagram cleaned_;
    std::string header_;  // a decoded RFC 5424 message
    IpAddress lastAddress_;
    std::string lastAddressText_;
    std::time_t lastTime_ = -1;
    std::string lastTimeText_;
    uint64_t excluded_ = 0;
};

}  // namespace corvane
