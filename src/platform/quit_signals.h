#pragma once

#include <string>

#include "base/result.h"

namespace corvane::platform {

// SIGTERM and SIGINT turned into a readable descriptor (a self-pipe), so an
// event loop can end the program in its own time: a signal handler may do
// next to nothing, and the window must still stop its engine and remove its
// socket. One per process; the previous handlers come back on destruction.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Installs the handlers; fails, with the reason, when it cannot.
    Result<void> Install();
    // Readable once a signal came; -1 before Install.
    int fd() const { return readFd_; }
    // The signal that came (SIGTERM or SIGINT), 0 when none waits; empties the pipe.
    int Take();

private:
    int readFd_ = -1;
    int writeFd_ = -1;
    bool installed_ = false;
};

}  // namespace corvane::platform
