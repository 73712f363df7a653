/*
 * Routes each accepted event to the forward targets whose include filter passes it, and keeps
 * those targets in step with the settings. OnEventAccepted configures on the first event, OnPass
 * reconfigures when SettingsChanged sees a difference, and Configure rebuilds routes_ and targets_
 * together. The swap of targets_ happens under mutex_, so the state thread, which reads Status
 * through WriteState about once a second, never sees a half-built list. Routes hold raw pointers
 * into targets_, so both vectors are rebuilt and cleared together. Stop ends the state thread
 * first, then stops every target in parallel, joins the retiring threads and writes one last
 * state.
 */
#include "forward/forwarder.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "base/number_text.h"
#include "config/ip_address.h"
#include "forward/forward_state.h"
#include "platform/file_io.h"

namespace corvane::forward {

namespace {

// The state thread's wait length. Its wait predicate checks only stopping_, so a notify on wake_
// ends the wait early only when stopping.
constexpr auto kStateEvery = std::chrono::seconds(1);
// The state is written again after this long even when nothing changed, so
// the window can tell a live engine from one that stopped.
constexpr int64_t kStateRefreshSeconds = 5;

// When no leading number can be read from the record's time text, 0 is queued as the time.
int64_t TimeOf(const std::string& text) {
    return ParseLeadingNumber<int64_t>(text).value_or(0);
}

}  // namespace

Forwarder::Forwarder(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
    stateThread_ = std::thread([this] { StateLoop(); });
}

Forwarder::~Forwarder() {
    Stop();
}

// True when the targets must be rebuilt. That is when nothing was configured yet, the [[forward]]
// list differs, or a filter a target uses was edited or removed. It is also true when a filter
// that was missing at the last Configure now exists, since that route was set to forward nothing.
bool Forwarder::SettingsChanged(const CCorvaneDoc& settings) const {
    if (!configured_ || settings.toml.forward != specs_) return true;
    for (const auto& [name, item] : filters_) {
        const auto it = settings.includeFilters.find(name);
        if (it == settings.includeFilters.end() || !(it->second == item)) return true;
    }
    for (const ForwardSpec& spec : specs_) {
        if (!spec.filter.empty() && !filters_.contains(spec.filter) &&
            settings.includeFilters.contains(spec.filter)) {
            return true;
        }
    }
    return false;
}

// Runs on the engine thread: specs_, filters_ and routes_ are touched without the lock, and only
// targets_ is swapped under mutex_. mkdir's result is not checked, so a folder that already exists
// is left as it is.
void Forwarder::Configure(const CCorvaneDoc& settings) {
    configured_ = true;
    specs_ = settings.toml.forward;
    filters_.clear();
    routes_.clear();
    if (!specs_.empty()) ::mkdir(ForwardFolder(dataFolder_).c_str(), 0770);

    std::lock_guard lock(mutex_);
    // Each target matched by name below is moved out of old, leaving a null, so whatever is still
    // non-null afterwards is no longer configured.
    std::vector<std::unique_ptr<ForwardTarget>> old = std::move(targets_);
    // A moved-from vector is only valid, not guaranteed empty; clear makes it so.
    targets_.clear();
    for (const ForwardSpec& spec : specs_) {
        std::unique_ptr<ForwardTarget> target;
        // Matching is by name only. For example, "central" with an unchanged spec keeps the same
        // object, with its connection and queue. "central" with a new port gets a new target that
        // holds the old one as its predecessor.
        for (auto& o : old) {
            if (o && o->spec().name == spec.name) {
                // The same target keeps running; a changed one takes over its
                // queue once the old one has stopped.
                target = o->spec() == spec
                             ? std::move(o)
                             : std::make_unique<ForwardTarget>(
                                   spec, QueueFolder(dataFolder_, spec.name), std::move(o));
                break;
            }
        }
        if (!target) {
            target = std::make_unique<ForwardTarget>(spec, QueueFolder(dataFolder_, spec.name));
        }
        Route route;
        // The pointer stays valid after the unique_ptr moves into targets_, because the object
        // itself does not move.
        route.target = target.get();
        if (!spec.filter.empty()) {
            const auto it = settings.includeFilters.find(spec.filter);
            if (it == settings.includeFilters.end()) {
                route.nothing = true;
                std::fprintf(stderr,
                             "corvane: forward target \"%s\" names the include filter \"%s\", "
                             "which does not exist: nothing is forwarded to it\n",
                             spec.name.c_str(), spec.filter.c_str());
            } else {
                // Remembered so that SettingsChanged can spot a later edit or removal of this
                // filter.
                filters_[it->first] = it->second;
                route.filter.emplace(Condition::Of(it->second));
            }
        }
        routes_.push_back(std::move(route));
        targets_.push_back(std::move(target));
    }
    // Targets no longer configured stop on their own thread: a clean close
    // may take seconds, and the engine must not wait for it.
    for (auto& o : old) {
        // Each removed target is destroyed, and so stopped, on its own thread. These threads
        // collect in retiring_ until Stop joins them.
        if (o) retiring_.emplace_back([t = std::move(o)]() mutable { t.reset(); });
    }
    wake_.notify_all();
}

void Forwarder::OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc& settings) {
    if (!configured_) Configure(settings);
    if (routes_.empty()) return;
    // host and message view the event's record; Offer copies them into the hand-off before
    // returning.
    const QueuedEvent queued{TimeOf(event.record.time), event.pri, event.record.host,
                             event.record.message};
    // An address that does not parse matches no host range, as in the filters.
    const IpAddress address =
        IpAddress::Parse(event.address).value_or(IpAddress::FromV4(0xFFFFFFFFu));
    const EventFields fields =
        EventFields::Of(event.address, event.record.priority, event.record.message);
    // Routes are tested independently, so one event may be offered to several targets.
    for (const Route& route : routes_) {
        if (route.nothing) continue;
        if (route.filter && !route.filter->RecordTest(address, fields)) continue;
        route.target->Offer(queued);
    }
}

