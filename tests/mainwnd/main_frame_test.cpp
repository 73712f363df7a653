/*
 * Drives the main window through its public commands, toolbar buttons, tray actions and keys, and
 * checks which pages of its view are visible after each step. ShownPages reads the view's direct
 * children by object name. FrameFixture builds the app, the events model and the frame in that
 * order, and counts quit requests instead of ending the process. AnswerNextBox answers the
 * shutdown question from a timer while the modal box runs its own event loop. Each test first
 * makes sure a Qt application exists, before any widget is built.
 */
#include "mainwnd/main_frame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <set>

#include "host/app.h"
#include "monitor/ui/events_model.h"
#include "monitor/ui/home_page.h"
#include "support/qt_app.h"

using namespace corvane;

namespace {

using corvane::testing::EnsureApp;

// Object names of the view's direct children. toolsFooter is not a page of its own; it is expected
// to be visible together with the settings pages (Options, Actions and Export).
const char* const kPages[] = {"homePage",    "scanPage",    "reportsPage", "toolsPage",
                              "optionsPage", "actionsPage", "exportPage",  "toolsFooter"};

std::set<std::string> ShownPages(CMainFrame& frame) {
    std::set<std::string> shown;
    for (const char* name : kPages) {
        // Only direct children count, so a widget with the same name nested deeper inside a page
        // is never picked up. A missing name fails the test, but the loop goes on with the rest.
        QWidget* w = frame.View()->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        EXPECT_NE(w, nullptr) << name;
        // isVisibleTo asks whether the widget would show relative to the view, so the answer does
        // not depend on the frame itself being on screen.
        if (w && w->isVisibleTo(frame.View())) shown.insert(name);
    }
    return shown;
}

struct FrameFixture {
    // Members are built in declaration order, so app exists before events and frame take it. The
    // quit handler only counts calls, which lets a test see a shutdown without leaving the
    // application.
    FrameFixture(bool tray = true) : events(app), frame(app, events, tray) {
        frame.SetQuitHandler([this] { ++quits; });
    }
    CCorvaneApp app;
    EventsModel events;
    CMainFrame frame;
    int quits = 0;
};

// Answers the next modal message box with `answer`; records its text.
// The answering stops with the returned timer.
std::unique_ptr<QTimer> AnswerNextBox(QMessageBox::StandardButton answer, QString* text) {
    auto timer = std::make_unique<QTimer>();
    // The slot runs every 10 ms and stays idle until a message box is the active modal widget.
    // Once text holds that box's text, it answers nothing more, so only the first box is answered.
    QObject::connect(timer.get(), &QTimer::timeout, [answer, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !text->isEmpty()) return;
        *text = box->text();
        box->button(answer)->click();
    });
    timer->start(10);
    return timer;
}

}  // namespace

TEST(MainFrame, NavigationShowsExactlyTheListedPages) {
    EnsureApp();
    FrameFixture f;
    f.frame.show();
    EXPECT_EQ(f.frame.windowTitle(), "Nostrelle Corvane");
    EXPECT_EQ(ShownPages(f.frame), (std::set<std::string>{"homePage"}));
    const struct {
        Command command;
        std::set<std::string> shown;
    } cases[] = {
        {Command::Scan, {"scanPage"}},
        {Command::Reports, {"reportsPage"}},
        {Command::Tools, {"toolsPage"}},
        {Command::Options, {"optionsPage", "toolsFooter"}},
        {Command::Actions, {"actionsPage", "toolsFooter"}},
        {Command::Export, {"exportPage", "toolsFooter"}},
        {Command::Home, {"homePage"}},
    };
    for (const auto& c : cases) {
        f.frame.Navigate(c.command);
        EXPECT_EQ(ShownPages(f.frame), c.shown) << static_cast<int>(c.command);
    }
    // The toolbar buttons send the same commands.
    f.frame.findChild<QToolButton*>("reportsButton")->click();
    EXPECT_EQ(ShownPages(f.frame), (std::set<std::string>{"reportsPage"}));
}

TEST(MainFrame, SettingsPagesRememberTheMainPageAndPagesPlugIn) {
    EnsureApp();
    FrameFixture f;
    f.frame.show();
    f.frame.Navigate(Command::Tools);
    f.frame.Navigate(Command::Export);
    // Tools is the last main page shown before the settings pages, and moving from Export to
    // Options must not overwrite it with a settings page.
    f.frame.Navigate(Command::Options);  // switching among settings pages keeps the origin
    EXPECT_EQ(f.frame.View()->LastMainPage(), Command::Tools);

    auto* scan = new QWidget;
    // SetPage gives the plugged-in widget its object name and replaces what the slot held;
    // navigating afterwards shows the new widget alone.
    f.frame.View()->SetPage(PageId::Scan, scan);
    EXPECT_EQ(scan->objectName(), "scanPage");
    EXPECT_EQ(f.frame.View()->Page(PageId::Scan), scan);
    f.frame.Navigate(Command::Scan);
    EXPECT_TRUE(scan->isVisible());
    EXPECT_EQ(ShownPages(f.frame), (std::set<std::string>{"scanPage"}));
}

