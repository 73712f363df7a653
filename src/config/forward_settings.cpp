/*
 * Maps the forward protocol and format enums to their configuration names and back through fixed
 * tables ordered like the enums. It also gives default ports, renders a target for display and
 * checks a target before it is accepted.
 */
#include "config/forward_settings.h"

#include <array>

namespace corvane {

namespace {

// The index order must match the enum's declaration order, since both lookup directions cast
// between index and enum.
constexpr std::array<std::string_view, 4> kProtocols = {"udp", "tcp", "tls", "relp"};
constexpr std::array<std::string_view, 2> kFormats = {"rfc5424", "rfc3164"};

}  // namespace

std::string_view ForwardProtocolName(ForwardProtocol protocol) {
    return kProtocols[static_cast<size_t>(protocol)];
}

std::optional<ForwardProtocol> ParseForwardProtocol(std::string_view name) {
    for (size_t i = 0; i < kProtocols.size(); ++i) {
        // The match is exact and case-sensitive: "TCP" gives nullopt.
        if (kProtocols[i] == name) return static_cast<ForwardProtocol>(i);
    }
    return std::nullopt;
}

std::string_view ForwardFormatName(ForwardFormat format) {
    return kFormats[static_cast<size_t>(format)];
}

std::optional<ForwardFormat> ParseForwardFormat(std::string_view name) {
    for (size_t i = 0; i < kFormats.size(); ++i) {
        if (kFormats[i] == name) return static_cast<ForwardFormat>(i);
    }
    return std::nullopt;
}

int DefaultForwardPort(ForwardProtocol protocol) {
    switch (protocol) {
        case ForwardProtocol::Tls:
            return 6514;
        case ForwardProtocol::Relp:
            return 2514;
        default:
            return 514;
    }
}

std::string DescribeTarget(const ForwardSpec& spec) {
    // A colon marks an IPv6 literal, which is bracketed so the port stays readable: "tcp
    // [::1]:514".
    const bool v6 = spec.host.find(':') != std::string::npos;
    return std::string(ForwardProtocolName(spec.protocol)) + " " + (v6 ? "[" : "") + spec.host +
           (v6 ? "]" : "") + ":" + std::to_string(spec.port);
}

std::string CheckForwardSpec(const ForwardSpec& spec, const std::vector<ForwardSpec>& others) {
    auto control = [](const std::string& text) {
        for (unsigned char c : text) {
            if (c < 32 || c == 127) return true;
        }
        return false;
    };
    // The checks run in this order and return the first failure's message. A control character is
    // a byte below 32 or 127, so UTF-8 names pass.
    if (spec.name.empty() || control(spec.name)) return "Please enter a name for the target.";
    // Names are compared exactly; `others` must not hold the edited target itself, or the check
    // always finds a clash.
    for (const ForwardSpec& other : others) {
        if (other.name == spec.name) return "Target name already exist, please use another name.";
    }
    if (spec.host.empty() || control(spec.host) || spec.host.find(' ') != std::string::npos) {
        return "Please enter the name or address of the syslog server.";
    }
    if (spec.port < 1 || spec.port > 65535) return "Please enter a port from 1 to 65535.";
    // A TLS target needs both certificate and key, or neither; the CA file is not checked here.
    if (spec.protocol == ForwardProtocol::Tls && spec.certificate.empty() != spec.key.empty()) {
        return "A client certificate needs both its certificate file and its key file.";
    }
    return {};
}

}  // namespace corvane
