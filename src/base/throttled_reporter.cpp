/*
 * Throttles repeated problem lines to a sink or stderr. Each window lets `burst` lines through and
 * counts the rest, which are later told as a heldLine count or added to the next text. One mutex
 * guards the window and failure state; Report and Count call the sink while holding it, so a sink
 * must not call back into the reporter.
 */
#include "base/throttled_reporter.h"

#include <cstdio>

namespace corvane {

void WriteToJournal(const std::string& text) {
    // Flushed at once so each line reaches the journal as it is written.
    std::fprintf(stderr, "corvane: %s\n", text.c_str());
    std::fflush(stderr);
}

ThrottledReporter::ThrottledReporter(Options options) : options_(std::move(options)) {}

void ThrottledReporter::Tell(const std::string& line) const {
    if (options_.sink) {
        options_.sink(line);
    } else {
        WriteToJournal(line);
    }
}

bool ThrottledReporter::WindowOverLocked(Clock::time_point now) const {
    // Before the first call no window exists, so it counts as over.
    return !started_ || now - windowStart_ >= options_.window;
}

void ThrottledReporter::NewWindowLocked(Clock::time_point now) {
    started_ = true;
    windowStart_ = now;
    inWindow_ = 0;
    if (held_ == 0) return;
    // With heldLine the count becomes the new window's first line; without it, the count waits in
    // heldBeforeWindow_ for the next Report.
    if (options_.heldLine) {
        TellHeldLocked();
    } else {
        heldBeforeWindow_ += held_;
        held_ = 0;
    }
}

void ThrottledReporter::TellHeldLocked() {
    const std::string line = options_.heldLine(held_);
    held_ = 0;
    ++inWindow_;
    Tell(line);
}

void ThrottledReporter::Report(const std::string& text) {
    std::lock_guard lock(mutex_);
    const auto now = options_.now();
    if (WindowOverLocked(now)) NewWindowLocked(now);
    if (inWindow_ >= options_.burst) {
        ++held_;
        return;
    }
    ++inWindow_;
    std::string line = text;
    // With burst 1, a second Report in a window is held, and the first Report of a later window
    // ends in " (1 more like it since the last report)".
    if (heldBeforeWindow_ > 0) {
        line += " (" + std::to_string(heldBeforeWindow_) + " more like it since the last report)";
        heldBeforeWindow_ = 0;
    }
    Tell(line);
}

void ThrottledReporter::Count() {
    std::lock_guard lock(mutex_);
    const auto now = options_.now();
    ++held_;
    if (WindowOverLocked(now)) {
        NewWindowLocked(now);
    } else if (inWindow_ < options_.burst) {
        TellHeldLocked();
    }
}

void ThrottledReporter::Tick() {
    std::lock_guard lock(mutex_);
    const auto now = options_.now();
    if (held_ > 0 && options_.heldLine && WindowOverLocked(now)) NewWindowLocked(now);
}

void ThrottledReporter::Flush() {
    std::lock_guard lock(mutex_);
    if (held_ > 0 && options_.heldLine) TellHeldLocked();
}

void ThrottledReporter::Fail(const std::string& text, const std::string& cause) {
    {
        std::lock_guard lock(mutex_);
        // The same cause while failing stays quiet; a different cause is told again.
        if (failing_ && cause == cause_) return;
        failing_ = true;
        cause_ = cause;
    }
    Tell(text);
}

void ThrottledReporter::Recover(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        if (!failing_) return;
        failing_ = false;
        cause_.clear();
    }
    Tell(text);
}

bool ThrottledReporter::failing() const {
    std::lock_guard lock(mutex_);
    return failing_;
}

}  // namespace corvane
