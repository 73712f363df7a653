/*
 * Runs one receiver engine at a time and winds it down on a watcher thread. Start takes the data
 * folder's engine lock (a service waits for another engine to hand over, any other role only
 * tries), builds the wiring, starts the receiver and then launches Watch. Watch blocks until
 * engineStop, the loop ending by itself or a service's stop request, then stops and joins the
 * engine, frees the wiring and the lock, and publishes the outcome under mutex_. Stop and the
 * destructor set engineStop; Stop then waits on ended_ for running_ to turn false.
 */
#include "host/engine_runner.h"

#include <poll.h>

#include <cerrno>

#include "engine/receiver.h"
#include "host/app.h"
#include "host/engine_wiring.h"

namespace corvane {

namespace {
// How long a starting service waits for an interface's engine to hand over.
constexpr int kHandOverMs = 5000;
}  // namespace

EngineRunner::EngineRunner(CCorvaneApp& app) : app_(app), lock_(app.dataFolder) {}

EngineRunner::~EngineRunner() {
    app_.engineStop.Set();
    if (watcher_.joinable()) watcher_.join();
}

bool EngineRunner::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::string EngineRunner::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::string EngineRunner::Listening() const {
    std::lock_guard lock(mutex_);
    return listening_;
}

std::string EngineRunner::ListenerProblems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

Result<void> EngineRunner::Start(platform::EngineRole role) {
    // Returns at once while an engine runs and no stop is pending; with engineStop set, the start
    // goes on and first waits for the ending engine.
    if (Running() && !app_.engineStop.IsSet()) return {};
    if (watcher_.joinable()) watcher_.join();  // an engine that is ending finishes first
    // Reset only after the join: cleared earlier, the old watcher would not see its stop and the
    // join would wait forever.
    app_.engineStop.Reset();

    // A service waits up to kHandOverMs for another engine to give the lock up; any other role
    // fails at once while the lock is held.
    const Result<void> locked = role == platform::EngineRole::Service
                                    ? lock_.AcquireTakingOver(role, kHandOverMs)
                                    : lock_.TryAcquire(role);
    if (!locked) return locked;

    wiring_ = BuildEngineContext(app_);
    if (app_.adjustEngine) app_.adjustEngine(*wiring_);
    // The previous loop's end left this set, so it is cleared before each start.
    loopEnded_.Reset();
    // The loop ending only wakes the watcher; the reason is read from engine_->Failure after the
    // engine is joined.
    wiring_->context.onLoopStopped = [this](const std::string&) { loopEnded_.Set(); };
    wiring_->context.onListenersChanged = [this](const std::string& listening,
                                                 const std::string& problems) {
        {
            std::lock_guard lock(mutex_);
            listening_ = listening;
            problems_ = problems;
        }
        if (onListenersChanged) onListenersChanged();
    };
    engine_ = std::make_unique<CSyslogThread>(wiring_->context);
    Result<void> started = engine_->Start();
    // On a failed start everything taken above is released, so the next Start can lock again; no
    // watcher is started.
    if (!started) {
        engine_.reset();
        wiring_.reset();
        lock_.Release();
        return started;
    }
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        failure_.clear();
    }
    watcher_ = std::thread([this] { Watch(); });
    return {};
}

void EngineRunner::Watch() {
    bool handedOver = false;
    for (;;) {
        pollfd fds[3] = {{app_.engineStop.fd(), POLLIN, 0},
                         {loopEnded_.fd(), POLLIN, 0},
                         {lock_.StopRequestFd(), POLLIN, 0}};
        // When there is no stop request descriptor (a negative one), only the first two entries
        // are polled.
        const int n = ::poll(fds, lock_.StopRequestFd() >= 0 ? 3 : 2, -1);
        // A signal interrupting poll starts the wait again.
        if (n < 0 && errno == EINTR) continue;
        if (fds[0].revents & POLLIN) break;
        if (fds[1].revents & POLLIN) break;
        // A stop request counts only when TakeStopRequest accepts it; otherwise polling goes on.
        if ((fds[2].revents & POLLIN) && lock_.TakeStopRequest()) {
            handedOver = true;
            break;
        }
    }
    // The engine is stopped and joined before its failure is read and before wiring_, whose
    // context it was given, is freed.
    engine_->Stop();
    engine_->Join();
    const std::string failure = engine_->Failure();
    engine_.reset();
    wiring_.reset();
    // The lock is released only after the engine has ended, so a taking-over service never runs
    // alongside it.
    lock_.Release();
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        failure_ = failure;
        listening_.clear();
        problems_.clear();
    }
    // Stop's waiters are woken before the callbacks, which run on this watcher thread.
    ended_.notify_all();
    if (handedOver && onHandedOver) onHandedOver();
    if (!failure.empty() && onFailed) onFailed(failure);
}

bool EngineRunner::Stop(int waitMs) {
    app_.engineStop.Set();
    std::unique_lock lock(mutex_);
    // True at once when no engine runs; false when the watcher has not finished within waitMs.
    return ended_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !running_; });
}

}  // namespace corvane
