/*
 * EngineKeeper starts the interface's own engine only when no service is installed, the process is
 * not the service, and no engine runs yet, and it returns the reason when the start fails.
 * ServiceWatch runs its own thread that, at each interval or on Poke, asks the service control
 * whether the service runs and stores the answer in serviceRunning, or -1 when no service is
 * installed.
 */
#include "host/engine_keeper.h"

#include "host/app.h"
#include "platform/service_control.h"

namespace corvane {

std::string EngineKeeper::Ensure() {
    if (app_.serviceInstalled || app_.runMode == RunMode::Service || app_.EngineRunning()) {
        problem_.clear();
        // In these cases the engine is not this process's task, so there is no problem to report.
        return problem_;
    }
    if (const Result<void> started = app_.StartEngineThread(); started) {
        problem_.clear();
    } else {
        problem_ = "Not running: " + started.error();
    }
    return problem_;
}

ServiceWatch::ServiceWatch(CCorvaneApp& app, platform::IServiceControl& service, int intervalMs)
    : app_(app), service_(service), intervalMs_(intervalMs) {
    thread_ = std::thread([this] { Run(); });
}

ServiceWatch::~ServiceWatch() {
    {
        std::lock_guard lock(mutex_);
        // stop_ is set under the mutex so that the waiting thread cannot check the predicate, miss
        // the stop and then sleep for a full interval.
        stop_.Set();
    }
    wake_.notify_all();
    thread_.join();
}

void ServiceWatch::Poke() {
    {
        std::lock_guard lock(mutex_);
        poked_ = true;
    }
    wake_.notify_all();
}

void ServiceWatch::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_.IsSet()) {
        if (app_.serviceInstalled) {
            // The mutex is released during the service query, so Poke and the destructor do not
            // wait for a slow answer.
            lock.unlock();
            const bool running = service_.IsServiceRunning();
            lock.lock();
            app_.serviceRunning = running ? 1 : 0;
        } else {
            app_.serviceRunning = -1;
        }
        poked_ = false;
        wake_.wait_for(lock, std::chrono::milliseconds(intervalMs_),
                       [this] { return stop_.IsSet() || poked_; });
    }
}

}  // namespace corvane
