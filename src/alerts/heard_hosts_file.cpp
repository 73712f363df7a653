/*
 * Writes and reads the heard-hosts file. FormatHeardHosts renders a header plus one
 * space-separated line per host, and ParseHeardHosts reads that text back, so both must keep the
 * same field order.
 */
#include "alerts/heard_hosts_file.h"

#include "base/number_text.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace corvane {

namespace {

constexpr std::string_view kHeader =
    "# Senders heard by Corvane's silent-host watch: address, last heard (seconds since 1970),\n"
    "# 1 when silent. Written by the engine; the watch forgets senders no rule covers.\n";

// Takes the next space-separated field from line, skipping leading spaces, and advances line past
// it; an exhausted line yields an empty field.
std::string_view NextField(std::string_view& line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

}  // namespace

std::string HeardHostsPath(const std::string& dataFolder) {
    return platform::JoinPath(dataFolder, kHeardHostsFileName);
}

std::string FormatHeardHosts(const std::vector<SilentHostWatch::Host>& hosts) {
    std::string text(kHeader);
    text.reserve(text.size() + hosts.size() * 32);
    for (const auto& host : hosts) {
        text += host.address;
        text += ' ';
        text += std::to_string(host.lastHeard);
        text += host.silent ? " 1\n" : " 0\n";
    }
    return text;
}

std::vector<SilentHostWatch::Host> ParseHeardHosts(std::string_view text) {
    std::vector<SilentHostWatch::Host> hosts;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline consumes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A trailing CR is dropped so that files with CRLF line ends still parse.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        SilentHostWatch::Host host;
        const std::string_view address = NextField(line);
        const std::string_view heard = NextField(line);
        const std::string_view silent = NextField(line);
        int flag = 0;
        if (address.empty() || !ReadNumber(heard, host.lastHeard) || !ReadNumber(silent, flag) ||
            flag < 0 || flag > 1 || !NextField(line).empty()) {
            continue;
        }
        host.address.assign(address);
        host.silent = flag == 1;
        hosts.push_back(std::move(host));
    }
    return hosts;
}

std::vector<SilentHostWatch::Host> ReadHeardHosts(const std::string& dataFolder) {
    std::string text;
    int err = 0;
    // The error code is not used: any read failure simply means no remembered hosts.
    if (!platform::ReadRegularFile(HeardHostsPath(dataFolder), text, err, nullptr)) return {};
    return ParseHeardHosts(text);
}

}  // namespace corvane
