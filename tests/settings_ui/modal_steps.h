#pragma once

// Drives the modal sheets that a page opens with exec(): each step runs on
// the next modal window that appears, and a step acts through queued calls so
// a nested exec() never runs inside the step.

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/qt_app.h"

namespace corvane::uitest {

using testing::EnsureApp;

class ModalSteps {
public:
    using Step = std::function<void(QWidget*)>;
    ModalSteps() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    ModalSteps& Then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    bool Done() const { return steps_.empty(); }

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || steps_.empty()) return;
        for (const QPointer<QWidget>& seen : seen_) {
            if (seen == w) return;
        }
        seen_.emplace_back(w);
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(w);
    }
    QTimer timer_;
    std::deque<Step> steps_;
    std::vector<QPointer<QWidget>> seen_;
};

// Clicks later, from the event loop.
inline void Later(std::function<void()> f) {
    QTimer::singleShot(0, qApp, std::move(f));
}

template <typename T>
T* Find(QWidget* root, const char* name) {
    return root->findChild<T*>(name);
}

}  // namespace corvane::uitest
