/*
 * Maps the listener enums to and from their corvane.toml texts and works out what runs from the
 * configured list. The name arrays are indexed by enum value, so their order must match the enum
 * declarations. ListenersToRun gives the list that FirewallPorts reads, and DescribeListener gives
 * the text that messages use to name a listener.
 */
#include "config/listen_settings.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 4> kProtocolNames = {"udp", "tcp", "tls", "relp"};
constexpr std::array<std::string_view, 3> kClientCertificateNames = {"none", "optional",
                                                                     "required"};

template <class Enum, size_t N>
std::optional<Enum> Lookup(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i) {
        // Casting the index to the enum depends on the array being in enum order; an unknown or
        // differently cased name gives nullopt.
        if (names[i] == name) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string_view ListenProtocolName(ListenProtocol protocol) {
    return kProtocolNames[static_cast<size_t>(protocol)];
}

std::optional<ListenProtocol> ParseListenProtocol(std::string_view name) {
    return Lookup<ListenProtocol>(kProtocolNames, name);
}

std::string_view ClientCertificatesName(ClientCertificates mode) {
    return kClientCertificateNames[static_cast<size_t>(mode)];
}

std::optional<ClientCertificates> ParseClientCertificates(std::string_view name) {
    return Lookup<ClientCertificates>(kClientCertificateNames, name);
}

int DefaultListenPort(ListenProtocol protocol) {
    switch (protocol) {
        case ListenProtocol::Tls:
            return 6514;
        case ListenProtocol::Relp:
            return 2514;  // RELP has no registered port; this is the usual one
        default:
            return 514;
    }
}

ListenSpec DefaultListener() {
    return ListenSpec{};
}

std::vector<ListenSpec> ListenersToRun(const std::vector<ListenSpec>& configured,
                                       std::optional<int> udpPort) {
    std::vector<ListenSpec> run = configured;
    if (run.empty()) run.push_back(DefaultListener());
    if (udpPort) {
        for (ListenSpec& spec : run) {
            // The default listener added above is UDP too, so the override also moves its port.
            if (spec.protocol == ListenProtocol::Udp) spec.port = *udpPort;
        }
    }
    return run;
}

std::vector<std::string> FirewallPorts(const std::vector<ListenSpec>& run) {
    std::vector<std::string> ports;
    for (const ListenSpec& spec : run) {
        const std::string port =
            std::to_string(spec.port) + (IsStreamProtocol(spec.protocol) ? "/tcp" : "/udp");
        // tcp, tls and relp listeners on one port give a single "/tcp" entry, and entries keep the
        // order in which they were first seen.
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    }
    return ports;
}

std::string DescribeListener(const ListenSpec& spec) {
    std::string text(ListenProtocolName(spec.protocol));
    text += ' ';
    // Any colon marks an IPv6 text, which is bracketed so the port stays readable: "::" gives "udp
    // [::]:514".
    const bool v6 = spec.address.find(':') != std::string::npos;
    text += v6 ? "[" + spec.address + "]" : spec.address;
    text += ':' + std::to_string(spec.port);
    return text;
}

}  // namespace corvane
