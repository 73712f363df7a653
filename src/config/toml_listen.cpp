// [[listen]]: the listeners of the engine.
#include <algorithm>

#include "config/ip_address.h"
#include "config/listen_check.h"
#include "config/toml_section.h"

namespace corvane {

namespace {

constexpr std::string_view kWhere = "[[listen]]";

// Reads in a fixed order (protocol, address, port, tls keys, stream limits), because the default
// port and which keys apply depend on the protocol.
bool ReadOne(const toml::table& t, ListenSpec& spec, TomlReading& reading) {
    NoteUnknownKeys(t,
                    {"protocol", "address", "port", "certificate", "key", "client_certificates",
                     "ca", "allowed_peers", "max_frame_size", "idle_timeout", "max_connections",
                     "max_connections_per_address"},
                    kWhere, reading);
    std::string protocol;
    if (!t.contains("protocol")) {
        return reading.Fail(t, "[[listen]] needs a \"protocol\": \"udp\", \"tcp\" or \"tls\"");
    }
    if (!ReadText(t, "protocol", protocol, reading)) return false;
    const auto parsed = ParseListenProtocol(protocol);
    if (!parsed) {
        return reading.Fail(
            *t.get("protocol"),
            "unknown protocol \"" + protocol + "\": use \"udp\", \"tcp\", \"tls\" or \"relp\"");
    }
    spec.protocol = *parsed;
    // Set before "port" is read, so an absent port keeps the protocol's default.
    spec.port = DefaultListenPort(spec.protocol);

    // An absent "address" leaves the ListenSpec default in spec.address, which still has to pass
    // the check below; the text is kept as written, and the parse only checks it.
    if (!ReadText(t, "address", spec.address, reading)) return false;
    if (!IpAddress::ParseLenient(spec.address)) {
        return reading.Fail(*t.get("address"),
                            "\"address\" must be an IPv4 or IPv6 address such as \"0.0.0.0\", "
                            "\"::\" or \"::1\", not \"" +
                                spec.address + "\"");
    }
    if (!ReadInt(t, "port", 1, 65535, spec.port, reading)) return false;

    if (spec.protocol == ListenProtocol::Tls) {
        // Both paths must be present for tls; whether the files exist or hold PEM is not checked
        // here.
        for (const char* file : {"certificate", "key"}) {
            if (!t.contains(file)) {
                return reading.Fail(t, std::string("a tls listener needs \"") + file +
                                           "\" (the path of a PEM file)");
            }
        }
        // An absent "client_certificates" reads as "none".
        std::string mode = "none";
        if (!ReadText(t, "certificate", spec.certificate, reading) ||
            !ReadText(t, "key", spec.key, reading) ||
            !ReadText(t, "client_certificates", mode, reading) ||
            !ReadText(t, "ca", spec.ca, reading) ||
            !ReadTextList(t, "allowed_peers", spec.allowedPeers, reading)) {
            return false;
        }
        const auto clients = ParseClientCertificates(mode);
        if (!clients) {
            return reading.Fail(*t.get("client_certificates"),
                                "\"client_certificates\" must be \"none\", \"optional\" or "
                                "\"required\", not \"" +
                                    mode + "\"");
        }
        spec.clientCertificates = *clients;
        // Client certificates ("optional" or "required") can only be checked with a ca, so naming
        // none fails.
        if (spec.clientCertificates != ClientCertificates::None && spec.ca.empty()) {
            return reading.Fail(t,
                                "client certificates are checked against a \"ca\" file: "
                                "name one, or set client_certificates = \"none\"");
        }
        // A peer list can only be applied to client certificates, so a non-empty list with "none"
        // fails; an empty list is allowed.
        if (spec.clientCertificates == ClientCertificates::None && !spec.allowedPeers.empty()) {
            return reading.Fail(*t.get("allowed_peers"),
                                "\"allowed_peers\" needs client_certificates = \"optional\" or "
                                "\"required\"");
        }
    } else {
        // For udp and tcp these keys are noted, not read, so the spec keeps its defaults for them.
        for (const char* key :
             {"certificate", "key", "client_certificates", "ca", "allowed_peers"}) {
            if (const toml::node* node = t.get(key)) {
                reading.Note(*node, "\"" + std::string(key) +
                                        "\" applies to tls listeners only "
                                        "and is ignored");
            }
        }
    }

    if (IsStreamProtocol(spec.protocol)) {
        // Ranges: max_frame_size 480 to 64 << 20 (67108864), idle_timeout 0 to 365 * 86400
        // (31536000, one year in seconds), both connection limits 1 to 1000000. The && chain stops
        // at the first bad value.
        return ReadInt(t, "max_frame_size", 480, 64 << 20, spec.maxFrame, reading) &&
               ReadInt(t, "idle_timeout", 0, 365 * 86400, spec.idleSeconds, reading) &&
               ReadInt(t, "max_connections", 1, 1000000, spec.maxConnections, reading) &&
               ReadInt(t, "max_connections_per_address", 1, 1000000, spec.maxPerAddress, reading);
    }
    // These limits apply only to stream protocols; for udp they are noted and ignored.
    for (const char* key :
         {"max_frame_size", "idle_timeout", "max_connections", "max_connections_per_address"}) {
        if (const toml::node* node = t.get(key)) {
            reading.Note(*node, "\"" + std::string(key) +
                                    "\" applies to tcp and tls listeners "
                                    "only and is ignored");
        }
    }
    return true;
}

}  // namespace

// Uses its own loop rather than ReadTables because a duplicate is decided by SameSocket, not by
// one key. As with ReadTables, out.listen is only replaced once every table has read.
bool ReadListenSection(const toml::node& value, TomlSettings& out, TomlReading& reading) {
    std::vector<const toml::table*> tables;
    if (!TablesOf(value, "listen", tables, reading)) return false;
    std::vector<ListenSpec> specs;
    for (const toml::table* t : tables) {
        ListenSpec spec;
        if (!ReadOne(*t, spec, reading)) return false;
        // One socket per transport, address and port: tcp and tls share the TCP ports.
        const auto same = [&](const ListenSpec& other) { return SameSocket(spec, other); };
        if (std::any_of(specs.begin(), specs.end(), same)) {
            // The message names TCP for stream protocols and UDP otherwise, e.g. "another
            // [[listen]] already takes TCP port 6514 on ::".
            return reading.Fail(
                *t, "another [[listen]] already takes " +
                        std::string(IsStreamProtocol(spec.protocol) ? "TCP" : "UDP") + " port " +
                        std::to_string(spec.port) + " on " + spec.address);
        }
        specs.push_back(std::move(spec));
    }
    out.listen = std::move(specs);
    return true;
}

void WriteListenSection(const TomlSettings& in, toml::table& file) {
    // No listeners means no key, so reading the file back gives an empty list again.
    if (in.listen.empty()) {
        file.erase("listen");
        return;
    }
    toml::array entries;
    for (const ListenSpec& spec : in.listen) {
        const std::string_view protocol = ListenProtocolName(spec.protocol);
        // A listener keeps the keys Corvane does not know while it keeps its
        // protocol, address and port.
        toml::table t = OldEntry(file, "listen", [&](const toml::table& old) {
            // An old table without "address" or "port" matches as if it held "::" or the
            // protocol's default port, so a hand-written entry that leaves them out still keeps
            // its unknown keys.
            return old["protocol"].value_or(std::string_view()) == protocol &&
                   old["address"].value_or(std::string_view("::")) == spec.address &&
                   old["port"].value_or(int64_t{DefaultListenPort(spec.protocol)}) == spec.port;
        });
        // Address and port are always written, even when they hold defaults, so the entry matches
        // the next time it is written.
        t.insert_or_assign("protocol", std::string(protocol));
        t.insert_or_assign("address", spec.address);
        t.insert_or_assign("port", spec.port);
        const bool tls = spec.protocol == ListenProtocol::Tls;
        // For tls, certificate, key and client_certificates are always written, even "none"; for
        // other protocols they are erased.
        SetOrErase(t, "certificate", spec.certificate, tls);
        SetOrErase(t, "key", spec.key, tls);
        SetOrErase(t, "client_certificates",
                   std::string(ClientCertificatesName(spec.clientCertificates)), tls);
        SetOrErase(t, "ca", spec.ca, tls && !spec.ca.empty());
        toml::array peers;
        for (const std::string& peer : spec.allowedPeers) peers.push_back(peer);
        SetOrErase(t, "allowed_peers", peers, tls && !spec.allowedPeers.empty());
        const bool stream = IsStreamProtocol(spec.protocol);
        // Stream limits are only written when they differ from their defaults, and never for udp.
        SetOrErase(t, "max_frame_size", spec.maxFrame,
                   stream && spec.maxFrame != ListenSpec::kDefaultMaxFrame);
        SetOrErase(t, "idle_timeout", spec.idleSeconds,
                   stream && spec.idleSeconds != ListenSpec::kDefaultIdleSeconds);
        SetOrErase(t, "max_connections", spec.maxConnections,
                   stream && spec.maxConnections != ListenSpec::kDefaultMaxConnections);
        SetOrErase(t, "max_connections_per_address", spec.maxPerAddress,
                   stream && spec.maxPerAddress != ListenSpec::kDefaultMaxPerAddress);
        entries.push_back(std::move(t));
    }
    // The whole array is replaced; an old entry that matches no spec is dropped together with its
    // unknown keys.
    file.insert_or_assign("listen", std::move(entries));
}

}  // namespace corvane
