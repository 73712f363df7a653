#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop_signal.h"

namespace corvane {

class CCorvaneApp;

// The firewall step of the window's own engine: lets the ports of every
// listener through the active firewall. As root it opens them itself;
// otherwise it asks for privileges (pkexec with "corvane /open-firewall")
// once for ports it has not asked for, and remembers which stay closed, so
// the home page can say so and offer to ask again. Firewall commands run on
// a thread of its own; the window never waits on them.
class FirewallStep {
public:
    struct Options {
        int asRoot = -1;       // -1: from the effective uid
        bool askFirst = true;  // false: ask only when OpenClosed is called
        std::string program;   // the helper program; empty: <programFolder>/corvane
    };
    FirewallStep(CCorvaneApp& app, Options options);
    ~FirewallStep();
    FirewallStep(const FirewallStep&) = delete;
    FirewallStep& operator=(const FirewallStep&) = delete;

    // The engine's listeners changed: checks their ports again.
    void Update();
    // Asks for privileges now to open the ports that are closed.
    void OpenClosed();
    // The ports the firewall blocks ("514/udp"); empty when none or unknown yet.
    std::vector<std::string> Closed() const;
    // How many checks have ended; tests wait on it.
    int Checks() const;

    // Called on the step's thread after a check whose closed ports changed.
    std::function<void()> onChanged;

private:
    void Run();
    void Check(bool ask);

    CCorvaneApp& app_;
    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    platform::StopSignal stop_;
    bool update_ = false;
    bool ask_ = false;
    int checks_ = 0;
    std::vector<std::string> closed_;
    std::vector<std::string> opened_;  // by this process as root
    std::vector<std::string> asked_;   // ports pkexec was started for
    std::thread thread_;
};

// 'The firewall blocks port 514/udp: other computers cannot send to it.'
// for the home page; empty when `closed` is.
std::string FirewallWarning(const std::vector<std::string>& closed);

}  // namespace corvane
