#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "actions/smtp_transport.h"
#include "config/forward_settings.h"

namespace corvane::forward {

using smtp::Clock;
using smtp::IoStatus;

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kSendTimeout = std::chrono::seconds(10);
constexpr auto kCloseTimeout = std::chrono::seconds(2);

// The byte stream to one TCP, TLS or RELP target. Every wait is bounded, and
// SIGPIPE is held off while it writes: a server gone away fails the call, it
// does not end the engine.
class TargetStream {
public:
    // Connects before `deadline`; a TLS target then gets its handshake, which
    // has a connect timeout of its own.
    Result<void> Open(const ForwardSpec& spec, Clock::time_point deadline);
    // Writes all of `bytes`, by default within the send timeout.
    IoStatus Write(std::string_view bytes, Clock::time_point deadline);
    IoStatus Write(std::string_view bytes) { return Write(bytes, Clock::now() + kSendTimeout); }
    bool WaitReadable(std::chrono::milliseconds wait) const {
        return transport_.WaitReadable(wait);
    }
    // Appends what the server sent (at least one byte) to `out`.
    IoStatus Read(std::string& out, Clock::time_point deadline) {
        return transport_.Receive(out, deadline);
    }
    // True when the server closed cleanly in time, so it read everything.
    bool CloseGracefully(Clock::time_point deadline);
    void Close();

private:
    smtp::Transport transport_;
};

}  // namespace corvane::forward
