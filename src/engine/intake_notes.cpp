/*
 * Limits the listener notes written to stderr to burst_ per one-minute window, and counts the
 * rest. A window starts when a note or a Tick finds the old one a minute old. windowStart_ begins
 * at the clock's epoch, so the first note opens a window.
 */
#include "engine/intake_notes.h"

#include <cstdio>

namespace corvane {

void IntakeNotes::NewWindow(Clock::time_point now) {
    if (held_ > 0) {
        Write(std::to_string(held_) + " more notes about connections were held back");
    }
    windowStart_ = now;
    inWindow_ = 0;
    held_ = 0;
}

void IntakeNotes::Tick() {
    const auto now = Clock::now();
    if (held_ > 0 && now - windowStart_ >= std::chrono::minutes(1)) NewWindow(now);
}

void IntakeNotes::Note(const std::string& text) {
    const auto now = Clock::now();
    if (now - windowStart_ >= std::chrono::minutes(1)) NewWindow(now);
    if (inWindow_ >= burst_) {
        ++held_;
        return;
    }
    ++inWindow_;
    Write(text);
}

void IntakeNotes::Write(const std::string& line) {
    std::fprintf(stderr, "corvane: %s\n", line.c_str());
}

}  // namespace corvane
