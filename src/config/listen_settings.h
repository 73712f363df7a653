#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Listener protocols; a new one is added here and in ListenProtocolNames.
enum class ListenProtocol { Udp, Tcp, Tls, Relp };
enum class ClientCertificates { None, Optional, Required };

// The texts corvane.toml uses for them, in enum order.
std::string_view ListenProtocolName(ListenProtocol protocol);
std::optional<ListenProtocol> ParseListenProtocol(std::string_view name);
std::string_view ClientCertificatesName(ClientCertificates mode);
std::optional<ClientCertificates> ParseClientCertificates(std::string_view name);

// UDP listeners take datagrams; the others take connections.
inline bool IsStreamProtocol(ListenProtocol p) {
    return p != ListenProtocol::Udp;
}
// The port a listener of this protocol gets when the file names none.
int DefaultListenPort(ListenProtocol protocol);

// One [[listen]] entry of corvane.toml.
struct ListenSpec {
    static constexpr int kDefaultMaxFrame = 64 * 1024;
    static constexpr int kDefaultIdleSeconds = 3600;
    static constexpr int kDefaultMaxConnections = 10000;
    static constexpr int kDefaultMaxPerAddress = 1000;

    ListenProtocol protocol = ListenProtocol::Udp;
    std::string address = "::";  // an IPv4 or IPv6 literal; "::" is every address of both
    int port = 514;

    // TLS only.
    std::string certificate;  // PEM files
    std::string key;
    ClientCertificates clientCertificates = ClientCertificates::None;
    std::string ca;
    std::vector<std::string> allowedPeers;  // subject names or SHA-256 fingerprints

    // Connections only (TCP, TLS).
    int maxFrame = kDefaultMaxFrame;  // bytes; the rest of a longer frame is skipped
    int idleSeconds = kDefaultIdleSeconds;
    int maxConnections = kDefaultMaxConnections;
    int maxPerAddress = kDefaultMaxPerAddress;

    bool operator==(const ListenSpec&) const = default;
};

// What runs when corvane.toml lists no listener: UDP 514 on every address.
ListenSpec DefaultListener();

// The listeners an engine opens: the configured ones, or the default when
// there are none; `udpPort` (CORVANE_SYSLOG_PORT) replaces the port of every
// UDP listener.
std::vector<ListenSpec> ListenersToRun(const std::vector<ListenSpec>& configured,
                                       std::optional<int> udpPort);

// "514/udp", "6514/tcp": the ports a firewall must let in for `run`, each once.
std::vector<std::string> FirewallPorts(const std::vector<ListenSpec>& run);

// "udp [::]:514", "tls 10.0.0.1:6514": how messages name a listener.
std::string DescribeListener(const ListenSpec& spec);

}  // namespace corvane
