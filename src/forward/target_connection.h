#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/forward_settings.h"

namespace corvane::forward {

// The link to one forward target. Messages are handed over in order; the
// target "takes" them in the same order, and only taken messages leave the
// queue: UDP takes what it sent, TCP and TLS what it wrote long enough ago
// or what a clean close confirmed, RELP what the server acknowledged.
class TargetConnection {
public:
    virtual ~TargetConnection() = default;
    // Connects (and for TLS and RELP, opens the session).
    virtual Result<void> Open() = 0;
    // Hands `messages` (syslog messages without framing) over. Fails when the
    // connection failed; it is closed then, and nothing not yet taken counts.
    virtual Result<void> Send(std::span<const std::string_view> messages) = 0;
    // Messages taken since Open, counted in order.
    virtual uint64_t Taken() const = 0;
    // How many messages may be handed over and not yet taken.
    virtual uint64_t Window() const = 0;
    // Waits up to `wait` for the target to take more or to go away. Fails
    // when the connection failed (closed then).
    virtual Result<void> Await(std::chrono::milliseconds wait) = 0;
    // Closes. With `graceful`, first waits a little for the target to take
    // what it was handed; true when everything handed was taken.
    virtual bool Close(bool graceful) = 0;
};

std::unique_ptr<TargetConnection> MakeConnection(const ForwardSpec& spec);

// Per-protocol makers (one file each).
std::unique_ptr<TargetConnection> MakeUdpConnection(const ForwardSpec& spec);
std::unique_ptr<TargetConnection> MakeStreamConnection(const ForwardSpec& spec);
std::unique_ptr<TargetConnection> MakeRelpConnection(const ForwardSpec& spec);

}  // namespace corvane::forward
