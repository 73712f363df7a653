#pragma once

// A real unprivileged user for the failure paths root cannot reach (an
// unwritable folder, another user's socket): made with useradd once per test
// program and removed when it ends. Without root, the current user serves.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace corvane::testing {

struct TestUser {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

namespace detail {

class CreatedUser {
public:
    CreatedUser() {
        if (::geteuid() != 0) {
            user_.uid = ::getuid();
            user_.gid = ::getgid();
            if (const passwd* pw = ::getpwuid(user_.uid)) user_.name = pw->pw_name;
            ok_ = true;
            return;
        }
        std::random_device random;
        const std::string name =
            "corvu" + std::to_string(::getpid() % 100000) + "x" + std::to_string(random() % 100000);
        // Other test programs may run useradd at the same moment; it then
        // finds /etc/passwd locked and is tried again.
        for (int attempt = 0; attempt < 50 && !ok_; ++attempt) {
            const std::string command = "useradd -M -s /usr/sbin/nologin " + name + " 2>/dev/null";
            if (std::system(command.c_str()) == 0) ok_ = true;
            if (!ok_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ok_) {
            why_ = "useradd " + name + " failed";
            return;
        }
        created_ = true;
        const passwd* pw = ::getpwnam(name.c_str());
        if (!pw) {
            ok_ = false;
            why_ = "no passwd entry for " + name;
            return;
        }
        user_ = {name, pw->pw_uid, pw->pw_gid};
    }
    ~CreatedUser() {
        if (!created_) return;
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (std::system(("userdel " + user_.name + " 2>/dev/null").c_str()) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const TestUser* Get(std::string* why) const {
        if (!ok_ && why) *why = why_;
        return ok_ ? &user_ : nullptr;
    }

private:
    TestUser user_;
    bool ok_ = false;
    bool created_ = false;
    std::string why_;
};

}  // namespace detail

// The user; null (with the reason) when it could not be made.
inline const TestUser* UnprivilegedUser(std::string* why = nullptr) {
    static const detail::CreatedUser user;
    return user.Get(why);
}

// Runs fn in a child process as the user, without supplementary groups, and
// returns its result (0-255); -1 when the child died by a signal, -2 when it
// could not become the user.
inline int RunAsUser(const TestUser& user, const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0) return -2;
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) {
            ::_exit(254);
        }
        ::_exit(fn() & 0xFF);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 254 ? -2 : WEXITSTATUS(status);
}

}  // namespace corvane::testing
