#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alerts/alert_clock.h"
#include "alerts/background_file.h"
#include "alerts/silent_hosts.h"
#include "alerts/thresholds.h"
#include "engine/engine_hooks.h"

namespace corvane {

// The engine's alert rules beyond single events: hears every accepted event
// for the silent-host watch and the thresholds, looks for silent senders at
// every pass, and raises what they find as internal events. Keeps the heard
// senders in the data folder (written in the background) and takes them back
// at the next start. With no rules it costs a comparison per event and
// writes nothing.
class AlertWatch : public IEventListener, public IPassTask {
public:
    using Report = std::function<void(const std::string&)>;

    // `started`: when the engine started, seconds since 1970. `report`
    // gets problems for the journal (stderr when empty).
    AlertWatch(std::string dataFolder, RaisedEvents& raised, int64_t started, AlertClock clock = {},
               Report report = {});
    ~AlertWatch() override;  // writes the heard senders a last time

    void OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc& settings) override;
    void OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink& monitor) override;

    // Waits until the heard senders handed to the disk are written.
    void FlushState();

private:
    void Sync(const CCorvaneDoc& settings, bool always);
    int64_t TimeOf(const std::string& text);
    void RaiseAll();
    void SaveState(int64_t now, bool force);

    std::string dataFolder_;
    RaisedEvents& raised_;
    int64_t started_;
    AlertClock clock_;
    Report report_;

    SilentHostWatch silent_;
    ThresholdWatch thresholds_;
    std::vector<Alert> alerts_;

    // What the watches were given, to see a new settings snapshot change it.
    const CCorvaneDoc* seen_ = nullptr;
    int64_t lastCompare_ = 0;
    std::vector<SilentHostRule> silentRules_;
    std::vector<ThresholdRule> thresholdRules_;
    std::map<std::string, CFilterItem> thresholdFilters_;
    bool restored_ = false;

    std::string lastTimeText_;
    int64_t lastTime_ = 0;

    std::unique_ptr<BackgroundFile> stateFile_;
    std::string stateError_;
    bool stateDirty_ = false;
    int64_t lastSave_ = 0;
    int64_t lastSweep_ = 0;
};

}  // namespace corvane
