/*
 * Accepts connections on one listening socket and wraps each in a StreamConnection with a RELP
 * session or plain framer as its decoder. Each connection is registered with the shared epoll
 * context as a Slot keyed by descriptor. Serve reads, answers and then serves again, watches for
 * writes or closes, and Acknowledge answers RELP senders once the intake settles more messages.
 * Sweep resumes paused accepting and closes idle or slow-handshake connections. Every close goes
 * through Close, which keeps slots_, owing_, perAddress_ and the context's registrations in step.
 */
#include "engine/stream_listener.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/relp_session.h"
#include "engine/stream_framing.h"

namespace corvane {

namespace {

// Connections taken per wake-up, so a flood of them leaves the rest a turn.
constexpr int kAcceptsPerWake = 256;
// The longest a client may take for its TLS handshake.
constexpr int kHandshakeSeconds = 30;

// Puts the frames of one connection into the intake with its sender and time.
class ToIntake : public FrameSink {
public:
    ToIntake(IntakeSink& sink, const IpAddress& from, std::time_t when)
        : sink_(sink), from_(from), when_(when) {}
    void OnFrame(std::string_view frame) override { sink_.Take(frame, from_, when_); }

private:
    IntakeSink& sink_;
    // A reference, so a ToIntake must not outlive the address it was built with; each one is a
    // local used within a single call.
    const IpAddress& from_;
    std::time_t when_;
};

}  // namespace

StreamListener::StreamListener(const ListenSpec& spec, int fd,
                               std::shared_ptr<const TlsServerContext> tls, IntakeContext& context)
    : Listener(spec, fd, context), tls_(std::move(tls)) {}

StreamListener::~StreamListener() {
    // Each slot is unregistered before its partial frame is delivered; the slots and their sockets
    // go when slots_ is destroyed.
    for (auto& [fd, slot] : slots_) {
        context_.Forget(slot.get());
        context_.Unwatch(fd);
        ToIntake sink(context_.sink, slot->connection->Peer(), context_.now);
        slot->connection->Finish(sink);
    }
}

void StreamListener::Update(const ListenSpec& spec, std::shared_ptr<const TlsServerContext> tls) {
    spec_ = spec;
    // A null context keeps the current one; open connections keep the context they were made with
    // through their own shared pointer.
    if (tls) tls_ = std::move(tls);
}

int StreamListener::HandshakeSeconds() const {
    // Example: idle_timeout 10 gives 10 s, 60 gives 30 s, and 0 (no idle limit) gives 30 s.
    return spec_.idleSeconds > 0 ? std::min(spec_.idleSeconds, kHandshakeSeconds)
                                 : kHandshakeSeconds;
}

void StreamListener::Note(const IpAddress& peer, const std::string& what) {
    context_.notes.Report(DescribeListener(spec_) + ": connection from " + peer.Text() + " " +
                          what);
}

void StreamListener::PauseAccepting() {
    // The listening socket stays readable: watching it now would spin.
    context_.Unwatch(fd_);
    acceptPausedUntil_ = context_.now + 1;
}

void StreamListener::OnReady(uint32_t) {
    // After the budget the socket is still watched and readable, so the remaining connections are
    // taken on a later wake.
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == EINTR || err == ECONNABORTED) continue;
            if (err == EAGAIN || err == EWOULDBLOCK) return;
            context_.notes.Report(DescribeListener(spec_) + ": cannot take more connections: " +
                                  std::strerror(err) + " (trying again in a second)");
            // An error such as running out of descriptors would recur on every wake, so accepting
            // pauses for a second instead.
            PauseAccepting();
            return;
        }
        Accept(fd, IpAddress::FromSockaddr(reinterpret_cast<sockaddr*>(&address), length));
    }
}

void StreamListener::Accept(int fd, const IpAddress& peer) {
    // operator[] adds a zero count for a new address; a refusal removes it again so refused peers
    // leave no entries.
    int& fromPeer = perAddress_[peer];
    std::string refused;
    // Example: with max_connections_per_address 2 and two open from this address, a third is
    // refused and closed at once.
    if (slots_.size() >= static_cast<size_t>(spec_.maxConnections)) {
        refused =
            "refused: " + std::to_string(slots_.size()) + " connections are open (max_connections)";
    } else if (fromPeer >= spec_.maxPerAddress) {
        refused = "refused: " + std::to_string(fromPeer) +
                  " connections from this address are open (max_connections_per_address)";
    }
    if (!refused.empty()) {
        if (fromPeer == 0) perAddress_.erase(peer);
        ::close(fd);
        Note(peer, refused);
        return;
    }
    // Dead peers that never say goodbye are found by the system in time.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    const auto maxFrame = static_cast<size_t>(spec_.maxFrame);
    std::unique_ptr<StreamDecoder> decoder;
    if (spec_.protocol == ListenProtocol::Relp) {
        decoder = std::make_unique<RelpSession>(maxFrame, context_.sink);
    } else {
        decoder = std::make_unique<StreamFramer>(maxFrame);
    }
    auto connection =
        std::make_unique<StreamConnection>(fd, peer, std::move(decoder), tls_, context_.now);
    auto slot = std::make_unique<Slot>(*this, std::move(connection));
    Slot* raw = slot.get();
    // Registration uses the slot's address, which stays the same when the unique_ptr moves into
    // slots_.
    if (!context_.Watch(fd, EPOLLIN, raw)) {
        Note(peer, std::string("closed: cannot watch it: ") + std::strerror(errno));
        perAddress_.erase(peer);
        return;  // the connection closes its socket
    }
    ++fromPeer;
    slots_.emplace(fd, std::move(slot));
}

