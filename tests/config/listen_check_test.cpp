// What the Network section checks before it stores a listener, and which
// list it shows and stores.
#include "config/listen_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "config/listen_spec.h"
#include "engine/engine_test_util.h"

using namespace corvane;
using namespace corvane::testing;

// Certificate and key point at a file that exists; the cases expected to pass do so with its
// content only "x".
TEST(ListenCheck, RefusesWhatCannotRunAndNamesWhy) {
    TempDir dir;
    const std::string pem = dir.path() + "/server.pem";
    std::ofstream(pem) << "x";
    // The stored rows each case is checked against: UDP 514 on :: and TCP 601 on 0.0.0.0.
    const std::vector<ListenSpec> list = {ListenAt(ListenProtocol::Udp, "::", 514),
                                          ListenAt(ListenProtocol::Tcp, "0.0.0.0", 601)};
    ListenSpec tls = ListenAt(ListenProtocol::Tls, "::", 6514);
    tls.certificate = tls.key = pem;

    struct Case {
        const char* name;
        ListenSpec spec;
        // Index of the row being edited in list, left out of the clash test; -1 for a new row.
        int self;
        const char* problem;  // the start of the message; "" when it can be stored
    };
    // Copies the spec before changing it, so every case derived from tls starts from the same
    // valid listener.
    auto with = [](ListenSpec s, auto change) {
        change(s);
        return s;
    };
    // Addresses clash by value, not spelling ("0::0" is "::"). UDP and TCP ports are separate and
    // tls shares the TCP ports. Client certificates need a CA, and allowed peers need client
    // certificates.
    const Case cases[] = {
        {"a new TCP listener", ListenAt(ListenProtocol::Tcp, "::1", 514), -1, ""},
        {"a name is no address", ListenAt(ListenProtocol::Udp, "localhost", 514), -1,
         "The address must be an IPv4 or IPv6 address"},
        {"UDP port taken by :: spelled otherwise", ListenAt(ListenProtocol::Udp, "0::0", 514), -1,
         "Another listener already takes UDP port 514 on this address (udp [::]:514)"},
        {"the row itself is no clash", ListenAt(ListenProtocol::Udp, "::", 514), 0, ""},
        {"TCP and UDP share no socket", ListenAt(ListenProtocol::Tcp, "::", 514), -1, ""},
        {"tls takes the TCP port of tcp",
         with(tls,
              [](ListenSpec& s) {
                  s.address = "0.0.0.0";
                  s.port = 601;
              }),
         -1, "Another listener already takes TCP port 601"},
        {"tls with its files", tls, -1, ""},
        {"tls without a key", with(tls, [](ListenSpec& s) { s.key.clear(); }), -1,
         "A TLS listener needs a key file."},
        {"tls with a relative path", with(tls, [](ListenSpec& s) { s.certificate = "c.pem"; }), -1,
         "The certificate file must be given by its full path"},
        {"tls with a file that is not there",
         with(tls, [&](ListenSpec& s) { s.key = dir.path() + "/gone.pem"; }), -1,
         "The key file \""},
        {"client certificates need a CA",
         with(tls, [](ListenSpec& s) { s.clientCertificates = ClientCertificates::Required; }), -1,
         "Client certificates are checked against a CA file: name one"},
        {"client certificates with a CA",
         with(tls,
              [&](ListenSpec& s) {
                  s.clientCertificates = ClientCertificates::Optional;
                  s.ca = pem;
                  s.allowedPeers = {"client.example"};
              }),
         -1, ""},
        {"allowed clients without client certificates",
         with(tls, [](ListenSpec& s) { s.allowedPeers = {"client.example"}; }), -1,
         "Allowed clients are checked by their certificates"},
    };
    for (const Case& c : cases) {
        const std::string problem = CheckListener(c.spec, list, c.self);
        // An empty expected text means the row can be stored; otherwise the message must begin
        // with it, which rfind at position 0 tests.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
        }
    }
}

// ListenersShown fills an empty list with the default listener. ListenersToStore compares the
// stored list with the edited one, so merely viewing the default never writes it into the file.
TEST(ListenCheck, ShowsTheDefaultAndStoresItOnlyWhenChanged) {
    const std::vector<ListenSpec> none;
    const std::vector<ListenSpec> shown = ListenersShown(none);
    EXPECT_EQ(shown, std::vector<ListenSpec>{DefaultListener()});
    // Untouched, a file without listeners stays without them.
    EXPECT_TRUE(ListenersToStore(none, shown).empty());
    // A listener added beside the default keeps the default as an entry.
    std::vector<ListenSpec> added = shown;
    added.push_back(ListenAt(ListenProtocol::Tcp, "::", 514));
    EXPECT_EQ(ListenersToStore(none, added), added);
    // A file that names the default keeps naming it.
    EXPECT_EQ(ListenersToStore(shown, shown), shown);
    // With every row removed the default runs again.
    EXPECT_TRUE(ListenersToStore(added, {}).empty());
}

TEST(ListenCheck, DescribesRowsWithTheirClientCertificates) {
    ListenSpec tls = ListenAt(ListenProtocol::Tls, "10.0.0.1", 6514);
    // IPv6 addresses are bracketed and IPv4 ones are not; client certificate settings add a suffix
    // with the number of allowed peers.
    EXPECT_EQ(DescribeListenerRow(tls), "tls 10.0.0.1:6514");
    tls.clientCertificates = ClientCertificates::Required;
    tls.allowedPeers = {"a", "b"};
    EXPECT_EQ(DescribeListenerRow(tls),
              "tls 10.0.0.1:6514, client certificates required (2 allowed)");
    EXPECT_EQ(DescribeListenerRow(ListenAt(ListenProtocol::Udp, "::", 514)), "udp [::]:514");
}
