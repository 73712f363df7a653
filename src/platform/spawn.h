#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace corvane::platform {

// Who a started program runs as; only root can switch to it.
struct SpawnIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::string workingDir;  // tried before exec; the current folder stays when it fails
};

struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0] without "/" is looked up in the PATH of `env`
    std::vector<std::string> env;   // the whole environment, "NAME=value"
    std::optional<SpawnIdentity> identity;
};

// Starts the program directly (no shell) in a session of its own, stdin on
// /dev/null, default signal handling, no inherited descriptors beyond 0-2.
// Does not wait for it. Gives its pid.
Result<pid_t> SpawnProcess(const SpawnRequest& request);

// Reaps `pid` when it ends, then calls `onExit` on the reaper thread. Only
// the pids handed in here are waited for, so exit statuses other code waits
// for are never taken.
void ReapChildWhenDone(pid_t pid, std::function<void()> onExit);

// Whether `path` is a regular file this process may execute.
bool IsExecutableFile(const std::string& path);

// The first executable file called `name` in the folders of `searchPath` (a
// PATH value; an empty entry is the current folder), or "" when none is.
std::string FindOnSearchPath(const std::string& name, const std::string& searchPath);

// Our own environment as "NAME=value" texts.
std::vector<std::string> CurrentEnvironment();

}  // namespace corvane::platform
