#include "platform/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "platform/paths.h"

namespace corvane::platform {

namespace {

// A word of a desktop entry's Exec key: quoted when it holds a reserved
// character; "%" is a field code and is doubled.
std::string ExecWord(const std::string& word) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = word.find_first_of(reserved) != std::string::npos;
    std::string out;
    for (char c : word) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        // Inside quotes these need a backslash, which the key's own escaping doubles.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += "\\\\";
        out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.config";
}

}  // namespace

std::string AutostartEntryPath() {
    return ConfigHome() + "/autostart/corvane.desktop";
}

std::string AutostartEntryText(const std::string& programFolder) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Corvane\n"
           "Comment=Monitors syslog events and notifications.\n"
           "Exec=" +
           ExecWord(JoinPath(programFolder, "corvane")) +
           " /autoRun\n"
           "Icon=corvane\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

XdgAutostart::XdgAutostart(std::string programFolder, std::string entryPath)
    : programFolder_(programFolder.empty() ? ProgramFolder() : std::move(programFolder)),
      path_(entryPath.empty() ? AutostartEntryPath() : std::move(entryPath)) {}

bool XdgAutostart::HasEntry() {
    std::ifstream in(path_);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::string wanted = AutostartEntryText(programFolder_);
    const size_t exec = wanted.find("Exec=");
    return text.str().find(wanted.substr(exec, wanted.find('\n', exec) - exec)) !=
           std::string::npos;
}

Result<void> XdgAutostart::WriteEntry() {
    const std::string folder = FolderOf(path_);
    // The config folders are private to the user.
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = folder.find('/', pos + 1);
        ::mkdir(folder.substr(0, pos).c_str(), 0700);
    }
    // Synced with its folder, so a crash right after log-on was switched on
    // leaves the old entry or the new one, never an empty file.
    return PublishFile(path_, AutostartEntryText(programFolder_), true, nullptr, {.mode = 0644});
}

Result<void> XdgAutostart::RemoveEntry() {
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return {};
    return Fail("cannot delete " + path_ + ": " + std::strerror(errno));
}

}  // namespace corvane::platform
