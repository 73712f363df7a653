/*
 * ListenerSet keeps its running listeners in open_, and in failed_ those that could not open, each
 * with a retry time. Apply matches open_ against the wanted specs. Poll first serves the clients
 * queued in context_.again, then waits on the shared epoll set and dispatches each event through
 * its data.ptr. It then moves broken listeners to failed_. Sweep reopens failed_ entries whose
 * time has come, and Acknowledge hands the sink's settled count to every listener. All of it
 * shares context_, whose now is set before listeners run.
 */
#include "engine/listener_set.h"

#include <sys/epoll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "config/listen_check.h"
#include "engine/listen_socket.h"
#include "engine/stream_listener.h"
#include "engine/tls_context.h"

namespace corvane {

namespace {

// More ready events than this stay for the next Poll.
constexpr int kEventsPerWait = 256;

}  // namespace

// The stop signal in the epoll set: it only ends the wait.
class ListenerSet::StopWatch : public EpollClient {
public:
    // Nothing is read; the event itself already makes epoll_wait return.
    void OnReady(uint32_t) override {}
};

ListenerSet::ListenerSet(IntakeSink& sink, ThrottledReporter& notes, int retrySeconds)
    : context_(sink, notes), stop_(std::make_unique<StopWatch>()), retrySeconds_(retrySeconds) {}

ListenerSet::~ListenerSet() {
    open_.clear();  // before the context they use
}

Result<void> ListenerSet::Open(const ListenSpec& spec) {
    std::shared_ptr<const TlsServerContext> tls;
    // The certificate loads before the socket opens, so a bad one leaves no socket behind.
    if (spec.protocol == ListenProtocol::Tls) {
        Result<std::shared_ptr<TlsServerContext>> loaded = TlsServerContext::Load(spec);
        if (!loaded) return Fail(DescribeListener(spec) + ": " + loaded.error());
        tls = std::move(*loaded);
    }
    const Result<int> opened = OpenListenSocket(spec);
    if (!opened) return Fail(opened.error());
    const int fd = *opened;
    std::unique_ptr<Listener> listener;
    if (IsStreamProtocol(spec.protocol)) {
        listener = std::make_unique<StreamListener>(spec, fd, std::move(tls), context_);
    } else {
        listener = std::make_unique<UdpListener>(spec, fd, context_);
        // Example: when the kernel caps the request, granted falls below 16 << 20 = 16,777,216
        // bytes, and the note shows granted / 1024 in KiB.
        const int granted = ReceiveBufferSize(fd);
        if (granted < kWantedReceiveBuffer) {
            context_.notes.Report(DescribeListener(spec) + ": UDP receive buffer is " +
                                  std::to_string(granted / 1024) +
                                  " KiB (net.core.rmem_max); bursts beyond it are dropped by the "
                                  "kernel");
        }
    }
    // On failure, the listener is destroyed on return, and its destructor closes fd.
    if (!context_.Watch(fd, EPOLLIN, listener.get())) {
        return Fail(DescribeListener(spec) + ": cannot watch its socket: " + std::strerror(errno));
    }
    open_.push_back(std::move(listener));
    return {};
}

void ListenerSet::Reload(Listener& listener, const ListenSpec& spec) {
    // Only stream listeners take new settings in place; a UDP listener stays as it is.
    auto* stream = dynamic_cast<StreamListener*>(&listener);
    if (!stream) return;
    std::shared_ptr<const TlsServerContext> tls;
    if (spec.protocol == ListenProtocol::Tls) {
        Result<std::shared_ptr<TlsServerContext>> loaded = TlsServerContext::Load(spec);
        if (loaded) {
            tls = std::move(*loaded);
        } else {
            // tls stays empty when loading failed, and Update is still called with it.
            context_.notes.Report(DescribeListener(spec) + ": " + loaded.error() +
                                  "; new connections still get the certificate loaded before");
        }
    }
    stream->Update(spec, std::move(tls));
}

void ListenerSet::Apply(const std::vector<ListenSpec>& specs, std::time_t now) {
    // Listeners closed or opened below see the current time.
    context_.now = now;
    // Close what is gone or changes its protocol; update what stays.
    for (auto it = open_.begin(); it != open_.end();) {
        const auto match = std::find_if(specs.begin(), specs.end(), [&](const ListenSpec& s) {
            return SameSocket(s, (*it)->Spec());
        });
        // A socket that changes its protocol closes here; the loop below finds nothing running for
        // it and opens it anew.
        if (match == specs.end() || match->protocol != (*it)->Spec().protocol) {
            context_.notes.Report("stopped listening on " + DescribeListener((*it)->Spec()));
            it = open_.erase(it);
            continue;
        }
        Reload(**it, *match);
        ++it;
    }
    // Each spec not running gets one fresh attempt and entry below, so failures of removed specs
    // do not linger.
    failed_.clear();
    for (const ListenSpec& spec : specs) {
        const bool running = std::any_of(
            open_.begin(), open_.end(), [&](const auto& l) { return SameSocket(spec, l->Spec()); });
        if (running) continue;
        const Result<void> opened = Open(spec);
        if (!opened) failed_.push_back({spec, opened.error(), now + retrySeconds_});
    }
}

std::string ListenerSet::Problems() const {
    std::string text;
    // Example: two failures give "a; b".
    for (const Failed& f : failed_) text += (text.empty() ? "" : "; ") + f.why;
    return text;
}

std::string ListenerSet::Listening() const {
    std::string text;
    for (const auto& l : open_) text += (text.empty() ? "" : ", ") + DescribeListener(l->Spec());
    return text;
}

size_t ListenerSet::Connections() const {
    size_t n = 0;
    for (const auto& l : open_) n += l->Connections();
    return n;
}

Result<void> ListenerSet::Poll(int timeoutMs, int stopFd) {
    // The stop descriptor is watched anew only when the caller passes a different one.
    if (stopFd != stopFd_) {
        if (stopFd_ >= 0) context_.Unwatch(stopFd_);
        stopFd_ = stopFd;
        if (stopFd_ >= 0) context_.Watch(stopFd_, EPOLLIN, stop_.get());
    }
    // Clients with more to read from the last pass go first, once each; the
    // wait comes after them, so it never reports a client they closed.
    std::vector<EpollClient*> again;
    // Swapping empties the queue first, so clients still behind after this turn queue themselves
    // for the next Poll.
    again.swap(context_.again);
    context_.now = std::time(nullptr);
    for (EpollClient* client : again) client->OnReady(EPOLLIN);
    epoll_event events[kEventsPerWait];
    const int n =
        ::epoll_wait(context_.epollFd, events, kEventsPerWait, again.empty() ? timeoutMs : 0);
    // On EINTR, n is -1, no event is dispatched, and Poll succeeds.
    if (n < 0 && errno != EINTR) {
        return Fail(std::string("waiting for messages failed: ") + std::strerror(errno));
    }
    context_.now = std::time(nullptr);
    for (int i = 0; i < n; ++i) {
        static_cast<EpollClient*>(events[i].data.ptr)->OnReady(events[i].events);
    }
    // A socket beyond repair is closed and opened anew later.
    for (auto it = open_.begin(); it != open_.end();) {
        if ((*it)->Failure().empty()) {
            ++it;
            continue;
        }
        const std::string reason = DescribeListener((*it)->Spec()) + ": " + (*it)->Failure();
        context_.notes.Report(reason + "; its socket is opened anew in a few seconds");
        failed_.push_back({(*it)->Spec(), reason, context_.now + retrySeconds_});
        it = open_.erase(it);
    }
    return {};
}

void ListenerSet::Acknowledge() {
    // Settled is read once, and every listener gets the same count.
    const uint64_t settled = context_.sink.Settled();
    for (const auto& listener : open_) listener->Acknowledge(settled);
}

void ListenerSet::Sweep(std::time_t now) {
    context_.now = now;
    for (const auto& listener : open_) listener->Sweep(now);
    context_.notes.Tick();
    for (auto it = failed_.begin(); it != failed_.end();) {
        // Example: a failure at 100 with retrySeconds_ 10 is retried at the first Sweep with now
        // >= 110.
        if (now < it->retryAt) {
            ++it;
            continue;
        }
        const Result<void> opened = Open(it->spec);
        if (opened) {
            context_.notes.Report("listening on " + DescribeListener(it->spec) + " now");
            it = failed_.erase(it);
        } else {
            // Another failure keeps the entry with the new reason and the next retry retrySeconds_
            // later.
            it->why = opened.error();
            it->retryAt = now + retrySeconds_;
            ++it;
        }
    }
}

}  // namespace corvane
