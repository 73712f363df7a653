// The Network section of the options page: listeners edited in the window,
// saved to corvane.toml and applied by the window's running engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <fstream>

#include "config/toml_file.h"
#include "engine/stream_test_util.h"
#include "host/home_status.h"
#include "monitor/ui/home_page.h"
#include "settings_ui/save_footer.h"
#include "settings_ui_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

std::vector<std::string> Rows(QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

// Fills the listener dialog that the next click opens and presses OK.
void NextListener(const char* protocol, const std::string& address, int port) {
    OnNextModal([=](QDialog* d) {
        d->findChild<QComboBox*>("listenProtocol")->setCurrentText(protocol);
        d->findChild<QLineEdit*>("listenAddress")->setText(QString::fromStdString(address));
        d->findChild<QSpinBox*>("listenPort")->setValue(port);
        d->findChild<QPushButton*>("okButton")->click();
    });
}

bool Refused(int port) {
    const int fd = ConnectTcp("127.0.0.1", port);
    if (fd >= 0) ::close(fd);
    return fd < 0;
}

// A TCP port held by someone else, listening.
struct HeldPort {
    int port = 0;
    int fd = ListenOnLoopback(1, port);
    ~HeldPort() { ::close(fd); }
};

}  // namespace

TEST(NetworkSection, ListenersAreSavedAndTheRunningEngineFollows) {
    const int oldTcp = FreeTcpPort();
    CCorvaneDoc stored;
    stored.toml.listen = {ListenSpec{}, ListenSpec{}};
    stored.toml.listen[1].protocol = ListenProtocol::Tcp;
    stored.toml.listen[1].address = "127.0.0.1";
    stored.toml.listen[1].port = oldTcp;
    Window w(stored);
    // The administrator's own key in the file outlives Save.
    std::ofstream(w.dir.path() + "/corvane.toml")
        << "[[listen]]\nprotocol = \"udp\"\naddress = \"::\"\nport = 514\nmy_note = \"kept\"\n\n"
           "[[listen]]\nprotocol = \"tcp\"\naddress = \"127.0.0.1\"\nport = "
        << oldTcp << "\n";
    std::string error;
    ASSERT_TRUE(Worked(w.app->StartEngineThread(), error)) << error;
    ASSERT_TRUE(WaitFor([&] { return !Refused(oldTcp); }));

    w.frame->Navigate(Command::Options);
    auto* list = w.Find<QListWidget>("listenerList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"udp [::]:514",
                                                    "tcp 127.0.0.1:" + std::to_string(oldTcp)}));

    // A second listener on the same TCP socket is refused with the reason.
    NextListener("tcp", "127.0.0.1", oldTcp);
    w.Find<QPushButton>("listenerAddButton")->click();
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].rfind("Another listener already takes TCP port", 0), 0u)
        << w.messages[0];

    const int newTcp = FreeTcpPort();
    HeldPort held;
    NextListener("tcp", "127.0.0.1", newTcp);
    w.Find<QPushButton>("listenerAddButton")->click();
    NextListener("tcp", "127.0.0.1", held.port);
    w.Find<QPushButton>("listenerAddButton")->click();
    list->setCurrentRow(1);
    w.Find<QPushButton>("listenerRemoveButton")->click();
    dynamic_cast<CSyslogToolsFooter*>(w.frame->View()->Footer())->SaveButton()->click();

    TomlSettings onDisk;
    ASSERT_TRUE(Worked(ReadTomlFile(w.dir.path() + "/corvane.toml", onDisk), error)) << error;
    ASSERT_EQ(onDisk.listen.size(), 3u);
    EXPECT_EQ(onDisk.listen[1].port, newTcp);
    EXPECT_EQ(onDisk.listen[2].port, held.port);
    EXPECT_NE(ReadFile(w.dir.path() + "/corvane.toml").find("my_note = 'kept'"), std::string::npos)
        << ReadFile(w.dir.path() + "/corvane.toml");

    // The removed listener closes, the added one takes logger's messages, the
    // held port is named on the home page and the others keep working.
    EXPECT_TRUE(WaitFor([&] { return Refused(oldTcp); }));
    ASSERT_TRUE(WaitFor([&] { return !Refused(newTcp); }));
    EXPECT_TRUE(RunProgram({"logger", "--tcp", "--octet-count", "-n", "127.0.0.1", "-P",
                            std::to_string(newTcp), "-t", "nettest", "over the new listener"}));
    UdpSender sender(w.port);
    ASSERT_TRUE(sender.Send("<14>udp still works"));
    EXPECT_TRUE(WaitFor([&] {
        const std::string logs = ReadAllLogs(w.dir.path());
        return logs.find("nettest") != std::string::npos &&
               logs.find("over the new listener") != std::string::npos &&
               logs.find("udp still works") != std::string::npos;
    })) << ReadAllLogs(w.dir.path());

    w.frame->Navigate(Command::Home);
    auto* home = w.frame->findChild<CSyslogHomeDlg*>();
    auto* monitor = w.Find<QLabel>("monitorValue");
    const std::string heldName = "tcp 127.0.0.1:" + std::to_string(held.port);
    EXPECT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        home->RefreshHomePage();
        return monitor->text().toStdString().find(heldName) != std::string::npos;
    })) << monitor->text().toStdString();
    EXPECT_TRUE(monitor->text().contains("Not listening: ")) << monitor->text().toStdString();
    // The other listeners receive, so the banner does not say nothing arrives.
    EXPECT_NE(home->BannerText().toStdString(), kNotReceivingBanner);
    w.app->StopEngineThread(2000);
}
