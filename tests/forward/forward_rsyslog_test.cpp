// Forward targets against rsyslog as the receiving tier: every event arrives,
// a tier that stops and comes back gets what was queued meanwhile, RELP
// delivers none twice, TLS checks the server.
#include <gtest/gtest.h>

#include <map>

#include "engine/engine_test_util.h"
#include "forward/forward_state.h"
#include "forward/forward_target.h"
#include "forward/rsyslog_peer.h"

namespace corvane::forward {
namespace {

using corvane::testing::Rsyslog;
using corvane::testing::TempDir;
using corvane::testing::TestCertificates;
using corvane::testing::WaitFor;

// Offers events numbered first through last inclusive. Each has timestamp 1700000000 plus its
// number, PRI 134 and host 10.9.8.7. The number ends the message so that Arrivals can read it
// back: event 5 carries "app[7]: event 5".
void Offer(ForwardTarget& target, int first, int last) {
    for (int i = first; i <= last; ++i) {
        const std::string message = "app[7]: event " + std::to_string(i);
        target.Offer({1700000000 + i, 134, "10.9.8.7", message});
    }
}

// How often each event number arrived.
std::map<int, int> Arrivals(const Rsyslog& tier) {
    std::map<int, int> seen;
    for (const std::string& line : tier.Received()) {
        const size_t at = line.rfind("event ");
        if (at != std::string::npos) ++seen[std::stoi(line.substr(at + 6))];
    }
    return seen;
}

// True only when every number from 1 to last has arrived at least once. Duplicates and extra
// numbers don't matter here; only the exactly-once check looks at counts.
bool AllArrived(const Rsyslog& tier, int last) {
    const auto seen = Arrivals(tier);
    for (int i = 1; i <= last; ++i) {
        if (!seen.contains(i)) return false;
    }
    return true;
}

// One row per protocol: the rsyslog input the tier opens, the protocol the target uses, and
// whether each event must arrive exactly once. Only the RELP row sets exactlyOnce, so duplicates
// after the restart are tolerated for TCP and TLS.
struct Case {
    const char* name;
    Rsyslog::Input input;
    ForwardProtocol protocol;
    bool exactlyOnce;
};

class ForwardToRsyslog : public ::testing::TestWithParam<Case> {};

TEST_P(ForwardToRsyslog, EveryEventArrivesAlsoAcrossARestartOfTheTier) {
    const Case& c = GetParam();
    TempDir dir;
    Rsyslog tier(c.input, dir.path() + "/tier");
    ASSERT_TRUE(tier.Start()) << tier.Log();

    ForwardSpec spec;
    spec.name = c.name;
    spec.protocol = c.protocol;
    spec.host = "127.0.0.1";
    spec.port = tier.port();
    // Only TLS gets a CA: the shared ca.pem, the same set whose server.pem the tier presents.
    if (c.protocol == ForwardProtocol::Tls) spec.ca = TestCertificates::Shared().Path("ca.pem");
    // The queue lives in a folder that outlives this object; the second target further down
    // reopens the same path.
    auto target = std::make_unique<ForwardTarget>(spec, dir.path() + "/queue");
    Offer(*target, 1, 3000);
    ASSERT_TRUE(WaitFor([&] { return AllArrived(tier, 3000); }, std::chrono::seconds(60)))
        << Arrivals(tier).size() << " arrived; " << target->Status().lastError;
    const std::vector<std::string> lines = tier.Received();
    // The original PRI, the host as HOST, the stored message as MSG.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "134 10.9.8.7 app[7]: event 1"), lines.end())
        << lines.front();
    // Waiting for an empty queue before the stop means anything queued later belongs to events
    // 3001 onwards.
    EXPECT_TRUE(WaitFor([&] { return target->Status().queued == 0; }, std::chrono::seconds(20)));

    // The tier goes away; events keep coming and wait on disk.
    tier.Stop();
    Offer(*target, 3001, 4000);
    // With the tier gone, the target notices only while trying to send, so the test waits for
    // connected to drop before reading queued and lastError.
    ASSERT_TRUE(WaitFor([&] { return !target->Status().connected; }, std::chrono::seconds(30)));
    const TargetStatus down = target->Status();
    EXPECT_GT(down.queued, 0u);
    EXPECT_NE(down.lastError, "");

    // Corvane restarts too, with the tier still down: the queue survives.
    target.reset();
    Offer(*(target = std::make_unique<ForwardTarget>(spec, dir.path() + "/queue")), 4001, 5000);
    ASSERT_TRUE(tier.Start()) << tier.Log();
    ASSERT_TRUE(WaitFor([&] { return AllArrived(tier, 5000); }, std::chrono::seconds(90)))
        << Arrivals(tier).size() << " arrived; " << target->Status().lastError;
    EXPECT_TRUE(WaitFor([&] { return target->Status().queued == 0; }, std::chrono::seconds(20)));
    EXPECT_TRUE(target->Status().connected);
    EXPECT_EQ(target->Status().dropped, 0u);
    // Arrivals counts every delivery of a number, so a resend after the reconnect shows up as a
    // count of 2.
    if (c.exactlyOnce) {
        for (const auto& [number, times] : Arrivals(tier)) EXPECT_EQ(times, 1) << number;
    }
}

// The lambda names each instance after Case::name, so the runs appear as tcp, tls and relp.
INSTANTIATE_TEST_SUITE_P(
    Protocols, ForwardToRsyslog,
    ::testing::Values(Case{"tcp", Rsyslog::Input::Tcp, ForwardProtocol::Tcp, false},
                      Case{"tls", Rsyslog::Input::Tls, ForwardProtocol::Tls, false},
                      Case{"relp", Rsyslog::Input::Relp, ForwardProtocol::Relp, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The tier's certificate is signed by ca.pem, but the target trusts only stranger-ca.pem. The
// error must mention "refused", all ten events must stay queued, and nothing may reach the tier.
TEST(ForwardTls, AServerTheCaDidNotSignGetsNothing) {
    TempDir dir;
    Rsyslog tier(Rsyslog::Input::Tls, dir.path() + "/tier");
    ASSERT_TRUE(tier.Start()) << tier.Log();
    ForwardSpec spec;
    spec.name = "wrong ca";
    spec.protocol = ForwardProtocol::Tls;
    spec.host = "127.0.0.1";
    spec.port = tier.port();
    spec.ca = TestCertificates::Shared().Path("stranger-ca.pem");
    ForwardTarget target(spec, dir.path() + "/queue");
    Offer(target, 1, 10);
    ASSERT_TRUE(WaitFor([&] { return !target.Status().lastError.empty(); }));
    EXPECT_NE(target.Status().lastError.find("refused"), std::string::npos)
        << target.Status().lastError;
    EXPECT_EQ(target.Status().queued, 10u);
    EXPECT_TRUE(tier.Received().empty());
}

// Round-trips a state containing a tab in a name and a newline and backslash in an error, all of
// which a line-based text must carry intact, and rejects unrelated text. QueueFolder
// percent-escapes space, slash and dots, so "central tier/../x" stays one folder under /d/forward.
TEST(ForwardState, TheWindowReadsWhatTheEngineWrote) {
    ForwardState state;
    state.written = 1700000000;
    TargetStatus a;
    a.name = "central\ttier";
    a.description = "relp 10.0.0.9:2514";
    a.connected = true;
    a.queued = 12;
    a.dropped = 3;
    a.sent = 99;
    TargetStatus b;
    b.name = "backup";
    b.description = "tcp [2001:db8::1]:514";
    b.lastError = "cannot connect to 2001:db8::1 port 514: Connection refused\nsecond \\ line";
    b.lastErrorTime = 1700000001;
    state.targets = {a, b};
    ForwardState back;
    ASSERT_TRUE(ParseForwardState(FormatForwardState(state), back));
    EXPECT_EQ(back, state);
    EXPECT_FALSE(ParseForwardState("something else\n", back));
    EXPECT_EQ(QueueFolder("/d", "central tier/../x"),
              "/d/forward/queue-central%20tier%2F%2E%2E%2Fx");
}

}  // namespace
}  // namespace corvane::forward
