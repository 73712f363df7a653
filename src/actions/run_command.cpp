/*
 * Starts external programs for run commands. The text is split into argv words without a shell, an
 * optional run-as user is checked and looked up, an environment is built, and the child is spawned
 * and reaped in the background. ProgramSlots caps the children that are running: a slot is taken
 * before spawning and given back on a failed spawn or from the reap callback when the child exits.
 */
#include "actions/run_command.h"

#include <unistd.h>

#include "base/throttled_reporter.h"
#include "platform/pam_auth.h"
#include "platform/spawn.h"
#include "platform/user_account.h"
#include "platform/user_session.h"

namespace corvane {
namespace {

// One reporter for start problems, shared by every run worker thread.
ThrottledReporter startProblems;

bool KeptForOtherUser(const std::string& entry) {
    for (const char* prefix : {"LANG=", "LANGUAGE=", "LC_", "TZ="}) {
        if (entry.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Only locale and time-zone variables of our own environment carry over; identity, home, shell and
// PATH are set for the target account, with the sbin directories added for uid 0, and graphical
// session variables come last.
std::vector<std::string> UserEnvironment(const platform::UserAccount& account) {
    std::vector<std::string> env;
    for (auto& entry : platform::CurrentEnvironment()) {
        if (KeptForOtherUser(entry)) env.push_back(std::move(entry));
    }
    env.push_back("HOME=" + account.home);
    env.push_back("USER=" + account.name);
    env.push_back("LOGNAME=" + account.name);
    env.push_back("SHELL=" + account.shell);
    env.push_back(account.uid == 0
                      ? "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
                      : "PATH=/usr/local/bin:/usr/bin:/bin");
    for (auto& entry : platform::GraphicalSessionEnvironment(account.uid, account.name)) {
        env.push_back(std::move(entry));
    }
    return env;
}

}  // namespace

std::vector<std::string> SplitCommandWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    size_t i = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < text.size()) {
        char c = text[i];
        if (isBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            // An unclosed single quote runs to the end of the text: i moves past the end and the
            // loop stops.
            size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) end = text.size();
            word.append(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    ++i;
                }
                word.push_back(text[i]);
                ++i;
            }
            // When the double quote is never closed this also moves i past the end, which ends the
            // loop.
            ++i;  // closing quote
        } else if (c == '\\' && i + 1 < text.size()) {
            word.push_back(text[i + 1]);
            i += 2;
        } else {
            word.push_back(c);
            ++i;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool ProgramSlots::Acquire() {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups and lets Cancel wake every waiter even when no
    // slot is freed.
    freed_.wait(lock, [this] { return cancelled_ || running_ < limit_; });
    if (cancelled_) return false;
    ++running_;
    return true;
}

void ProgramSlots::Release() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    // Notifying after the lock is released lets the woken worker take the mutex at once.
    freed_.notify_one();
}

void ProgramSlots::Cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    freed_.notify_all();
}

int ProgramSlots::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void CSyslogThreadRun::Run() {
    if (job_.argv.empty() || job_.argv[0].empty()) return;
    platform::SpawnRequest request;
    request.argv = job_.argv;

    // As root (the service) a refused log-on never falls back to our own
    // account: that would run the command with more rights than the user named.
    const bool root = geteuid() == 0;
    if (!job_.user.empty() && !job_.password.empty()) {
        std::optional<platform::UserAccount> account;
        if (!root) {
            startProblems.Report("running \"" + job_.argv[0] + "\" as " + job_.user +
                                 " needs root; starting it under our own account");
        } else if (!platform::CheckUserPassword(job_.user, job_.password) ||
                   !(account = platform::LookupUser(job_.user))) {
            startProblems.Report("user " + job_.user + " was not accepted for \"" + job_.argv[0] +
                                 "\"; the command is not started");
            return;
        }
        if (account) {
            request.env = UserEnvironment(*account);
            request.identity =
                platform::SpawnIdentity{account->uid, account->gid, account->groups, account->home};
        }
    }
    // Without a switched identity the child inherits our whole environment; an accepted user gets
    // the one UserEnvironment built instead.
    if (!request.identity) request.env = platform::CurrentEnvironment();

    // Blocks until fewer than the limit are running; false means the slots were cancelled, so
    // nothing starts.
    if (!slots_->Acquire()) return;
    Result<pid_t> pid = platform::SpawnProcess(request);
    if (!pid && request.identity && !root) {
        // Switching user failed in the child: the program still runs, as ours.
        request.identity.reset();
        request.env = platform::CurrentEnvironment();
        pid = platform::SpawnProcess(request);
    }
    if (!pid) {
        slots_->Release();
        startProblems.Report("cannot start \"" + job_.argv[0] + "\"" +
                             (request.identity ? " as " + job_.user : std::string()) + ": " +
                             pid.error());
        return;
    }
    // The slot stays taken until the child exits; the callback holds its own shared_ptr, so the
    // slots outlive the workers if needed.
    platform::ReapChildWhenDone(*pid, [slots = slots_] { slots->Release(); });
}

}  // namespace corvane
