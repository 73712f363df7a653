// corvane.toml: what a file means, what is wrong with a bad one (with its
// line), and Save keeping what Corvane does not know.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "config/listen_spec.h"
#include "config/settings_file.h"
#include "config/settings_load.h"
#include "config/toml_file.h"
#include "config/toml_test_util.h"
#include "engine/engine_test_util.h"
#include "support/result.h"

using corvane::testing::Worked;

namespace corvane {
namespace {

using testing::ListenAt;
using testing::ReadFile;
using testing::TempDir;

// The smallest TLS listener the parser accepts: all addresses, port 6514, with both a certificate
// and a key. The refusal cases below show that a tls listener lacking "certificate" is turned
// down.
ListenSpec TlsSpec() {
    ListenSpec spec = ListenAt(ListenProtocol::Tls, "::", 6514);
    spec.certificate = "/etc/corvane/server.pem";
    spec.key = "/etc/corvane/server.key";
    return spec;
}

// Each case must parse with no notes and give exactly the listed listeners in file order. The
// result must then survive FormatTomlSettings and a second parse unchanged.
TEST(TomlSettings, WhatAFileMeans) {
    ListenSpec clients = TlsSpec();
    clients.address = "10.0.0.1";
    clients.clientCertificates = ClientCertificates::Required;
    clients.ca = "/etc/corvane/ca.pem";
    clients.allowedPeers = {"fw1.example.net", "AB:CD"};
    // Exercises every numeric limit key. idleSeconds = 0 is expected to be accepted and kept, so
    // zero is a legal idle timeout.
    ListenSpec limited = ListenAt(ListenProtocol::Tcp, "::1", 1514);
    limited.maxFrame = 8192;
    limited.idleSeconds = 0;
    limited.maxConnections = 20000;
    limited.maxPerAddress = 5;
    struct Case {
        const char* what;
        const char* text;
        std::vector<ListenSpec> listen;
    };
    // When a listener leaves out "port", udp and tcp get 514, tls 6514 and relp 2514. A udp and a
    // tcp listener on the same address and port do not clash, because clashes are counted per
    // transport.
    const Case cases[] = {
        {"empty file", "", {}},
        {"only comments", "# nothing here\n\n", {}},
        {"each protocol takes its usual port",
         "[[listen]]\nprotocol = \"udp\"\n[[listen]]\nprotocol = \"tcp\"\n"
         "[[listen]]\nprotocol = \"tls\"\ncertificate = \"/etc/corvane/server.pem\"\n"
         "key = \"/etc/corvane/server.key\"\n[[listen]]\nprotocol = \"relp\"\n",
         {ListenAt(ListenProtocol::Udp, "::", 514), ListenAt(ListenProtocol::Tcp, "::", 514),
          TlsSpec(), ListenAt(ListenProtocol::Relp, "::", 2514)}},
        {"addresses of both families",
         "[[listen]]\nprotocol = \"udp\"\naddress = \"0.0.0.0\"\nport = 5514\n"
         "[[listen]]\nprotocol = \"udp\"\naddress = \"fe80::1\"\nport = 5514\n",
         {ListenAt(ListenProtocol::Udp, "0.0.0.0", 5514),
          ListenAt(ListenProtocol::Udp, "fe80::1", 5514)}},
        {"tcp and udp share a port number",
         "[[listen]]\nprotocol = \"udp\"\n[[listen]]\nprotocol = \"tcp\"\nport = 514\n",
         {ListenAt(ListenProtocol::Udp, "::", 514), ListenAt(ListenProtocol::Tcp, "::", 514)}},
        {"client certificates",
         "[[listen]]\nprotocol = \"tls\"\naddress = \"10.0.0.1\"\n"
         "certificate = \"/etc/corvane/server.pem\"\nkey = \"/etc/corvane/server.key\"\n"
         "client_certificates = \"required\"\nca = \"/etc/corvane/ca.pem\"\n"
         "allowed_peers = [\"fw1.example.net\", \"AB:CD\"]\n",
         {clients}},
        {"limits",
         "[[listen]]\nprotocol = \"tcp\"\naddress = \"::1\"\nport = 1514\nmax_frame_size = 8192\n"
         "idle_timeout = 0\nmax_connections = 20000\nmax_connections_per_address = 5\n",
         {limited}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TomlSettings settings;
        std::string error;
        std::vector<std::string> notes;
        ASSERT_TRUE(Worked(ParseTomlSettings(c.text, settings, &notes), error)) << error;
        EXPECT_EQ(settings.listen, c.listen);
        // The message after << is only evaluated when the expectation fails, so front() is reached
        // only when notes is not empty.
        EXPECT_TRUE(notes.empty()) << notes.front();

        // What Corvane writes means the same when read back.
        testing::ExpectReadsBack(settings);
    }
}

TEST(TomlSettings, BadFilesNameTheLineAndTheReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[[listen]]\nprotocol = \"tcp\"\nport = \n", "line 3: "},
        {"[[listen]]\nprotocol = \"tpc\"\n", "line 2: unknown protocol \"tpc\""},
        {"[[listen]]\naddress = \"::\"\n", "line 1: [[listen]] needs a \"protocol\""},
        {"[[listen]]\nprotocol = \"udp\"\nport = 70000\n",
         "line 3: \"port\" must be a whole number from 1 to 65535"},
        {"[[listen]]\nprotocol = \"udp\"\nport = \"514\"\n", "line 3: \"port\" must be a whole"},
        {"[[listen]]\nprotocol = \"udp\"\naddress = \"any\"\n",
         "line 3: \"address\" must be an IPv4 or IPv6 address"},
        {"[[listen]]\nprotocol = \"udp\"\naddress = \"10.0.0.256\"\n", "line 3: \"address\""},
        {"[[listen]]\nprotocol = \"tls\"\nkey = \"k.pem\"\n",
         "line 1: a tls listener needs \"certificate\""},
        {"[[listen]]\nprotocol = \"tls\"\ncertificate = \"c\"\nkey = \"k\"\n"
         "client_certificates = \"optional\"\n",
         "line 1: client certificates are checked against a \"ca\" file"},
        {"[[listen]]\nprotocol = \"tls\"\ncertificate = \"c\"\nkey = \"k\"\n"
         "client_certificates = \"yes\"\n",
         "line 5: \"client_certificates\" must be"},
        {"[[listen]]\nprotocol = \"tls\"\ncertificate = \"c\"\nkey = \"k\"\n"
         "allowed_peers = [\"a\"]\n",
         "line 5: \"allowed_peers\" needs client_certificates"},
        {"[[listen]]\nprotocol = \"tls\"\ncertificate = \"c\"\nkey = \"k\"\nca = \"a\"\n"
         "client_certificates = \"required\"\nallowed_peers = [\"a\", 2]\n",
         "line 7: \"allowed_peers\" must hold only texts"},
        {"listen = 5\n", "line 1: \"listen\" must be written as [[listen]] tables"},
        {"listen = [1]\n", "line 1: \"listen\" must be written as [[listen]] tables"},
        {"[[listen]]\nprotocol = \"tcp\"\nmax_frame_size = 10\n",
         "line 3: \"max_frame_size\" must be a whole number from 480"},
        {"[[listen]]\nprotocol = \"tcp\"\naddress = \"::\"\n\n"
         "[[listen]]\nprotocol = \"tls\"\nport = 514\ncertificate = \"c\"\nkey = \"k\"\n",
         "line 5: another [[listen]] already takes TCP port 514 on ::"},
        {"[[listen]]\nprotocol = \"udp\"\naddress = \"127.0.0.1\"\n"
         "[[listen]]\nprotocol = \"udp\"\naddress = \"::ffff:127.0.0.1\"\n",
         "line 4: another [[listen]] already takes UDP port 514"},
    };
    // A non-empty starting TomlSettings lets ExpectRefused prove that a refused parse leaves
    // populated settings untouched, not only empty ones.
    TomlSettings running;
    running.listen = {TlsSpec()};
    for (const Case& c : cases) testing::ExpectRefused(c.text, c.error, running);
}

// Misspelled keys, keys that do not fit the listener's protocol, and unknown top-level names are
// noted rather than refused. The udp listener still comes out with its defaults, and only
// top-level unknowns are promised to be kept on Save.
TEST(TomlSettings, WhatIsIgnoredIsNoted) {
    TomlSettings settings;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(Worked(
        ParseTomlSettings(
            "title = \"mine\"\n[[listen]]\nprotocol = \"udp\"\nprotcol = \"tcp\"\nkey = \"k\"\n"
            "idle_timeout = 5\n[[forwrd]]\nhost = \"x\"\n",
            settings, &notes),
        error))
        << error;
    EXPECT_EQ(settings.listen, std::vector<ListenSpec>{ListenAt(ListenProtocol::Udp, "::", 514)});
    const std::vector<std::string> expected = {
        "line 4: unknown key \"protcol\" in [[listen]] is ignored",
        "line 5: \"key\" applies to tls listeners only and is ignored",
        "line 6: \"idle_timeout\" applies to tcp and tls listeners only and is ignored",
        "line 7: unknown setting \"forwrd\" is ignored (and kept on Save)",
        "line 1: unknown setting \"title\" is ignored (and kept on Save)",
    };
    std::vector<std::string> sorted = notes, want = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want);
}

