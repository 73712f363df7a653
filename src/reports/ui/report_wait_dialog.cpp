/*
 * Modal progress dialog for a report load that the user cannot close: reject() and closeEvent()
 * swallow Escape and window close, so the only way out is Finish(). Stop merely disables itself
 * and emits stopClicked; the loader must still call Finish for exec() to return.
 */
#include "reports/ui/report_wait_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

CSyslogReportsWait::CSyslogReportsWait(QWidget* parent) : QDialog(parent) {
    setObjectName("reportsWaitDialog");
    setWindowTitle("Please Wait...");
    // Custom hints with only the title hint leave the window without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    text_ = new QLabel(QString::asprintf("%ld%% report loaded...", 0L), this);
    text_->setObjectName("reportsWaitText");
    bar_ = new QProgressBar(this);
    bar_->setObjectName("reportsWaitProgress");
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    stop_ = new QPushButton("Stop", this);
    stop_->setObjectName("reportsWaitStop");
    // Without this, Enter would press Stop.
    stop_->setAutoDefault(false);
    connect(stop_, &QPushButton::clicked, this, [this] {
        // Disabled at once, so Stop sends one request only.
        stop_->setEnabled(false);
        emit stopClicked();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(stop_);
    layout->addLayout(row);
    setMinimumWidth(320);
}

void CSyslogReportsWait::SetProgress(int percent) {
    bar_->setValue(percent);
    // The cast matches %ld in the format.
    text_->setText(QString::asprintf("%ld%% report loaded...", static_cast<long>(percent)));
}

void CSyslogReportsWait::Finish(int pauseMs) {
    SetProgress(100);
    finished_ = true;
    stop_->setEnabled(false);
    // The timer is bound to this dialog, so it cannot fire after the dialog is gone; exec() then
    // returns Accepted.
    QTimer::singleShot(pauseMs, this, [this] { done(QDialog::Accepted); });
}

void CSyslogReportsWait::reject() {
    // Escape lands here; the loader decides when the dialog ends.
}

void CSyslogReportsWait::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open.
    event->ignore();
}

}  // namespace corvane
