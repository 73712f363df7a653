#pragma once

#include <string>

#include "base/result.h"

namespace corvane::platform {

enum class EngineRole { Service, Interface };

// One engine per data folder: <dataFolder>/engine.lock, held with flock for
// as long as the engine runs and naming its pid and role. An interface's
// engine also listens on <dataFolder>/engine.sock, so a starting service can
// ask it to hand over.
class EngineLock {
public:
    explicit EngineLock(std::string dataFolder);
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    // Takes the lock. Fails when another engine holds it (the reason names
    // it) or the lock file cannot be opened.
    Result<void> TryAcquire(EngineRole role);

    // As TryAcquire; when an interface's engine holds the lock, asks it to
    // stop and waits up to timeoutMs for it to let go. Another service's
    // engine is never asked.
    Result<void> AcquireTakingOver(EngineRole role, int timeoutMs);

    void Release();
    bool Held() const { return fd_ >= 0; }

    // Interface role: readable when a service asks this engine to stop;
    // -1 otherwise. TakeStopRequest() answers it and says whether it was one.
    int StopRequestFd() const { return listener_; }
    bool TakeStopRequest();

    std::string LockPath() const;
    std::string SocketPath() const;

private:
    std::string Holder() const;
    std::string folder_;
    int fd_ = -1;
    int listener_ = -1;
};

}  // namespace corvane::platform