TEST(TomlSettings, ListenersToRun) {
    // With no listeners configured and no port given, exactly one listener runs: UDP on all
    // addresses at 514.
    EXPECT_EQ(ListenersToRun({}, std::nullopt), std::vector<ListenSpec>{DefaultListener()});
    EXPECT_EQ(DefaultListener(), ListenAt(ListenProtocol::Udp, "::", 514));
    // The port variable moves every UDP listener and nothing else.
    const auto run = ListenersToRun(
        {ListenAt(ListenProtocol::Udp, "127.0.0.1", 514), ListenAt(ListenProtocol::Tcp, "::", 514)},
        5514);
    EXPECT_EQ(run, (std::vector<ListenSpec>{ListenAt(ListenProtocol::Udp, "127.0.0.1", 5514),
                                            ListenAt(ListenProtocol::Tcp, "::", 514)}));
    EXPECT_EQ(ListenersToRun({}, 5514).front().port, 5514);
    // IPv6 addresses are shown in brackets before the port, IPv4 addresses are shown plain.
    EXPECT_EQ(DescribeListener(ListenAt(ListenProtocol::Tls, "::", 6514)), "tls [::]:6514");
    EXPECT_EQ(DescribeListener(ListenAt(ListenProtocol::Udp, "0.0.0.0", 514)), "udp 0.0.0.0:514");
}

