#include "monitor/monitor_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "monitor/monitor_context.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/stop_signal.h"
#include "platform/unix_socket.h"

namespace corvane {

namespace {

// Larger than any datagram the engine accepts, so no message is ever cut.
constexpr size_t kMessageBuffer = 70000;

// True when something accepts connections on the path right now.
bool SomeoneListens(const std::string& path) {
    const int fd = platform::ConnectUnix(path, SOCK_SEQPACKET);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

bool MonitorPeerAllowed(uid_t peerUid, gid_t peerGid, uid_t ownUid, gid_t folderGid) {
    return peerUid == 0 || peerUid == ownUid || peerGid == folderGid;
}

CSyslogScanThread::CSyslogScanThread(MonitorContext& app, IEventListTarget& target,
                                     std::string socketPath, const platform::StopSignal& stop)
    : app_(app), target_(target), path_(std::move(socketPath)), stop_(stop) {}

CSyslogScanThread::~CSyslogScanThread() {
    Join();
    if (listenFd_ >= 0) ::close(listenFd_);
}

Result<void> CSyslogScanThread::Start() {
    const std::string temp = path_ + "." + std::to_string(::getpid()) + ".new";
    if (!platform::UnixAddressOf(temp))
        return Fail("the monitor socket path " + path_ + " is too long");

    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return Fail(path_ + " exists and is not a socket; it is left alone");
        if (SomeoneListens(path_))
            return Fail("another Corvane window already listens on " + path_);
    }
    struct stat folder {};
    if (::stat(platform::FolderOf(path_).c_str(), &folder) == 0) folderGid_ = folder.st_gid;

    ::unlink(temp.c_str());
    // Bound under a private name and renamed over the old path, so the path
    // never names a half-made socket and a stale one is replaced in one step.
    // The mode is set again on the file without following a link: the group
    // may write the folder and could have put one under the private name.
    const int fd = platform::ListenUnix(temp, SOCK_SEQPACKET, 0660, 16);
    if (fd < 0 || !platform::SetOwnSocketMode(temp, 0660) ||
        ::rename(temp.c_str(), path_.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return Fail("cannot listen on " + path_ + ": " + why);
    }
    listenFd_ = fd;
    struct stat bound {};
    if (::lstat(path_.c_str(), &bound) == 0) {
        boundDev_ = bound.st_dev;
        boundIno_ = bound.st_ino;
    }
    server_ = std::thread([this] { Serve(); });
    return {};
}

void CSyslogScanThread::Join() {
    if (server_.joinable()) server_.join();
    {
        std::lock_guard lock(readersMutex_);
        for (Reader& r : readers_) {
            if (r.thread.joinable()) r.thread.join();
        }
        readers_.clear();
    }
    // Our socket goes with us; one that replaced it meanwhile stays.
    struct stat now {};
    if (boundIno_ != 0 && ::lstat(path_.c_str(), &now) == 0 && now.st_dev == boundDev_ &&
        now.st_ino == boundIno_) {
        ::unlink(path_.c_str());
    }
    boundIno_ = 0;
}

void CSyslogScanThread::ReapFinished() {
    std::lock_guard lock(readersMutex_);
    for (auto it = readers_.begin(); it != readers_.end();) {
        if (it->done.load()) {
            it->thread.join();
            it = readers_.erase(it);
        } else {
            ++it;
        }
    }
}

void CSyslogScanThread::Serve() {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    const uid_t ownUid = ::geteuid();
    for (;;) {
        int n = ::poll(fds, 2, 1000);
        if (n < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) break;
        ReapFinished();
        if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
        int conn = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) continue;
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            !MonitorPeerAllowed(cred.uid, cred.gid, ownUid, folderGid_)) {
            ::close(conn);
            continue;
        }
        std::lock_guard lock(readersMutex_);
        Reader& r = readers_.emplace_back();
        r.thread = std::thread([this, conn, &r] {
            Read(conn);
            r.done = true;
        });
    }
}

void CSyslogScanThread::Read(int fd) {
    std::vector<char> buffer(kMessageBuffer);
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents & POLLIN) break;
        ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;                                     // the engine closed its end
        if (static_cast<size_t>(got) > buffer.size()) continue;  // never apply half a message
        ApplyMonitorMessage(std::string_view(buffer.data(), static_cast<size_t>(got)), app_,
                            target_);
    }
    ::close(fd);
}

}  // namespace corvane
