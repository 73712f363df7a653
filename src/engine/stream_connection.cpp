/*
 * Drives one accepted non-blocking socket, optionally under a server TLS session, between the
 * network and a StreamDecoder. Read finishes the TLS handshake first. It then reads plain or
 * decrypted bytes into the caller's buffer and feeds them to the decoder, which emits frames into
 * the sink. Answer collects the decoder's replies in out_ and writes what the socket takes,
 * keeping the rest. The first failure is kept in why_, after which Read and Answer only return
 * Failed.
 */
#include "engine/stream_connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/tls_context.h"

namespace corvane {

StreamConnection::StreamConnection(int fd, const IpAddress& peer,
                                   std::unique_ptr<StreamDecoder> decoder,
                                   std::shared_ptr<const TlsServerContext> tls, std::time_t now)
    : fd_(fd),
      peer_(peer),
      decoder_(std::move(decoder)),
      tls_(std::move(tls)),
      opened_(now),
      lastActive_(now) {
    if (tls_) {
        ssl_ = tls_->NewSession(fd_);
        handshaking_ = true;
        // A session that cannot be created leaves why_ set, so the first Read returns Failed and
        // the listener closes the connection.
        if (!ssl_) Fail("cannot start a TLS session: " + TakeTlsError("unknown reason"));
    }
}

StreamConnection::~StreamConnection() {
    SSL_free(ssl_);  // never a shutdown: the peer only ever sends
    ::close(fd_);
}

StreamConnection::Outcome StreamConnection::Fail(std::string why) {
    why_ = std::move(why);
    return Outcome::Failed;
}

StreamConnection::Outcome StreamConnection::Read(std::span<char> buffer, FrameSink& sink,
                                                 std::time_t now) {
    if (!why_.empty()) return Outcome::Failed;
    lastActive_ = now;
    if (!ssl_) return ReadPlain(buffer, sink);
    if (handshaking_) {
        const Outcome o = Handshake();
        // A handshake that completes here falls through to ReadTls, so application data that
        // arrived with it is read in the same call.
        if (handshaking_ || o == Outcome::Failed) return o;
    }
    return ReadTls(buffer, sink);
}

StreamConnection::Outcome StreamConnection::Handshake() {
    // Clears the thread's OpenSSL error queue so SSL_get_error and TakeTlsError see only this
    // call's errors.
    ERR_clear_error();
    const int r = SSL_do_handshake(ssl_);
    if (r == 1) {
        handshaking_ = false;
        wantsWrite_ = false;
        // PeerAllowed runs once the handshake has completed; a refusal fails the connection before
        // any application data is read.
        const Result<void> allowed = tls_->PeerAllowed(ssl_);
        if (!allowed) return Fail("the peer is refused: " + allowed.error());
        return Outcome::Waiting;
    }
    switch (SSL_get_error(ssl_, r)) {
        case SSL_ERROR_WANT_READ:
            wantsWrite_ = false;
            return Outcome::Waiting;
        case SSL_ERROR_WANT_WRITE:
            // WantsWrite then reports true, so the listener adds EPOLLOUT until the handshake can
            // send.
            wantsWrite_ = true;
            return Outcome::Waiting;
        case SSL_ERROR_SYSCALL:
            // errno 0 or ECONNRESET means the peer went away; unlike in ReadTls this is a failure,
            // since no session was ever set up.
            if (errno != 0 && errno != ECONNRESET) {
                return Fail(std::string("TLS handshake failed: ") + std::strerror(errno));
            }
            return Fail("the peer closed the connection during the TLS handshake");
        default:
            return Fail("TLS handshake failed: " + TakeTlsError("unknown reason"));
    }
}

StreamConnection::Outcome StreamConnection::Feed(std::span<char> bytes, FrameSink& sink) {
    if (!decoder_->Feed({bytes.data(), bytes.size()}, sink)) return Fail(decoder_->Error());
    return Outcome::More;
}

StreamConnection::Outcome StreamConnection::ReadPlain(std::span<char> buffer, FrameSink& sink) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        // With a 65536-byte buffer, a 65536-byte read returns More and the listener calls again,
        // while a 300-byte read returns Waiting.
        if (n > 0) {
            if (Feed(buffer.first(static_cast<size_t>(n)), sink) == Outcome::Failed) {
                return Outcome::Failed;
            }
            // A short read drained the socket; a full one may have left more.
            return static_cast<size_t>(n) == buffer.size() ? Outcome::More : Outcome::Waiting;
        }
        // Zero is an orderly close; ECONNRESET below is treated the same, as an end rather than a
        // failure.
        if (n == 0) return Outcome::Ended;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Outcome::Waiting;
        if (errno == ECONNRESET) return Outcome::Ended;
        return Fail(std::string("cannot read: ") + std::strerror(errno));
    }
}

