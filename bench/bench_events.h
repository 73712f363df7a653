#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"

namespace corvane::bench {

// Writes `count` events into daily log files of the folder, one file per day
// over `days` days ending at `now`, with the oldest `oldShare` of them older
// than `oldAge` seconds.
inline void GenerateEvents(const std::string& folder, size_t count, int days, int64_t now,
                           double oldShare, int64_t oldAge) {
    const char* priorities[] = {"Local7.Debug", "User.Notice", "Security.Critical",
                                "Kernel.Informational", "Mail.Error"};
    size_t oldCount = static_cast<size_t>(static_cast<double>(count) * oldShare);
    size_t perDay = (count + days - 1) / days;
    std::string buffer;
    size_t written = 0;
    for (int day = 0; day < days && written < count; ++day) {
        buffer.clear();
        for (size_t i = 0; i < perDay && written < count; ++i, ++written) {
            // Old events spread over the time before the limit, the rest after it.
            int64_t t = written < oldCount
                            ? now - oldAge - 3600 - static_cast<int64_t>(oldCount - written)
                            : now - static_cast<int64_t>(count - written);
            EventRecord ev{
                std::to_string(t), priorities[written % 5],
                "10.0." + std::to_string(written % 200) + "." + std::to_string(written % 250),
                "sshd[" + std::to_string(1000 + written % 9000) +
                    "]: Accepted publickey for admin from 192.168.1." +
                    std::to_string(written % 254) + " port " + std::to_string(written)};
            buffer += FormatLogLine(ev);
        }
        char name[32];
        std::snprintf(name, sizeof name, "2024-%02d-%02d.log", 1 + day / 28, 1 + day % 28);
        logstore::Append(folder + "/" + name, buffer);
    }
}

inline std::string MakeTempFolder(const char* tag) {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    return mkdtemp(tmpl.data());
}

class Stopwatch {
public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace corvane::bench
