#pragma once

#include <chrono>
#include <string>

namespace corvane {

// What the listeners have to say about connections and frames, written to
// stderr (the journal). Up to `burst` notes a minute go out as they come;
// beyond that they are counted and summed up once the minute is over, so a
// scanner hammering a port cannot flood the journal.
class IntakeNotes {
public:
    explicit IntakeNotes(int burst = 50) : burst_(burst) {}
    virtual ~IntakeNotes() = default;

    void Note(const std::string& text);
    // Sums up the notes held back once their minute is over; called now and then.
    void Tick();

protected:
    // Where a note goes; tests capture it.
    virtual void Write(const std::string& line);

private:
    void NewWindow(std::chrono::steady_clock::time_point now);

    using Clock = std::chrono::steady_clock;
    int burst_;
    Clock::time_point windowStart_{};
    int inWindow_ = 0;
    int held_ = 0;
};

}  // namespace corvane
