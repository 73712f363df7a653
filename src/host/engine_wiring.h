#pragma once

#include <memory>
#include <vector>

#include "engine/receiver.h"

namespace corvane {

class CCorvaneApp;

// Everything an engine is handed, with the hooks it points to. Owned by the
// engine runner for the engine's lifetime.
struct EngineWiring {
    EngineContext context;
    std::unique_ptr<IMonitorSink> monitor;
    std::vector<std::unique_ptr<IEventListener>> listeners;
    std::vector<std::unique_ptr<IPassTask>> tasks;

    IEventListener* Add(std::unique_ptr<IEventListener> listener);
    IPassTask* Add(std::unique_ptr<IPassTask> task);
};

// The one place where the engine of either run mode gets its monitor channel,
// its listeners (action dispatch) and its pass tasks (removal, exports).
std::unique_ptr<EngineWiring> BuildEngineContext(CCorvaneApp& app);

}  // namespace corvane
