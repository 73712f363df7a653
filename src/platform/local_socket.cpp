/*
 * Request/reply exchanges over SOCK_SEQPACKET Unix sockets, plus a file lock taken without
 * waiting; EngineLock builds on these pieces. AcceptLocal drains a listener from ListenLocal: it
 * checks the peer's uid and reads one message, and the caller then answers with ReplyLocal.
 * AskLocal is the client side, sending one message and waiting for one reply. Because each send is
 * one message, a single recv of up to 512 bytes reads a whole request or reply.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/safe_file.h"
#include "platform/unix_socket.h"

namespace corvane::platform {

namespace {

// Returns false on a timeout or a poll error. Only EINTR retries, and then with the full timeout
// again.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

bool ReadMessage(int fd, int timeoutMs, std::string* text) {
    if (!WaitReadable(fd, timeoutMs)) return false;
    char buf[512];
    // MSG_DONTWAIT keeps recv from blocking. An n of 0 means the peer closed without sending,
    // which counts as no message. A message longer than 512 bytes is cut to that length.
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return false;
    text->assign(buf, static_cast<size_t>(n));
    return true;
}

}  // namespace

Result<int> ListenLocal(const std::string& path) {
    // Checked first, so an over-long path fails with a clear reason before anything is unlinked.
    if (!UnixAddressOf(path)) return Fail("socket path too long: " + path);
    ::unlink(path.c_str());  // the caller holds the lock, so a socket file left here is stale
    // Only the owner connects (root passes anyway).
    const int fd = ListenUnix(path, SOCK_SEQPACKET, 0600, 8);
    if (fd < 0) return Fail("cannot listen on " + path + ": " + std::strerror(errno));
    return fd;
}

Result<std::string> AskLocal(const std::string& path, const std::string& request, int timeoutMs,
                             bool* listening) {
    if (!UnixAddressOf(path)) return Fail("socket path too long: " + path);
    const int fd = ConnectUnix(path, SOCK_SEQPACKET);
    // listening says only whether connect worked; a send or reply failure after that still leaves
    // it true.
    if (listening) *listening = fd >= 0;
    if (fd < 0) return Fail("cannot reach " + path + ": " + std::strerror(errno));
    // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        const std::string why = "cannot send to " + path + ": " + std::strerror(errno);
        ::close(fd);
        return Fail(why);
    }
    std::string answer;
    const bool answered = ReadMessage(fd, timeoutMs, &answer);
    ::close(fd);
    if (!answered) return Fail("no answer from " + path);
    return answer;
}

int AcceptLocal(int listener, uid_t allowedUid, int timeoutMs, std::string* request) {
    // On a non-blocking listener with no connection waiting, accept4 fails and the result is -1.
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return -1;
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the uid the peer had when it connected. Only root and allowedUid pass, and
    // a peer that sends nothing within timeoutMs is dropped too.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        (cred.uid != 0 && cred.uid != allowedUid) || !ReadMessage(fd, timeoutMs, request)) {
        ::close(fd);
        return kLocalRejected;
    }
    return fd;
}

Result<int> TryLockFile(const std::string& path, mode_t mode, bool* busy) {
    *busy = false;
    // A FIFO or a link planted under the name must neither hang nor lead elsewhere.
    int fd = OpenRegularFile(path, O_RDWR | O_CREAT, mode);
    if (fd < 0) return Fail("cannot open " + path + ": " + std::strerror(errno));
    // LOCK_NB fails at once with EWOULDBLOCK when another descriptor holds the lock. busy is set
    // only for that errno and errno is saved before close can overwrite it, so other errors stay
    // plain failures.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        ::close(fd);
        *busy = saved == EWOULDBLOCK;
        return Fail("cannot lock " + path + ": " + std::strerror(saved));
    }
    return fd;
}

// Send errors are ignored; the asker treats a missing reply as a failure on its side.
void ReplyLocal(int connection, const std::string& reply) {
    ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(connection);
}

}  // namespace corvane::platform
