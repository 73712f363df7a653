#pragma once

#include <QToolButton>
#include <QWidget>
#include <vector>

class QMenu;

namespace corvane {

// A toolbar button: image over white text, no frame, underlined under the mouse.
class CMainToolButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

// The header band: blue gradient, the five navigation buttons, the program's
// name. Buttons are named homeButton, scanButton, reportsButton, toolsButton,
// helpButton; the Help button's arrow opens `helpMenu`.
class CMainReBar : public QWidget {
    Q_OBJECT
public:
    CMainReBar(QMenu* helpMenu, QWidget* parent = nullptr);

    // Marks the button of the page on show: 0 Home, 1 Scan, 2 Reports, 3 Tools.
    void SetCurrent(int button);

signals:
    void homeClicked();
    void scanClicked();
    void reportsClicked();
    void toolsClicked();
    void helpClicked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<QToolButton*> pageButtons_;
};

}  // namespace corvane
