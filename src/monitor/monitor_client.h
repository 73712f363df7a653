#pragma once

#include <string>

#include "engine/engine_hooks.h"

namespace corvane {

// Path of the monitor channel in the data folder.
std::string MonitorSocketPath(const std::string& dataFolder);

// Engine side of the monitor channel: a SOCK_SEQPACKET client of monitor.sock.
// One message is one packet. Sending never blocks; with no listener, or a
// full socket, the message is dropped and the connection retried later.
class MonitorClient : public IMonitorSink {
public:
    explicit MonitorClient(std::string socketPath);
    ~MonitorClient() override;
    void Send(std::string_view message) override;

private:
    bool Connect();
    std::string path_;
    int fd_ = -1;
    long long lastAttempt_ = 0;
};

}  // namespace corvane