// Save on a real file.
class TomlSave : public ::testing::Test, protected testing::TomlFile {};

// When before equals after, Save writes nothing. With no file and default settings, no file is
// created. An existing file keeps its exact bytes, and onDisk still reports what the file holds.
TEST_F(TomlSave, NothingChangedWritesNothing) {
    // No file and the defaults: no file is made.
    ASSERT_TRUE(Save({}, {}));
    EXPECT_TRUE(Names().empty());

    // A hand-written file keeps its comments and layout byte for byte.
    const std::string text =
        "# my listeners\n[[listen]]  # the old one\nprotocol = \"udp\"\n\n[local]\nx = 1\n";
    Write(text);
    TomlSettings onDisk;
    ASSERT_TRUE(Save(Read(), Read(), &onDisk));
    EXPECT_EQ(ReadFile(Path()), text);
    EXPECT_EQ(onDisk, Read());
}

// Replacing the second listener rewrites the listen section. The first listener's unknown "note"
// key is kept, written back in single quotes. The replaced listener's unknown key disappears with
// it. Other tables, such as [[forward]] and [local], come through.
TEST_F(TomlSave, ChangeKeepsWhatCorvaneDoesNotKnow) {
    Write(
        "[[listen]]\nprotocol = \"tcp\"\nport = 1514\nnote = \"from the rack\"\n"
        "[[listen]]\nprotocol = \"udp\"\nnote = \"goes\"\n"
        "[[forward]]\nname = \"central\"\nprotocol = \"tcp\"\nhost = \"10.0.0.9\"\n"
        "[local]\nowner = \"ops\"\n");
    const TomlSettings before = Read();
    TomlSettings after = before;
    after.listen[1] = TlsSpec();
    TomlSettings onDisk;
    ASSERT_TRUE(Save(before, after, &onDisk));
    EXPECT_EQ(onDisk, after);
    EXPECT_EQ(Read(), after);

    const std::string text = ReadFile(Path());
    EXPECT_NE(text.find("note = 'from the rack'"), std::string::npos) << text;
    EXPECT_EQ(text.find("goes"), std::string::npos) << text;  // its listener is gone
    EXPECT_NE(text.find("[[forward]]"), std::string::npos) << text;
    EXPECT_NE(text.find("host = '10.0.0.9'"), std::string::npos) << text;
    EXPECT_NE(text.find("owner = 'ops'"), std::string::npos) << text;

    // The saved file must have mode 0660. Names() shows that nothing else is left in the folder
    // after the write.
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(Names(), std::vector<std::string>{"corvane.toml"});

    // Back to no listener at all: the key goes, the rest stays.
    ASSERT_TRUE(Save(after, {}));
    const std::string empty = ReadFile(Path());
    EXPECT_EQ(empty.find("[[listen]]"), std::string::npos) << empty;
    EXPECT_NE(empty.find("owner = 'ops'"), std::string::npos) << empty;
    EXPECT_EQ(Read(), TomlSettings{});
}

// The first text has a broken table header. The second has a non-text protocol in a section Save
// would overwrite. Both must be refused with the path and line, with the file left byte for byte
// as written.
TEST_F(TomlSave, RefusesAFileThatDoesNotRead) {
    for (const std::string text : {"[[listen]\nprotocol = \"udp\"\n",
                                   "[[listen]]\nprotocol = \"udp\"\n[[listen]]\nprotocol = 5\n"}) {
        SCOPED_TRACE(text);
        Write(text);
        TomlSettings after;
        after.listen = {TlsSpec()};
        std::string error;
        // The second file is wrong in the very section Save replaces: the
        // result would read, but Save still never guesses over a broken file.
        EXPECT_FALSE(Save({}, after, nullptr, &error));
        EXPECT_NE(error.find(Path() + ", line "), std::string::npos) << error;
        EXPECT_NE(error.find("repair it before saving"), std::string::npos) << error;
        EXPECT_EQ(ReadFile(Path()), text);
        EXPECT_EQ(Names(), std::vector<std::string>{"corvane.toml"});
    }
}

