#pragma once

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/event_record.h"
#include "engine/log_store.h"

namespace corvane::exporttest {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "corvane-export-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string str() const { return path.string(); }
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void AppendEvent(const fs::path& logFile, const EventRecord& ev) {
    logstore::Append(logFile.string(), FormatLogLine(ev));
}

// Dates in golden texts are UTC.
inline void UseUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace corvane::exporttest
