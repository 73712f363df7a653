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
    RaisedEvents raised;  // before the hooks that raise into it
    std::unique_ptr<IMonitorSink> monitor;
    std::vector<std::unique_ptr<IEventListener>> listeners;
    std::vector<std::unique_ptr<IPassTask>> tasks;

    IEventListener* Add(std::unique_ptr<IEventListener> listener);
    IPassTask* Add(std::unique_ptr<IPassTask> task);
    // A hook that is both: owned once, called after each event and each pass.
    template <class Hook>
    Hook* AddBoth(std::unique_ptr<Hook> hook) {
        Hook* raw = hook.get();
        Add(std::unique_ptr<IEventListener>(std::move(hook)));
        context.tasks.push_back(raw);
        return raw;
    }
};

// The one place where the engine of either run mode gets its monitor channel,
// its listeners (action dispatch) and its pass tasks (removal, exports).
std::unique_ptr<EngineWiring> BuildEngineContext(CCorvaneApp& app);

}  // namespace corvane
