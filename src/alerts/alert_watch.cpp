/*
 * Drives the silent-host and threshold watches from engine callbacks. Each accepted event and each
 * pass first syncs the watches' rules with the settings snapshot, then feeds them event or pass
 * times. Whatever alerts they leave in alerts_ are raised as internal events straight away. The
 * silent-host watch's heard senders are read back from the data folder when its rules first become
 * active. They are saved through a BackgroundFile after changes or periodically, and removed when
 * the last silent rule goes. Problems go to report_.
 */
#include "alerts/alert_watch.h"

#include "alerts/heard_hosts_file.h"
#include "base/number_text.h"
#include "base/throttled_reporter.h"

namespace corvane {

namespace {

// A changed set of senders is written within this many seconds; the times
// they were heard at least this often.
constexpr int64_t kSaveChangesSeconds = 5;
constexpr int64_t kSaveTimesSeconds = 600;
// Threshold counts are swept at most once per this many seconds of pass time.
constexpr int64_t kSweepSeconds = 10;

}  // namespace

// An empty report falls back to WriteToJournal; both watches run on the same clock as the watch.
AlertWatch::AlertWatch(std::string dataFolder, RaisedEvents& raised, int64_t started,
                       AlertClock clock, Report report)
    : dataFolder_(std::move(dataFolder)),
      raised_(raised),
      started_(started),
      clock_(clock),
      report_(report ? std::move(report) : Report(WriteToJournal)),
      silent_(clock),
      thresholds_(clock) {}

AlertWatch::~AlertWatch() {
    // Passing lastSave_ as now means the timing test can never fire, so force alone makes this
    // final write.
    if (silent_.Active()) SaveState(lastSave_, true);
}

void AlertWatch::FlushState() {
    if (stateFile_) stateFile_->Flush();
}

int64_t AlertWatch::TimeOf(const std::string& text) {
    // Event times are decimal text, and bursts share one second, so the parsed value is cached on
    // the exact text; text that does not parse gives 0.
    if (text != lastTimeText_) {
        lastTimeText_ = text;
        lastTime_ = ParseLeadingNumber<int64_t>(text).value_or(0);
    }
    return lastTime_;
}

void AlertWatch::Sync(const CCorvaneDoc& settings, bool always) {
    // A snapshot is never changed, so the same object means the same rules;
    // once a second a pass compares anyway, as an address may be reused.
    if (&settings == seen_ && !always) return;
    seen_ = &settings;

    // The rule vectors themselves are compared, so a new snapshot with equal rules leaves the
    // watch's state alone.
    if (settings.toml.silentHosts != silentRules_) {
        const bool was = !silentRules_.empty();
        silentRules_ = settings.toml.silentHosts;
        silent_.SetRules(silentRules_);
        // restored_ limits the read-back to the first activation, for example when rules are added
        // after start.
        if (silent_.Active() && !restored_) {
            restored_ = true;
            silent_.Restore(ReadHeardHosts(dataFolder_), started_);
        }
        // Only a change from some rules to none removes the file, so a service that runs without
        // rules never touches the disk.
        if (was && !silent_.Active()) {
            // No rule is left: the heard senders go with them.
            if (!stateFile_)
                stateFile_ = std::make_unique<BackgroundFile>(HeardHostsPath(dataFolder_));
            stateFile_->Remove();
            restored_ = false;
        }
        // A dirty state makes the next SaveState write within kSaveChangesSeconds.
        stateDirty_ = true;
    }

    // Only the include filters named by threshold rules are collected, so editing an unrelated
    // filter does not reload the thresholds.
    std::map<std::string, CFilterItem> filters;
    for (const ThresholdRule& rule : settings.toml.thresholds) {
        if (const auto it = settings.includeFilters.find(rule.filter);
            it != settings.includeFilters.end()) {
            filters.emplace(*it);
        }
    }
    if (settings.toml.thresholds != thresholdRules_ || filters != thresholdFilters_) {
        thresholdRules_ = settings.toml.thresholds;
        thresholdFilters_ = std::move(filters);
        std::vector<std::string> missing;
        thresholds_.SetRules(thresholdRules_, settings.includeFilters, &missing);
        for (const std::string& name : missing) {
            report_("the threshold rule for filter \"" + name +
                    "\" is not used: there is no include filter of that name");
        }
    }
}

void AlertWatch::OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc& settings) {
    Sync(settings, false);
    // With neither watch active, an event costs the sync and this test, with no time parsing.
    if (!silent_.Active() && !thresholds_.Active()) return;
    const int64_t time = TimeOf(event.record.time);
    silent_.Heard(event.address, time, alerts_);
    thresholds_.Count(event, time, alerts_);
    RaiseAll();
}

void AlertWatch::OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink&) {
    // Passes come after every batch under load; comparing 1,000 rules that
    // often would cost more than counting the events.
    Sync(settings, now != lastCompare_);
    lastCompare_ = now;
    silent_.Check(now, alerts_);
    RaiseAll();
    // Checking now < lastSweep_ lets a clock stepped backwards sweep at once instead of waiting to
    // catch up.
    if (now - lastSweep_ >= kSweepSeconds || now < lastSweep_) {
        lastSweep_ = now;
        thresholds_.Sweep(now);
    }
    // TakeRefused hands over the count and resets it, so each report covers only what was refused
    // since the last pass.
    if (const uint64_t refused = silent_.TakeRefused()) {
        report_("the silent-host watch tracks " + std::to_string(silent_.Size()) +
                " senders, its most; " + std::to_string(refused) + " more were not tracked");
    }
    if (const uint64_t refused = thresholds_.TakeRefused()) {
        report_("threshold rules count " + std::to_string(ThresholdWatch::kMaxHostsPerRule) +
                " senders each at most; " + std::to_string(refused) +
                " events of further senders were not counted");
    }
    SaveState(now, false);
}

void AlertWatch::RaiseAll() {
    for (Alert& alert : alerts_) {
        // The message is moved out because alerts_ is cleared right after the loop.
        raised_.Raise(static_cast<std::time_t>(alert.time),
                      MakeInternalEvent(alert.time, alert.level, std::move(alert.message)));
    }
    alerts_.clear();
}

void AlertWatch::SaveState(int64_t now, bool force) {
    if (silent_.TakeChanged()) stateDirty_ = true;
    if (!silent_.Active()) return;
    // For example, with lastSave_ at 100, a change is written at 105 or later. Unchanged times are
    // written at 700. A clock that went back writes at once.
    const bool due = (stateDirty_ && now - lastSave_ >= kSaveChangesSeconds) ||
                     now - lastSave_ >= kSaveTimesSeconds || now < lastSave_;
    if (!force && !due) return;
    if (!stateFile_) stateFile_ = std::make_unique<BackgroundFile>(HeardHostsPath(dataFolder_));
    // The write is queued for the file's own thread; the error taken below comes from an earlier
    // write that has already finished.
    stateFile_->Write(FormatHeardHosts(silent_.Hosts()));
    stateDirty_ = false;
    lastSave_ = now;
    // A failure is told once, not at every save.
    if (std::string error = stateFile_->TakeError(); !error.empty() && error != stateError_) {
        report_("cannot keep the senders heard by the silent-host watch: " + error);
        stateError_ = std::move(error);
    }
}

}  // namespace corvane
