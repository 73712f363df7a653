#pragma once

#include <ctime>
#include <string>

#include "config/listen_settings.h"
#include "engine/intake_context.h"

namespace corvane {

// One open listener of the engine, UDP or a stream protocol.
class Listener : public EpollClient {
public:
    Listener(const ListenSpec& spec, int fd, IntakeContext& context)
        : spec_(spec), fd_(fd), context_(context) {}
    ~Listener() override;  // stops watching and closes the socket

    const ListenSpec& Spec() const { return spec_; }
    // Why the socket is beyond repair (the set closes it and opens it anew
    // later); empty while it works.
    const std::string& Failure() const { return failure_; }
    // Deadlines of connections; called about once a second.
    virtual void Sweep(std::time_t) {}
    // Connections open now.
    virtual size_t Connections() const { return 0; }
    // The intake has settled every message up to `settled`: answers that
    // waited for it go out (RELP).
    virtual void Acknowledge(uint64_t settled) { (void)settled; }

protected:
    ListenSpec spec_;
    int fd_;
    IntakeContext& context_;
    std::string failure_;
};

// Datagrams: drains the socket with batched receives.
class UdpListener : public Listener {
public:
    using Listener::Listener;
    void OnReady(uint32_t events) override;

private:
    int errors_ = 0;  // receive errors in a row
};

}  // namespace corvane
