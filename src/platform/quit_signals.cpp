/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking self-pipe. The handler writes the signal
 * number to the write end published in g_writeFd, and the owner waits on fd() and calls Take.
 * Install saves the previous handlers in file-level globals and the destructor restores them. The
 * g_writeFd check lets only one installed object exist at a time.
 */
#include "platform/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace corvane::platform {

namespace {

std::atomic<int> g_writeFd{-1};
struct sigaction g_oldTerm, g_oldInt;

void OnQuitSignal(int sig) {
    // errno is saved and restored so the interrupted code still sees its own value after the
    // handler's write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A relaxed load is enough here; -1 means there is no pipe to write to.
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals() = default;

QuitSignals::~QuitSignals() {
    if (installed_) {
        ::sigaction(SIGTERM, &g_oldTerm, nullptr);
        ::sigaction(SIGINT, &g_oldInt, nullptr);
        g_writeFd.store(-1);
    }
    if (readFd_ >= 0) ::close(readFd_);
    if (writeFd_ >= 0) ::close(writeFd_);
}

Result<void> QuitSignals::Install() {
    if (installed_) return {};
    // Another object has already published its pipe; a second install would overwrite the saved
    // old handlers.
    if (g_writeFd.load() >= 0) {
        return Fail("quit signals are already handled");
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return Fail(std::string("pipe: ") + std::strerror(errno));
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    g_writeFd.store(writeFd_);
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets slow system calls interrupted by these signals resume instead of failing
    // with EINTR.
    sa.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &sa, &g_oldTerm) != 0) {
        const std::string why = std::string("sigaction: ") + std::strerror(errno);
        // The new pipe stays open and is closed by the destructor, since installed_ stays false.
        g_writeFd.store(-1);
        return Fail(why);
    }
    if (::sigaction(SIGINT, &sa, &g_oldInt) != 0) {
        const std::string why = std::string("sigaction: ") + std::strerror(errno);
        ::sigaction(SIGTERM, &g_oldTerm, nullptr);
        g_writeFd.store(-1);
        return Fail(why);
    }
    installed_ = true;
    return {};
}

int QuitSignals::Take() {
    int sig = 0;
    unsigned char byte;
    while (readFd_ >= 0 && ::read(readFd_, &byte, 1) == 1) sig = byte;
    return sig;
}

}  // namespace corvane::platform
