/*
 * Holds the process's engine runner, created on the first start, and forwards the runner's
 * hand-over, failure and listener-change events to callbacks stored in the application. The
 * handlers read those callback members only when an event fires, so a callback set after the start
 * still takes effect.
 */
#include "host/app.h"

#include "host/engine_runner.h"
#include "platform/paths.h"

namespace corvane {

CCorvaneApp::CCorvaneApp(RunMode mode)
    : runMode(mode), dataFolder(platform::DataFolder()), programFolder(platform::ProgramFolder()) {
    // A process that runs as the service counts as an installed service.
    if (mode == RunMode::Service) serviceInstalled = 1;
}

CCorvaneApp::~CCorvaneApp() = default;

Result<void> CCorvaneApp::StartEngineThread() {
    // The runner is made once and reused by later starts, so its three handlers are set only here.
    if (!engine_) {
        engine_ = std::make_unique<EngineRunner>(*this);
        engine_->onHandedOver = [this] {
            if (onHandedOver_) onHandedOver_();
        };
        engine_->onFailed = [this](const std::string& reason) {
            if (onFailed_) onFailed_(reason);
        };
        engine_->onListenersChanged = [this] {
            if (onListenersChanged_) onListenersChanged_();
        };
    }
    // A service process starts its engine in the Service role; any other mode uses the Interface
    // role.
    const auto role = runMode == RunMode::Service ? platform::EngineRole::Service
                                                  : platform::EngineRole::Interface;
    return engine_->Start(role);
}

bool CCorvaneApp::StopEngineThread(int waitMs) {
    // Without a runner there is nothing to stop, which counts as a successful stop.
    if (!engine_) return true;
    return engine_->Stop(waitMs);
}

bool CCorvaneApp::EngineRunning() const {
    return engine_ && engine_->Running();
}

void CCorvaneApp::SetEngineHandedOver(std::function<void()> callback) {
    onHandedOver_ = std::move(callback);
}

void CCorvaneApp::SetEngineFailed(std::function<void(const std::string& reason)> callback) {
    onFailed_ = std::move(callback);
}

std::string CCorvaneApp::EngineFailure() const {
    return engine_ ? engine_->Failure() : std::string();
}

std::string CCorvaneApp::EngineListening() const {
    return engine_ ? engine_->Listening() : std::string();
}

std::string CCorvaneApp::EngineListenerProblems() const {
    return engine_ ? engine_->ListenerProblems() : std::string();
}

void CCorvaneApp::SetEngineListenersChanged(std::function<void()> callback) {
    onListenersChanged_ = std::move(callback);
}

}  // namespace corvane
