/*
 * Finds the environment of a user's graphical login. It first looks for a logind session file with
 * the user's uid and a graphical type, else for a utmp login record whose process still exists and
 * whose host or line names an X display. A process of that user in the session then supplies
 * display, bus, authority and runtime variables. The runtime folder under runtimeBase fills in
 * what is still missing. Every path comes from SessionSources, and the result is sorted by name
 * because the map orders keys.
 */
#include "platform/user_session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <utmpx.h>

#include <cstring>
#include <fstream>
#include <map>

namespace corvane::platform {
namespace {

using KeyValues = std::map<std::string, std::string>;

// Splits each line at its first '=', so values may contain '='; lines starting with '#' are
// skipped, and a later duplicate key overwrites the earlier one. A missing file gives an empty
// map.
KeyValues ReadKeyValueFile(const std::string& path) {
    KeyValues values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos && line[0] != '#')
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// Skips every name starting with '.', hidden entries as well as "." and "..". Names come in
// readdir order, unsorted; a folder that cannot be opened gives an empty list.
std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

// stat follows symbolic links; the full S_IFMT type bits must equal `type`, such as S_IFDIR or
// S_IFSOCK.
bool Exists(const std::string& path, mode_t type) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool IsGraphicalType(const std::string& type) {
    return type == "x11" || type == "wayland" || type == "mir";
}

struct FoundSession {
    bool found = false;
    std::string id;  // logind session id; empty for utmp
    std::string type;
    KeyValues env;
};

// A session qualifies when its UID matches, TYPE is graphical, and it is either ACTIVE=1 or
// STATE=active. The first foreground one ends the search; otherwise the first qualifying
// background one is kept. Example: "3" with only STATE=active, then "5" with ACTIVE=1, gives "5".
// Missing keys read as "" and so never match.
FoundSession FromLogind(uid_t uid, const SessionSources& sources) {
    FoundSession best;
    for (const auto& id : ListFolder(sources.logindSessions)) {
        KeyValues s = ReadKeyValueFile(sources.logindSessions + "/" + id);
        if (s["UID"] != std::to_string(uid) || !IsGraphicalType(s["TYPE"])) continue;
        bool foreground = s["ACTIVE"] == "1";
        if (!foreground && s["STATE"] != "active") continue;
        if (best.found && !foreground) continue;
        best = FoundSession{true, id, s["TYPE"], {}};
        if (!s["DISPLAY"].empty()) best.env["DISPLAY"] = s["DISPLAY"];
        if (foreground) break;
    }
    return best;
}

// Reads whole utmpx records; a partial last record ends the loop. strnlen bounds each field, since
// a full field has no terminating null. The display comes from the host when it starts with ':',
// else from the line, and the session is then taken to be X11.
FoundSession FromUtmp(const std::string& user, const SessionSources& sources) {
    FoundSession session;
    std::ifstream in(sources.utmpFile, std::ios::binary);
    struct utmpx record {};
    while (in.read(reinterpret_cast<char*>(&record), sizeof record)) {
        if (record.ut_type != USER_PROCESS) continue;
        std::string name(record.ut_user, strnlen(record.ut_user, sizeof record.ut_user));
        if (name != user) continue;
        if (!Exists(sources.procDir + "/" + std::to_string(record.ut_pid), S_IFDIR)) continue;
        std::string host(record.ut_host, strnlen(record.ut_host, sizeof record.ut_host));
        std::string line(record.ut_line, strnlen(record.ut_line, sizeof record.ut_line));
        std::string display = !host.empty() && host[0] == ':'   ? host
                              : !line.empty() && line[0] == ':' ? line
                                                                : std::string();
        if (display.empty()) continue;
        session.found = true;
        session.type = "x11";
        session.env["DISPLAY"] = display;
        break;
    }
    return session;
}

// A process of the session tells what its programs see (XWayland's DISPLAY,
// the bus address, the X authority file).
void FillFromSessionProcess(uid_t uid, FoundSession& session, const SessionSources& sources) {
    static const char* const kWanted[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                          "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    for (const auto& pid : ListFolder(sources.procDir)) {
        // Only numeric entries are processes; each must be owned by `uid`.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        const std::string dir = sources.procDir + "/" + pid;
        if (stat(dir.c_str(), &st) != 0 || st.st_uid != uid) continue;
        std::ifstream in(dir + "/environ", std::ios::binary);
        KeyValues env;
        std::string entry;
        while (std::getline(in, entry, '\0')) {
            size_t eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        // With a logind id, a process naming another session is skipped, but one without
        // XDG_SESSION_ID is still accepted.
        if (!session.id.empty() && env.count("XDG_SESSION_ID") &&
            env["XDG_SESSION_ID"] != session.id)
            continue;
        if (env["DISPLAY"].empty() && env["WAYLAND_DISPLAY"].empty()) continue;
        for (const char* name : kWanted) {
            // Values already found, such as DISPLAY from logind, win over the process's; only the
            // first matching process is used.
            if (!env[name].empty() && !session.env.count(name)) session.env[name] = env[name];
        }
        return;
    }
}

}  // namespace

std::vector<std::string> GraphicalSessionEnvironment(uid_t uid, const std::string& user,
                                                     const SessionSources& sources) {
    FoundSession session = FromLogind(uid, sources);
    if (!session.found) session = FromUtmp(user, sources);
    if (!session.found) return {};

    FillFromSessionProcess(uid, session, sources);
    // try_emplace fills only what the session process did not supply. Example: uid 1000 with a
    // socket at /run/user/1000/bus gives "unix:path=/run/user/1000/bus".
    const std::string runtime = sources.runtimeBase + "/" + std::to_string(uid);
    if (Exists(runtime, S_IFDIR)) {
        session.env.try_emplace("XDG_RUNTIME_DIR", runtime);
        if (Exists(runtime + "/bus", S_IFSOCK))
            session.env.try_emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
        if (session.type == "wayland" && !session.env.count("WAYLAND_DISPLAY")) {
            // Takes the first socket named "wayland-..." in readdir order.
            for (const auto& name : ListFolder(runtime)) {
                if (name.rfind("wayland-", 0) == 0 && Exists(runtime + "/" + name, S_IFSOCK)) {
                    session.env["WAYLAND_DISPLAY"] = name;
                    break;
                }
            }
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : session.env) result.push_back(name + "=" + value);
    return result;
}

}  // namespace corvane::platform
