#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace corvane {

// Writes "corvane: TEXT" to stderr, which the journal keeps for the service.
void WriteToJournal(const std::string& text);

// Tells the journal about problems that repeat, without flooding it.
//
// Report/Count: up to `burst` lines a window go out as they come; the rest
// are held back and counted. With `heldLine`, the count is a line of its own
// once the window is over (it is one of the next window's lines); without it,
// the count goes with the next text written.
//
// Fail/Recover: a failure is told once (again only when its cause changes),
// and its end once.
class ThrottledReporter {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const std::string&)>;

    struct Options {
        int burst = 1;
        Clock::duration window = std::chrono::minutes(1);
        std::function<std::string(uint64_t held)> heldLine;
        Sink sink;                                 // WriteToJournal when empty
        Clock::time_point (*now)() = &Clock::now;  // tests step their own clock
    };

    ThrottledReporter() : ThrottledReporter(Options{}) {}
    explicit ThrottledReporter(Options options);
    ThrottledReporter(const ThrottledReporter&) = delete;
    ThrottledReporter& operator=(const ThrottledReporter&) = delete;

    void Report(const std::string& text);
    // One more of the events `heldLine` counts; told as heldLine(n) for the n
    // not told yet, when the window lets a line out.
    void Count();
    // Tells what a finished window held back; called now and then.
    void Tick();
    // Tells what is held back now, whatever the window.
    void Flush();

    void Fail(const std::string& text, const std::string& cause = {});
    void Recover(const std::string& text);
    bool failing() const;

private:
    void Tell(const std::string& line) const;  // to the sink, or the journal
    bool WindowOverLocked(Clock::time_point now) const;
    void NewWindowLocked(Clock::time_point now);
    void TellHeldLocked();

    const Options options_;
    mutable std::mutex mutex_;
    bool started_ = false;
    Clock::time_point windowStart_{};
    int inWindow_ = 0;
    uint64_t held_ = 0;
    uint64_t heldBeforeWindow_ = 0;  // without heldLine: told with the next text
    bool failing_ = false;
    std::string cause_;
};

}  // namespace corvane
