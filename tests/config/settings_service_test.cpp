// The settings file with the real program: build/corvane /service writes it
// on a first start, takes an edited file on SIGHUP and keeps its settings
// when the file is broken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "config/archive_settings.h"
#include "config/settings_file.h"
#include "engine/engine_test_util.h"
#include "support/result.h"

namespace corvane {
namespace {

using namespace corvane::testing;

// build/corvane /service on a data folder and port of its own; stderr goes
// to a file beside the data folder.
class ServiceProcess {
public:
    ServiceProcess(const std::string& top, std::string folder)
        : folder_(std::move(folder)), stderr_(top + "/stderr.txt"), port_(FreeUdpPort()) {}

    bool Spawn() {
        return process_.Start(ServiceOptions(
            {"CORVANE_DATA_DIR=" + folder_, "CORVANE_SYSLOG_PORT=" + std::to_string(port_)},
            stderr_));
    }
    // Ready once it says it receives.
    bool StartReceiving() {
        return Spawn() && WaitFor([&] { return Says("receiving syslog") || Exited(); }) &&
               !Exited();
    }
    bool Exited() { return process_.Exited(); }
    int WaitExit() {
        EXPECT_TRUE(WaitFor([&] { return Exited(); }));
        return process_.status();
    }
    // Sends SIGHUP and waits for the n-th report of a reload.
    bool Reload(int n) {
        process_.Signal(SIGHUP);
        return WaitFor([&] { return Reloads() == n; });
    }
    int Reloads() const {
        const std::string text = Stderr();
        int n = 0;
        for (const char* word : {"settings reloaded from ", "reload of "}) {
            for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
                ++n;
        }
        return n;
    }
    bool Says(std::string_view part) const { return Stderr().find(part) != std::string::npos; }
    std::string Stderr() const { return ReadFile(stderr_); }
    int port() const { return port_; }

private:
    std::string folder_, stderr_;
    int port_;
    ChildProcess process_;
};

// An exclude filter fires on any one condition, so every other condition is
// set to one that never matches.
CFilterItem ExcludeMessages(const std::string& pattern) {
    return CFilterItem{"255.255.255.255", "32", "none", "none", pattern};
}

std::vector<std::string> StoredMessages(const std::string& folder) {
    std::vector<std::string> messages;
    const std::string all = ReadAllLogs(folder);
    size_t start = 0;
    for (size_t end = all.find('\n'); end != std::string::npos; end = all.find('\n', start)) {
        std::string line = all.substr(start, end - start);
        start = end + 1;
        const size_t comma = line.find(',', line.find(',', line.find(',') + 1) + 1);
        line = line.substr(comma + 1);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        messages.push_back(line);
    }
    return messages;
}

// Sends the datagrams and waits until the last one is stored; the engine takes
// them in order, so every earlier one is decided by then.
std::vector<std::string> SendAndSettle(UdpSender& sender, const std::string& folder,
                                       const std::vector<std::string>& datagrams,
                                       const std::string& last) {
    for (const auto& d : datagrams) sender.Send(d);
    EXPECT_TRUE(WaitFor([&] {
        const auto m = StoredMessages(folder);
        return !m.empty() && m.back() == last;
    }));
    return StoredMessages(folder);
}

TEST(SettingsService, FirstStartReloadAndBrokenFile) {
    TempDir dir;
    const std::string folder = dir.path() + "/data";
    const std::string ini = folder + "/Corvane.ini";
    ServiceProcess service(dir.path(), folder);
    ASSERT_TRUE(service.StartReceiving()) << service.Stderr();

    // First start: the defaults, in the fresh layout.
    const std::string fresh = ReadFile(ini);
    EXPECT_EQ(fresh.size(), 244u);
    EXPECT_EQ(fresh, WriteSettingsArchive(CCorvaneDoc{}));
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    UdpSender sender(service.port());
    auto stored = SendAndSettle(sender, folder, {"<13>noise one"}, "noise one");
    EXPECT_EQ(stored, (std::vector<std::string>{"noise one"}));

    // An exclude filter added to the file takes effect on SIGHUP.
    CCorvaneDoc doc;
    std::string error;
    ASSERT_TRUE(Worked(ReadSettingsFile(ini, doc), error)) << error;
    doc.excludeFilters["noise"] = ExcludeMessages("noise*");
    ASSERT_TRUE(Worked(WriteSettingsFile(ini, doc), error)) << error;
    ASSERT_TRUE(service.Reload(1)) << service.Stderr();
    EXPECT_TRUE(service.Says("settings reloaded from " + folder)) << service.Stderr();
    stored = SendAndSettle(sender, folder, {"<13>noise two", "<13>signal one"}, "signal one");
    EXPECT_EQ(stored, (std::vector<std::string>{"noise one", "signal one"}));

    // A file of a version that holds nothing after its version number keeps
    // every running setting.
    {
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << std::string(
            "\x03"
            "3.0");
    }
    ASSERT_TRUE(service.Reload(2)) << service.Stderr();
    stored = SendAndSettle(sender, folder, {"<13>noise three", "<13>signal two"}, "signal two");
    EXPECT_EQ(stored, (std::vector<std::string>{"noise one", "signal one", "signal two"}));

    // A file cut short inside the exclude filters: the engine keeps its settings.
    doc.excludeFilters.clear();
    doc.excludeFilters["other"] = ExcludeMessages("other*");
    const std::string good = WriteSettingsArchive(doc);
    const std::string broken = good.substr(0, good.size() - 3);
    { std::ofstream(ini, std::ios::binary | std::ios::trunc) << broken; }
    ASSERT_TRUE(service.Reload(3)) << service.Stderr();
    EXPECT_TRUE(service.Says("reload of the settings in " + folder +
                             " failed, keeping the running settings: cannot read settings file " +
                             ini + ": the file is cut short"))
        << service.Stderr();
    stored = SendAndSettle(sender, folder, {"<13>noise four", "<13>other one", "<13>signal three"},
                           "signal three");
    EXPECT_EQ(stored, (std::vector<std::string>{"noise one", "signal one", "signal two",
                                                "other one", "signal three"}));
    EXPECT_FALSE(service.Exited());
    EXPECT_EQ(ReadFile(ini), broken);

    // A missing file is written anew with the defaults and the running filters.
    ASSERT_EQ(::unlink(ini.c_str()), 0);
    ASSERT_TRUE(service.Reload(4)) << service.Stderr();
    CCorvaneDoc rewritten;
    ASSERT_TRUE(Worked(ReadSettingsFile(ini, rewritten), error)) << error << service.Stderr();
    CCorvaneDoc want;
    want.excludeFilters["noise"] = ExcludeMessages("noise*");
    EXPECT_EQ(ReadFile(ini), WriteSettingsArchive(want));
    stored = SendAndSettle(sender, folder, {"<13>noise five", "<13>signal four"}, "signal four");
    EXPECT_EQ(stored.back(), "signal four");
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "noise five"), 0);
}

