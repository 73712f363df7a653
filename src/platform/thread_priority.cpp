#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane::platform {
namespace {
// From linux/ioprio.h, which glibc does not wrap.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassShift = 13;
}  // namespace

void LowerCurrentThreadPriority() {
    // On Linux both calls act on one thread when given its thread id.
    pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19);
    (void)::syscall(SYS_ioprio_set, kIoprioWhoProcess, tid,
                    (kIoprioClassBestEffort << kIoprioClassShift) | 7);
}

void RaiseCurrentThreadPriority() {
    pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), -10);
}

}  // namespace corvane::platform
