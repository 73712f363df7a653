/*
 * Test helpers that watch processes from outside, through the shell and Linux's /proc: a recorder
 * script that leaves one file per run, and counters of this process's children and threads. An
 * ArgvRecorder is built in a folder, its program path is handed to the code under test, and Runs
 * or WaitForRuns reads the files back. Runs skips temporary names, so it only parses files the
 * script has already renamed into place.
 */
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/wait.h"

namespace corvane::testing {

namespace fs = std::filesystem;

// A real program that records who ran it and its arguments: one file per
// run, "out.<pid>", holding pid, uid, $USER and the blocked-signal mask on
// lines, then every argument followed by a NUL. Written to a temporary name
// and renamed, so a file that exists is complete.
struct ArgvRecorder {
    fs::path dir;
    fs::path program;

    explicit ArgvRecorder(const fs::path& folder)
        : dir(folder / "out"), program(folder / "record") {
        fs::create_directory(dir);
        // Mode 0777 lets a run under another user id still write its file here.
        chmod(dir.c_str(), 0777);
        std::ofstream(program)
            << "#!/bin/sh\n"
            << "out=" << dir.string() << "/out.$$\n"
            << "{ echo $$; id -u; echo \"$USER\"; "
            << "grep SigBlk /proc/$$/status | cut -f2; "
            << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.tmp\"\n"
            << "mv \"$out.tmp\" \"$out\"\n";
        chmod(program.c_str(), 0755);
    }

    struct Run {
        long pid = 0;
        long uid = -1;
        std::string user;
        std::string blockedSignals;  // hex mask
        std::vector<std::string> args;
    };

    std::vector<Run> Runs() const {
        std::vector<Run> runs;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // rfind at position 0 tests for the prefix; the .tmp check skips a run whose rename
            // has not happened yet.
            if (name.rfind("out.", 0) != 0 || name.find(".tmp") != std::string::npos) continue;
            std::string bytes = ReadFile(entry.path());
            std::istringstream in(bytes);
            Run run;
            std::string line;
            std::getline(in, line);
            run.pid = std::stol(line);
            std::getline(in, line);
            run.uid = std::stol(line);
            std::getline(in, run.user);
            std::getline(in, run.blockedSignals);
            std::string arg;
            while (std::getline(in, arg, '\0')) run.args.push_back(arg);
            runs.push_back(std::move(run));
        }
        return runs;
    }

    bool WaitForRuns(size_t count) const {
        // At least `count`, not exactly: extra runs also satisfy it. Gives false after 20 seconds.
        return WaitFor([&] { return Runs().size() >= count; }, std::chrono::seconds(20));
    }
};

// Children of this process that still exist, zombies included.
inline std::vector<long> ChildPids() {
    std::vector<long> pids;
    const std::string self = std::to_string(getpid());
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            // Only numeric entries of /proc are processes.
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            std::string stat = ReadFile(fs::path("/proc") / e->d_name / "stat");
            // The command name in /proc/<pid>/stat is in parentheses and may itself hold spaces or
            // ')', so parsing starts after the last ')'; close + 2 skips it and the space after
            // it, leaving the state field and then the parent pid.
            size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(stat.substr(close + 2));
            std::string state, ppid;
            fields >> state >> ppid;
            if (ppid == self) pids.push_back(std::stol(e->d_name));
        }
        closedir(d);
    }
    return pids;
}

inline int ThreadCount() {
    int n = 0;
    // Each entry of /proc/self/task is one thread of this process.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
}

}  // namespace corvane::testing
