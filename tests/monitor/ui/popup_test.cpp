/*
 * Drives the popup consumer CSyslogThreadPopup with events pushed into app.popupQueue before
 * Start, using settings applied through Configure. Events are built by parsing "Add:" monitor
 * messages. Alerts appear, move and close through queued Qt events, so ProcessUntil pumps the
 * event loop until a condition holds or time runs out. The tests check that alerts come one at a
 * time and in order, and that only the configured severities alert or sound. They also check how
 * an alert looks and where it settles, that zero seconds gives a sound without an alert, and that
 * a burst becomes one alert with a count.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <functional>

#include "host/app.h"
#include "mainwnd/popup_alert.h"
#include "mainwnd/popup_consumer.h"
#include "monitor/monitor_message.h"
#include "support/qt_app.h"

using namespace corvane;

namespace {

using corvane::testing::EnsureApp;

// The event of one "Add:" message, as the monitor reader queues it.
EventRecord Added(std::string_view text) {
    // .value() stops the test on a message that fails to parse, instead of handing on an empty
    // record.
    return ParseMonitorMessage(text).value().record;
}

// Returns true as soon as done() holds, and false once more than ms milliseconds have passed. Each
// pass handles pending events for at most 20 ms, so done() is checked again about that often.
bool ProcessUntil(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Replaces the whole settings document, so every field not given here keeps its CCorvaneDoc
// default. Severities are named by their option texts, such as "Display popup on Error events".
void Configure(CCorvaneApp& app, int seconds, std::vector<std::string> popups,
               std::string sound = {}, std::vector<std::string> sounds = {}) {
    CCorvaneDoc doc;
    doc.popupSeconds = seconds;
    doc.popupSeverities = std::move(popups);
    doc.soundFile = std::move(sound);
    doc.soundSeverities = std::move(sounds);
    app.settings.Replace(doc);
}

}  // namespace

TEST(Popups, ThreeQueuedAlertsAppearOneAfterAnother) {
    EnsureApp();
    CCorvaneApp app;
    // Each alert lasts one second, and only Error events alert or sound. The sound file does not
    // exist, yet the observer still receives its name each time.
    Configure(app, 1, {"Display popup on Error events"}, "/nonexistent/ding.wav",
              {"Play popup on Error events"});
    CSyslogThreadPopup consumer(app);
    std::vector<std::string> shown;
    std::vector<std::string> sounds;
    int finishedBeforeNext = 0;
    int open = 0;
    consumer.SetSoundObserver([&](const QString& f) { sounds.push_back(f.toStdString()); });
    QObject::connect(&consumer, &CSyslogThreadPopup::alertShown, [&](CSyslogPopup* alert) {
        // finishedBeforeNext counts alerts shown while no other was open; open rises on alertShown
        // and falls on finished, so a final 3 means no two alerts overlapped.
        if (open == 0) ++finishedBeforeNext;
        ++open;
        shown.push_back(alert->Event().record.message);
        // Sounds play when their event is reached, not when it is queued.
        EXPECT_EQ(sounds.size(), shown.size());
        QObject::connect(alert, &CSyslogPopup::finished, [&] { --open; });
    });
    app.popupQueue.Push(Added("Add:1700000000,Local7.Error,10.0.0.1,first"));
    // Warning is in neither list, so this event neither shows nor sounds and is left out of shown.
    app.popupQueue.Push(Added("Add:1700000001,Local7.Warning,10.0.0.1,not shown"));
    app.popupQueue.Push(Added("Add:1700000002,Local7.Error,10.0.0.1,second"));
    app.popupQueue.Push(Added("Add:1700000003,Local7.Error,10.0.0.1,third"));
    consumer.Start();
    // Waits until three alerts have shown and the last has closed; at one second each this takes a
    // few seconds of the 15-second limit.
    ASSERT_TRUE(ProcessUntil([&] { return shown.size() == 3 && !consumer.CurrentAlert(); }));
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(finishedBeforeNext, 3);  // never two at once
    // The queue is empty, including the skipped Warning.
    EXPECT_EQ(app.popupQueue.Size(), 0u);
}

TEST(Popups, AlertDebugUsesAlertColourWordDebugAndNeverTakesFocus) {
    EnsureApp();
    CCorvaneApp app;
    // 100 seconds keeps the alert open through every check below, and Debug events are set to
    // alert.
    Configure(app, 100, {"Display popup on Debug events"});
    CSyslogThreadPopup consumer(app);
    app.popupQueue.Push(Added("Add:1700000000,Alert.Debug,10.0.0.9,disk full\r\n"));
    consumer.Start();
    ASSERT_TRUE(ProcessUntil([&] { return consumer.CurrentAlert() != nullptr; }));
    CSyslogPopup* alert = consumer.CurrentAlert();
    // The facility is Alert and the severity Debug: the band is red 204,0,0 while the severity
    // label still reads Debug.
    EXPECT_EQ(alert->BandColor(), QColor(204, 0, 0));
    EXPECT_EQ(alert->findChild<QLabel*>("popupSeverity")->text(), "Debug");
    EXPECT_EQ(alert->findChild<QLabel*>("popupTitle")->text(), "Nostrelle Corvane Alert");
    EXPECT_TRUE(alert->findChild<QPlainTextEdit*>("popupDetails")
                    ->toPlainText()
                    .contains("Host: 10.0.0.9"));
    EXPECT_TRUE(alert->findChild<QLabel*>("popupLearnMore")
                    ->text()
                    .contains("Learn more about this event..."));
    // Together these keep the alert above other windows without taking keyboard focus from the
    // window the user is working in.
    EXPECT_TRUE(alert->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(alert->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(alert->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(alert->focusPolicy(), Qt::NoFocus);

    // It settles at the bottom right of the work area.
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    // The alert moves into place over time, so the test waits for its bottom edge to reach the
    // work area's bottom; its right edge then ends one pixel inside.
    ASSERT_TRUE(ProcessUntil([&] { return alert->geometry().bottom() == area.bottom(); }));
    EXPECT_EQ(alert->geometry().right(), area.right() - 1);

    // The close button ends it long before its 100 seconds.
    QWidget* close = alert->findChild<QWidget*>("popupClose");
    ASSERT_TRUE(close);
    // A release at local point (10,10), with no press before it, is enough to close the alert.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10),
                        close->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(close, &release);
    // The shorter 5-second limit shows the close does not wait for the alert's own timeout.
    ASSERT_TRUE(ProcessUntil([&] { return consumer.CurrentAlert() == nullptr; }, 5000));
}

TEST(Popups, SoundWithoutAlertWhenSecondsAreZero) {
    EnsureApp();
    CCorvaneApp app;
    // With zero seconds, Debug events still sound but show nothing; Notice is in neither list, so
    // exactly one sound is expected.
    Configure(app, 0, {"Display popup on Debug events"}, "/tmp/ding.wav",
              {"Play popup on Debug events"});
    CSyslogThreadPopup consumer(app);
    std::vector<std::string> sounds;
    bool alerted = false;
    consumer.SetSoundObserver([&](const QString& f) { sounds.push_back(f.toStdString()); });
    QObject::connect(&consumer, &CSyslogThreadPopup::alertShown, [&] { alerted = true; });
    app.popupQueue.Push(Added("Add:1700000000,Local7.Debug,h,one"));
    app.popupQueue.Push(Added("Add:1700000000,Local7.Notice,h,two"));
    consumer.Start();
    // No alert ever comes, so the test waits for the queue to drain instead.
    ASSERT_TRUE(ProcessUntil([&] { return app.popupQueue.Size() == 0; }));
    EXPECT_EQ(sounds, std::vector<std::string>{"/tmp/ding.wav"});
    EXPECT_FALSE(alerted);
}

// A storm of 29 errors gives one alert with the worst colour and the count,
// and "Dismiss all" leaves nothing waiting.
TEST(Popups, StormBecomesOneAlertThatCanDismissAll) {
    EnsureApp();
    CCorvaneApp app;
    // Alerts last 30 seconds, and both Error and Critical events alert.
    Configure(app, 30, {"Display popup on Error events", "Display popup on Critical events"});
    CSyslogThreadPopup consumer(app);
    std::vector<CSyslogPopup*> shown;
    QObject::connect(&consumer, &CSyslogThreadPopup::alertShown,
                     [&](CSyslogPopup* alert) { shown.push_back(alert); });
    // Times run from 1700000010 to 1700000038, and only i == 5 is Critical. The one alert shows
    // that worst event, "e5", and counts the other 29 - 1 = 28.
    for (int i = 0; i < 29; ++i) {
        app.popupQueue.Push(Added("Add:17000000" + std::to_string(10 + i) + "," +
                                  (i == 5 ? "Local7.Critical" : "Local7.Error") + ",10.0.0.1,e" +
                                  std::to_string(i)));
    }
    consumer.Start();
    ASSERT_TRUE(ProcessUntil([&] { return !shown.empty(); }));
    CSyslogPopup* alert = shown[0];
    EXPECT_EQ(alert->Event().record.message, "e5");
    EXPECT_EQ(alert->BandColor(), QColor(0xCC, 0, 0));
    auto* more = alert->findChild<QLabel*>("popupMore");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), "28 more events");

    // More arrive while it shows; Dismiss all takes them too.
    app.popupQueue.Push(Added("Add:1700000100,Local7.Error,10.0.0.1,late"));
    ASSERT_TRUE(ProcessUntil([&] { return app.popupQueue.Size() == 0; }));
    auto* all = alert->findChild<QLabel*>("popupDismissAll");
    ASSERT_NE(all, nullptr);
    // The signal is emitted directly, just as clicking the link would emit it.
    emit all->linkActivated("all");
    ASSERT_TRUE(ProcessUntil([&] { return !consumer.CurrentAlert(); }));
    // A further 100 ms of events gives any second alert time to appear before the checks.
    QApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(consumer.Waiting(), 0u);
}
