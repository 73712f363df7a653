#include "engine/receiver.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "base/throttled_reporter.h"
#include "config/listen_settings.h"
#include "engine/intake_pipeline.h"
#include "engine/listener_set.h"
#include "platform/process_limits.h"
#include "platform/stop_signal.h"
#include "platform/thread_priority.h"

namespace corvane {
namespace {

class NullMonitor : public IMonitorSink {
public:
    void Send(std::string_view) override {}
};

// Up to 50 notes a minute about connections and frames go out as they come,
// where the context says, else to the journal; the rest are counted, so a
// scanner hammering a port cannot flood the journal.
ThrottledReporter::Options IntakeNoteOptions(const EngineContext& context) {
    return {.burst = 50,
            .heldLine =
                [](uint64_t held) {
                    return std::to_string(held) + " more notes about connections were held back";
                },
            .sink =
                [&context](const std::string& line) {
                    context.note ? context.note(line) : WriteToJournal(line);
                }};
}

// Under a steady stream, a short pause after draining lets the next batch
// fill up instead of waking once per message; a lone message is never held.
constexpr size_t kBusyPass = 32;
constexpr int kBusyPauseMs = 1;
// How soon lines that wait for a log file's lock are tried again.
constexpr int kWaitingPassMs = 2;
// How long the end of the loop waits for the log files to take what is left.
constexpr int kFinalFlushMs = 2000;

}  // namespace

struct CSyslogThread::Impl {
    EngineContext context;
    platform::StopSignal stop;
    std::thread thread;
    NullMonitor nullMonitor;
    std::unique_ptr<ThrottledReporter> notes;
    std::optional<ThrottledReporter> listenerFailures;
    // Made by Start, then used by the engine thread alone.
    std::unique_ptr<IntakePipeline> pipeline;
    std::unique_ptr<ListenerSet> listeners;
    SettingsSnapshot listenersFor;

    mutable std::mutex statusMutex;
    std::string failure;
    std::string problems;
    std::string listening;

