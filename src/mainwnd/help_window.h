#pragma once

#include <QWidget>

class QTextBrowser;

namespace corvane {

// The help pages of docs/help in a window of their own. The installed pages
// (<prefix>/share/corvane/help beside the program) are preferred, so an
// administrator can amend them; the copy built into the program is the fallback.
class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);
    void ShowTopic(const QString& topic);
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

}  // namespace corvane