void StreamListener::Serve(Slot& slot, uint32_t) {
    StreamConnection& c = *slot.connection;
    ToIntake sink(context_.sink, c.Peer(), context_.now);
    const StreamConnection::Outcome outcome = c.Read(context_.buffer, sink, context_.now);
    // TakeCutFrames resets the count on every call, and cutNoted limits the note to one per
    // connection.
    if (c.TakeCutFrames() > 0 && !c.cutNoted) {
        c.cutNoted = true;
        Note(c.Peer(), "sent a frame longer than " + std::to_string(spec_.maxFrame) +
                           " bytes (max_frame_size); it is cut there and the rest skipped "
                           "(noted once per connection)");
    }
    // Answers go out before the outcome is acted on; when Answer closed the slot, it is already
    // destroyed and must not be touched.
    if (outcome != StreamConnection::Outcome::Failed && !Answer(slot, context_.sink.Settled())) {
        return;
    }
    switch (outcome) {
        case StreamConnection::Outcome::More:
            context_.Again(&slot);
            break;
        case StreamConnection::Outcome::Waiting:
            WatchWrites(slot);
            break;
        case StreamConnection::Outcome::Ended:
            // Ended delivers a partial frame to the intake; Failed closes without Finish, so a
            // partial frame is dropped.
            Close(slot, {}, true);
            break;
        case StreamConnection::Outcome::Failed:
            Close(slot, "closed: " + c.Why(), false);
            break;
    }
}

bool StreamListener::Answer(Slot& slot, uint64_t settled) {
    StreamConnection& c = *slot.connection;
    if (c.Answer(settled) == StreamConnection::Outcome::Failed) {
        Close(slot, "closed: " + c.Why(), false);
        return false;
    }
    // owing_ holds the slots whose decoders wait for settlement, so Acknowledge visits only those.
    if (c.Owes()) {
        owing_.insert(&slot);
    } else {
        owing_.erase(&slot);
    }
    // A RELP session that ended and has its last answer written closes without Finish.
    if (c.Done()) {
        Close(slot, {}, false);
        return false;
    }
    return true;
}

void StreamListener::WatchWrites(Slot& slot) {
    StreamConnection& c = *slot.connection;
    if (c.WantsWrite() == slot.watchingWrite) return;
    slot.watchingWrite = c.WantsWrite();
    context_.Change(c.fd(), slot.watchingWrite ? EPOLLIN | EPOLLOUT : EPOLLIN, &slot);
}

void StreamListener::Acknowledge(uint64_t settled) {
    if (owing_.empty()) return;
    // Answer can close a slot and erase it from owing_, so the set is copied before iterating.
    const std::vector<Slot*> owing(owing_.begin(), owing_.end());
    for (Slot* slot : owing) {
        if (Answer(*slot, settled)) WatchWrites(*slot);
    }
}

void StreamListener::Close(Slot& slot, const std::string& why, bool finish) {
    StreamConnection& c = *slot.connection;
    const IpAddress peer = c.Peer();
    std::string note = why;
    if (finish) {
        ToIntake sink(context_.sink, peer, context_.now);
        const uint64_t missing = c.Finish(sink);
        // When why is empty the note begins "ended 12 bytes short…"; otherwise that text follows
        // why after "; it ".
        if (missing > 0) {
            note += std::string(note.empty() ? "" : "; it ") + "ended " + std::to_string(missing) +
                    " bytes short of its last frame, which is kept as it came";
        }
    }
    if (!note.empty()) Note(peer, note);
    // The context and owing_ drop their pointers before the slot is destroyed, and the descriptor
    // is unwatched before the erase closes it.
    context_.Forget(&slot);
    owing_.erase(&slot);
    context_.Unwatch(c.fd());
    auto it = perAddress_.find(peer);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
    slots_.erase(c.fd());  // closes the socket
}

void StreamListener::Sweep(std::time_t now) {
    if (acceptPausedUntil_ != 0 && now >= acceptPausedUntil_) {
        acceptPausedUntil_ = 0;
        context_.Watch(fd_, EPOLLIN, this);
    }
    // Expired slots are collected first because Close erases from slots_, which would break this
    // loop.
    std::vector<std::pair<Slot*, std::string>> expired;
    for (auto& [fd, slot] : slots_) {
        const StreamConnection& c = *slot->connection;
        if (c.Handshaking()) {
            // The handshake limit runs from Opened, so a client still sending handshake bytes
            // times out anyway; the idle limit runs from LastActive and applies only when
            // idle_timeout is above 0.
            if (now - c.Opened() >= HandshakeSeconds()) {
                expired.emplace_back(slot.get(),
                                     "closed: the TLS handshake did not finish within " +
                                         std::to_string(HandshakeSeconds()) + " s");
            }
        } else if (spec_.idleSeconds > 0 && now - c.LastActive() >= spec_.idleSeconds) {
            expired.emplace_back(slot.get(), "closed: nothing came for " +
                                                 std::to_string(spec_.idleSeconds) +
                                                 " s (idle_timeout)");
        }
    }
    for (auto& [slot, why] : expired) Close(*slot, why, true);
}

}  // namespace corvane
