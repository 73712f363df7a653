// The Forwarding page: targets from the settings with the engine's state,
// the editor's checks, and Save writing exactly the page's targets.
#include "forward/ui/forwarding_page.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <ctime>
#include <filesystem>

#include "engine/engine_test_util.h"
#include "forward/forward_state.h"
#include "platform/file_io.h"
#include "settings_ui/modal_steps.h"

namespace corvane {
namespace {

using uitest::Find;
using uitest::Later;
using uitest::ModalSteps;

ForwardSpec Target(std::string name, ForwardProtocol protocol, int port) {
    ForwardSpec spec;
    spec.name = std::move(name);
    spec.protocol = protocol;
    spec.host = "10.0.0.9";
    spec.port = port;
    return spec;
}

// Publishes a state file in the engine's format, stamped with the current time, since the summary
// reports an old stamp as still waiting for the engine.
void WriteState(const std::string& folder, const std::vector<forward::TargetStatus>& targets) {
    forward::ForwardState state;
    state.written = static_cast<int64_t>(std::time(nullptr));
    state.targets = targets;
    std::filesystem::create_directories(forward::ForwardFolder(folder));
    const Result<void> written = platform::PublishFile(
        forward::ForwardStatePath(folder), forward::FormatForwardState(state), true, nullptr);
    ASSERT_TRUE(written) << written.error();
}

// Prefers the Ok button of a QDialogButtonBox and falls back to any QPushButton labelled "OK". The
// click goes through Later, so it fires from the event loop of the modal sheet.
void PressOk(QWidget* sheet) {
    for (auto* box : sheet->findChildren<QDialogButtonBox*>()) {
        if (auto* ok = box->button(QDialogButtonBox::Ok)) {
            Later([ok] { ok->click(); });
            return;
        }
    }
    for (auto* b : sheet->findChildren<QPushButton*>()) {
        if (b->text() == "OK") Later([b] { b->click(); });
    }
}

TEST(ForwardingPage, ShowsTheTargetsWithTheEnginesStateAndSavesWhatWasEdited) {
    uitest::EnsureApp();
    testing::TempDir dir;
    CCorvaneDoc doc;
    doc.includeFilters["Errors"] = CFilterItem{};
    doc.toml.forward = {Target("central", ForwardProtocol::Relp, 2514),
                        Target("backup", ForwardProtocol::Tcp, 514)};
    CSyslogToolsForward page(dir.path());
    page.Load(doc);
    page.show();
    auto* list = Find<QTreeWidget>(&page, "forwardTargets");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "central");
    // Column 6 is the state. With no state file yet, each row shows "Waiting for the engine".
    EXPECT_EQ(list->topLevelItem(0)->text(6), "Waiting for the engine");

    forward::TargetStatus central;
    central.name = "central";
    central.description = "relp 10.0.0.9:2514";
    central.connected = true;
    central.queued = 3;
    forward::TargetStatus backup;
    backup.name = "backup";
    backup.description = "tcp 10.0.0.9:514";
    backup.lastError = "cannot connect to 10.0.0.9 port 514: Connection refused";
    backup.queued = 1200;
    backup.dropped = 7;
    WriteState(dir.path(), {central, backup});
    // RefreshState reads the file just written: column 4 shows queued, 5 dropped, and 6
    // "Connected" or "Not connected: " followed by the last error.
    page.RefreshState();
    EXPECT_EQ(list->topLevelItem(0)->text(6), "Connected");
    EXPECT_EQ(list->topLevelItem(0)->text(4), "3");
    EXPECT_EQ(list->topLevelItem(1)->text(6),
              "Not connected: cannot connect to 10.0.0.9 port 514: Connection refused");
    EXPECT_EQ(list->topLevelItem(1)->text(4), "1200");
    EXPECT_EQ(list->topLevelItem(1)->text(5), "7");

