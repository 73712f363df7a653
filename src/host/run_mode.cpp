/*
 * Joins the arguments after the program name with spaces and picks the mode from words found
 * anywhere in that text, service before autoRun.
 */
#include "host/run_mode.h"

#include <string>

namespace corvane {

RunMode ParseRunMode(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    if (line.find("service") != std::string::npos) return RunMode::Service;
    if (line.find("autoRun") != std::string::npos) return RunMode::AutoRun;
    return RunMode::Interactive;
}

}  // namespace corvane
