#include "config/forward_settings.h"

#include <array>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 4> kProtocols = {"udp", "tcp", "tls", "relp"};
constexpr std::array<std::string_view, 2> kFormats = {"rfc5424", "rfc3164"};

}  // namespace

std::string_view ForwardProtocolName(ForwardProtocol protocol) {
    return kProtocols[static_cast<size_t>(protocol)];
}

std::optional<ForwardProtocol> ParseForwardProtocol(std::string_view name) {
    for (size_t i = 0; i < kProtocols.size(); ++i) {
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
    const bool v6 = spec.host.find(':') != std::string::npos;
    return std::string(ForwardProtocolName(spec.protocol)) + " " + (v6 ? "[" : "") + spec.host +
           (v6 ? "]" : "") + ":" + std::to_string(spec.port);
}

}  // namespace corvane