// Loading and reloading read Corvane.ini and corvane.toml together: the output doc is only changed
// when both files read.
TEST(SettingsFiles, BothApplyOrNeither) {
    TempDir dir;
    const std::string toml = dir.path() + "/corvane.toml";
    CCorvaneDoc doc;
    std::string error;
    std::vector<std::string> notes;

    // Start: no corvane.toml is the defaults, and Corvane.ini is made.
    ASSERT_TRUE(Worked(LoadSettingsFiles(dir.path(), doc, &notes), error)) << error;
    EXPECT_EQ(doc, CCorvaneDoc{});
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Corvane.ini"));
    EXPECT_FALSE(std::filesystem::exists(toml));

    // A bad corvane.toml refuses the start and names file, line and reason.
    testing::WriteFile(toml, "\n[[listen]]\nprotocol = \"smtp\"\n");
    CCorvaneDoc start;
    // A value set beforehand acts as a marker: still seeing it after the refusal proves the load
    // wrote nothing into start.
    start.smtpServer = "untouched";
    EXPECT_FALSE(Worked(LoadSettingsFiles(dir.path(), start), error));
    EXPECT_EQ(error, "settings file " + toml +
                         ", line 3: unknown protocol \"smtp\": use \"udp\", "
                         "\"tcp\", \"tls\" or \"relp\"");
    EXPECT_EQ(start.smtpServer, "untouched");

    // Reload: a new Corvane.ini beside a bad corvane.toml applies neither.
    CCorvaneDoc running;
    CCorvaneDoc edited = running;
    edited.excludeFilters["x"] = CFilterItem{};
    // A valid Corvane.ini with a change is written while corvane.toml is still bad, so the reload
    // below must reject the pair.
    ASSERT_TRUE(Worked(WriteSettingsFileIn(dir.path(), edited), error)) << error;
    CCorvaneDoc next;
    next.smtpServer = "untouched";
    EXPECT_FALSE(Worked(ReloadSettingsFiles(dir.path(), running, next), error));
    EXPECT_EQ(next.smtpServer, "untouched");

    // Both good: both apply.
    testing::WriteFile(toml, "[[listen]]\nprotocol = \"tcp\"\nport = 1514\nnew_key = 1\n");
    // Notes from corvane.toml come back prefixed with "settings file <path>, ", just like errors
    // do.
    ASSERT_TRUE(Worked(ReloadSettingsFiles(dir.path(), running, next, &notes), error)) << error;
    EXPECT_EQ(next.excludeFilters, edited.excludeFilters);
    EXPECT_EQ(next.toml.listen, std::vector<ListenSpec>{ListenAt(ListenProtocol::Tcp, "::", 1514)});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "settings file " + toml +
                            ", line 4: unknown key \"new_key\" in [[listen]] is ignored");

    // A Corvane.ini cut short: the new corvane.toml does not apply either.
    testing::WriteFile(dir.path() + "/Corvane.ini",
                       "\x03"
                       "4.7");
    CCorvaneDoc kept;
    EXPECT_FALSE(Worked(ReloadSettingsFiles(dir.path(), running, kept), error));
    EXPECT_NE(error.find(dir.path() + "/Corvane.ini: the file is cut short"), std::string::npos)
        << error;
    EXPECT_EQ(kept, CCorvaneDoc{});

    // Save writes corvane.toml only for what changed.
    CCorvaneDoc before = next;
    CCorvaneDoc saved = next;
    saved.smtpServer = "mail.example.net";
    const std::string tomlText = ReadFile(toml);
    // Only smtpServer changed, and it is not part of the toml settings, so corvane.toml must keep
    // its exact text. Clearing the listeners afterwards does rewrite it, and a fresh reload must
    // give back everything saved.
    ASSERT_TRUE(Worked(WriteSettingsFiles(dir.path(), before, saved), error)) << error;
    EXPECT_EQ(ReadFile(toml), tomlText);
    saved.toml.listen.clear();
    ASSERT_TRUE(Worked(WriteSettingsFiles(dir.path(), before, saved), error)) << error;
    CCorvaneDoc reread;
    ASSERT_TRUE(Worked(ReloadSettingsFiles(dir.path(), CCorvaneDoc{}, reread), error)) << error;
    EXPECT_EQ(reread, saved);
}

}  // namespace
}  // namespace corvane
