#pragma once

// Process and socket helpers for the benchmarks that drive the real program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/process_test_util.h"
#include "support/files.h"
#include "support/net.h"
#include "support/process.h"
#include "support/wait.h"

namespace corvane::bench {

// The tests' free-port finder serves here too.
using testing::FreeUdpPort;

// Starts a program (found on PATH) with extra environment, stderr to a file
// and stdout to /dev/null. Returns its pid, -1 on failure.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                   const std::string& stderrPath) {
    return testing::SpawnProcess(
        {.argv = args, .env = extraEnv, .stdoutPath = "/dev/null", .stderrPath = stderrPath});
}

// The tests' polling serves here too.
using testing::WaitFor;

// The tests' file reader serves here too.
inline constexpr auto& ReadText = testing::ReadFile;

// Lines of the files in `folder` whose names end in `extension` (".log").
inline size_t FolderLines(const std::string& folder, const std::string& extension) {
    size_t lines = 0;
    std::error_code ec;
    std::vector<char> buf(1 << 20);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != extension) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            for (std::streamsize i = 0; i < in.gcount(); ++i) lines += buf[i] == '\n';
        }
    }
    return lines;
}

// CPU seconds (user + system) a process has used, all its threads together.
inline double CpuSeconds(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Sends numbered syslog datagrams of about 100 bytes to a loopback port,
// a batch per sendmmsg call. The number follows `word` ("bench 000000042").
class NumberedSender {
public:
    NumberedSender(int port, std::string word) : out_(port), word_(std::move(word)) {}

    // Sends numbers first .. first + n - 1; returns how many the kernel took.
    size_t Send(size_t first, size_t n) {
        texts_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            char text[160];
            const int len = std::snprintf(
                text, sizeof text,
                "<14>Dec 12 15:00:00 benchhost bench[4242]: %s %09zu user=alice action=login ok",
                word_.c_str(), first + i);
            texts_[i].assign(text, static_cast<size_t>(len));
        }
        return out_.SendBatch(texts_, n);
    }

private:
    testing::UdpSender out_;
    std::string word_;
    std::vector<std::string> texts_;
};

}  // namespace corvane::bench
