// The firewall step of the window's own engine, against a stand-in firewalld
// and pkexec: the machine's real firewall is never touched.
#include "host/firewall_step.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/app.h"
#include "platform/command_runner.h"
#include "platform/fake_firewall.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// An app whose listeners take 5514/udp and 6601/tcp.
struct Listening {
    CCorvaneApp app;
    Listening() {
        unsetenv("CORVANE_SYSLOG_PORT");
        CCorvaneDoc doc;
        doc.toml.listen = {ListenSpec{}, ListenSpec{}};
        doc.toml.listen[0].port = 5514;
        doc.toml.listen[1].protocol = ListenProtocol::Tls;
        doc.toml.listen[1].port = 6601;
        app.settings.Replace(doc);
    }
};

// Runs one check and waits for it to end.
void CheckOnce(FirewallStep& step, bool ask = false) {
    const int before = step.Checks();
    ask ? step.OpenClosed() : step.Update();
    ASSERT_TRUE(WaitFor([&] { return step.Checks() > before; }, std::chrono::seconds(30)));
}

size_t CountCalls(const FakeTools& tools, const std::string& start) {
    const auto calls = tools.Calls();
    return static_cast<size_t>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(start, 0) == 0; }));
}

}  // namespace

TEST(FirewallStep, AsRootOpensEveryPortItself) {
    FakeTools tools;
    AddFakeFirewall(tools);
    Listening l;
    FirewallStep step(l.app, {.asRoot = 1, .askFirst = true, .program = CORVANE_BINARY});
    CheckOnce(step);
    EXPECT_TRUE(step.Closed().empty());
    EXPECT_EQ(CountCalls(tools, "firewall-cmd --add-port="), 2u);
    EXPECT_EQ(CountCalls(tools, "pkexec"), 0u);
    EXPECT_EQ(FirewallWarning(step.Closed()), "");
}

TEST(FirewallStep, UnprivilegedAsksOnceAndThenOffersToAskAgain) {
    if (::geteuid() != 0) GTEST_SKIP() << "the stand-in pkexec runs the helper as this user";
    FakeTools tools;
    AddFakeFirewall(tools);
    OpenFakePort(tools, "5514/udp");  // open already: never asked for
    tools.SetFlag("deny", true);
    Listening l;
    FirewallStep step(l.app, {.asRoot = 0, .askFirst = true, .program = CORVANE_BINARY});

    // The administrator cancels the password dialog: the port stays closed,
    // and a second check does not ask again.
    CheckOnce(step);
    EXPECT_EQ(step.Closed(), std::vector<std::string>{"6601/tcp"});
    EXPECT_EQ(tools.Calls().back(), "firewall-cmd --query-port=6601/tcp");
    EXPECT_EQ(
        CountCalls(tools, "pkexec " + std::string(CORVANE_BINARY) + " /open-firewall 6601/tcp"),
        1u);
    CheckOnce(step);
    EXPECT_EQ(CountCalls(tools, "pkexec"), 1u);
    EXPECT_EQ(FirewallWarning(step.Closed()),
              "The firewall blocks port 6601/tcp: other computers cannot send to Corvane.");

    // Asked again, the helper opens it as root.
    tools.SetFlag("deny", false);
    CheckOnce(step, true);
    EXPECT_TRUE(step.Closed().empty());
    EXPECT_EQ(CountCalls(tools, "firewall-cmd --add-port=6601/tcp"), 1u);
    EXPECT_EQ(CountCalls(tools, "firewall-cmd --add-port=5514/udp"), 0u);
}

TEST(FirewallStep, StartedAtLogOnItOnlyTellsWhatIsClosed) {
    FakeTools tools;
    AddFakeFirewall(tools);
    Listening l;
    FirewallStep step(l.app, {.asRoot = 0, .askFirst = false, .program = CORVANE_BINARY});
    CheckOnce(step);
    EXPECT_EQ(step.Closed(), (std::vector<std::string>{"5514/udp", "6601/tcp"}));
    EXPECT_EQ(CountCalls(tools, "pkexec"), 0u);
}

TEST(FirewallHelper, RefusesWhatIsNoPort) {
    FakeTools tools;
    AddFakeFirewall(tools);
    for (const char* bad :
         {"514", "514/icmp", "0/udp", "70000/tcp", "--add-port=1/udp", "1/udp;x"}) {
        EXPECT_EQ(platform::RunCommand({CORVANE_BINARY, "/open-firewall", bad}).exitCode, 2) << bad;
    }
    EXPECT_EQ(CountCalls(tools, "firewall-cmd"), 0u);
}
