#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One firing of a run command: the program's arguments, already split and
// expanded, and the run-as account (the domain is kept but unused here).
struct RunJob {
    std::vector<std::string> argv;
    std::string user;
    std::string domain;
    std::string password;
};

// Splits a command text into words as a shell would, without expanding
// anything: blanks separate words; '...' keeps everything; "..." keeps all
// but \" and \\; a backslash outside quotes keeps the next character.
std::vector<std::string> SplitCommandWords(std::string_view text);

// Bounds how many started programs may run at once; a worker waits for a
// free place, so a flood fills the queue (and is dropped) instead of the
// process table.
class ProgramSlots {
public:
    explicit ProgramSlots(int limit) : limit_(limit) {}
    bool Acquire();  // false once cancelled
    void Release();
    void Cancel();
    int Running() const;

private:
    const int limit_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    int running_ = 0;
    bool cancelled_ = false;
};

// Starts one program without a shell and without waiting for it. With a
// user and a password, while running as root, the password is checked with
// PAM and the program runs as that user in its graphical session's
// environment; when the user is refused, or cannot be switched to, the
// program is not started (reported, throttled). Without root (an
// administrator's window) it runs under the program's own account.
class CSyslogThreadRun {
public:
    CSyslogThreadRun(RunJob job, std::shared_ptr<ProgramSlots> slots)
        : job_(std::move(job)), slots_(std::move(slots)) {}
    void Run();

private:
    RunJob job_;
    std::shared_ptr<ProgramSlots> slots_;
};

}  // namespace corvane
