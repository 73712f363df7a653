/*
 * Opens or reports firewall ports for the running listeners on a worker thread. Update and
 * OpenClosed only set a flag under mutex_ and wake Run, which clears the flags and calls Check
 * outside the lock, so requests made during a check merge into the next one. Check opens new ports
 * itself when root; otherwise it starts pkexec with this program for ports not asked for before,
 * or for all closed ones on an explicit ask. It then stores the closed list and counts the check;
 * onChanged fires only when that list differs from the last one.
 */
#include "host/firewall_step.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "config/listen_settings.h"
#include "host/app.h"
#include "platform/command_runner.h"
#include "platform/firewall.h"
#include "platform/paths.h"

namespace corvane {

namespace {

// pkexec waits on the administrator typing a password.
constexpr int kAskTimeoutMs = 10 * 60 * 1000;

// Keeps the ports not in known, in their order: {514/udp, 601/tcp} without {514/udp} gives
// {601/tcp}.
std::vector<std::string> Without(const std::vector<std::string>& ports,
                                 const std::vector<std::string>& known) {
    std::vector<std::string> rest;
    for (const std::string& port : ports) {
        if (std::find(known.begin(), known.end(), port) == known.end()) rest.push_back(port);
    }
    return rest;
}

// Items are separated by a comma and a space, {a, b} giving a, b; no items give empty text.
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

}  // namespace

FirewallStep::FirewallStep(CCorvaneApp& app, Options options)
    : app_(app), options_(std::move(options)) {
    // An asRoot of -1 is settled once here from the effective uid.
    if (options_.asRoot < 0) options_.asRoot = ::geteuid() == 0 ? 1 : 0;
    if (options_.program.empty()) {
        options_.program = platform::JoinPath(app_.programFolder, "corvane");
    }
    // The thread starts last, once options_ is complete, since Check reads it.
    thread_ = std::thread([this] { Run(); });
}

FirewallStep::~FirewallStep() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so Run cannot test its predicate and then miss this wake.
        stop_.Set();
    }
    wake_.notify_all();
    thread_.join();
}

void FirewallStep::Update() {
    {
        std::lock_guard lock(mutex_);
        update_ = true;
    }
    wake_.notify_all();
}

void FirewallStep::OpenClosed() {
    {
        std::lock_guard lock(mutex_);
        ask_ = true;
    }
    wake_.notify_all();
}

std::vector<std::string> FirewallStep::Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

int FirewallStep::Checks() const {
    std::lock_guard lock(mutex_);
    return checks_;
}

void FirewallStep::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_.IsSet()) {
        wake_.wait(lock, [this] { return stop_.IsSet() || update_ || ask_; });
        if (stop_.IsSet()) break;
        // An ask also covers a pending update, since both flags are cleared together.
        const bool ask = ask_;
        update_ = ask_ = false;
        lock.unlock();
        Check(ask);
        lock.lock();
    }
}

void FirewallStep::Check(bool ask) {
    const std::vector<std::string> ports = FirewallPorts(
        ListenersToRun(app_.settings.Get()->toml.listen, platform::SyslogPortOverride()));
    std::vector<std::string> closed;
    if (options_.asRoot) {
        // Only ports not opened before are passed on, so a repeated check adds nothing.
        const std::vector<std::string> fresh = Without(ports, opened_);
        for (const std::string& line : platform::AddFirewallExceptions(fresh)) {
            std::fprintf(stderr, "corvane: %s\n", line.c_str());
        }
        opened_.insert(opened_.end(), fresh.begin(), fresh.end());
        // Read after opening, so the list holds what is still blocked.
        closed = platform::ClosedFirewallPorts(ports);
    } else {
        closed = platform::ClosedFirewallPorts(ports);
        // An explicit ask covers every closed port again; otherwise askFirst asks only for ports
        // never asked for, and without it nothing is asked.
        const std::vector<std::string> toAsk = ask                 ? closed
                                               : options_.askFirst ? Without(closed, asked_)
                                                                   : std::vector<std::string>{};
        if (!toAsk.empty()) {
            // Recorded before the run, so a failed or cancelled pkexec is not started again for
            // these ports without an explicit ask.
            asked_.insert(asked_.end(), toAsk.begin(), toAsk.end());
            std::vector<std::string> argv = {"pkexec", options_.program,
                                             platform::kOpenFirewallWord};
            argv.insert(argv.end(), toAsk.begin(), toAsk.end());
            // Blocks this thread up to ten minutes while a password is typed; mutex_ is not held
            // meanwhile.
            const platform::CommandResult result = platform::RunCommand(argv, kAskTimeoutMs);
            if (!result.Succeeded()) {
                std::fprintf(stderr, "corvane: the firewall still blocks %s: %s\n",
                             Join(toAsk).c_str(), platform::DescribeFailure(argv, result).c_str());
            }
            // Read again after pkexec so the stored list shows what it did open.
            closed = platform::ClosedFirewallPorts(ports);
        }
    }
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // Compared with the previous list, so repeated identical results do not call onChanged.
        changed = closed != closed_;
        closed_ = std::move(closed);
        ++checks_;
    }
    if (changed && onChanged) onChanged();
}

std::string FirewallWarning(const std::vector<std::string>& closed) {
    if (closed.empty()) return {};
    // One port gives The firewall blocks port 514/udp: ...; two give ports 514/udp, 601/tcp.
    return std::string("The firewall blocks ") + (closed.size() == 1 ? "port " : "ports ") +
           Join(closed) + ": other computers cannot send to Corvane.";
}

}  // namespace corvane
