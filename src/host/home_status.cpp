/*
 * Turns the app's counters, settings and engine state into the texts and flags of the home page.
 * ComputeHomeStatus builds the monitor line by joining problems with a semicolon, picks an offer
 * to start receiving or to start the service, and sets the banner and its level from whether
 * events can arrive. Helpers find an exclude filter that matches everything, the highest
 * configured level among classes with events, and a forwarding summary read from the engine's
 * state file at most once a second.
 */
#include "host/home_status.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <optional>

#include "alerts/silent_status.h"
#include "engine/exclude_tally.h"
#include "engine/filters.h"
#include "forward/forward_state.h"
#include "host/app.h"
#include "host/firewall_step.h"

namespace corvane {

const std::array<const char*, 3> kBannerTexts = {
    "No unwanted or harmful events detected.",
    "Review potentially unwanted events.",
    "Review harmful or potentially unwanted events.",
};

const std::array<const char*, kSeverityClassCount> kCountLabels = {
    "Emergency events:",   "Alerting events:", "Critical events:",
    "Error events:",       "Warning events:",  "Notice events:",
    "Information events:", "Debug events:",    "Unknown events:",
};

const char* const kNotReceivingBanner = "Corvane is not receiving syslog messages.";
const char* const kServiceStopped = "Stopped: the system service is not running";

std::string ExcludeAllWarning(const CCorvaneDoc& settings) {
    for (const auto& [name, filter] : settings.excludeFilters) {
        // Only the first filter in the map's iteration order that matches everything is named.
        if (const MatchAllCondition all = ExcludeMatchesEverything(filter)) {
            return "Exclude filter \"" + name + "\" drops every event: its " + all.field + " is " +
                   all.value + ".";
        }
    }
    return {};
}

// A class counts when its counter is not zero; with events only in a class whose severityLevel is
// 3, the result is 3 clamped to 2.
int HomeLevel(const std::array<int, kSeverityClassCount>& counts, const CCorvaneDoc& settings) {
    int level = 0;
    for (int c = 0; c < kSeverityClassCount; ++c) {
        if (counts[c] != 0) level = std::max(level, settings.severityLevel[c]);
    }
    return std::clamp(level, 0, 2);
}

namespace {

// The engine's forwarding state, read from its file at most once a second:
// the page refreshes far more often while events arrive.
std::string ForwardingLine(const std::string& dataFolder, const std::vector<ForwardSpec>& targets) {
    // Without targets no state file is read.
    if (targets.empty()) return forward::ForwardingSummary(targets, nullptr, 0);
    // This cache is shared by every caller and guarded by mutex; a different data folder or a new
    // second rereads the file.
    static std::mutex mutex;
    static std::string folder;
    static int64_t readAt = 0;
    static std::optional<forward::ForwardState> state;
    const auto now = static_cast<int64_t>(std::time(nullptr));
    std::lock_guard lock(mutex);
    if (folder != dataFolder || now != readAt) {
        folder = dataFolder;
        readAt = now;
        forward::ForwardState read;
        // Cleared before the read, so a failed read shows no state rather than the previous one.
        state.reset();
        if (forward::ReadForwardState(dataFolder, read)) state = std::move(read);
    }
    return forward::ForwardingSummary(targets, state ? &*state : nullptr, now);
}

}  // namespace

HomeStatus ComputeHomeStatus(const CCorvaneApp& app, const std::string& monitorProblem,
                             const std::string& engineProblem, HeardHostsReader* heard) {
    HomeStatus s;
    // Each counter is read once, so the level matches the numbers shown.
    for (int c = 0; c < kSeverityClassCount; ++c) s.counts[c] = app.severityCounts[c].load();
    SettingsSnapshot settings = app.settings.Get();
    s.level = HomeLevel(s.counts, *settings);
    s.monitor = monitorProblem.empty() ? "Running" : monitorProblem;
    // The listener problems are appended to the monitor text, or replace Running when the monitor
    // works.
    const std::string listeners = app.EngineListenerProblems();
    if (!listeners.empty()) {
        const std::string notListening = "Not listening: " + listeners;
        s.monitor = s.monitor == "Running" ? notListening : s.monitor + "; " + notListening;
    }
    const std::string failure = app.EngineFailure();
    if (!failure.empty()) {
        const std::string stopped = "Not running: the receive loop stopped: " + failure;
        // A stopped loop replaces any listener note but keeps the monitor's own problem in front.
        s.monitor = monitorProblem.empty() ? stopped : monitorProblem + "; " + stopped;
    }
    if (!engineProblem.empty()) {
        // Only an engine problem offers to start receiving; a stopped installed service is named
        // only when nothing else is wrong.
        s.monitor = s.monitor == "Running" ? engineProblem : s.monitor + "; " + engineProblem;
        s.offer = MonitorOffer::StartReceiving;
    } else if (s.monitor == "Running" && app.serviceInstalled && app.serviceRunning.load() == 0) {
        s.monitor = kServiceStopped;
        s.offer = MonitorOffer::StartService;
    }
    // Any problem or a stopped service makes receiving false, since each changes the text away
    // from Running.
    s.receiving = s.monitor == "Running";
    // A listener that cannot run is shown as a problem, but while others run
    // events still arrive and the banner keeps telling about them.
    const bool othersListen = !listeners.empty() && !app.EngineListening().empty() &&
                              s.monitor == "Not listening: " + listeners;
    const bool arriving = s.receiving || othersListen;
    s.banner = arriving ? kBannerTexts[s.level] : kNotReceivingBanner;
    // Not receiving raises level 0 to 1, so that banner never gets the Normal colours.
    if (!arriving) s.level = std::max(s.level, 1);
    s.filterWarning = ExcludeAllWarning(*settings);
    if (app.firewall) s.firewall = FirewallWarning(app.firewall->Closed());
    s.excludedToday = app.ExcludedOn(LocalDayText(std::time(nullptr)));
    // The excluded count is shown while exclude filters exist or today's count is not zero.
    s.excludedShown = !settings->excludeFilters.empty() || s.excludedToday != 0;
    s.actions = settings->actions.empty() ? "Do not use actions" : "Actions enabled";
    s.exportText = settings->textExportFolder.empty() && settings->dbLocation.empty()
                       ? "Do not use export"
                       : "Export enabled";
    s.forwarding = ForwardingLine(app.dataFolder, settings->toml.forward);
    s.version = (app.serviceInstalled ? "System service " : "System program ") + app.version;
    // Silent hosts are described only with a reader and at least one rule; otherwise their fields
    // keep their empty defaults.
    if (heard && !settings->toml.silentHosts.empty()) {
        const SilentHostsStatus silent = DescribeSilentHosts(
            settings->toml.silentHosts, heard->Read(app.dataFolder),
            static_cast<int64_t>(std::time(nullptr)), AlertClockFromEnvironment(nullptr));
        s.silentHosts = silent.text;
        s.silentHostsDetails = silent.details;
        s.hostsSilent = silent.anySilent;
    }
    return s;
}

}  // namespace corvane
