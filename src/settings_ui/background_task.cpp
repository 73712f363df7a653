#include "settings_ui/background_task.h"

#include <QThread>

namespace corvane {

void RunInBackground(QObject* receiver, std::function<void()> work, std::function<void()> done) {
    QThread* thread = QThread::create(std::move(work));
    // The connection ends with the receiver; the thread cleans itself up.
    QObject::connect(thread, &QThread::finished, receiver, std::move(done), Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

}  // namespace corvane
