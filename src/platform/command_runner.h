#pragma once

#include <string>
#include <vector>

namespace corvane::platform {

struct CommandResult {
    bool started = false;   // the program was found and executed
    int exitCode = -1;      // exit status; -1 when killed or not started
    bool timedOut = false;  // killed after the time limit
    std::string output;     // standard output
    std::string errorText;  // standard error, or why it could not start

    bool Succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs argv[0] (looked up on PATH) with the given arguments, no shell, stdin
// from /dev/null. The child starts with default signal handling and an empty
// signal mask whatever the caller has blocked. After timeoutMs the child is
// killed.
CommandResult RunCommand(const std::vector<std::string>& argv, int timeoutMs = 120000);

// One line for messages: the command and what went wrong.
std::string DescribeFailure(const std::vector<std::string>& argv, const CommandResult& result);

}  // namespace corvane::platform
