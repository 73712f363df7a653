#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class ForwardProtocol { Udp, Tcp, Tls, Relp };
enum class ForwardFormat { Rfc5424, Rfc3164 };

// The texts corvane.toml uses for them.
std::string_view ForwardProtocolName(ForwardProtocol protocol);
std::optional<ForwardProtocol> ParseForwardProtocol(std::string_view name);
std::string_view ForwardFormatName(ForwardFormat format);
std::optional<ForwardFormat> ParseForwardFormat(std::string_view name);
// The port a target gets when the file names none.
int DefaultForwardPort(ForwardProtocol protocol);

// One [[forward]] entry of corvane.toml: a syslog server that gets a copy of
// every accepted event (or of those its include filter passes).
struct ForwardSpec {
    static constexpr int kDefaultQueueLimitMib = 256;

    std::string name;
    ForwardProtocol protocol = ForwardProtocol::Tcp;
    std::string host;
    int port = 514;
    ForwardFormat format = ForwardFormat::Rfc5424;
    std::string filter;  // an include filter's name; empty: every accepted event
    int queueLimitMib = kDefaultQueueLimitMib;

    // TLS only: the server's CA (empty: the system store) and our own
    // certificate and key for servers that ask for one.
    std::string ca;
    std::string certificate;
    std::string key;

    bool operator==(const ForwardSpec&) const = default;
};

// "relp central.example.net:2514" for messages and the window.
std::string DescribeTarget(const ForwardSpec& spec);

// What is wrong with a target as the window's editor made it, in the words of
// a message box; empty when nothing is. `others` are the other targets.
std::string CheckForwardSpec(const ForwardSpec& spec, const std::vector<ForwardSpec>& others);

}  // namespace corvane
