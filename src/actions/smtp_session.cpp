/*
 * Runs one SMTP step at a time over Transport: Send writes a command whole, and Expect gathers a
 * reply until its final line appears, then checks its code. An I/O failure or an oversized reply
 * sets broken_, after which both calls return false at once, and Fail keeps only the first error
 * text.
 */
#include "actions/smtp_session.h"

#include "actions/smtp_reply.h"

namespace corvane::smtp {

void Session::FailIo(IoStatus status, std::string_view what) {
    broken_ = true;
    std::string step(what);
    switch (status) {
        case IoStatus::Timeout:
            // Shown in whole seconds: a 60000 ms timeout reads 60, and one under 1000 ms reads 0.
            Fail("no answer from the server within " + std::to_string(timeout_.count() / 1000) +
                 " seconds (" + step + ")");
            break;
        case IoStatus::Closed:
            Fail("the server closed the connection (" + step + ")");
            break;
        default:
            Fail("connection error (" + step + ")");
            break;
    }
}

bool Session::Send(std::string_view text, std::string_view what) {
    if (broken_) return false;
    IoStatus st = transport_.SendAll(text, Deadline());
    if (st != IoStatus::Ok) {
        FailIo(st, what);
        return false;
    }
    return true;
}

bool Session::Expect(int code, std::string_view what) {
    reply_.clear();
    replyCode_ = 0;
    if (broken_) return false;
    // One deadline for the whole reply: endless data is cut off as surely as silence.
    Clock::time_point deadline = Deadline();
    size_t scanned = 0;
    for (;;) {
        IoStatus st = transport_.Receive(reply_, deadline);
        if (st != IoStatus::Ok) {
            FailIo(st, what);
            return false;
        }
        if (auto found = FindFinalReplyCode(reply_, scanned)) {
            replyCode_ = *found;
            break;
        }
        if (Clock::now() >= deadline) {
            FailIo(IoStatus::Timeout, what);
            return false;
        }
        // The check runs after each Receive, so reply_ can pass kMaxReply (1 MiB) by up to one
        // read before the step fails.
        if (reply_.size() > kMaxReply) {
            broken_ = true;
            Fail("the server's reply is too long (" + std::string(what) + ")");
            return false;
        }
    }
    if (replyCode_ != code) {
        Fail("the server refused " + std::string(what) + ": " + ReplySummary(reply_));
        return false;
    }
    return true;
}

}  // namespace corvane::smtp
