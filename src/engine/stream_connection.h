#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>

#include "engine/ip_address.h"
#include "engine/stream_framing.h"

typedef struct ssl_st SSL;

namespace corvane {

class TlsServerContext;

// One TCP or TLS connection of a listener: its socket, its TLS session and
// the frame it is in the middle of. Reading never blocks; a sender that
// stops half way through a frame holds only that part.
class StreamConnection {
public:
    // Takes `fd` (non-blocking, connected); with `tls` the TLS handshake runs first.
    StreamConnection(int fd, const IpAddress& peer, size_t maxFrame,
                     std::shared_ptr<const TlsServerContext> tls, std::time_t now);
    ~StreamConnection();  // closes the socket
    StreamConnection(const StreamConnection&) = delete;
    StreamConnection& operator=(const StreamConnection&) = delete;

    enum class Outcome {
        Waiting,  // nothing more to read now
        More,     // the read budget is used up and more is waiting
        Ended,    // the peer closed the connection
        Failed,   // the connection must close; Why() says why
    };
    // Reads up to `buffer.size()` bytes and frames them into `sink`.
    Outcome Read(std::span<char> buffer, FrameSink& sink, std::time_t now);

    // The connection is closing: a partial frame still becomes a message.
    // Returns how many bytes an octet-counted partial frame lacked.
    uint64_t Finish(FrameSink& sink) { return framer_.Finish(sink); }

    int fd() const { return fd_; }
    const IpAddress& Peer() const { return peer_; }
    bool Handshaking() const { return handshaking_; }
    // The TLS handshake waits until the socket takes more bytes.
    bool WantsWrite() const { return wantsWrite_; }
    std::time_t LastActive() const { return lastActive_; }
    std::time_t Opened() const { return opened_; }
    const std::string& Why() const { return why_; }
    size_t TakeCutFrames() { return framer_.TakeCutFrames(); }
    bool MidFrame() const { return framer_.MidFrame(); }

    // Set once a cut frame has been noted, so it is noted once per connection.
    bool cutNoted = false;

private:
    Outcome Handshake();
    Outcome ReadPlain(std::span<char> buffer, FrameSink& sink);
    Outcome ReadTls(std::span<char> buffer, FrameSink& sink);
    Outcome Feed(std::span<char> bytes, FrameSink& sink);
    Outcome Fail(std::string why);

    int fd_;
    IpAddress peer_;
    StreamFramer framer_;
    std::shared_ptr<const TlsServerContext> tls_;
    SSL* ssl_ = nullptr;
    bool handshaking_ = false;
    bool wantsWrite_ = false;
    std::time_t opened_;
    std::time_t lastActive_;
    std::string why_;
};

}  // namespace corvane
