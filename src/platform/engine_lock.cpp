/*
 * Keeps one engine per data folder with an exclusive flock on engine.lock, whose text names the
 * holder's pid and role. A starting service can take over from an interface's engine by asking it
 * over engine.sock. TryAcquire takes the lock and, for an interface, starts listening;
 * AcquireTakingOver adds the stop request and the retries. The interface side watches
 * StopRequestFd, calls TakeStopRequest, and then Release, which gives up the socket and the lock
 * so the waiting service's retry succeeds.
 */
#include "platform/engine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/local_socket.h"
#include "platform/paths.h"

namespace corvane::platform {

namespace {

// The request text and the role words written into the lock file; AcquireTakingOver looks for the
// interface word in the holder text.
constexpr const char* kStopRequest = "stop-engine";
constexpr const char* kInterfaceWord = "interface";
constexpr const char* kServiceWord = "service";

}  // namespace

EngineLock::EngineLock(std::string dataFolder) : folder_(std::move(dataFolder)) {}

EngineLock::~EngineLock() {
    Release();
}

std::string EngineLock::LockPath() const {
    return JoinPath(folder_, "engine.lock");
}
std::string EngineLock::SocketPath() const {
    return JoinPath(folder_, "engine.sock");
}

// Reads at most 63 bytes, enough for a pid and a role word. A missing or unreadable file gives an
// empty text, and trailing newlines or NULs are cut, so "1234 interface\n" becomes "1234
// interface".
std::string EngineLock::Holder() const {
    int fd = ::open(LockPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    std::string text(buf, n > 0 ? static_cast<size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    return text;
}

Result<void> EngineLock::TryAcquire(EngineRole role) {
    // A repeat call while holding the lock succeeds without rewriting anything.
    if (fd_ >= 0) return {};
    // Group-writable, so the service and the administrator's window share it.
    bool busy = false;
    Result<int> lock = TryLockFile(LockPath(), 0660, &busy);
    if (!lock) {
        // Only a lock held elsewhere gets the holder message; an open failure passes on
        // TryLockFile's reason.
        if (!busy) return Fail(lock.error());
        std::string holder = Holder();
        const size_t blank = holder.find(' ');
        // Example: holder "1234 service" becomes "1234, service", giving "(pid 1234, service)".
        if (blank != std::string::npos) holder.replace(blank, 1, ", ");
        return Fail("another Corvane engine" +
                    (holder.empty() ? std::string() : " (pid " + holder + ")") +
                    " is already receiving syslog for " + folder_);
    }
    const int fd = *lock;
    struct stat st {};
    // Only the file's owner may change its mode, and the creation mode was cut by the umask, so it
    // is set again here.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) ::fchmod(fd, 0660);
    const std::string holder = std::to_string(::getpid()) + " " +
                               (role == EngineRole::Service ? kServiceWord : kInterfaceWord) + "\n";
    // Truncating first keeps a shorter holder line from leaving a tail of the previous one.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::pwrite(fd, holder.data(), holder.size(), 0);
        (void)written;  // the pid is for messages only
    }
    fd_ = fd;
    // If listening fails, listener_ stays -1: the lock still counts, but no service can ask this
    // engine to stop.
    if (role == EngineRole::Interface) listener_ = ListenLocal(SocketPath()).value_or(-1);
    return {};
}

Result<void> EngineLock::AcquireTakingOver(EngineRole role, int timeoutMs) {
    Result<void> acquired = TryAcquire(role);
    // Only a holder text naming an interface is asked. A service holder or an empty text returns
    // the first failure unchanged.
    if (acquired || Holder().find(kInterfaceWord) == std::string::npos) return acquired;
    if (Result<std::string> asked = AskLocal(SocketPath(), kStopRequest, timeoutMs); !asked) {
        return Fail(acquired.error() + " (" + asked.error() + ")");
    }
    // Polls every 20 ms until the old engine's Release drops the lock or timeoutMs passes, and
    // returns the last TryAcquire result. Counting the wait for the reply, the whole call can take
    // up to twice timeoutMs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        acquired = TryAcquire(role);
        if (acquired || std::chrono::steady_clock::now() >= until) return acquired;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void EngineLock::Release() {
    // The socket goes first, so no new stop request reaches a closing engine. Truncating empties
    // the holder text before close drops the flock.
    if (listener_ >= 0) {
        ::unlink(SocketPath().c_str());
        ::close(listener_);
        listener_ = -1;
    }
    if (fd_ >= 0) {
        if (::ftruncate(fd_, 0) != 0) {
        }
        ::close(fd_);  // closing drops the flock
        fd_ = -1;
    }
}

// Drains every waiting connection. Rejected ones are skipped, and -1 means none is left. Each
// accepted request gets "stopping" or "unknown", and the result is true if any of them was the
// stop request.
bool EngineLock::TakeStopRequest() {
    bool asked = false;
    for (;;) {
        std::string text;
        int connection = AcceptLocal(listener_, ::getuid(), 500, &text);
        if (connection == kLocalRejected) continue;
        if (connection < 0) break;
        const bool stop = text == kStopRequest;
        asked = asked || stop;
        ReplyLocal(connection, stop ? "stopping" : "unknown");
    }
    return asked;
}

}  // namespace corvane::platform
