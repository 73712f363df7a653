/*
 * Shared helpers for the export tests: AppendEvent writes one event in log line form through the
 * log store, and UseUtc fixes the process time zone.
 */
#pragma once

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "support/files.h"

namespace corvane::exporttest {

namespace fs = std::filesystem;

using testing::ReadFile;
using testing::TempDir;

inline void AppendEvent(const fs::path& logFile, const EventRecord& ev) {
    logstore::Append(logFile.string(), FormatLogLine(ev));
}

// Dates in golden texts are UTC.
inline void UseUtc() {
    // tzset makes the C library read TZ again, so later local time conversions use UTC.
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace corvane::exporttest
