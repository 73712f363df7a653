// [[forward]] in corvane.toml: what an entry means, what is wrong with a bad
// one, and Save keeping what Corvane does not know.
#include <gtest/gtest.h>

#include <fstream>

#include "config/toml_file.h"
#include "config/toml_test_util.h"
#include "engine/engine_test_util.h"
#include "support/result.h"

using corvane::testing::Worked;

namespace corvane {
namespace {

// Builds a target with only name, protocol, host and port set, leaving format, TLS files, filter
// and queue limit at their defaults for comparison with parsed entries.
ForwardSpec Target(std::string name, ForwardProtocol protocol, std::string host, int port) {
    ForwardSpec spec;
    spec.name = std::move(name);
    spec.protocol = protocol;
    spec.host = std::move(host);
    spec.port = port;
    return spec;
}

// Only the UDP entry names a port; the others take the default of their protocol, which the
// expected list spells out: 6514 for tls, 2514 for relp and 514 for tcp. The single-quoted TOML
// name keeps its inner double quotes as written.
TEST(ForwardSettings, WhatAnEntryMeans) {
    ForwardSpec tls = Target("central", ForwardProtocol::Tls, "logs.example.net", 6514);
    tls.ca = "/etc/corvane/ca.pem";
    tls.certificate = "/etc/corvane/me.pem";
    tls.key = "/etc/corvane/me.key";
    tls.filter = "Firewall";
    tls.queueLimitMib = 2048;
    ForwardSpec old = Target("old \"box\"", ForwardProtocol::Udp, "2001:db8::7", 10514);
    old.format = ForwardFormat::Rfc3164;
    const std::string text =
        "[[forward]]\nname = \"central\"\nprotocol = \"tls\"\nhost = \"logs.example.net\"\n"
        "ca = \"/etc/corvane/ca.pem\"\ncertificate = \"/etc/corvane/me.pem\"\n"
        "key = \"/etc/corvane/me.key\"\nfilter = \"Firewall\"\nqueue_limit_mib = 2048\n"
        "[[forward]]\nname = \"relay\"\nprotocol = \"relp\"\nhost = \"10.0.0.9\"\n"
        "[[forward]]\nname = \"tier\"\nprotocol = \"tcp\"\nhost = \"10.0.0.8\"\n"
        "[[forward]]\nname = 'old \"box\"'\nprotocol = \"udp\"\nhost = \"2001:db8::7\"\n"
        "port = 10514\nformat = \"rfc3164\"\n";
    TomlSettings settings;
    std::string error;
    ASSERT_TRUE(Worked(ParseTomlSettings(text, settings), error)) << error;
    const std::vector<ForwardSpec> expected = {
        tls, Target("relay", ForwardProtocol::Relp, "10.0.0.9", 2514),
        Target("tier", ForwardProtocol::Tcp, "10.0.0.8", 514), old};
    // Entries must come back in the order the file lists them.
    EXPECT_EQ(settings.forward, expected);
    // An IPv6 host is put in brackets so its port stays apart from its colons.
    EXPECT_EQ(DescribeTarget(old), "udp [2001:db8::7]:10514");

    // What Corvane writes reads back the same.
    testing::ExpectReadsBack(settings);
}

TEST(ForwardSettings, BadEntriesNameTheLineAndTheReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[[forward]]\nprotocol = \"tcp\"\nhost = \"h\"\n", "line 1: [[forward]] needs a \"name\""},
        {"[[forward]]\nname = \"a\"\nhost = \"h\"\n", "line 1: [[forward]] needs a \"protocol\""},
        {"[[forward]]\nname = \"a\"\nprotocol = \"tcp\"\n", "line 1: [[forward]] needs a \"host\""},
        {"[[forward]]\nname = \"a\"\nprotocol = \"http\"\nhost = \"h\"\n",
         "line 3: unknown protocol \"http\""},
        {"[[forward]]\nname = \"\"\nprotocol = \"tcp\"\nhost = \"h\"\n", "line 2: \"name\" must"},
        {"[[forward]]\nname = \"a\\nb\"\nprotocol = \"tcp\"\nhost = \"h\"\n",
         "line 2: \"name\" must"},
        {"[[forward]]\nname = \"a\"\nprotocol = \"tcp\"\nhost = \"a b\"\n", "line 4: \"host\""},
        {"[[forward]]\nname = \"a\"\nprotocol = \"tcp\"\nhost = \"h\"\nformat = \"json\"\n",
         "line 5: \"format\" must be \"rfc5424\" or \"rfc3164\""},
        {"[[forward]]\nname = \"a\"\nprotocol = \"tcp\"\nhost = \"h\"\nport = 0\n",
         "line 5: \"port\" must be a whole number from 1 to 65535"},
        {"[[forward]]\nname = \"a\"\nprotocol = \"tcp\"\nhost = \"h\"\nqueue_limit_mib = 0\n",
         "line 5: \"queue_limit_mib\" must be a whole number from 1"},
        {"[[forward]]\nname = \"a\"\nprotocol = \"tls\"\nhost = \"h\"\ncertificate = \"c\"\n",
         "line 1: a client certificate needs both \"certificate\" and \"key\""},
        {"[[forward]]\nname = \"a\"\nprotocol = \"tcp\"\nhost = \"h\"\n"
         "[[forward]]\nname = \"a\"\nprotocol = \"udp\"\nhost = \"g\"\n",
         "line 5: another [[forward]] is already named \"a\""},
        {"forward = \"h\"\n", "line 1: \"forward\" must be written as [[forward]] tables"},
    };
    for (const Case& c : cases) testing::ExpectRefused(c.text, c.error);
    // Keys that apply to TLS only are noted, not fatal.
    TomlSettings settings;
    std::string error;
    std::vector<std::string> notes;
    // An unknown key, and the tls-only ca key on a tcp target, are accepted with notes instead of
    // errors.
    ASSERT_TRUE(Worked(
        ParseTomlSettings(
            "[[forward]]\nname = \"a\"\nprotocol = \"tcp\"\nhost = \"h\"\nca = \"x\"\ncolour = 1\n",
            settings, &notes),
        error));
    // The unknown colour key is noted before ca, though ca comes first in the text.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("unknown key \"colour\" in [[forward]]"), std::string::npos);
    EXPECT_NE(notes[1].find("\"ca\" applies to tls targets only"), std::string::npos);
}

