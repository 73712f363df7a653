#pragma once

#include <QObject>
#include <functional>

namespace corvane {

// Runs `work` on its own thread and then `done` on the thread of `receiver`,
// unless the receiver is gone by then. Nothing waits for the work.
void RunInBackground(QObject* receiver, std::function<void()> work, std::function<void()> done);

}  // namespace corvane
