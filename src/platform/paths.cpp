/*
 * Resolves where the program keeps its data and which UDP port syslog uses, from environment
 * variables with fixed fallbacks, and splits and joins slash-separated paths as plain strings.
 * EnsureDataFolder walks the folder one prefix at a time. It creates each missing level and sets
 * its mode through a descriptor opened without following links, then checks the finished folder
 * with stat and access. ProgramFolder reads the executable's link and reuses FolderOf.
 */
#include "platform/paths.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/number_text.h"

namespace corvane::platform {

std::string DataFolder() {
    const char* env = std::getenv("CORVANE_DATA_DIR");
    // An empty variable counts as unset, so the fallback folder is used.
    if (env && *env) return env;
    return "/var/lib/Nostrelle/Corvane";
}

std::optional<int> SyslogPortOverride() {
    const char* env = std::getenv("CORVANE_SYSLOG_PORT");
    if (!env) return std::nullopt;
    // Leading blanks and a '+' have always been taken, as strtol takes them.
    std::string_view text = env;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    if (text.starts_with('+')) text.remove_prefix(1);
    // The bounds 1 and 65535 are passed as the allowed port range, so 0 or larger numbers give no
    // override.
    return ParseNumber<int>(text, 1, 65535);
}

int SyslogPort() {
    // With no usable override the standard syslog port 514 is used.
    return SyslogPortOverride().value_or(514);
}

std::string FolderOf(const std::string& path) {
    // Examples: "/a/b" gives "/a", "/b" gives "/", "b" gives ".", and "/a/" gives "/a".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a/b" gives "b"; a trailing slash, as in "/a/", gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder yields the bare name, not "/name".
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

Result<void> EnsureDataFolder(const std::string& folder, const char* groupName) {
    gid_t group = static_cast<gid_t>(-1);
    // When the group does not exist, group stays -1 and no level is shared.
    if (struct group* gr = ::getgrnam(groupName)) group = gr->gr_gid;

    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips the slash just found. For "/var/lib/x" the levels are
        // "/var", "/var/lib", then the whole path once find returns npos, which also ends the
        // loop.
        pos = folder.find('/', pos + 1);
        std::string level = folder.substr(0, pos);
        // Only levels this call creates are touched. A failing mkdir, EEXIST included, leaves an
        // existing level's owner and mode alone, and an empty folder string gives an empty level
        // that is skipped.
        if (level.empty() || ::mkdir(level.c_str(), 0755) != 0) continue;
        // O_NOFOLLOW refuses a symbolic link put in place of the new level between mkdir and open.
        const int dir = ::open(level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) continue;
        if (pos != std::string::npos) {
            ::fchmod(dir, 0755);  // the umask may have taken the group's way through
        } else if (group != static_cast<gid_t>(-1) &&
                   ::fchown(dir, static_cast<uid_t>(-1), group) == 0) {
            // Only the data folder itself is shared with the group.
            ::fchmod(dir, 02770);
        }
        ::close(dir);
    }
    // This check covers a folder that already existed as well as any level skipped above on
    // failure.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Fail("cannot create data folder " + folder + ": " + std::strerror(errno));
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return Fail("data folder " + folder + " is not writable: " + std::strerror(errno));
    }
    return {};
}

std::string ProgramFolder() {
    char buf[4096];
    // readlink writes no terminating NUL; the returned length n bounds the string.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    return FolderOf(std::string(buf, static_cast<size_t>(n)));
}

}  // namespace corvane::platform
