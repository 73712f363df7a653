/*
 * Assembles the EngineWiring an engine is started with: the monitor client, the context's folder,
 * port and settings, and the hooks. Each Add keeps ownership in one of the wiring's vectors and
 * puts the raw pointer into the context, so the context's pointers are only valid while the wiring
 * lives.
 */
#include "host/engine_wiring.h"

#include <cstdio>
#include <ctime>

#include "alerts/alert_watch.h"
#include "alerts/limited_actions.h"
#include "engine/maintenance.h"
#include "export/export_scheduler.h"
#include "forward/forwarder.h"
#include "host/app.h"
#include "monitor/monitor_client.h"
#include "platform/paths.h"

namespace corvane {

// The returned pointer stays valid after the push because only the unique_ptr moves, not the hook
// it owns.
IEventListener* EngineWiring::Add(std::unique_ptr<IEventListener> listener) {
    listeners.push_back(std::move(listener));
    context.listeners.push_back(listeners.back().get());
    return listeners.back().get();
}

IPassTask* EngineWiring::Add(std::unique_ptr<IPassTask> task) {
    tasks.push_back(std::move(task));
    context.tasks.push_back(tasks.back().get());
    return tasks.back().get();
}

std::unique_ptr<EngineWiring> BuildEngineContext(CCorvaneApp& app) {
    auto wiring = std::make_unique<EngineWiring>();
    wiring->monitor = std::make_unique<MonitorClient>(MonitorSocketPath(app.dataFolder));
    wiring->context.dataFolder = app.dataFolder;
    wiring->context.port = platform::SyslogPortOverride();
    wiring->context.settings = &app.settings;
    wiring->context.monitor = wiring->monitor.get();
    // Points into this same wiring, so AlertWatch and the engine share one RaisedEvents.
    wiring->context.raised = &wiring->raised;

    std::string clockNote;
    const AlertClock clock = AlertClockFromEnvironment(&clockNote);
    // The clock is used whether or not a note came back; the note only goes to stderr.
    if (!clockNote.empty()) std::fprintf(stderr, "corvane: %s\n", clockNote.c_str());

    // Listeners run in this order after each stored event; tasks once per pass.
    // Register hooks here: wiring->Add(std::make_unique<...>(...));
    wiring->AddBoth(std::make_unique<AlertWatch>(app.dataFolder, wiring->raised,
                                                 static_cast<int64_t>(std::time(nullptr)), clock));
    // AddBoth makes each of these three a listener and a pass task, called in the order they are
    // added.
    wiring->AddBoth(std::make_unique<LimitedActions>(clock));
    // Forwarding listens to events and follows its settings once a pass.
    wiring->AddBoth(std::make_unique<forward::Forwarder>(app.dataFolder));
    // Removal and export are pass tasks only, run after the three hooks above in each pass.
    wiring->Add(std::make_unique<CRemovalSchedule>(app.dataFolder));
    wiring->Add(std::make_unique<CExportScheduler>(app.dataFolder));

    return wiring;
}

}  // namespace corvane