// Save gets the settings both as read and as changed. Keys Corvane does not model, such as owner,
// thus stay with the target that still exists, while the removed target takes its own unknown key
// ("bye") with it.
TEST(ForwardSettings, SaveKeepsWhatCorvaneDoesNotKnowPerTarget) {
    const testing::TomlFile file;
    file.Write(
        "[[forward]]\nname = \"central\"\nprotocol = \"tcp\"\n"
        "host = \"10.0.0.9\"\nowner = \"ops\"\n"
        "[[forward]]\nname = \"gone\"\nprotocol = \"udp\"\nhost = \"g\"\n"
        "note = \"bye\"\n");
    const TomlSettings before = file.Read();
    TomlSettings after = before;
    after.forward.erase(after.forward.begin() + 1);
    after.forward[0].port = 10514;
    after.forward[0].format = ForwardFormat::Rfc3164;
    TomlSettings onDisk;
    // What Save leaves in onDisk must equal the changed settings.
    ASSERT_TRUE(file.Save(before, after, &onDisk));
    EXPECT_EQ(onDisk, after);
    const std::string text = file.Text();
    // The kept value is written as a TOML literal string, in single quotes.
    EXPECT_NE(text.find("owner = 'ops'"), std::string::npos) << text;
    EXPECT_NE(text.find("port = 10514"), std::string::npos) << text;
    EXPECT_EQ(text.find("bye"), std::string::npos) << text;
}

}  // namespace
}  // namespace corvane
