// The home page says which ports the firewall blocks and offers to open them,
// against a stand-in firewalld and pkexec.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "host/app.h"
#include "host/firewall_step.h"
#include "monitor/ui/home_page.h"
#include "platform/fake_firewall.h"

using namespace corvane;
using namespace corvane::testing;

TEST(HomeFirewall, ClosedPortIsShownAndTheButtonOpensIt) {
    // The test runs only with effective uid 0; under any other user it is skipped, not failed.
    if (::geteuid() != 0) GTEST_SKIP() << "the stand-in pkexec runs the helper as this user";
    // QApplication keeps references to argc and argv for its whole life, so they are static, and
    // one is created only if none exists yet, since a process may hold only one.
    static int argc = 1;
    static char name[] = "home_firewall_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    FakeTools tools;
    AddFakeFirewall(tools);
    tools.SetFlag("deny", true);  // the password dialog is cancelled
    // With the override variable unset, the port the page reports comes from the listen entry
    // configured below, 6601/tcp.
    unsetenv("CORVANE_SYSLOG_PORT");
    CCorvaneApp app;
    CCorvaneDoc doc;
    doc.toml.listen = {ListenSpec{}};
    doc.toml.listen[0].protocol = ListenProtocol::Tcp;
    doc.toml.listen[0].port = 6601;
    app.settings.Replace(doc);
    FirewallStep step(app, {.asRoot = 0, .askFirst = true, .program = CORVANE_BINARY});
    // The page reaches the step through app.firewall; it is cleared at the end so the app never
    // points at this step once it leaves scope.
    app.firewall = &step;
    CSyslogHomeDlg page(app);
    page.resize(700, 500);
    page.show();
    auto* warning = page.findChild<QLabel*>("firewallWarning");
    auto* open = page.findChild<QPushButton*>("openFirewallButton");
    // No check has run yet, so the button starts hidden.
    EXPECT_FALSE(open->isVisible());

    // Update runs the check in the background; the test waits for the first completed check, then
    // refreshes the page, because the page only reads the result on refresh.
    step.Update();
    ASSERT_TRUE(WaitFor([&] { return step.Checks() == 1; }, std::chrono::seconds(30)));
    page.RefreshHomePage();
    EXPECT_EQ(warning->text(),
              "The firewall blocks port 6601/tcp: other computers cannot send to Corvane.");
    ASSERT_TRUE(open->isVisible());
    // The button sits to the right of the warning text.
    EXPECT_GT(open->geometry().left(), warning->geometry().left());

    // With deny cleared, the click can open the port; its completion counts as the second check,
    // after which both warning and button are hidden.
    tools.SetFlag("deny", false);
    open->click();
    ASSERT_TRUE(WaitFor([&] { return step.Checks() == 2; }, std::chrono::seconds(30)));
    page.RefreshHomePage();
    EXPECT_FALSE(warning->isVisible());
    EXPECT_FALSE(open->isVisible());
    // The recorded calls prove the port was opened as exactly "6601/tcp".
    const auto calls = tools.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "firewall-cmd --add-port=6601/tcp"),
              calls.end());
    app.firewall = nullptr;
}
