#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

// What switching to a local user needs from the user database.
struct UserAccount {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
    std::string shell;
    std::vector<gid_t> groups;  // primary group included
};

std::optional<UserAccount> LookupUser(const std::string& name);

}  // namespace corvane::platform
