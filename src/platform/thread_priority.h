#pragma once

namespace corvane::platform {

// Puts the calling thread at low CPU priority (nice 19) and low best-effort
// I/O priority, so background work yields to intake. Best effort: failures
// leave the priority as it was.
void LowerCurrentThreadPriority();

// Puts the calling thread ahead of ordinary work (nice -10) where the
// process may (root, CAP_SYS_NICE): the intake, whose kernel buffer lasts
// only a fraction of a second when the CPUs are busy. Best effort.
void RaiseCurrentThreadPriority();

}  // namespace corvane::platform
