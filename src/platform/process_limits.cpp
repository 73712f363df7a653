/*
 * Adjusts signal and resource settings: SIGPIPE is blocked only in the calling thread's mask,
 * while the open-file limit is raised for the whole process.
 */
#include "platform/process_limits.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

namespace corvane::platform {

void BlockBrokenPipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

long RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // An unlimited limit is reported as -1, the same as a getrlimit failure; when setrlimit fails,
    // the old soft limit is returned.
    return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(limit.rlim_cur);
}

}  // namespace corvane::platform
