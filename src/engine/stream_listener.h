#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/listener.h"
#include "engine/stream_connection.h"
#include "engine/tls_context.h"

namespace corvane {

// A TCP, TLS or RELP listener: takes connections within its limits, reads
// and decodes what they send, answers RELP senders once their messages are
// stored, and closes connections that fail, go idle or never finish their
// TLS handshake. One connection's trouble never touches another's frames.
class StreamListener : public Listener {
public:
    // `tls` is null for TCP.
    StreamListener(const ListenSpec& spec, int fd, std::shared_ptr<const TlsServerContext> tls,
                   IntakeContext& context);
    ~StreamListener() override;

    // A reload: new limits, and for TLS the context new connections get.
    void Update(const ListenSpec& spec, std::shared_ptr<const TlsServerContext> tls);

    void OnReady(uint32_t events) override;  // connections waiting to be taken
    void Sweep(std::time_t now) override;
    size_t Connections() const override { return slots_.size(); }
    void Acknowledge(uint64_t settled) override;

private:
    struct Slot : EpollClient {
        Slot(StreamListener& o, std::unique_ptr<StreamConnection> c)
            : owner(o), connection(std::move(c)) {}
        void OnReady(uint32_t events) override { owner.Serve(*this, events); }
        StreamListener& owner;
        std::unique_ptr<StreamConnection> connection;
        bool watchingWrite = false;
    };

    void Accept(int fd, const IpAddress& peer);
    void Serve(Slot& slot, uint32_t events);
    // Answers what is settled; false when the slot was closed.
    bool Answer(Slot& slot, uint64_t settled);
    void WatchWrites(Slot& slot);
    // Delivers a partial frame (when `finish`), notes `why` (unless empty) and closes.
    void Close(Slot& slot, const std::string& why, bool finish);
    void Note(const IpAddress& peer, const std::string& what);
    void PauseAccepting();
    int HandshakeSeconds() const;

    std::shared_ptr<const TlsServerContext> tls_;
    std::unordered_map<int, std::unique_ptr<Slot>> slots_;  // by descriptor
    std::unordered_map<IpAddress, int, IpAddress::Hash> perAddress_;
    std::unordered_set<Slot*> owing_;    // answers wait for messages to be stored
    std::time_t acceptPausedUntil_ = 0;  // 0: accepting
};

}  // namespace corvane
