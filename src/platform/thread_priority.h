#pragma once

namespace corvane::platform {

// Puts the calling thread at low CPU priority (nice 19) and low best-effort
// I/O priority, so background work yields to intake. Best effort: failures
// leave the priority as it was.
void LowerCurrentThreadPriority();

}  // namespace corvane::platform
