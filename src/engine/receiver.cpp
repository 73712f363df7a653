#include "engine/receiver.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "engine/datagram_batch.h"
#include "engine/event_builder.h"
#include "engine/log_batch.h"
#include "engine/syslog_socket.h"
#include "platform/stop_signal.h"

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
// Under a steady stream, a short pause after draining lets the next batch
// fill up instead of waking once per datagram; a lone datagram is never held.
constexpr size_t kBusyPass = 32;
constexpr int kBusyPauseMs = 1;

}  // namespace

struct CSyslogThread::Impl {
    EngineContext context;
    platform::StopSignal stop;
    std::atomic<bool> stopping{false};
    int fd = -1;
    std::thread thread;

    SettingsSnapshot Settings() const {
        if (context.settings) return context.settings->Get();
        static const SettingsSnapshot defaults = std::make_shared<const CCorvaneDoc>();
        return defaults;
    }
    void Run();
};

void CSyslogThread::Impl::Run() {
    DatagramBatch batch(kBatchSize);
    EventBuilder builder;
    HostNameCache names;
    LogBatch log;
    std::vector<AcceptedEvent> accepted(kBatchSize);
    SettingsSnapshot compiledFor;
    std::optional<CompiledFilters> filters;
    NullMonitor nullMonitor;
    IMonitorSink& monitor = context.monitor ? *context.monitor : nullMonitor;
    bool storeFailing = false;

    pollfd fds[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    while (!stopping.load(std::memory_order_relaxed)) {
        if (::poll(fds, 2, kIdlePassMs) < 0 && errno != EINTR) break;
        if (stopping.load(std::memory_order_relaxed)) break;

        size_t received = 0;
        bool drained = false;
        for (int b = 0; b < kBatchesPerPass && !stopping.load(std::memory_order_relaxed); ++b) {
            const int n = batch.Receive(fd);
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
            if (!log.empty()) {
                const bool failed = log.Flush(context.dataFolder) > 0;
                if (failed != storeFailing) {
                    storeFailing = failed;
                    if (failed) {
                        std::fprintf(stderr, "corvane: cannot append to the log files in %s: %s\n",
                                     context.dataFolder.c_str(), std::strerror(errno));
                    } else {
                        std::fprintf(stderr, "corvane: log files in %s are written again\n",
                                     context.dataFolder.c_str());
                    }
                }
            }
            for (size_t i = 0; i < count; ++i) {
                for (IEventListener* listener : context.listeners) {
                    listener->OnEventAccepted(accepted[i], *settings);
                }
            }
            if (static_cast<size_t>(n) < kBatchSize) {
                drained = true;
                break;
            }
        }

        if (!context.tasks.empty()) {
            const SettingsSnapshot settings = Settings();
            const int64_t now = static_cast<int64_t>(std::time(nullptr));
            for (IPassTask* task : context.tasks) task->OnPass(now, *settings, monitor);
        }
        // A backlog is taken at once; only a drained socket under a steady
        // stream earns the pause.
        if (drained && received >= kBusyPass) stop.Wait(kBusyPauseMs);
    }
    ::close(fd);
    fd = -1;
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

}  // namespace corvane
