/*
 * Checks and describes listener entries for the options page before they are stored. CheckListener
 * runs its tests in a fixed order (address, port, TLS files, client-certificate settings, then
 * clashes with other listeners) and returns only the first problem, as a sentence for the user.
 * SameSocket decides the clashes. ListenersShown and ListenersToStore work as a pair: the page
 * shows the default listener when none is configured, and saving that default unchanged stores an
 * empty list again.
 */
#include "config/listen_check.h"

#include <sys/stat.h>

#include <cerrno>

#include "config/ip_address.h"

namespace corvane {

namespace {

// A file that is certainly not there; a path this user cannot look into
// may still be one the service reads.
bool Missing(const std::string& path) {
    struct stat st {};
    // EACCES and any other error count as present, so a file under a folder only root can search
    // still passes.
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string CheckFile(const std::string& path, const char* what) {
    if (path.empty()) return std::string("A TLS listener needs a ") + what + ".";
    if (path.front() != '/') {
        return std::string("The ") + what + " must be given by its full path, not \"" + path +
               "\".";
    }
    if (Missing(path)) return std::string("The ") + what + " \"" + path + "\" does not exist.";
    return {};
}

}  // namespace

std::string DescribeListenerRow(const ListenSpec& spec) {
    std::string text = DescribeListener(spec);
    if (spec.protocol == ListenProtocol::Tls &&
        spec.clientCertificates != ClientCertificates::None) {
        text += ", client certificates ";
        text += ClientCertificatesName(spec.clientCertificates);
        if (!spec.allowedPeers.empty()) {
            text += " (" + std::to_string(spec.allowedPeers.size()) + " allowed)";
        }
    }
    return text;
}

bool SameSocket(const ListenSpec& a, const ListenSpec& b) {
    if (IsStreamProtocol(a.protocol) != IsStreamProtocol(b.protocol) || a.port != b.port) {
        return false;
    }
    const auto x = IpAddress::ParseLenient(a.address);
    const auto y = IpAddress::ParseLenient(b.address);
    return x && y ? *x == *y : a.address == b.address;
}

std::string CheckListener(const ListenSpec& spec, const std::vector<ListenSpec>& list, int self) {
    if (!IpAddress::ParseLenient(spec.address)) {
        return "The address must be an IPv4 or IPv6 address such as 0.0.0.0, :: or ::1, not \"" +
               spec.address + "\". Use :: for every address.";
    }
    if (spec.port < 1 || spec.port > 65535) return "The port must be a number from 1 to 65535.";
    if (spec.protocol == ListenProtocol::Tls) {
        for (const auto& [path, what] :
             {std::pair{&spec.certificate, "certificate file"}, std::pair{&spec.key, "key file"}}) {
            if (std::string problem = CheckFile(*path, what); !problem.empty()) return problem;
        }
        if (spec.clientCertificates != ClientCertificates::None) {
            if (spec.ca.empty()) {
                return "Client certificates are checked against a CA file: name one, or choose "
                       "none.";
            }
            if (std::string problem = CheckFile(spec.ca, "CA file"); !problem.empty()) {
                return problem;
            }
        } else if (!spec.allowedPeers.empty()) {
            return "Allowed clients are checked by their certificates: ask for client "
                   "certificates, or leave the list empty.";
        }
    }
    for (size_t i = 0; i < list.size(); ++i) {
        // `self` skips the entry being edited; -1 matches no index, so a new entry is checked
        // against every existing one.
        if (static_cast<int>(i) == self || !SameSocket(spec, list[i])) continue;
        return "Another listener already takes " +
               std::string(IsStreamProtocol(spec.protocol) ? "TCP" : "UDP") + " port " +
               std::to_string(spec.port) + " on this address (" + DescribeListener(list[i]) + ").";
    }
    return {};
}

std::vector<ListenSpec> ListenersShown(const std::vector<ListenSpec>& configured) {
    if (configured.empty()) return {DefaultListener()};
    return configured;
}

std::vector<ListenSpec> ListenersToStore(const std::vector<ListenSpec>& configured,
                                         const std::vector<ListenSpec>& shown) {
    // Only an untouched default is dropped; once the user changes or adds a listener, the whole
    // shown list is stored.
    if (configured.empty() && shown == std::vector<ListenSpec>{DefaultListener()}) return {};
    return shown;
}

}  // namespace corvane
