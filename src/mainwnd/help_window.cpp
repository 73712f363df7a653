/*
 * Shows HTML help pages in a separate top-level window with Back, Forward and Contents actions.
 * HelpFolder picks the search path once, when the window is built: the first folder beside the
 * program that holds Welcome.html, otherwise the built-in resource path. ShowTopic then loads a
 * page against that path and brings the window forward.
 */
#include "mainwnd/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/ui/pictures.h"

namespace corvane {

namespace {

QString HelpFolder() {
    const QString program = QCoreApplication::applicationDirPath();
    // Candidates are tried in order, so the share folder wins when both exist; canonicalPath
    // removes the ".." segment.
    for (const QString& candidate : {program + "/../share/corvane/help", program + "/docs/help"}) {
        if (QFileInfo::exists(candidate + "/Welcome.html")) return QDir(candidate).canonicalPath();
    }
    pictures::PlusBox();  // registers the built-in resources
    return ":/help";
}

}  // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("helpWindow");
    setWindowTitle("Corvane Help");
    setWindowIcon(pictures::AppIcon());
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("helpBrowser");
    browser_->setOpenExternalLinks(true);
    browser_->setSearchPaths({HelpFolder()});
    bar->addAction("Back", browser_, &QTextBrowser::backward);
    bar->addAction("Forward", browser_, &QTextBrowser::forward);
    bar->addAction("Contents", this, [this] { ShowTopic("Welcome.html"); });
    layout->addWidget(bar);
    layout->addWidget(browser_, 1);
}

void CHelpWindow::ShowTopic(const QString& topic) {
    // A relative name such as "Home.html" resolves against the search path set in the constructor.
    browser_->setSource(QUrl(topic));
    show();
    raise();
    activateWindow();
}

}  // namespace corvane
