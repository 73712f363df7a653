#include "engine/receiver.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/datagram_batch.h"
#include "engine/event_builder.h"
#include "engine/exclude_tally.h"
#include "engine/log_batch.h"
#include "engine/syslog_socket.h"
#include "platform/stop_signal.h"
#include "platform/thread_priority.h"

namespace corvane {
namespace {

class NullMonitor : public IMonitorSink {
public:
    void Send(std::string_view) override {}
};

constexpr size_t kBatchSize = 64;
// Batches taken before the pass tasks run again, so a flood never starves them.
constexpr int kBatchesPerPass = 64;
// The pass tasks run at least this often when no datagram arrives.
constexpr int kIdlePassMs = 1000;
// How soon lines that wait for a log file's lock are tried again.
constexpr int kWaitingPassMs = 2;
// How long the end of the loop waits for the log files to take what is left.
constexpr int kFinalFlushMs = 2000;
// Under a steady stream, a short pause after draining lets the next batch
// fill up instead of waking once per datagram; a lone datagram is never held.
constexpr size_t kBusyPass = 32;
constexpr int kBusyPauseMs = 1;
// Raised events may raise more (a threshold that counts alerts); a chain
// longer than a few rounds is cut.
constexpr int kRaisedRounds = 4;

}  // namespace

struct CSyslogThread::Impl {
    EngineContext context;
    platform::StopSignal stop;
    std::atomic<bool> stopping{false};
    int fd = -1;
    std::thread thread;
    mutable std::mutex failureMutex;
    std::string failure;
    LogBatch log;  // engine thread only
    bool storeFailing = false;