StreamConnection::Outcome StreamConnection::ReadTls(std::span<char> buffer, FrameSink& sink) {
    wantsWrite_ = false;
    size_t used = 0;
    // Fills the buffer over several SSL_read calls, each into the unused tail: 4000 then 3000
    // bytes into an 8192-byte buffer leave 1192 for the next call.
    while (used < buffer.size()) {
        ERR_clear_error();
        const int n = SSL_read(ssl_, buffer.data() + used, static_cast<int>(buffer.size() - used));
        if (n > 0) {
            if (Feed(buffer.subspan(used, static_cast<size_t>(n)), sink) == Outcome::Failed) {
                return Outcome::Failed;
            }
            used += static_cast<size_t>(n);
            continue;
        }
        switch (SSL_get_error(ssl_, n)) {
            case SSL_ERROR_WANT_READ:
                return Outcome::Waiting;
            case SSL_ERROR_WANT_WRITE:
                wantsWrite_ = true;
                return Outcome::Waiting;
            case SSL_ERROR_ZERO_RETURN:
                return Outcome::Ended;
            case SSL_ERROR_SYSCALL:
                // errno 0 or ECONNRESET is taken as the peer going away without a TLS close, an
                // ordinary end.
                if (errno == 0 || errno == ECONNRESET) return Outcome::Ended;
                return Fail(std::string("cannot read: ") + std::strerror(errno));
            default:
                return Fail("TLS failed: " + TakeTlsError("unknown reason"));
        }
    }
    // OpenSSL may hold decrypted bytes the socket no longer signals.
    return Outcome::More;
}

StreamConnection::Outcome StreamConnection::Answer(uint64_t settled) {
    if (!why_.empty()) return Outcome::Failed;
    decoder_->Answer(settled, out_);
    if (out_.empty() || handshaking_) return Outcome::Waiting;
    return Write();
}

StreamConnection::Outcome StreamConnection::Write() {
    size_t done = 0;
    Outcome outcome = Outcome::Waiting;
    while (done < out_.size()) {
        const size_t left = out_.size() - done;
        if (ssl_) {
            ERR_clear_error();
            const int n = SSL_write(ssl_, out_.data() + done, static_cast<int>(left));
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            const int err = SSL_get_error(ssl_, n);
            // Either want means the socket is not ready now; the unsent bytes stay queued and the
            // outcome stays Waiting.
            if (err == SSL_ERROR_WANT_WRITE || err == SSL_ERROR_WANT_READ) break;
            outcome = Fail("cannot answer: " + TakeTlsError("TLS failed"));
            break;
        }
        // MSG_NOSIGNAL makes a write to a peer that has closed return EPIPE instead of raising
        // SIGPIPE, so it becomes an ordinary failure.
        const ssize_t n = ::send(fd_, out_.data() + done, left, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        outcome = Fail(std::string("cannot answer: ") + std::strerror(errno));
        break;
    }
    // Example: with 10000 bytes queued and 6000 sent before EAGAIN, the first 6000 are erased and
    // 4000 wait for the next Answer.
    out_.erase(0, done);
    // Keep no large buffer once the answers are out.
    if (out_.empty() && out_.capacity() > 4096) std::string().swap(out_);
    return outcome;
}

}  // namespace corvane
