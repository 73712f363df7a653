#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/settings_store.h"
#include "engine/engine_hooks.h"
#include "engine/host_name_cache.h"

namespace corvane {

// What the engine is given; it finds nothing through globals.
struct EngineContext {
    std::string dataFolder;
    // CORVANE_SYSLOG_PORT: the port of every UDP listener; unset, the
    // listeners' own ports.
    std::optional<int> port;
    SettingsStore* settings = nullptr;  // the listeners come from its corvane.toml part
    IMonitorSink* monitor = nullptr;    // may be null: events are stored all the same
    std::vector<IEventListener*> listeners;
    std::vector<IPassTask*> tasks;
    // Where hooks raise events of their own; null: none are raised.
    RaisedEvents* raised = nullptr;
    // Reverse look-ups of senders; empty: the system resolver.
    HostNameCache::Resolver resolver;
    // Called on the engine thread when the receive loop ends by itself (not
    // through Stop), with the reason; it has been written to stderr already.
    std::function<void(const std::string& reason)> onLoopStopped;
    // Where notes about connections go (one line each, without "corvane: ");
    // empty: stderr.
    std::function<void(const std::string& line)> note;
    // Seconds between tries to open a listener that could not open.
    int listenerRetrySeconds = 10;
    // The pass tasks run, and new settings apply, at least this often when
    // nothing arrives.
    int idlePassMs = 1000;
    // Called on the engine thread when the running listeners or those that
    // cannot run change: Listening() and ListenerProblems() as they are now.
    std::function<void(const std::string& listening, const std::string& problems)>
        onListenersChanged;
};

// The engine: owns the listeners (UDP, TCP, TLS) and turns what they take in
// into stored events.
class CSyslogThread {
public:
    explicit CSyslogThread(EngineContext context);
    ~CSyslogThread();  // stops and joins
    CSyslogThread(const CSyslogThread&) = delete;
    CSyslogThread& operator=(const CSyslogThread&) = delete;

    // Opens the listeners of the current settings and starts the loop. The
    // reasons, when not one of them can be opened; the engine then
    // never claims to be running. Listeners that cannot open while others
    // do are reported (ListenerProblems) and tried again.
    Result<void> Start();
    // Asks the loop to end after its current batch; returns at once.
    void Stop();
    // Waits for the loop to end.
    void Join();
    // Why the loop ended by itself; empty while it runs or after Stop.
    std::string Failure() const;
    // The listeners that cannot run, one line each; empty when all run.
    std::string ListenerProblems() const;
    // The listeners that run ("udp [::]:514, tls [::]:6514").
    std::string Listening() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