    SettingsSnapshot Settings() const {
        if (context.settings) return context.settings->Get();
        static const SettingsSnapshot defaults = std::make_shared<const CCorvaneDoc>();
        return defaults;
    }
    void Run();
    // The loop; returns why it left by itself, or "" after Stop.
    std::string Loop();
    void ReportStore();
};

namespace {

std::string Why(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// Receive errors that no retry can mend: the socket itself is gone or wrong.
bool Hopeless(int err) {
    return err == EBADF || err == ENOTSOCK || err == EFAULT || err == EINVAL;
}

// Consecutive receive errors after which a passing fault counts as lasting.
constexpr int kReceiveErrorLimit = 1000;

}  // namespace

// Says once when the log files stop taking lines and once when they take
// them again, and how many events were lost meanwhile.
void CSyslogThread::Impl::ReportStore() {
    if (log.failing() != storeFailing) {
        storeFailing = log.failing();
        if (storeFailing) {
            std::fprintf(stderr, "corvane: cannot append to the log files: %s\n",
                         log.LastError().c_str());
        } else {
            std::fprintf(stderr, "corvane: log files in %s are written again\n",
                         context.dataFolder.c_str());
        }
    }
    if (const uint64_t dropped = log.TakeDropped()) {
        std::fprintf(stderr,
                     "corvane: %llu events were lost: the log files in %s did not take them\n",
                     static_cast<unsigned long long>(dropped), context.dataFolder.c_str());
    }
}

void CSyslogThread::Impl::Run() {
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
        log.FlushAtEnd(context.dataFolder, kFinalFlushMs);
        ReportStore();
    } catch (...) {
        // Nothing more can be done for those lines.
    }
    ::close(fd);
    fd = -1;
    if (why.empty() || stopping.load()) return;
    std::fprintf(stderr, "corvane: the receive loop stopped: %s; no syslog messages are received\n",
                 why.c_str());
    std::fflush(stderr);
    {
        std::lock_guard lock(failureMutex);
        failure = why;
    }
    if (context.onLoopStopped) context.onLoopStopped(why);
}

std::string CSyslogThread::Impl::Loop() {
    DatagramBatch batch(kBatchSize);
    EventBuilder builder;
    ExcludeTally excluded;
    HostNameCache names(context.resolver ? context.resolver : HostNameCache::ResolveAddress);
    std::vector<AcceptedEvent> accepted(kBatchSize);
    SettingsSnapshot compiledFor;
    std::optional<CompiledFilters> filters;
    NullMonitor nullMonitor;
    IMonitorSink& monitor = context.monitor ? *context.monitor : nullMonitor;
    int receiveErrors = 0;
    auto flushLog = [&] {
        if (log.empty()) return;
        log.Flush(context.dataFolder);
        ReportStore();
    };
    // Lines that wait for a file's lock are tried again soon; still, nothing
    // here ever waits for that lock.
    auto passTimeout = [&] {
        if (!log.empty() && !log.failing()) return kWaitingPassMs;
        for (const IPassTask* task : context.tasks) {
            if (task->HasMoreWork()) return kWaitingPassMs;
        }
        return kIdlePassMs;
    };

    // Raised events take the road of received ones, in the same order.
    auto deliverRaised = [&](const CCorvaneDoc& settings) {
        if (!context.raised) return;
        for (int round = 0; round < kRaisedRounds && !context.raised->empty(); ++round) {
            const std::vector<RaisedEvents::Item> items = context.raised->Take();
            for (const auto& item : items) log.Add(item.time, item.event.record);
            for (const auto& item : items) {
                monitor.Send(FormatMonitorMessage(MonitorKind::Add, item.event.record));
            }
            flushLog();
            for (const auto& item : items) {
                for (IEventListener* listener : context.listeners) {
                    listener->OnEventAccepted(item.event, settings);
                }
            }
        }
        if (const size_t left = context.raised->Take().size()) {
            std::fprintf(stderr, "corvane: %zu events raised in a chain were dropped\n", left);
        }
    };

    pollfd fds[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    while (!stopping.load(std::memory_order_relaxed)) {
        if (::poll(fds, 2, passTimeout()) < 0) {
            const int err = errno;
            if (err != EINTR) return Why("waiting for datagrams failed", err);
        }
        if (stopping.load(std::memory_order_relaxed)) break;
        if (fds[0].revents & POLLNVAL) return "the UDP socket was closed";

        size_t received = 0;
        bool drained = false;
        for (int b = 0; b < kBatchesPerPass && !stopping.load(std::memory_order_relaxed); ++b) {
            const int n = batch.Receive(fd);
            if (n < 0) {
                const int err = errno;
                if (Hopeless(err) || ++receiveErrors >= kReceiveErrorLimit) {
                    return Why("receiving datagrams failed", err);
                }
            } else {
                receiveErrors = 0;
            }
            if (n <= 0) {
                drained = true;
                break;
            }
            received += static_cast<size_t>(n);
            // One settings snapshot per batch: a reload lands between batches.
            const SettingsSnapshot settings = Settings();
            if (settings != compiledFor) {
                filters.emplace(*settings);
                compiledFor = settings;
            }
            const bool showNames = settings->hostsDisplay == 1;
            size_t count = 0;
            for (size_t i = 0; i < batch.size(); ++i) {
                if (builder.Build(batch.Bytes(i), batch.Address(i), batch.Time(i), *filters,
                                  showNames, names, accepted[count])) {
                    log.Add(batch.Time(i), accepted[count].record);
                    ++count;
                }
            }
            for (size_t i = 0; i < count; ++i) {
                monitor.Send(FormatMonitorMessage(MonitorKind::Add, accepted[i].record));
            }
            flushLog();
            for (size_t i = 0; i < count; ++i) {
                for (IEventListener* listener : context.listeners) {
                    listener->OnEventAccepted(accepted[i], *settings);
                }
            }
            deliverRaised(*settings);
            if (static_cast<size_t>(n) < kBatchSize) {
                drained = true;
                break;
            }
        }

        flushLog();
        const std::time_t passTime = std::time(nullptr);
        excluded.Add(passTime, builder.TakeExcluded());
        if (std::optional<std::string> due = excluded.Due(passTime)) monitor.Send(*due);
        if (!context.tasks.empty()) {
            const SettingsSnapshot settings = Settings();
            const int64_t now = static_cast<int64_t>(passTime);
            for (IPassTask* task : context.tasks) task->OnPass(now, *settings, monitor);
            deliverRaised(*settings);
        }
        // A backlog is taken at once; only a drained socket under a steady
        // stream earns the pause.
        if (drained && received >= kBusyPass) stop.Wait(kBusyPauseMs);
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

bool CSyslogThread::Start(std::string* error) {
    if (impl_->thread.joinable()) return true;
    impl_->fd = OpenSyslogSocket(impl_->context.port, error);
    if (impl_->fd < 0) return false;
    const int granted = ReceiveBufferSize(impl_->fd);
    if (granted < kWantedReceiveBuffer) {
        std::fprintf(stderr,
                     "corvane: UDP receive buffer is %d KiB (net.core.rmem_max); "
                     "bursts beyond it are dropped by the kernel\n",
                     granted / 1024);
    }
    impl_->stopping = false;
    impl_->stop.Reset();
    {
        std::lock_guard lock(impl_->failureMutex);
        impl_->failure.clear();
    }
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
    return true;
}

void CSyslogThread::Stop() {
    impl_->stopping = true;
    impl_->stop.Set();
}

void CSyslogThread::Join() {
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string CSyslogThread::Failure() const {
    std::lock_guard lock(impl_->failureMutex);
    return impl_->failure;
}

}  // namespace corvane
