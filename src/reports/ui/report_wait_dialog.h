#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

// "Please Wait..." while a report loads. Only the loader closes it: Escape
// and the window manager's close do nothing; Stop asks the loader to end.
class CSyslogReportsWait : public QDialog {
    Q_OBJECT
public:
    explicit CSyslogReportsWait(QWidget* parent = nullptr);

    void SetProgress(int percent);
    // Shows 100% and closes after the pause.
    void Finish(int pauseMs);

signals:
    void stopClicked();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* stop_;
    bool finished_ = false;
};

}  // namespace corvane
