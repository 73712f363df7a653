/*
 * Helpers for engine tests that check log output: one joins the text of a folder's .log files in
 * sorted name order, and the other counts lines.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/process_test_util.h"
#include "support/files.h"
#include "support/wait.h"

namespace corvane::testing {

// Bytes of every *.log file of the folder, in name order.
inline std::string ReadAllLogs(const std::string& folder) {
    std::string all;
    std::vector<std::string> names;
    // Directory order is unspecified, so names are gathered and sorted before any file is read.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".log") names.push_back(entry.path());
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) all += ReadFile(name);
    return all;
}

// Counts newline bytes, so a last line without one is not counted and a \r\r\n end counts once.
inline size_t CountLines(std::string_view data) {
    size_t n = 0;
    for (char c : data) n += c == '\n';
    return n;
}

}  // namespace corvane::testing
