/*
 * Provides the socket under an SMTP delivery with POSIX sockets and OpenSSL, where every blocking
 * wait stops at a caller's deadline. Connect makes the socket non-blocking, and each call that
 * would block goes through WaitFor, which polls until the deadline. The calls go in order:
 * Connect, then optionally StartTls, then SendAll and Receive, then CloseGracefully or Close. Once
 * ssl_ is set, reads and writes go through it instead of the raw socket. Close frees the SSL
 * object, its context and the descriptor, and the destructor runs it too.
 */
#include "actions/smtp_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "config/ip_address.h"

namespace corvane::smtp {
namespace {

void InitOpenSslOnce() {
    static std::once_flag once;
    // call_once runs the library setup a single time, even when several threads start TLS at once.
    std::call_once(once, [] { OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr); });
}

// Converts the deadline to poll's int milliseconds. A past deadline gives 0, so poll only checks
// readiness, and anything above 2^30 ms is capped so the cast cannot overflow.
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    return left.count() > 1 << 30 ? 1 << 30 : static_cast<int>(left.count());
}

std::string LastSslError() {
    // Takes the oldest queued error and clears the rest. An empty queue is reported as the peer
    // closing during the handshake.
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "connection closed during the handshake";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

bool IsIpLiteral(const std::string& host) {
    return IpAddress::Parse(host).has_value();
}

}  // namespace

IoStatus Transport::WaitFor(short events, Clock::time_point deadline) const {
    for (;;) {
        pollfd p{fd_, events, 0};
        int n = poll(&p, 1, RemainingMs(deadline));
        if (n > 0) return IoStatus::Ok;
        if (n == 0) return IoStatus::Timeout;
        // On EINTR, poll is restarted with the time left recomputed from the same deadline, so a
        // signal does not lengthen the wait.
        if (errno != EINTR) return IoStatus::Error;
    }
}

Result<void> Transport::Connect(const std::string& host, uint16_t port,
                                Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        return Fail("cannot resolve " + host + ": " + gai_strerror(rc));
    }
    std::string lastError = "no address";
    for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
        sockaddr_storage addr{};
        // The address is copied into sockaddr_storage, which fits either family, so the port can
        // be written without changing the resolver's list; the lookup passed no service, so the
        // port comes only from here.
        std::memcpy(&addr, ai->ai_addr, ai->ai_addrlen);
        if (ai->ai_family == AF_INET) {
            reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(port);
        } else {
            reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(port);
        }
        // Non-blocking from the start, so connect returns EINPROGRESS and the wait below can
        // honour the deadline. All addresses share that one deadline.
        fd_ = socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), ai->ai_addrlen) == 0) break;
        if (errno == EINPROGRESS) {
            IoStatus st = WaitFor(POLLOUT, deadline);
            int soError = 0;
            socklen_t len = sizeof soError;
            // A writable socket alone does not show success: SO_ERROR holds the outcome of the
            // pending connect, and 0 means it connected.
            if (st == IoStatus::Ok && getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                soError == 0) {
                break;
            }
            lastError =
                st == IoStatus::Timeout ? "timed out" : std::strerror(soError ? soError : errno);
        } else {
            lastError = std::strerror(errno);
        }
        // The failed socket is closed and fd_ reset, so fd_ < 0 after the loop means no address
        // connected.
        close(fd_);
        fd_ = -1;
    }
    freeaddrinfo(found);
    if (fd_ < 0) {
        return Fail("cannot connect to " + host + " port " + std::to_string(port) + ": " +
                    lastError);
    }
    return {};
}

bool Transport::WaitReadable(std::chrono::milliseconds wait) const {
    // Any poll event counts, including hang-up or error, so true does not promise readable data.
    return WaitFor(POLLIN, Clock::now() + wait) == IoStatus::Ok;
}

Result<void> Transport::StartTls(const std::string& security, const std::string& host,
                                 Clock::time_point deadline) {
    // Both accepted values lead to the same handshake, and any other text fails before the socket
    // is touched.
    if (security != "SSL" && security != "TLS") {
        return Fail("unknown security setting \"" + security + "\"");
    }
    return StartTls(TlsClientFiles{}, host, deadline);
}

