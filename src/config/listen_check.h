#pragma once

#include <string>
#include <vector>

#include "config/listen_settings.h"

namespace corvane {

// What the Network section of the options page shows of the listeners and
// checks before it stores one; the page holds no logic of its own.

// "tls [::]:6514, client certificates required"
std::string DescribeListenerRow(const ListenSpec& spec);

// Why `spec` cannot be stored among `list` in place of the one at `self`
// (-1: as a new one); empty when it can. A file that does not exist is
// refused; one this user may not read is not (the service reads it as root).
std::string CheckListener(const ListenSpec& spec, const std::vector<ListenSpec>& list, int self);

// True when `a` and `b` need the same socket: the same transport (tcp and
// tls share TCP ports), port and address, whatever its spelling.
bool SameSocket(const ListenSpec& a, const ListenSpec& b);

// The list the page shows: the configured listeners, or the one that runs
// when none is configured, so the user edits what runs.
std::vector<ListenSpec> ListenersShown(const std::vector<ListenSpec>& configured);
// What Save stores for the list the page holds: a file without listeners
// stays without them while the page still shows only the default.
std::vector<ListenSpec> ListenersToStore(const std::vector<ListenSpec>& configured,
                                         const std::vector<ListenSpec>& shown);

}  // namespace corvane
