#pragma once

#include <filesystem>
#include <string>

#include "support/files.h"

namespace corvane::testing {

// A folder of log files of its own, removed with the object.
struct LogFolder {
    TempDir dir{"corvane-reports"};
    std::filesystem::path path = dir.path();
    std::string Write(const std::string& name, const std::string& bytes) const {
        return dir.Write(name, bytes);
    }
    std::string Read(const std::string& name) const { return ReadFile(path / name); }
};

// A stored line as the engine writes it.
inline std::string Line(long t, const std::string& priority, const std::string& host,
                        const std::string& message) {
    return std::to_string(t) + "," + priority + "," + host + "," + message + "\r\r\n";
}

}  // namespace corvane::testing