Result<void> Transport::StartTls(const TlsClientFiles& files, const std::string& host,
                                 Clock::time_point deadline) {
    InitOpenSslOnce();
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (ctx_ == nullptr) {
        return Fail("TLS setup failed: " + LastSslError());
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    if (files.ca.empty()) {
        SSL_CTX_set_default_verify_paths(ctx_);
    } else if (SSL_CTX_load_verify_locations(ctx_, files.ca.c_str(), nullptr) != 1) {
        return Fail("cannot read the CA file " + files.ca + ": " + LastSslError());
    }
    // With SSL_VERIFY_PEER a chain that does not verify fails the handshake. The verify result is
    // read again below to name the reason.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    // Naming either file turns on client authentication, and both must then load.
    if (!files.certificate.empty() || !files.key.empty()) {
        if (SSL_CTX_use_certificate_chain_file(ctx_, files.certificate.c_str()) != 1) {
            return Fail("cannot read the certificate file " + files.certificate + ": " +
                        LastSslError());
        }
        if (SSL_CTX_use_PrivateKey_file(ctx_, files.key.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(ctx_) != 1) {
            return Fail("cannot use the key file " + files.key + ": " + LastSslError());
        }
    }
    ssl_ = SSL_new(ctx_);
    if (ssl_ == nullptr || SSL_set_fd(ssl_, fd_) != 1) {
        return Fail("TLS setup failed: " + LastSslError());
    }
    // ACCEPT_MOVING_WRITE_BUFFER lets a retried SSL_write pass the remaining data from a different
    // address than the first try.
    SSL_set_mode(ssl_, SSL_MODE_AUTO_RETRY | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // An IP literal is matched against the certificate's IP entries and sends no SNI. A name is
    // sent as SNI and matched against the certificate's host names.
    if (IsIpLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        SSL_set1_host(ssl_, host.c_str());
    }
    // Each WANT_READ or WANT_WRITE waits on the socket and retries SSL_connect. Any other error
    // leaves st as Error and ends the loop.
    for (;;) {
        int rc = SSL_connect(ssl_);
        if (rc == 1) return {};
        int err = SSL_get_error(ssl_, rc);
        IoStatus st = IoStatus::Error;
        if (err == SSL_ERROR_WANT_READ) st = WaitFor(POLLIN, deadline);
        if (err == SSL_ERROR_WANT_WRITE) st = WaitFor(POLLOUT, deadline);
        if (st == IoStatus::Ok) continue;
        if (st == IoStatus::Timeout) {
            return Fail("TLS handshake with " + host + " timed out");
        }
        // This is checked before the error queue, so a refused chain is reported by its verify
        // reason.
        long verify = SSL_get_verify_result(ssl_);
        if (verify != X509_V_OK) {
            ERR_clear_error();
            return Fail("certificate of " + host +
                        " refused: " + X509_verify_cert_error_string(verify));
        }
        return Fail("TLS handshake with " + host + " failed: " + LastSslError());
    }
}

IoStatus Transport::SendAll(std::string_view data, Clock::time_point deadline) {
    if (fd_ < 0) return IoStatus::Error;
    while (!data.empty()) {
        IoStatus st = IoStatus::Ok;
        if (ssl_ != nullptr) {
            ERR_clear_error();
            int n = SSL_write(ssl_, data.data(),
                              static_cast<int>(std::min<size_t>(data.size(), 1 << 20)));
            if (n > 0) {
                data.remove_prefix(static_cast<size_t>(n));
                continue;
            }
            int err = SSL_get_error(ssl_, n);
            // Under TLS a write may first need to read, hence the wait on POLLIN.
            if (err == SSL_ERROR_WANT_WRITE)
                st = WaitFor(POLLOUT, deadline);
            else if (err == SSL_ERROR_WANT_READ)
                st = WaitFor(POLLIN, deadline);
            else
                return IoStatus::Error;
        } else {
            // With MSG_NOSIGNAL, a peer that has gone away gives EPIPE here instead of a signal.
            ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n >= 0) {
                data.remove_prefix(static_cast<size_t>(n));
                continue;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return IoStatus::Error;
            st = WaitFor(POLLOUT, deadline);
        }
        if (st != IoStatus::Ok) return st;
    }
    return IoStatus::Ok;
}

IoStatus Transport::Receive(std::string& out, Clock::time_point deadline) {
    if (fd_ < 0) return IoStatus::Error;
    char buf[16384];
    for (;;) {
        IoStatus st;
        if (ssl_ != nullptr) {
            ERR_clear_error();
            // Returns after the first successful read, whatever its size; the caller decides
            // whether a reply is complete.
            int n = SSL_read(ssl_, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<size_t>(n));
                return IoStatus::Ok;
            }
            int err = SSL_get_error(ssl_, n);
            if (err == SSL_ERROR_WANT_READ)
                st = WaitFor(POLLIN, deadline);
            else if (err == SSL_ERROR_WANT_WRITE)
                st = WaitFor(POLLOUT, deadline);
            else if (err == SSL_ERROR_ZERO_RETURN)
                return IoStatus::Closed;
            else if (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
                return IoStatus::Closed;
            else
                return IoStatus::Error;
        } else {
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                out.append(buf, static_cast<size_t>(n));
                return IoStatus::Ok;
            }
            if (n == 0) return IoStatus::Closed;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return IoStatus::Error;
            st = WaitFor(POLLIN, deadline);
        }
        if (st != IoStatus::Ok) return st;
    }
}

bool Transport::CloseGracefully(Clock::time_point deadline) {
    if (fd_ < 0) return false;
    bool clean = false;
    if (ssl_ != nullptr) {
        ERR_clear_error();
        SSL_shutdown(ssl_);
    }
    // Half-close: the FIN tells the peer we are done while our read side stays open. The loop then
    // reads until the peer closes, which ends with ZERO_RETURN or recv returning 0.
    if (::shutdown(fd_, SHUT_WR) == 0) {
        // The peer reads to our end before it closes its own; anything it
        // sends back meanwhile is of no interest.
        std::string ignored;
        for (;;) {
            const IoStatus st = Receive(ignored, deadline);
            ignored.clear();
            if (st == IoStatus::Ok) continue;
            // Only an orderly close counts. A timeout or error still closes the socket but returns
            // false.
            clean = st == IoStatus::Closed;
            break;
        }
    }
    Close();
    return clean;
}

std::string Transport::PeerAddress() const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // The address is read into sockaddr_in only, so an IPv6 peer yields an empty string.
    if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        addr.sin_family != AF_INET) {
        return {};
    }
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text) ? text : "";
}

