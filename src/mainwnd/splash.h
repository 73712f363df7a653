#pragma once

#include <QDialog>
#include <functional>

namespace corvane {

// "Loading Corvane...": shown while the stored events are read at an
// interactive start. The work starts once the splash is on the screen and
// the splash closes when it is done.
class CMainSplash : public QDialog {
    Q_OBJECT
public:
    explicit CMainSplash(std::function<void()> work, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void()> work_;
    bool started_ = false;
};

}  // namespace corvane