    // Add: a name taken is refused, then a new TLS target is accepted.
    bool refused = false;
    // The steps handle the modal widgets in order. The first is the target sheet, filled with the
    // taken name "central". The second is the message box the refusal opens, which is accepted.
    ModalSteps steps;
    steps
        .Then([&](QWidget* sheet) {
            Find<QLineEdit>(sheet, "targetName")->setText("central");
            Find<QLineEdit>(sheet, "targetHost")->setText("logs.example.net");
            PressOk(sheet);
        })
        .Then([&](QWidget* box) {
            refused = box->objectName() == "messageBox";
            Later([box] { static_cast<QDialog*>(box)->accept(); });
        });
    int changes = 0;
    page.SetChangedHandler([&] { ++changes; });
    // After the message box closes, the sheet is modal again but no step is left. A 10 ms timer
    // polls until refused is set and the active modal widget is forwardTargetSheet, then stops
    // itself and completes the sheet. Choosing tls must have moved the port to 6514.
    QTimer::singleShot(0, [&] {
        // The sheet is still open after the refusal: finish it.
        QTimer* t = new QTimer(&page);
        QObject::connect(t, &QTimer::timeout, [&, t] {
            QWidget* sheet = QApplication::activeModalWidget();
            if (!refused || !sheet || sheet->objectName() != "forwardTargetSheet") return;
            t->stop();
            Find<QLineEdit>(sheet, "targetName")->setText("new tier");
            Find<QComboBox>(sheet, "targetProtocol")->setCurrentText("tls");
            EXPECT_EQ(Find<QSpinBox>(sheet, "targetPort")->value(), 6514);
            Find<QComboBox>(sheet, "targetFilter")->setCurrentText("Errors");
            Find<QLineEdit>(sheet, "targetCa")->setText("/etc/corvane/ca.pem");
            PressOk(sheet);
        });
        t->start(10);
    });
    // The click returns only once the modal sheet has closed. The checks below therefore see the
    // finished add: one refusal, three rows, and exactly one change, so the refused attempt counts
    // for nothing.
    Find<QPushButton>(&page, "forwardAdd")->click();
    EXPECT_TRUE(refused);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(changes, 1);
    // Not the engine's yet: its state waits for Save.
    EXPECT_EQ(list->topLevelItem(2)->text(6), "Waiting for the engine");

    // Remove the backup, then Save writes the page's targets only.
    list->setCurrentItem(list->topLevelItem(1));
    Find<QPushButton>(&page, "forwardRemove")->click();
    // Apply writes into a copy that has an unrelated field set. This shows it replaces only
    // toml.forward: central and the new tier in that order, with smtpServer and includeFilters
    // unchanged.
    CCorvaneDoc saved = doc;
    saved.smtpServer = "kept";
    page.Apply(saved);
    ASSERT_EQ(saved.toml.forward.size(), 2u);
    EXPECT_EQ(saved.toml.forward[0], doc.toml.forward[0]);
    ForwardSpec added = Target("new tier", ForwardProtocol::Tls, 6514);
    added.host = "logs.example.net";
    added.filter = "Errors";
    added.ca = "/etc/corvane/ca.pem";
    EXPECT_EQ(saved.toml.forward[1], added);
    EXPECT_EQ(saved.smtpServer, "kept");
    EXPECT_EQ(saved.includeFilters, doc.includeFilters);
}

// The third argument is the current time in seconds. A state written at 1000 is used at 1002,
// while at 1100 it counts as an old report. With no targets, or with a missing or old state, only
// the target count and the waiting text appear, and one target is written in the singular.
TEST(ForwardingPage, TheHomeLineSummarisesTheTargets) {
    const std::vector<ForwardSpec> two = {Target("central", ForwardProtocol::Relp, 2514),
                                          Target("backup", ForwardProtocol::Tcp, 514)};
    forward::ForwardState state;
    state.written = 1000;
    forward::TargetStatus a, b;
    a.name = "central";
    a.connected = true;
    b.name = "backup";
    b.queued = 40;
    b.dropped = 2;
    state.targets = {a, b};
    EXPECT_EQ(forward::ForwardingSummary({}, nullptr, 1000), "Do not use forwarding");
    EXPECT_EQ(forward::ForwardingSummary(two, nullptr, 1000),
              "Forwarding to 2 targets, waiting for the engine");
    EXPECT_EQ(forward::ForwardingSummary(two, &state, 1100),
              "Forwarding to 2 targets, waiting for the engine");  // an old report
    EXPECT_EQ(forward::ForwardingSummary(two, &state, 1002),
              "Forwarding to 2 targets, \"backup\" not connected, 40 events queued, 2 dropped");
    state.targets[1].connected = true;
    state.targets[1].queued = 0;
    state.targets[1].dropped = 0;
    EXPECT_EQ(forward::ForwardingSummary(two, &state, 1002),
              "Forwarding to 2 targets, all connected");
    EXPECT_EQ(forward::ForwardingSummary({two[0]}, &state, 1002),
              "Forwarding to 1 target, all connected");
}

}  // namespace
}  // namespace corvane
