/*
 * Looks up a user by name with getpwnam_r, then gets the full group list with getgrouplist,
 * enlarging each buffer until the call fits.
 */
#include "platform/user_account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace corvane::platform {

std::optional<UserAccount> LookupUser(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // sysconf may give -1 when there is no fixed limit; 16384 bytes is then the start, and each
    // ERANGE doubles the buffer.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    while (getpwnam_r(name.c_str(), &pw, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (!found) return std::nullopt;
    UserAccount account;
    account.name = pw.pw_name;
    account.uid = pw.pw_uid;
    account.gid = pw.pw_gid;
    account.home = pw.pw_dir ? pw.pw_dir : "";
    // An empty or missing shell becomes /bin/sh.
    account.shell = pw.pw_shell && *pw.pw_shell ? pw.pw_shell : "/bin/sh";
    // getgrouplist returns -1 when the array is too small and sets count to the number needed; the
    // array grows to that or doubles, whichever is larger. Example: 32 slots for 40 groups grows
    // to 40.
    int count = 32;
    std::vector<gid_t> groups(count);
    while (getgrouplist(account.name.c_str(), account.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count) > groups.size() ? count : groups.size() * 2);
        count = static_cast<int>(groups.size());
    }
    groups.resize(count);
    account.groups = std::move(groups);
    return account;
}

}  // namespace corvane::platform
