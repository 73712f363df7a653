#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/listen_settings.h"
#include "engine/intake_context.h"
#include "engine/listener.h"

namespace corvane {

// Every listener of one engine and the epoll set they share. The engine
// thread alone uses it.
class ListenerSet {
public:
    ListenerSet(IntakeSink& sink, ThrottledReporter& notes, int retrySeconds = 10);
    ~ListenerSet();

    // Makes the open listeners those of `specs`: a removed listener closes
    // (with its connections), an added one opens, a kept one takes the new
    // limits, and a TLS listener reads its certificate files again. A
    // listener that cannot open is tried again every few seconds by Sweep.
    void Apply(const std::vector<ListenSpec>& specs, std::time_t now);

    // One line per listener that does not run, with the reason; empty when
    // all run.
    std::string Problems() const;
    size_t Running() const { return open_.size(); }
    // The running listeners, "udp [::]:514, tls [::]:6514".
    std::string Listening() const;
    // Some listener has more waiting than its last turn took.
    bool Backlog() const { return !context_.again.empty(); }
    size_t Connections() const;

    // Waits up to `timeoutMs` for the listeners and `stopFd` (not at all
    // while a connection has more to read) and takes in what is ready.
    // Fails when waiting itself fails.
    Result<void> Poll(int timeoutMs, int stopFd);

    // After the intake stored a batch: answers that waited for it go out.
    void Acknowledge();

    // About once a second: connection deadlines, notes held back, failed
    // listeners tried again.
    void Sweep(std::time_t now);

private:
    struct Failed {
        ListenSpec spec;
        std::string why;
        std::time_t retryAt;
    };
    class StopWatch;

    // Opens one listener, or tells why it cannot.
    Result<void> Open(const ListenSpec& spec);
    void Reload(Listener& listener, const ListenSpec& spec);

    IntakeContext context_;
    std::vector<std::unique_ptr<Listener>> open_;
    std::vector<Failed> failed_;
    std::unique_ptr<StopWatch> stop_;
    int stopFd_ = -1;
    int retrySeconds_;
};

}  // namespace corvane
