/*
 * Picks and applies the locale used for the service's dates. The environment's LC_ALL, LC_TIME and
 * LANG are tried first, then each system locale file in turn, parsed as shell assignments; the
 * first non-empty value wins. ApplyServiceLocale sets only LC_TIME and falls back to C, with a
 * warning, when the chosen locale cannot be set.
 */
#include "host/service_locale.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvane {

namespace {

// POSIX order: LC_ALL overrides LC_TIME, which overrides LANG.
constexpr const char* kNames[] = {"LC_ALL", "LC_TIME", "LANG"};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A trailing carriage return is dropped as well, so files with CRLF line ends parse.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file reads as empty text, which sets no name.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string LocaleFileValue(std::string_view text, std::string_view name) {
    std::string value;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // The last line may lack a newline; npos then ends the walk after it.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with("export ")) line = Trim(line.substr(7));
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != name) continue;
        std::string_view v = Trim(line.substr(eq + 1));
        // Strips one matching pair of quotes, so LANG="de_DE.UTF-8" gives de_DE.UTF-8; a lone or
        // mismatched quote stays.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
            v = v.substr(1, v.size() - 2);
        }
        value = std::string(v);  // the last assignment wins, as in a shell
    }
    return value;
}

std::string ChooseServiceLocale(const std::function<const char*(const char*)>& getenv,
                                const std::function<std::string(const std::string&)>& readFile,
                                const std::vector<std::string>& files) {
    for (const char* name : kNames) {
        const char* value = getenv(name);
        // An empty variable counts as unset and the next name is tried.
        if (value && *value) return value;
    }
    for (const std::string& file : files) {
        const std::string text = readFile(file);
        // Within a file the names are tried in the same order, so LC_ALL there beats LANG even
        // when LANG comes first in the text.
        for (const char* name : kNames) {
            std::string value = LocaleFileValue(text, name);
            if (!value.empty()) return value;
        }
    }
    return {};
}

std::string ApplyServiceLocale(std::string* warning) {
    const std::string chosen =
        ChooseServiceLocale([](const char* name) { return std::getenv(name); }, ReadWholeFile);
    if (chosen.empty()) return "C";
    // setlocale returns null when the locale cannot be set; C is then set for LC_TIME and
    // returned.
    if (std::setlocale(LC_TIME, chosen.c_str())) return chosen;
    if (warning) *warning = "the locale " + chosen + " is not installed; dates use the C locale";
    std::setlocale(LC_TIME, "C");
    return "C";
}

}  // namespace corvane
