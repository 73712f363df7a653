/*
 * Keeps one running window per user. The first process takes an flock on a lock file in the user's
 * runtime folder and listens on a local socket beside it; later processes fail to get the lock and
 * send "show" to that socket. RuntimeFolder picks the folder and TryBecomePrimary takes the lock.
 * AskPrimaryToShow sends the request with retries, and TakeRequests drains waiting requests for
 * the primary's loop. The destructor removes the socket file only when this process holds the
 * listener.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/local_socket.h"
#include "platform/paths.h"

namespace corvane::platform {

namespace {

constexpr const char* kShow = "show";
constexpr int kReplyTimeoutMs = 2000;
constexpr int kRetryForMs = 3000;

bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    // Private means a real directory, not a link, owned by the real uid, with no group or other
    // permission bits.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

Result<std::string> RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR must be absolute, a directory and owned by the real uid; otherwise the /tmp
    // folder is used.
    if (xdg && *xdg == '/') {
        struct stat st {};
        if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return xdg;
    }
    const std::string fallback = "/tmp/corvane-" + std::to_string(::getuid());
    ::mkdir(fallback.c_str(), 0700);
    // Someone else may have made it first, to catch our socket: refuse it then.
    if (IsPrivateFolder(fallback)) return fallback;
    return Fail(fallback + " is not a private folder of this user");
}

SingleInstance::SingleInstance(std::string folder) : folder_(std::move(folder)) {
    // A given folder is used as it is. Otherwise a failure is kept in folderError_ and reported by
    // TryBecomePrimary.
    if (!folder_.empty()) return;
    Result<std::string> runtime = RuntimeFolder();
    if (runtime) {
        folder_ = std::move(runtime).value();
    } else {
        folderError_ = runtime.error();
    }
}

SingleInstance::~SingleInstance() {
    if (listener_ >= 0) {
        ::unlink(SocketPath().c_str());
        ::close(listener_);
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string SingleInstance::LockPath() const {
    return JoinPath(folder_, "corvane.lock");
}
std::string SingleInstance::SocketPath() const {
    return JoinPath(folder_, "corvane.sock");
}

Result<bool> SingleInstance::TryBecomePrimary() {
    // Once the lock is held, repeated calls return true.
    if (lockFd_ >= 0) return true;
    if (folder_.empty()) return Fail(folderError_);
    bool busy = false;
    Result<int> lock = TryLockFile(LockPath(), 0600, &busy);
    if (!lock) {
        // busy means another process holds the lock, so this one is secondary: false, not an
        // error.
        if (busy) return false;
        return Fail(lock.error());
    }
    lockFd_ = *lock;
    // Without the socket this process still is the only one; a later start
    // just cannot bring it forward.
    listener_ = ListenLocal(SocketPath()).value_or(-1);
    return true;
}

Result<void> SingleInstance::AskPrimaryToShow() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRetryForMs);
    for (;;) {
        bool listening = false;
        Result<std::string> reply = AskLocal(SocketPath(), kShow, kReplyTimeoutMs, &listening);
        if (reply) return {};
        // A primary that hangs up unanswered refuses us; only a missing one is waited for.
        if (listening || std::chrono::steady_clock::now() >= until) return Fail(reply.error());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<InstanceRequest> SingleInstance::TakeRequests() {
    std::vector<InstanceRequest> requests;
    if (listener_ < 0) return requests;
    for (;;) {
        std::string text;
        // Each pass handles one connection from a peer with the same uid. A rejected peer is
        // skipped, and any other negative result ends the loop.
        int connection = AcceptLocal(listener_, ::getuid(), 500, &text);
        if (connection == kLocalRejected) continue;  // a refused or silent peer
        if (connection < 0) break;
        if (text == kShow) {
            requests.push_back(InstanceRequest::Show);
            ReplyLocal(connection, "ok");
        } else {
            // Any other text gets "unknown" and adds no request.
            ReplyLocal(connection, "unknown");
        }
    }
    return requests;
}

}  // namespace corvane::platform
