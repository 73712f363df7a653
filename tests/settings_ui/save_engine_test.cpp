// A filter configured on the options page reaches the window's running
// engine through Save: the datagram it excludes is not stored.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "settings_ui/save_footer.h"
#include "settings_ui_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

// An exclusion added on the page and saved must reach the engine that is already running.
TEST(SaveWithEngine, NewExcludeFilterStopsMatchingDatagrams) {
    Window w;
    std::string error;
    ASSERT_TRUE(Worked(w.app->StartEngineThread(), error)) << error;
    UdpSender sender(w.port);
    // A stored first datagram proves the engine logs before the filter exists; WaitFor polls the
    // log files.
    ASSERT_TRUE(sender.Send("<11>before the filter: noisy"));
    ASSERT_TRUE(WaitFor(
        [&] { return ReadAllLogs(w.dir.path()).find("before the filter") != std::string::npos; }));

    w.frame->Navigate(Command::Options);
    // The hook is queued before the click, because the click opens a modal dialog whose event loop
    // runs the timer.
    OnNextModal([](QDialog* d) {
        d->findChild<QLineEdit*>("filterName")->setText("quiet");
        d->findChild<QLineEdit*>("hostInput")->setText("255.255.255.255");
        d->findChild<QLineEdit*>("maskInput")->setText("32");
        d->findChild<QComboBox*>("facilityList")->setCurrentIndex(-1);
        d->findChild<QComboBox*>("severityList")->setCurrentIndex(-1);
        d->findChild<QLineEdit*>("messageInput")->setText("*noisy*");
        d->accept();
    });
    w.Find<QPushButton>("excludeAddButton")->click();
    dynamic_cast<CSyslogToolsFooter*>(w.frame->View()->Footer())->SaveButton()->click();
    ASSERT_EQ(w.FileSettings().excludeFilters.count("quiet"), 1u);

    // The noisy datagram goes first; waiting for the later "calm" line gives it time to be handled
    // before its absence is checked.
    ASSERT_TRUE(sender.Send("<11>after the filter: noisy"));
    ASSERT_TRUE(sender.Send("<11>after the filter: calm"));
    ASSERT_TRUE(
        WaitFor([&] { return ReadAllLogs(w.dir.path()).find("calm") != std::string::npos; }));
    const std::string logs = ReadAllLogs(w.dir.path());
    EXPECT_EQ(logs.find("after the filter: noisy"), std::string::npos);
    EXPECT_NE(logs.find("before the filter: noisy"), std::string::npos);
}