TEST(MainFrame, CloseHidesAndTrayOpenShowsHome) {
    EnsureApp();
    FrameFixture f(true);
    f.frame.show();
    f.frame.Navigate(Command::Reports);
    // With a tray, close only hides the window and does not call the quit handler. The tray's open
    // action brings the window back on Home, although Reports was shown last.
    f.frame.close();
    EXPECT_FALSE(f.frame.isVisible());
    EXPECT_EQ(f.quits, 0);
    f.frame.OpenAction()->trigger();
    EXPECT_TRUE(f.frame.isVisible());
    EXPECT_EQ(ShownPages(f.frame), (std::set<std::string>{"homePage"}));
    EXPECT_EQ(f.frame.OpenAction()->text(), "Open Corvane");
    EXPECT_EQ(f.frame.ShutdownAction()->text(), "Shutdown Corvane");
}

TEST(MainFrame, CloseWithoutTrayMinimises) {
    EnsureApp();
    FrameFixture f(false);
    f.frame.show();
    // Without a tray, close keeps the window visible and minimises it.
    f.frame.close();
    EXPECT_TRUE(f.frame.isVisible());
    EXPECT_TRUE(f.frame.isMinimized());
}

TEST(MainFrame, ShutdownAsksWithoutServiceAndOnlyYesEnds) {
    EnsureApp();
    const struct {
        QMessageBox::StandardButton answer;
        int quits;
    } cases[] = {{QMessageBox::Yes, 1}, {QMessageBox::No, 0}, {QMessageBox::Cancel, 0}};
    for (const auto& c : cases) {
        FrameFixture f;
        f.frame.show();
        QString text;
        auto answering = AnswerNextBox(c.answer, &text);
        // trigger returns only after the question is answered, because the message box runs a
        // nested event loop in which the timer fires. Yes is the only answer that calls the quit
        // handler and hides the window.
        f.frame.ShutdownAction()->trigger();
        EXPECT_EQ(
            text,
            "Are you sure you want to stop Corvane? By clicking 'Yes' you will be shutting down "
            "syslog monitoring.");
        EXPECT_EQ(f.quits, c.quits) << c.answer;
        EXPECT_EQ(f.frame.isVisible(), c.quits == 0);
    }
}

TEST(MainFrame, ShutdownWithServiceEndsWithoutQuestion) {
    EnsureApp();
    FrameFixture f;
    // With the service marked installed, shutdown ends at once. The No answer set up below would
    // have refused a question and left text non-empty.
    f.app.serviceInstalled = 1;
    f.frame.show();
    QString text;
    auto answering = AnswerNextBox(QMessageBox::No, &text);  // would refuse, were there a question
    f.frame.ShutdownAction()->trigger();
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(f.quits, 1);
    EXPECT_FALSE(f.frame.isVisible());
}

TEST(MainFrame, MinimumSize) {
    EnsureApp();
    FrameFixture f;
    f.frame.show();
    EXPECT_EQ(f.frame.minimumSize(), QSize(790, 560));
    // Resizing below the minimum is clamped, so both sides stay at least 790 by 560.
    f.frame.resize(500, 300);
    EXPECT_GE(f.frame.width(), 790);
    EXPECT_GE(f.frame.height(), 560);
}

// The toolbar marks the page on show (settings pages under Tools), and F1
// opens help.
TEST(MainFrame, ToolbarMarksThePageAndF1OpensHelp) {
    EnsureApp();
    FrameFixture f;
    f.frame.show();
    auto checked = [&] {
        std::string on;
        for (const char* name : {"homeButton", "scanButton", "reportsButton", "toolsButton"}) {
            if (f.frame.findChild<QToolButton*>(name)->isChecked()) on += name;
        }
        return on;
    };
    EXPECT_EQ(checked(), "homeButton");
    f.frame.Navigate(Command::Scan);
    EXPECT_EQ(checked(), "scanButton");
    f.frame.Navigate(Command::Export);
    // Export is a settings page, so the Tools button is the one marked.
    EXPECT_EQ(checked(), "toolsButton");
    f.frame.Navigate(Command::Reports);
    EXPECT_EQ(checked(), "reportsButton");

    // The frame is made the active window first so that the F1 key press reaches it; the help
    // window is then looked up among the top-level widgets by its object name.
    f.frame.activateWindow();
    QApplication::setActiveWindow(&f.frame);
    QTest::keyClick(&f.frame, Qt::Key_F1);
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "helpWindow" && w->isVisible()) help = w;
    }
    ASSERT_NE(help, nullptr);
    help->hide();
}
