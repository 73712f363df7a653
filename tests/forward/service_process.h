#pragma once

// build/corvane /service as a process of a test: started on a data folder
// with its UDP port set, killed as a crash.
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "engine/engine_test_util.h"
#include "engine/process_test_util.h"

namespace corvane::testing {

class Service {
public:
    Service(std::string folder, int port) : folder_(std::move(folder)), port_(port) {}
    bool Start() {
        // Listening once a datagram is stored.
        return process_.Start(ServiceOptions(
                   {"CORVANE_DATA_DIR=" + folder_, "CORVANE_SYSLOG_PORT=" + std::to_string(port_)},
                   folder_ + "/../stderr.txt")) &&
               WaitFor(
                   [&] {
                       SendDatagram(port_, "<14>probe");
                       return ReadAllLogs(folder_).find("probe") != std::string::npos;
                   },
                   std::chrono::seconds(20));
    }
    void Kill() { process_.Kill(); }
    std::string Stderr() const { return ReadFile(folder_ + "/../stderr.txt"); }

private:
    std::string folder_;
    int port_;
    ChildProcess process_;
};

}  // namespace corvane::testing
