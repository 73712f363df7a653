#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace corvane::platform {

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is a folder of
// this user, else /tmp/corvane-<uid> (created 0700 and checked to be ours).
// Fails when neither is usable.
Result<std::string> RuntimeFolder();

enum class InstanceRequest { Show };

// One interface process per user: a lock file and an activation socket in the
// runtime folder. The first process becomes primary; a later one asks it to
// show its window and ends.
class SingleInstance {
public:
    explicit SingleInstance(std::string folder = {});  // empty: RuntimeFolder()
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock and opens the activation socket. True when this
    // process is primary now, false when another one is; fails when the lock
    // cannot be taken.
    Result<bool> TryBecomePrimary();

    // Asks the primary to show its window; retries briefly while a primary
    // that has just started opens its socket. Works when it confirmed.
    Result<void> AskPrimaryToShow();

    // The primary's activation socket: poll it (or hand it to a socket
    // notifier) and call TakeRequests() when it is readable. -1 when not primary.
    int NotifyFd() const { return listener_; }

    // Answers and returns every request waiting now; never blocks long.
    std::vector<InstanceRequest> TakeRequests();

    std::string LockPath() const;
    std::string SocketPath() const;

private:
    std::string folderError_;  // why there is no folder_
    std::string folder_;
    int lockFd_ = -1;
    int listener_ = -1;
};

}  // namespace corvane::platform
