#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace corvane::smtp {

using Clock = std::chrono::steady_clock;

enum class IoStatus { Ok, Timeout, Closed, Error };

// PEM files of a TLS client: the CA that signs the server's certificate
// (empty: the system store) and an optional certificate with its key.
struct TlsClientFiles {
    std::string ca;
    std::string certificate;
    std::string key;
};

// One TCP connection to the mail server, plain or under TLS. Every wait is
// bounded by a deadline, so a silent or endless peer cannot hold a worker.
class Transport {
public:
    Transport() = default;
    ~Transport() { Close(); }
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Resolves the host (IPv4 or IPv6) and connects before the deadline.
    Result<void> Connect(const std::string& host, uint16_t port, Clock::time_point deadline);

    // True when the peer has sent something (or closed) within the wait; reads nothing.
    bool WaitReadable(std::chrono::milliseconds wait) const;

    // TLS 1.2 or newer; verifies the chain against the default trust store and
    // the certificate against `host`. `security` is "SSL" or "TLS".
    Result<void> StartTls(const std::string& security, const std::string& host,
                          Clock::time_point deadline);
    // The same with a CA file of its own and a client certificate.
    Result<void> StartTls(const TlsClientFiles& files, const std::string& host,
                          Clock::time_point deadline);

    IoStatus SendAll(std::string_view data, Clock::time_point deadline);
    // Appends what is waiting (at least one byte) to `out`.
    IoStatus Receive(std::string& out, Clock::time_point deadline);

    // Ends our side (close_notify under TLS, then FIN) and waits for the peer
    // to end its own, then closes. True when the peer closed cleanly in time,
    // which tells that it read everything we sent.
    bool CloseGracefully(Clock::time_point deadline);

    // Dotted IPv4 address of the peer, empty when it cannot be read.
    std::string PeerAddress() const;
    bool secure() const { return ssl_ != nullptr; }
    void Close();

private:
    // Waits for the socket to become ready for `events` (poll flags).
    IoStatus WaitFor(short events, Clock::time_point deadline) const;

    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
};

// Holds SIGPIPE off this thread while it lives: OpenSSL writes to the socket
// with write(), and a peer gone away must fail the delivery, not end the process.
// A SIGPIPE raised meanwhile is taken back before the old mask returns.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    bool wasBlocked_ = false;
};

// The local host's name for EHLO: its canonical name when that resolves.
std::string LocalHostName();

}  // namespace corvane::smtp
