#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "alerts/silent_hosts.h"

namespace corvane {

// The senders the silent-host watch has heard, kept in the data folder so
// that a restart remembers them. One line per sender: address, the time it
// was last heard (seconds since 1970) and 1 when it is silent, else 0.
constexpr const char* kHeardHostsFileName = "heard-hosts.txt";

std::string HeardHostsPath(const std::string& dataFolder);

std::string FormatHeardHosts(const std::vector<SilentHostWatch::Host>& hosts);
// Lines that do not read as above are skipped.
std::vector<SilentHostWatch::Host> ParseHeardHosts(std::string_view text);

// The file's senders; none when it is missing or unreadable.
std::vector<SilentHostWatch::Host> ReadHeardHosts(const std::string& dataFolder);

}  // namespace corvane
