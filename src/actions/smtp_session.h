#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "actions/smtp_transport.h"

namespace corvane::smtp {

// One SMTP dialogue: sends commands and reads whole replies, each bounded by
// the server timeout. The first failure is kept as a readable text.
class Session {
public:
    explicit Session(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    Transport& transport() { return transport_; }
    std::chrono::milliseconds timeout() const { return timeout_; }
    Clock::time_point Deadline() const { return Clock::now() + timeout_; }

    // Sends the text whole. `what` names the step in the error text, so a
    // line carrying a secret is never quoted.
    bool Send(std::string_view text, std::string_view what);
    // Reads one whole reply; true when its final line carries `code`.
    bool Expect(int code, std::string_view what);

    const std::string& reply() const { return reply_; }
    int replyCode() const { return replyCode_; }
    bool broken() const { return broken_; }
    const std::string& error() const { return error_; }
    void Fail(std::string text) {
        if (error_.empty()) error_ = std::move(text);
    }

    bool greeted = false;

    // A reply larger than this is not a mail server talking.
    static constexpr size_t kMaxReply = 1 << 20;

private:
    void FailIo(IoStatus status, std::string_view what);

    Transport transport_;
    std::chrono::milliseconds timeout_;
    std::string reply_;
    int replyCode_ = 0;
    bool broken_ = false;
    std::string error_;
};

}  // namespace corvane::smtp
