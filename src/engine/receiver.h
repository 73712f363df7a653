#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings_store.h"
#include "engine/engine_hooks.h"
#include "engine/host_name_cache.h"

namespace corvane {

// What the engine is given; it finds nothing through globals.
struct EngineContext {
    std::string dataFolder;
    int port = 514;
    SettingsStore* settings = nullptr;
    IMonitorSink* monitor = nullptr;  // may be null: events are stored all the same
    std::vector<IEventListener*> listeners;
    std::vector<IPassTask*> tasks;
    // Where hooks raise events of their own; null: none are raised.
    RaisedEvents* raised = nullptr;
    // Reverse look-ups of senders; empty: the system resolver.
    HostNameCache::Resolver resolver;
    // Called on the engine thread when the receive loop ends by itself (not
    // through Stop), with the reason; it has been written to stderr already.
    std::function<void(const std::string& reason)> onLoopStopped;
};

// The engine: owns the UDP socket and turns datagrams into stored events.
class CSyslogThread {
public:
    explicit CSyslogThread(EngineContext context);
    ~CSyslogThread();  // stops and joins
    CSyslogThread(const CSyslogThread&) = delete;
    CSyslogThread& operator=(const CSyslogThread&) = delete;

    // Binds the port and starts the loop. False, with the reason, when the
    // port cannot be bound; the engine then never claims to be running.
    bool Start(std::string* error);
    // Asks the loop to end after its current batch; returns at once.
    void Stop();
    // Waits for the loop to end.
    void Join();
    // Why the loop ended by itself; empty while it runs or after Stop.
    std::string Failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
