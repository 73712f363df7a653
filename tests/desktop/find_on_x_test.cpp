// The Scan page's search on a real X server (Xvfb), driven by real key
// presses and clicks (xdotool) and read back through the X clipboard (xclip).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/ui/corvane_view.h"
#include "host/app.h"
#include "mainwnd/main_frame.h"
#include "monitor/ui/events_model.h"
#include "support/files.h"
#include "support/process.h"

using namespace corvane;

namespace {

namespace fs = std::filesystem;

// Xvfb on the first free display, found through -displayfd.
class VirtualDisplay {
public:
    // Xvfb is given the write end of a pipe through -displayfd and writes its display number and a
    // newline there. The parent closes its own write end so the read ends if Xvfb exits. If the
    // pipe fails or nothing is read, display_ stays empty, which the test asserts against.
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        process_.Start({.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1280x900x24", "-nolisten", "tcp", "-noreset"},
                        .stderrPath = "/dev/null",
                        .closeFds = {fds[0]}});
        ::close(fds[1]);
        std::string number;
        char c;
        while (process_.pid() > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~VirtualDisplay() { process_.Stop(); }
    const std::string& Name() const { return display_; }

private:
    corvane::testing::ChildProcess process_;
    std::string display_;
};

// Runs a tool while the event loop goes on (xclip asks this process for the
// clipboard); its standard output, or nullopt when it failed or hung.
std::optional<std::string> RunServing(const std::vector<std::string>& args) {
    // Standard output goes to a file in a temporary folder. The child is polled with WNOHANG every
    // 10 ms while Qt events keep running, because xclip fetches the clipboard from this very
    // process and a blocking wait would never end. After 20 s the child is killed. A kill or a
    // non-zero exit gives nullopt.
    const corvane::testing::TempDir dir("corvane-x-out");
    const std::string out = dir.path() + "/stdout";
    const pid_t pid = corvane::testing::SpawnProcess({.argv = args, .stdoutPath = out});
    int status = 0;
    bool ended = false;
    if (pid > 0) {
        QElapsedTimer t;
        t.start();
        while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!ended) corvane::testing::KillProcess(pid);
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return corvane::testing::ReadFile(out);
}

// Runs the event loop in 20 ms slices until done() holds, and returns false once 20 s have passed.
bool ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Success only means xdotool exited with 0. Its effect on the widgets has to be waited for with
// ProcessUntil.
bool Key(const std::string& keys) {
    return RunServing({"xdotool", "key", "--delay", "30", keys}).has_value();
}
bool Type(const std::string& text) {
    return RunServing({"xdotool", "type", "--delay", "30", text}).has_value();
}
bool Click(QWidget* w, QPoint at = {}) {
    // at is in the widget's own coordinates and is converted to screen coordinates for xdotool. A
    // null point, which includes (0,0), means the centre. --sync waits until the pointer has
    // really moved before clicking.
    const QPoint p = w->mapToGlobal(at.isNull() ? w->rect().center() : at);
    return RunServing({"xdotool", "mousemove", "--sync", std::to_string(p.x()),
                       std::to_string(p.y()), "click", "1"})
        .has_value();
}

}  // namespace

TEST(FindOnX, TypeChooseSeverityAndHostThenCopyRowsToTheClipboard) {
    VirtualDisplay x;
    ASSERT_FALSE(x.Name().empty()) << "Xvfb did not start (package xvfb)";
    ::setenv("DISPLAY", x.Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const corvane::testing::TempDir folder("corvane_find_x");
    const fs::path dir = folder.path();
    int argc = 1;
    char name[] = "find_on_x_test";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);
    // Makes sure the test really runs against the X server and not some other Qt platform.
    ASSERT_EQ(QApplication::platformName(), "xcb");

    CCorvaneApp app;
    app.dataFolder = dir.string();
    CCorvaneDoc doc;
    doc.dateTimeFormat = "%Y-%m-%d %H:%M:%S";
    app.settings.Replace(doc);
    EventsModel events(app);
    // 1,000 ordinary events, and four that the search is about.
    for (int i = 0; i < 1000; ++i) {
        events.AddEvent({std::to_string(1765600000 + i), "User.Notice",
                         "10.0.1." + std::to_string(i % 50), "session " + std::to_string(i)});
    }
    events.AddEvent(
        {"1765601001", "Daemon.Informational", "10.0.0.7", "eth0: link down, retrying"});
    events.AddEvent({"1765601002", "Kernel.Critical", "10.0.0.8", "eth1: link down"});
    events.AddEvent({"1765601003", "Daemon.Error", "10.0.0.7", "eth0: link down"});
    events.AddEvent({"1765601004", "Kernel.Warning", "10.0.0.7", "disk almost full"});
    // Pending events are applied here, so the status already counts all 1,004 when the frame
    // appears.
    events.FlushPending();

    CMainFrame frame(app, events, false);
    frame.move(0, 0);
    frame.resize(1200, 800);
    frame.show();
    frame.Navigate(Command::Scan);
    frame.activateWindow();
    // xdotool sends keys to whichever window has focus, so nothing is typed until the frame is
    // active.
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == &frame; }));

    auto* status = frame.findChild<QLabel*>("filterStatus");
    auto* text = frame.findChild<QLineEdit*>("filterText");
    auto* severity = frame.findChild<QComboBox*>("filterSeverity");
    auto* host = frame.findChild<QComboBox*>("filterHost");
    auto* list = frame.findChild<QTableView*>("eventsList");
    ASSERT_TRUE(status && text && severity && host && list);
    EXPECT_EQ(status->text(), "Showing 1,004 of 1,004 events");
    auto messages = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < events.rowCount(); ++r)
            out.push_back(
                events.index(r, EventsModel::MessageColumn).data().toString().toStdString());
        return out;
    };

    // Ctrl+F from the list, then the words as a user types them.
    list->setFocus();
    // Ctrl+F must move focus into the filter text. The search ignores case: "LINK down" finds
    // three lowercase messages, listed with the newest time stamp first.
    ASSERT_TRUE(Key("ctrl+f"));
    ASSERT_TRUE(ProcessUntil([&] { return text->hasFocus(); }));
    ASSERT_TRUE(Type("LINK down"));
    ASSERT_TRUE(ProcessUntil([&] { return status->text() == "Showing 3 of 1,004 events"; }))
        << status->text().toStdString();
    EXPECT_EQ(text->text(), "LINK down");
    EXPECT_EQ(messages(), (std::vector<std::string>{"eth0: link down", "eth1: link down",
                                                    "eth0: link down, retrying"}));

    // "Error or worse" from the drop-down, chosen by its first letters.
    ASSERT_TRUE(Click(severity));
    ASSERT_TRUE(ProcessUntil([&] { return severity->view()->isVisible(); }));
    ASSERT_TRUE(Type("Error"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(ProcessUntil([&] { return status->text() == "Showing 2 of 1,004 events"; }))
        << status->text().toStdString() << " severity " << severity->currentText().toStdString();
    EXPECT_EQ(severity->currentText(), "Error or worse");
    EXPECT_EQ(messages(), (std::vector<std::string>{"eth0: link down", "eth1: link down"}));

    // The host typed into its chooser, taken with Enter.
    ASSERT_TRUE(Click(host->lineEdit()));
    ASSERT_TRUE(ProcessUntil([&] { return host->lineEdit()->hasFocus(); }));
    // Selecting all first makes the typed host replace whatever the chooser held.
    ASSERT_TRUE(Key("ctrl+a"));
    ASSERT_TRUE(Type("10.0.0.7"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(ProcessUntil([&] { return status->text() == "Showing 1 of 1,004 events"; }))
        << status->text().toStdString();
    EXPECT_EQ(messages(), (std::vector<std::string>{"eth0: link down"}));

    // Back to both hosts; both rows selected with the mouse and copied with Ctrl+C.
    ASSERT_TRUE(Click(host->lineEdit()));
    // Emptying the host chooser and pressing Return goes back to all hosts, which gives two rows
    // again.
    ASSERT_TRUE(Key("ctrl+a"));
    ASSERT_TRUE(Key("BackSpace"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(ProcessUntil([&] { return status->text() == "Showing 2 of 1,004 events"; }))
        << status->text().toStdString();
    // visualRect is in viewport coordinates, which is why Click and mapToGlobal are given the
    // viewport. Holding shift on the second click extends the selection to two rows.
    const QRect first = list->visualRect(events.index(0, EventsModel::MessageColumn));
    const QRect second = list->visualRect(events.index(1, EventsModel::MessageColumn));
    ASSERT_TRUE(Click(list->viewport(), first.center()));
    const QPoint p = list->viewport()->mapToGlobal(second.center());
    ASSERT_TRUE(
        RunServing({"xdotool", "mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y()),
                    "keydown", "shift", "click", "1", "keyup", "shift"}));
    ASSERT_TRUE(ProcessUntil([&] { return list->selectionModel()->selectedRows().size() == 2; }));
    ASSERT_TRUE(Key("ctrl+c"));
    // A header line, then each selected row with its fields tab-separated, newest first. Dates
    // follow doc.dateTimeFormat in UTC.
    const std::string expected =
        "Date\tPriority\tHost\tMessage\n"
        "2025-12-13 04:43:23\tDaemon.Error\t10.0.0.7\teth0: link down\n"
        "2025-12-13 04:43:22\tKernel.Critical\t10.0.0.8\teth1: link down\n";
    std::optional<std::string> copied;
    // The copy lands when the key is handled; xclip asks the X server, which asks us.
    ASSERT_TRUE(ProcessUntil([&] {
        copied = RunServing({"xclip", "-selection", "clipboard", "-o"});
        return copied == expected;
    })) << (copied ? *copied : "xclip failed");
}
