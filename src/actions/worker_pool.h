#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/throttled_reporter.h"

namespace corvane {

// A few threads and a bounded queue. Work that finds the queue full is
// dropped and counted; the count goes to `report` (stderr by default) at
// most once per `reportInterval`, so a flood neither grows memory nor floods
// the journal.
class WorkerPool {
public:
    using Report = std::function<void(const std::string&)>;

    WorkerPool(std::string name, int threads, size_t capacity, Report report = {},
               std::chrono::steady_clock::duration reportInterval = std::chrono::minutes(1));
    ~WorkerPool();  // runs no more queued work, tells held-back drops, waits for running jobs
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the job; false (and counted) when the queue is full or stopping.
    bool Submit(std::function<void()> job);
    uint64_t Dropped() const;

private:
    void Loop();

    const std::string name_;
    const size_t capacity_;
    const std::chrono::steady_clock::duration interval_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    uint64_t dropped_ = 0;
    ThrottledReporter drops_;  // told under mutex_, which guards dropped_
    std::vector<std::thread> threads_;
};

}  // namespace corvane
