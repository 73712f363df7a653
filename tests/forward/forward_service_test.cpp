// The real program forwards: build/corvane /service with [[forward]] targets
// in corvane.toml sends accepted datagrams to rsyslog tiers, only what a
// target's include filter passes, and keeps what a stopped tier missed
// across a crash of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <map>

#include "config/settings_file.h"
#include "engine/engine_test_util.h"
#include "forward/forward_state.h"
#include "forward/rsyslog_peer.h"
#include "forward/service_process.h"
#include "support/result.h"

namespace corvane::forward {
namespace {

using namespace corvane::testing;

std::map<std::string, int> Count(const Rsyslog& tier, const std::string& word) {
    std::map<std::string, int> seen;
    for (const std::string& line : tier.Received()) {
        if (line.find(word) != std::string::npos) ++seen[line];
    }
    return seen;
}

std::optional<TargetStatus> StateOf(const std::string& folder, const std::string& name) {
    ForwardState state;
    if (!ReadForwardState(folder, state)) return std::nullopt;
    for (const TargetStatus& t : state.targets) {
        if (t.name == name) return t;
    }
    return std::nullopt;
}

TEST(ForwardService, TheServiceForwardsWhatItsFiltersPassAndLosesNothingAcrossCrashes) {
    TempDir dir;
    const std::string folder = dir.path() + "/data";
    std::filesystem::create_directories(folder);
    Rsyslog relpTier(Rsyslog::Input::Relp, dir.path() + "/relp");
    Rsyslog tcpTier(Rsyslog::Input::Tcp, dir.path() + "/tcp");
    ASSERT_TRUE(relpTier.Start()) << relpTier.Log();
    ASSERT_TRUE(tcpTier.Start()) << tcpTier.Log();

    CCorvaneDoc doc;
    CFilterItem errors;
    errors.severity = "Error";
    doc.includeFilters["Errors"] = errors;
    doc.includeFilters["Everything"] = CFilterItem{};
    std::string error;
    ASSERT_TRUE(Worked(WriteSettingsFileIn(folder, doc), error)) << error;
    std::ofstream(folder + "/corvane.toml")
        << "[[forward]]\nname = \"errors to relp\"\nprotocol = \"relp\"\nhost = \"127.0.0.1\"\n"
        << "port = " << relpTier.port() << "\nfilter = \"Errors\"\n"
        << "[[forward]]\nname = \"all to tcp\"\nprotocol = \"tcp\"\nhost = \"127.0.0.1\"\n"
        << "port = " << tcpTier.port() << "\nformat = \"rfc3164\"\n";

    const int port = FreeUdpPort();
    Service service(folder, port);
    ASSERT_TRUE(service.Start()) << service.Stderr();
    for (int i = 1; i <= 50; ++i) {
        SendDatagram(port, "<11>Oct 11 22:14:15 box app: err " + std::to_string(i));
        SendDatagram(port, "<14>box app: info " + std::to_string(i));
    }
    ASSERT_TRUE(
        WaitFor([&] { return Count(tcpTier, "app: ").size() == 100; }, std::chrono::seconds(30)))
        << Count(tcpTier, "app: ").size() << "\n"
        << service.Stderr();
    ASSERT_TRUE(
        WaitFor([&] { return Count(relpTier, "app: err").size() == 50; }, std::chrono::seconds(30)))
        << service.Stderr();
    EXPECT_TRUE(Count(relpTier, "app: info").empty());
    // The original PRI and the sender's address; the old time stamp was stored without.
    EXPECT_EQ(Count(relpTier, "app: err 7"),
              (std::map<std::string, int>{{"11 127.0.0.1 box app: err 7", 1}}));

    // The RELP tier stops; errors wait in the queue, and the state says so.
    relpTier.Stop();
    for (int i = 51; i <= 100; ++i) {
        SendDatagram(port, "<11>box app: err " + std::to_string(i));
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto s = StateOf(folder, "errors to relp");
            return s && s->queued == 50 && !s->connected;
        },
        std::chrono::seconds(30)))
        << service.Stderr() << ReadFile(ForwardStatePath(folder));
    EXPECT_NE(StateOf(folder, "errors to relp")->lastError, "");

    // Corvane crashes and comes back, then the tier: the queue is delivered once.
    service.Kill();
    ASSERT_TRUE(service.Start()) << service.Stderr();
    ASSERT_TRUE(relpTier.Start()) << relpTier.Log();
    ASSERT_TRUE(WaitFor([&] { return Count(relpTier, "app: err").size() == 100; },
                        std::chrono::seconds(60)))
        << Count(relpTier, "app: err").size() << "\n"
        << service.Stderr();
    for (const auto& [line, times] : Count(relpTier, "app: err")) EXPECT_EQ(times, 1) << line;
    EXPECT_TRUE(WaitFor([&] {
        const auto s = StateOf(folder, "errors to relp");
        return s && s->queued == 0 && s->connected;
    }));
}

}  // namespace
}  // namespace corvane::forward
