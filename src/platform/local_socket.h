#pragma once

#include <sys/types.h>

#include <string>

#include "base/result.h"

namespace corvane::platform {

// Small request/reply exchanges over SOCK_SEQPACKET Unix sockets: one send is
// one message.

// Listens on `path`, replacing a stale socket file; gives the listening fd.
Result<int> ListenLocal(const std::string& path);

// Connects, sends `request` and waits up to timeoutMs for the reply. Fails
// when nobody listens or no reply came; `listening` (optional) tells the two
// apart.
Result<std::string> AskLocal(const std::string& path, const std::string& request, int timeoutMs,
                             bool* listening = nullptr);

// Accepts one waiting connection on a non-blocking listener and reads its
// request (waiting at most timeoutMs). Connections from a uid other than
// root or `allowedUid` are closed unanswered. Returns the connected fd
// (the caller replies and closes it), kLocalRejected for a connection that
// was dropped, or -1 when none is waiting.
constexpr int kLocalRejected = -2;
int AcceptLocal(int listener, uid_t allowedUid, int timeoutMs, std::string* request);

// Opens (creating with `mode`) and locks `path` exclusively without waiting.
// Gives the descriptor holding the lock; on a failure `busy` tells whether
// another process holds it.
Result<int> TryLockFile(const std::string& path, mode_t mode, bool* busy);

// Sends the reply and closes the connection.
void ReplyLocal(int connection, const std::string& reply);

}  // namespace corvane::platform