    SettingsSnapshot Settings() const {
        if (context.settings) return context.settings->Get();
        static const SettingsSnapshot defaults = std::make_shared<const CCorvaneDoc>();
        return defaults;
    }
    void Run();
    // The loop; returns why it left by itself, or "" after Stop.
    std::string Loop();
    void RecompileListeners(std::time_t now);
    void ReportListeners();
    void RunPassTasks();
    void SweepOncePerSecond(std::time_t& lastSweep);
    void PauseWhenBusy();
    int PassTimeout() const;
};

void CSyslogThread::Impl::RecompileListeners(std::time_t now) {
    const SettingsSnapshot settings = Settings();
    if (settings == listenersFor) return;
    listenersFor = settings;
    listeners->Apply(ListenersToRun(settings->toml.listen, context.port), now);
}

void CSyslogThread::Impl::ReportListeners() {
    const std::string nowProblems = listeners->Problems();
    const std::string nowListening = listeners->Listening();
    {
        std::lock_guard lock(statusMutex);
        if (nowProblems == problems && nowListening == listening) return;
        problems = nowProblems;
        listening = nowListening;
    }
    if (!nowProblems.empty()) {
        listenerFailures->Fail("not listening: " + nowProblems, nowProblems);
    } else {
        listenerFailures->Recover("every listener runs again");
    }
    if (context.onListenersChanged) context.onListenersChanged(nowListening, nowProblems);
}

void CSyslogThread::Impl::RunPassTasks() {
    if (context.tasks.empty()) return;
    const SettingsSnapshot settings = Settings();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    IMonitorSink& monitor = context.monitor ? *context.monitor : nullMonitor;
    for (IPassTask* task : context.tasks) task->OnPass(now, *settings, monitor);
    pipeline->DeliverRaised(*settings);
}

void CSyslogThread::Impl::SweepOncePerSecond(std::time_t& lastSweep) {
    const std::time_t now = std::time(nullptr);
    if (now == lastSweep) return;
    lastSweep = now;
    listeners->Sweep(now);
    ReportListeners();
}

// A backlog is taken at once; only a drained intake under a steady stream
// earns the pause.
void CSyslogThread::Impl::PauseWhenBusy() {
    if (pipeline->TakeCount() >= kBusyPass && !listeners->Backlog()) stop.Wait(kBusyPauseMs);
}

// Lines that wait for a file's lock are tried again soon; still, nothing
// here ever waits for that lock.
int CSyslogThread::Impl::PassTimeout() const {
    if (pipeline->Waiting()) return kWaitingPassMs;
    for (const IPassTask* task : context.tasks) {
        if (task->HasMoreWork()) return kWaitingPassMs;
    }
    return context.idlePassMs;
}

void CSyslogThread::Impl::Run() {
    platform::BlockBrokenPipeSignal();
    platform::RaiseCurrentThreadPriority();
    std::string why;
    try {
        why = Loop();
    } catch (const std::exception& e) {
        why = std::string("unexpected error: ") + e.what();
    } catch (...) {
        why = "unexpected error";
    }
    try {
        // RELP senders learn what is stored before their connections close,
        // so they send again only what is not.
        pipeline->Finish(kFinalFlushMs);
        listeners->Acknowledge();
        listeners.reset();  // partial frames of closed connections become messages
        pipeline->Finish(kFinalFlushMs);
    } catch (...) {
        // Nothing more can be done for those lines.
    }
    listeners.reset();
    pipeline.reset();
    if (why.empty() || stop.IsSet()) return;
    std::fprintf(stderr, "corvane: the receive loop stopped: %s; no syslog messages are received\n",
                 why.c_str());
    std::fflush(stderr);
    {
        std::lock_guard lock(statusMutex);
        failure = why;
    }
    if (context.onLoopStopped) context.onLoopStopped(why);
}

std::string CSyslogThread::Impl::Loop() {
    std::time_t lastSweep = std::time(nullptr);
    while (!stop.IsSet()) {
        RecompileListeners(std::time(nullptr));
        ReportListeners();
        // Wake-up: full batches are built, stored and fanned out while the
        // listeners take messages in.
        const Result<void> polled = listeners->Poll(PassTimeout(), stop.fd());
        if (!polled) return polled.error();
        if (stop.IsSet()) break;
        pipeline->Process();
        pipeline->TallyExcluded(std::time(nullptr));
        RunPassTasks();
        listeners->Acknowledge();
        SweepOncePerSecond(lastSweep);
        PauseWhenBusy();
    }
    return {};
}

CSyslogThread::CSyslogThread(EngineContext context) : impl_(std::make_unique<Impl>()) {
    impl_->context = std::move(context);
}

CSyslogThread::~CSyslogThread() {
    Stop();
    Join();
}

Result<void> CSyslogThread::Start() {
    Impl& impl = *impl_;
    if (impl.thread.joinable()) return {};
    IMonitorSink& monitor = impl.context.monitor ? *impl.context.monitor : impl.nullMonitor;
    platform::RaiseOpenFileLimit();  // one descriptor per connection
    impl.pipeline = std::make_unique<IntakePipeline>(impl.context, monitor);
    impl.notes = std::make_unique<ThrottledReporter>(IntakeNoteOptions(impl.context));
    impl.listeners = std::make_unique<ListenerSet>(*impl.pipeline, *impl.notes,
                                                   impl.context.listenerRetrySeconds);
    impl.listenersFor.reset();
    impl.listenerFailures.emplace();  // a new start tells its problems anew
    {
        std::lock_guard lock(impl.statusMutex);
        impl.problems.clear();
        impl.listening.clear();
    }
    impl.RecompileListeners(std::time(nullptr));
    if (impl.listeners->Running() == 0) {
        std::string problems = impl.listeners->Problems();
        impl.listeners.reset();
        impl.pipeline.reset();
        return Fail(std::move(problems));
    }
    impl.ReportListeners();
    impl.stop.Reset();
    {
        std::lock_guard lock(impl.statusMutex);
        impl.failure.clear();
    }
    impl.thread = std::thread([&impl] { impl.Run(); });
    return {};
}

void CSyslogThread::Stop() {
    impl_->stop.Set();
}

void CSyslogThread::Join() {
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string CSyslogThread::Failure() const {
    std::lock_guard lock(impl_->statusMutex);
    return impl_->failure;
}

std::string CSyslogThread::ListenerProblems() const {
    std::lock_guard lock(impl_->statusMutex);
    return impl_->problems;
}

std::string CSyslogThread::Listening() const {
    std::lock_guard lock(impl_->statusMutex);
    return impl_->listening;
}

}  // namespace corvane
