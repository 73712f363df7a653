#pragma once

namespace corvane::platform {

// Keeps SIGPIPE off the calling thread for good: a write to a connection the
// peer has closed (OpenSSL's alerts, for one) then fails with EPIPE instead
// of ending the process. For threads that live only to do such I/O.
void BlockBrokenPipeSignal();

// Raises this process's limit of open files to the most it may have, so the
// listeners can hold many connections; returns the limit in force.
long RaiseOpenFileLimit();

}  // namespace corvane::platform