TEST(SettingsService, StartWithABrokenFileEndsAndKeepsTheFile) {
    TempDir dir;
    std::string bytes = WriteSettingsArchive([] {
        CCorvaneDoc doc;
        doc.includeFilters["x"] = CFilterItem{};
        return doc;
    }());
    bytes.replace(bytes.find("CFilterItem"), 11, "CFilterThem");
    const std::string ini = dir.path() + "/Corvane.ini";
    { std::ofstream(ini, std::ios::binary) << bytes; }
    ServiceProcess service(dir.path(), dir.path());
    ASSERT_TRUE(service.Spawn());
    const int status = service.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_TRUE(service.Says(ini)) << service.Stderr();
    EXPECT_TRUE(service.Says("unknown class name \"CFilterThem\"")) << service.Stderr();
    EXPECT_EQ(ReadFile(ini), bytes);
}

// corvane.toml with the real program: a bad file refuses the start with file,
// line and reason; on SIGHUP a bad file keeps the running settings of both
// files, and a good one applies both.
TEST(SettingsService, TomlFileIsReadWithCorvaneIniOrNotAtAll) {
    TempDir dir;
    const std::string folder = dir.path() + "/data";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string toml = folder + "/corvane.toml";
    const std::string ini = folder + "/Corvane.ini";
    auto writeToml = [&](const std::string& text) {
        std::ofstream(toml, std::ios::binary | std::ios::trunc) << text;
    };
    {
        writeToml("[[listen]]\nprotocol = \"udp\"\nport = 0\n");
        ServiceProcess refused(dir.path(), folder);
        ASSERT_TRUE(refused.Spawn());
        const int status = refused.WaitExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_TRUE(refused.Says("cannot start: settings file " + toml +
                                 ", line 3: \"port\" must be a whole number from 1 to 65535"))
            << refused.Stderr();
    }

    writeToml("[local]\nowner = \"ops\"\n");
    ServiceProcess service(dir.path(), folder);
    ASSERT_TRUE(service.StartReceiving()) << service.Stderr();
    EXPECT_TRUE(service.Says(toml + ", line 1: unknown setting \"local\" is ignored"))
        << service.Stderr();

    CCorvaneDoc doc;
    std::string error;
    ASSERT_TRUE(Worked(ReadSettingsFile(ini, doc), error)) << error;
    doc.excludeFilters["noise"] = ExcludeMessages("noise*");
    ASSERT_TRUE(Worked(WriteSettingsFile(ini, doc), error)) << error;
    writeToml("[[listen]]\nprotocol = \"udp\"\naddress = \"somewhere\"\n");
    ASSERT_TRUE(service.Reload(1)) << service.Stderr();
    EXPECT_TRUE(service.Says("keeping the running settings: settings file " + toml +
                             ", line 3: \"address\" must be an IPv4 or IPv6 address"))
        << service.Stderr();
    UdpSender sender(service.port());
    auto stored = SendAndSettle(sender, folder, {"<13>noise one"}, "noise one");
    EXPECT_EQ(stored, (std::vector<std::string>{"noise one"}));

    writeToml("");
    ASSERT_TRUE(service.Reload(2)) << service.Stderr();
    stored = SendAndSettle(sender, folder, {"<13>noise two", "<13>signal"}, "signal");
    EXPECT_EQ(stored, (std::vector<std::string>{"noise one", "signal"}));
}

}  // namespace
}  // namespace corvane
