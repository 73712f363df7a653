#include "platform/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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

bool XdgAutostart::WriteEntry(std::string* error) {
    const std::string folder = path_.substr(0, path_.rfind('/'));
    // The config folders are private to the user.
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = folder.find('/', pos + 1);
        ::mkdir(folder.substr(0, pos).c_str(), 0700);
    }
    const std::string temp = path_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << AutostartEntryText(programFolder_);
        out.flush();
        if (!out) {
            if (error) *error = "cannot write " + temp + ": " + std::strerror(errno);
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        if (error) *error = "cannot write " + path_ + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool XdgAutostart::RemoveEntry(std::string* error) {
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return true;
    if (error) *error = "cannot delete " + path_ + ": " + std::strerror(errno);
    return false;
}

}  // namespace corvane::platform
