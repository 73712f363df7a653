#include "actions/command_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include "actions/run_command.h"

namespace corvane {

std::string QuoteCommandWord(const std::string& path) {
    if (!path.empty() && path.find_first_of(" \t\n\r'\"\\") == std::string::npos) return path;
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CommandProgram(std::string_view command) {
    std::vector<std::string> words = SplitCommandWords(command);
    return words.empty() ? std::string() : std::move(words.front());
}

bool IsExecutableProgram(const std::string& program, const std::string& searchPath) {
    auto executable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               ::access(path.c_str(), X_OK) == 0;
    };
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return executable(program);
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        if (executable((folder.empty() ? "." : folder) + "/" + program)) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace corvane