void Transport::Close() {
    if (ssl_ != nullptr) {
        // Sends close_notify without waiting for the peer's.
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (ctx_ != nullptr) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    ERR_clear_error();
}

SigpipeGuard::SigpipeGuard() {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocks SIGPIPE on this thread only and records whether it was already blocked.
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    wasBlocked_ = sigismember(&old, SIGPIPE) == 1;
}

SigpipeGuard::~SigpipeGuard() {
    // When SIGPIPE was blocked before, the mask and any pending SIGPIPE stay as they were.
    if (wasBlocked_) return;
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        timespec zero{0, 0};
        // With a zero timeout this takes back the pending SIGPIPE, so unblocking below does not
        // deliver it.
        sigtimedwait(&pipe, nullptr, &zero);
    }
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

std::string LocalHostName() {
    // The buffer is one byte larger than the size passed, so the name stays NUL-terminated even
    // when gethostname cuts it short.
    char name[261] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    std::string result = name;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // The lookup is IPv4 only. If it fails or gives no canonical name, the plain host name is
    // kept.
    if (getaddrinfo(name, nullptr, &hints, &found) == 0 && found != nullptr) {
        if (found->ai_canonname != nullptr && found->ai_canonname[0] != '\0') {
            result = found->ai_canonname;
        }
        freeaddrinfo(found);
    }
    return result;
}

}  // namespace corvane::smtp
