// The firewall exception against stand-in firewall-cmd and ufw programs.
#include "platform/firewall.h"

#include <gtest/gtest.h>

#include "fake_tools.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// firewall-cmd: "--state" succeeds while "running"; "--query-port" while "open".
void AddFirewallCmd(FakeTools& tools, bool addFails = false) {
    // Any argument not matched by the case, including "--add-port" and "--permanent" first,
    // reaches the tail. That tail either succeeds or, with addFails, prints ALREADY_ENABLED and
    // exits 11, so the runtime and the permanent add fail together.
    tools.Add("firewall-cmd",
              "case \"$1\" in\n"
              "--state) [ -e '" +
                  tools.Flag("running") +
                  "' ]; exit $?;;\n"
                  "--query-port=*) [ -e '" +
                  tools.Flag("open") +
                  "' ]; exit $?;;\n"
                  "esac\n" +
                  (addFails ? "echo 'Error: ALREADY_ENABLED' >&2; exit 11" : "exit 0"));
}

void AddUfw(FakeTools& tools, const std::string& status) {
    // Only "status" prints anything; every other verb, such as "allow", ends the script with the
    // if's status 0 and so succeeds.
    tools.Add("ufw", "if [ \"$1\" = status ]; then echo '" + status + "'; fi");
}

}  // namespace

TEST(Firewall, ChoosesTheActiveFirewallAndOpensThePort) {
    // AddFirewallExceptions changes the firewall, so these cases run only as root.
    if (::geteuid() != 0) GTEST_SKIP() << "only root changes the firewall";
    struct Case {
        const char* name;
        bool firewalldRunning, portOpen;
        const char* ufwStatus;
        std::vector<std::string> calls;
        bool reports;
    };
    // The rows show the order of choice: firewalld is asked first, and ufw is consulted only when
    // "--state" fails. A port that firewalld already reports open gets no add and produces no
    // report line. "reports" says whether any line comes back.
    const Case cases[] = {
        {"firewalld",
         true,
         false,
         "Status: active",
         {"firewall-cmd --state", "firewall-cmd --query-port=5514/udp",
          "firewall-cmd --add-port=5514/udp", "firewall-cmd --permanent --add-port=5514/udp"},
         true},
        {"firewalld, port already open",
         true,
         true,
         "Status: active",
         {"firewall-cmd --state", "firewall-cmd --query-port=5514/udp"},
         false},
        {"ufw",
         false,
         false,
         "Status: active",
         {"firewall-cmd --state", "ufw status", "ufw allow 5514/udp"},
         true},
        {"neither",
         false,
         false,
         "Status: inactive",
         {"firewall-cmd --state", "ufw status"},
         false},
    };
    for (const Case& c : cases) {
        FakeTools tools;
        AddFirewallCmd(tools);
        AddUfw(tools, c.ufwStatus);
        tools.SetFlag("running", c.firewalldRunning);
        tools.SetFlag("open", c.portOpen);
        const auto outcome = platform::AddFirewallExceptions({"5514/udp"});
        EXPECT_EQ(tools.Calls(), c.calls) << c.name;
        EXPECT_EQ(!outcome.empty(), c.reports) << c.name;
    }
}

TEST(Firewall, OpensEveryPortOfTheListeners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root changes the firewall";
    {
        FakeTools tools;
        AddFirewallCmd(tools);
        tools.SetFlag("running", true);
        const auto lines = platform::AddFirewallExceptions({"514/udp", "6514/tcp"});
        // "--state" is asked once, then each port gets its own query, runtime add and permanent
        // add in list order, and every allowed port yields one "firewalld: allowed" line.
        EXPECT_EQ(
            tools.Calls(),
            (std::vector<std::string>{
                "firewall-cmd --state", "firewall-cmd --query-port=514/udp",
                "firewall-cmd --add-port=514/udp", "firewall-cmd --permanent --add-port=514/udp",
                "firewall-cmd --query-port=6514/tcp", "firewall-cmd --add-port=6514/tcp",
                "firewall-cmd --permanent --add-port=6514/tcp"}));
        EXPECT_EQ(lines, (std::vector<std::string>{"firewalld: allowed 514/udp",
                                                   "firewalld: allowed 6514/tcp"}));
    }
    {
        FakeTools tools;
        AddUfw(tools, "Status: active");
        // firewall-cmd is not made here, so it is missing from PATH and leaves no entry; ufw is
        // asked for its status once and allows each port with no query first.
        const auto lines = platform::AddFirewallExceptions({"514/udp", "514/tcp"});
        EXPECT_EQ(tools.Calls(), (std::vector<std::string>{"ufw status", "ufw allow 514/udp",
                                                           "ufw allow 514/tcp"}));
        EXPECT_EQ(lines.size(), 2u);
    }
}

TEST(Firewall, MissingOrFailingToolsNeverStopTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root changes the firewall";
    {
        FakeTools tools;  // no firewall programs at all
        // With no firewall program at all, the result is an empty list and nothing fails.
        EXPECT_TRUE(platform::AddFirewallExceptions({"514/udp"}).empty());
    }
    {
        FakeTools tools;
        AddFirewallCmd(tools, true);
        tools.SetFlag("running", true);
        // A failing add still returns one line for the port, carrying both the port and the tool's
        // own error text.
        const auto lines = platform::AddFirewallExceptions({"514/udp"});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("could not allow 514/udp"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("ALREADY_ENABLED"), std::string::npos) << lines[0];
    }
}

TEST(Firewall, FindsThePortsTheFirewallBlocksWithoutChangingIt) {
    // ClosedFirewallPorts only asks, so this test needs no root.
    const std::vector<std::string> ports = {"514/udp", "6514/tcp"};
    {
        FakeTools tools;
        AddFirewallCmd(tools);
        tools.SetFlag("running", true);
        // With firewalld running and no port reported open, every port comes back in the order
        // given; once all are open, none do.
        EXPECT_EQ(platform::ClosedFirewallPorts(ports), ports);
        tools.SetFlag("open", true);
        EXPECT_TRUE(platform::ClosedFirewallPorts(ports).empty());
        for (const std::string& call : tools.Calls()) {
            EXPECT_EQ(call.find("--add-port"), std::string::npos) << call;
        }
    }
    struct Case {
        const char* status;
        std::vector<std::string> closed;
    };
    // In ufw's table, a port with an ALLOW line counts as open, the v6 line included, and one
    // whose only line is DENY counts as closed. An inactive ufw blocks nothing.
    const Case cases[] = {
        {"Status: active\n\nTo      Action      From\n--      ------      ----\n"
         "514/udp                    ALLOW       Anywhere\n"
         "514/udp (v6)               ALLOW       Anywhere (v6)\n"
         "6514/tcp                   DENY        Anywhere\n",
         {"6514/tcp"}},
        {"Status: inactive", {}},
    };
    for (const Case& c : cases) {
        FakeTools tools;
        AddUfw(tools, c.status);
        EXPECT_EQ(platform::ClosedFirewallPorts(ports), c.closed) << c.status;
    }
    // With no firewall program present, no port is reported closed.
    FakeTools none;  // no firewall programs at all
    EXPECT_TRUE(platform::ClosedFirewallPorts(ports).empty());
}
