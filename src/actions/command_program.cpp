/*
 * Helpers for the first word of a command text as a program: quoting a path so it survives word
 * splitting, extracting that word, and checking that it can be executed.
 */
#include "actions/command_program.h"

#include "actions/run_command.h"
#include "platform/spawn.h"

namespace corvane {

std::string QuoteCommandWord(const std::string& path) {
    // An empty path is quoted too, giving "" so that it still counts as one word.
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
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return platform::IsExecutableFile(program);
    return !platform::FindOnSearchPath(program, searchPath).empty();
}

}  // namespace corvane