void Forwarder::OnPass(int64_t, const CCorvaneDoc& settings, IMonitorSink&) {
    if (SettingsChanged(settings)) Configure(settings);
}

// Locks mutex_ so that it does not race the swap of targets_ in Configure.
std::vector<TargetStatus> Forwarder::Status() const {
    std::vector<TargetStatus> status;
    std::lock_guard lock(mutex_);
    for (const auto& t : targets_) status.push_back(t->Status());
    return status;
}

void Forwarder::WriteState() {
    ForwardState state;
    state.written = static_cast<int64_t>(std::time(nullptr));
    state.targets = Status();
    std::string text = FormatForwardState(state);
    const std::string path = ForwardStatePath(dataFolder_);
    if (state.targets.empty()) {
        // No targets: no state, so the window shows none.
        if (!lastState_.empty()) ::unlink(path.c_str());
        lastState_.clear();
        return;
    }
    ForwardState last;
    // The state is skipped when the targets match the last text that was published and that text
    // is less than kStateRefreshSeconds old. For example, last written at 100 and now 103 skips;
    // at 105 the difference of 5 is not below 5, so the state is rewritten.
    const bool same = ParseForwardState(lastState_, last) && last.targets == state.targets &&
                      state.written - last.written < kStateRefreshSeconds;
    if (same) return;
    // lastState_ changes only after a successful publish, so a failed write is tried again on the
    // next round.
    if (platform::PublishFile(path, text, true, nullptr)) lastState_ = std::move(text);
}

void Forwarder::StateLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_.IsSet()) {
        wake_.wait_for(lock, kStateEvery, [&] { return stopping_.IsSet(); });
        if (stopping_.IsSet()) break;
        // The lock is dropped around WriteState because Status locks the same non-recursive
        // mutex_.
        lock.unlock();
        WriteState();
        lock.lock();
    }
}

void Forwarder::Stop() {
    std::vector<std::unique_ptr<ForwardTarget>> targets;
    std::vector<std::thread> retiring;
    {
        std::lock_guard lock(mutex_);
        // A second Stop, after the state thread was joined, returns here.
        if (stopping_.IsSet() && !stateThread_.joinable()) return;
        stopping_.Set();
        retiring = std::move(retiring_);
    }
    wake_.notify_all();
    // Joined outside the lock: StateLoop needs mutex_ to leave its wait.
    if (stateThread_.joinable()) stateThread_.join();
    // Targets close at the same time, each within its own few seconds.
    std::vector<std::thread> stops;
    {
        std::lock_guard lock(mutex_);
        // Each target stops on its own thread, so their close timeouts overlap instead of adding
        // up.
        for (auto& t : targets_) stops.emplace_back([p = t.get()] { p->Stop(); });
    }
    for (auto& s : stops) s.join();
    for (auto& r : retiring) r.join();
    // Written after the targets stopped, so the final counts are the ones published.
    WriteState();
    std::lock_guard lock(mutex_);
    routes_.clear();
    targets_.clear();
}

}  // namespace corvane::forward
