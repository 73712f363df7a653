// [[forward]]: the syslog servers that get a copy of accepted events.
#include <algorithm>

#include "config/toml_section.h"

namespace corvane {

namespace {

constexpr std::string_view kWhere = "[[forward]]";

// Rejects bytes 0 to 31 and 127; the cast to unsigned char lets bytes of 128 and up, such as those
// of UTF-8 text, pass.
bool PlainText(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

// Fills `spec` from one table; optional keys that are absent keep the value already in `spec`,
// except format, which defaults to "rfc5424" here.
bool ReadOne(const toml::table& t, ForwardSpec& spec, TomlReading& reading) {
    NoteUnknownKeys(t,
                    {"name", "protocol", "host", "port", "format", "filter", "queue_limit_mib",
                     "ca", "certificate", "key"},
                    kWhere, reading);
    // Presence is checked before any value is read, so a missing key is named before another key's
    // type error is.
    for (const char* key : {"name", "protocol", "host"}) {
        if (!t.contains(key)) {
            return reading.Fail(t, std::string("[[forward]] needs a \"") + key + "\"");
        }
    }
    std::string protocol, format = "rfc5424";
    if (!ReadText(t, "name", spec.name, reading) || !ReadText(t, "protocol", protocol, reading) ||
        !ReadText(t, "host", spec.host, reading) || !ReadText(t, "format", format, reading) ||
        !ReadText(t, "filter", spec.filter, reading)) {
        return false;
    }
    if (spec.name.empty() || spec.name.size() > 100 || !PlainText(spec.name)) {
        return reading.Fail(*t.get("name"),
                            "\"name\" must be a text of 1 to 100 characters without control "
                            "characters");
    }
    const auto parsed = ParseForwardProtocol(protocol);
    if (!parsed) {
        return reading.Fail(
            *t.get("protocol"),
            "unknown protocol \"" + protocol + "\": use \"udp\", \"tcp\", \"tls\" or \"relp\"");
    }
    spec.protocol = *parsed;
    // The protocol's default port is set before ReadInt, so an absent "port" keeps that default
    // and an explicit one replaces it.
    spec.port = DefaultForwardPort(spec.protocol);
    // The host is only checked for length (1 to 255), control characters and spaces; no resolution
    // or address syntax is checked here.
    if (spec.host.empty() || spec.host.size() > 255 || !PlainText(spec.host) ||
        spec.host.find(' ') != std::string::npos) {
        return reading.Fail(*t.get("host"),
                            "\"host\" must be a host name or an IPv4 or IPv6 address");
    }
    const auto parsedFormat = ParseForwardFormat(format);
    if (!parsedFormat) {
        return reading.Fail(*t.get("format"),
                            "\"format\" must be \"rfc5424\" or \"rfc3164\", "
                            "not \"" +
                                format + "\"");
    }
    spec.format = *parsedFormat;
    // queue_limit_mib ranges from 1 to 1 << 20, that is 1048576.
    if (!ReadInt(t, "port", 1, 65535, spec.port, reading) ||
        !ReadInt(t, "queue_limit_mib", 1, 1 << 20, spec.queueLimitMib, reading)) {
        return false;
    }
    if (spec.protocol == ForwardProtocol::Tls) {
        if (!ReadText(t, "ca", spec.ca, reading) ||
            !ReadText(t, "certificate", spec.certificate, reading) ||
            !ReadText(t, "key", spec.key, reading)) {
            return false;
        }
        // The certificate and key go together, both set or both empty; a "ca" on its own is
        // allowed.
        if (spec.certificate.empty() != spec.key.empty()) {
            return reading.Fail(t, "a client certificate needs both \"certificate\" and \"key\"");
        }
    } else {
        // For other protocols these keys are noted, not read, so spec.ca, certificate and key keep
        // their defaults.
        for (const char* key : {"ca", "certificate", "key"}) {
            if (const toml::node* node = t.get(key)) {
                reading.Note(*node, "\"" + std::string(key) +
                                        "\" applies to tls targets only and is ignored");
            }
        }
    }
    return true;
}

}  // namespace

bool ReadForwardSection(const toml::node& value, TomlSettings& out, TomlReading& reading) {
    return ReadTables<ForwardSpec>(
        value, "forward", out.forward, reading,
        [](const toml::table& t, const std::vector<ForwardSpec>& before, ForwardSpec& spec,
           TomlReading& r) {
            // ReadOne runs first, so a table with a bad value reports that error before any name
            // clash.
            if (!ReadOne(t, spec, r)) return false;
            // The name is the target's identity: its queue and its line in the window.
            for (const ForwardSpec& other : before) {
                if (other.name == spec.name) {
                    return r.Fail(t, "another [[forward]] is already named \"" + spec.name + "\"");
                }
            }
            return true;
        });
}

void WriteForwardSection(const TomlSettings& in, toml::table& file) {
    WriteTables<ForwardSpec>(
        file, "forward", in.forward,
        [](const toml::table& old, const ForwardSpec& spec) {
            // Matching is by name, so a target keeps its unknown keys while it keeps its name; a
            // renamed target starts from an empty table.
            return old["name"].value_or(std::string_view()) == spec.name;
        },
        [](toml::table& t, const ForwardSpec& spec) {
            t.insert_or_assign("name", spec.name);
            t.insert_or_assign("protocol", std::string(ForwardProtocolName(spec.protocol)));
            t.insert_or_assign("host", spec.host);
            t.insert_or_assign("port", spec.port);
            t.insert_or_assign("format", std::string(ForwardFormatName(spec.format)));
            // Optional keys are only written when they differ from their defaults, so reading the
            // table back gives the same spec.
            SetOrErase(t, "filter", spec.filter, !spec.filter.empty());
            SetOrErase(t, "queue_limit_mib", spec.queueLimitMib,
                       spec.queueLimitMib != ForwardSpec::kDefaultQueueLimitMib);
            const bool tls = spec.protocol == ForwardProtocol::Tls;
            // The tls-only keys are erased for other protocols even if the spec holds text for
            // them, as the reader ignores them there.
            SetOrErase(t, "ca", spec.ca, tls && !spec.ca.empty());
            SetOrErase(t, "certificate", spec.certificate, tls && !spec.certificate.empty());
            SetOrErase(t, "key", spec.key, tls && !spec.key.empty());
        });
}

}  // namespace corvane
