#pragma once

#include <string>
#include <vector>

namespace corvane::platform {

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is a folder of
// this user, else /tmp/corvane-<uid> (created 0700 and checked to be ours).
// Empty, with `error`, when neither is usable.
std::string RuntimeFolder(std::string* error = nullptr);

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

    // Takes the lock and opens the activation socket. False when another
    // process is primary (`error` empty) or when the lock cannot be taken
    // (`error` says why).
    bool TryBecomePrimary(std::string* error = nullptr);

    // Asks the primary to show its window; retries briefly while a primary
    // that has just started opens its socket. True when it confirmed.
    bool AskPrimaryToShow(std::string* error = nullptr);

    // The primary's activation socket: poll it (or hand it to a socket
    // notifier) and call TakeRequests() when it is readable. -1 when not primary.
    int NotifyFd() const { return listener_; }

    // Answers and returns every request waiting now; never blocks long.
    std::vector<InstanceRequest> TakeRequests();

    std::string LockPath() const;
    std::string SocketPath() const;

private:
    // Before folder_: its initialiser writes the reason into it.
    std::string folderError_;
    std::string folder_;
    int lockFd_ = -1;
    int listener_ = -1;
};

}  // namespace corvane::platform
