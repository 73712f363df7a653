#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>

#include "config/ip_address.h"
#include "engine/stream_decoder.h"

typedef struct ssl_st SSL;

namespace corvane {

class TlsServerContext;

// One connection of a stream listener: its socket, its TLS session, its
// decoder (with the frame it is in the middle of) and the answers not yet
// written. Reading and writing never block; a sender that stops half way
// through a frame holds only that part.
class StreamConnection {
public:
    // Takes `fd` (non-blocking, connected); with `tls` the TLS handshake runs first.
    StreamConnection(int fd, const IpAddress& peer, std::unique_ptr<StreamDecoder> decoder,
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
    uint64_t Finish(FrameSink& sink) { return decoder_->Finish(sink); }

    // Puts the answers due for messages up to `settled` on their way and
    // writes what the socket takes; Failed when it cannot be written.
    Outcome Answer(uint64_t settled);
    bool Owes() const { return decoder_->Owes(); }
    // The peer ended its session and has every answer.
    bool Done() const { return decoder_->Done() && out_.empty(); }

    int fd() const { return fd_; }
    const IpAddress& Peer() const { return peer_; }
    bool Handshaking() const { return handshaking_; }
    // TLS or the answers wait until the socket takes more bytes.
    bool WantsWrite() const { return wantsWrite_ || !out_.empty(); }
    std::time_t LastActive() const { return lastActive_; }
    std::time_t Opened() const { return opened_; }
    const std::string& Why() const { return why_; }
    size_t TakeCutFrames() { return decoder_->TakeCutFrames(); }

    // Set once a cut frame has been noted, so it is noted once per connection.
    bool cutNoted = false;

private:
    Outcome Handshake();
    Outcome ReadPlain(std::span<char> buffer, FrameSink& sink);
    Outcome ReadTls(std::span<char> buffer, FrameSink& sink);
    Outcome Feed(std::span<char> bytes, FrameSink& sink);
    Outcome Fail(std::string why);
    Outcome Write();

    int fd_;
    IpAddress peer_;
    std::unique_ptr<StreamDecoder> decoder_;
    std::string out_;  // answers not yet written
    std::shared_ptr<const TlsServerContext> tls_;
    SSL* ssl_ = nullptr;
    bool handshaking_ = false;
    bool wantsWrite_ = false;
    std::time_t opened_;
    std::time_t lastActive_;
    std::string why_;
};

}  // namespace corvane
