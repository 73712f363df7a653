#include "actions/worker_pool.h"

#include <cstdio>

namespace corvane {

WorkerPool::WorkerPool(std::string name, int threads, size_t capacity, Report report,
                       std::chrono::steady_clock::duration reportInterval)
    : name_(std::move(name)),
      capacity_(capacity),
      report_(report ? std::move(report) : Report([](const std::string& text) {
          std::fprintf(stderr, "corvane: %s\n", text.c_str());
      })),
      interval_(reportInterval) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        if (unreported_ > 0)
            reportedOnce_ = false;  // the last count is told, whatever the interval
        ReportDropsLocked(std::chrono::steady_clock::now());
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_ && queue_.size() < capacity_) {
            queue_.push_back(std::move(job));
        } else {
            ++dropped_;
            ++unreported_;
            ReportDropsLocked(std::chrono::steady_clock::now());
            return false;
        }
    }
    wake_.notify_one();
    return true;
}

uint64_t WorkerPool::Dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void WorkerPool::ReportDropsLocked(std::chrono::steady_clock::time_point now) {
    if (unreported_ == 0 || (reportedOnce_ && now - lastReport_ < interval_)) return;
    report_(std::to_string(unreported_) + " " + name_ + " command(s) dropped: too many waiting (" +
            std::to_string(dropped_) + " dropped since start)");
    unreported_ = 0;
    reportedOnce_ = true;
    lastReport_ = now;
}

void WorkerPool::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Wakes now and then so drops counted after the last report are told
        // even when the flood is over.
        wake_.wait_for(lock, interval_, [this] { return stopping_ || !queue_.empty(); });
        ReportDropsLocked(std::chrono::steady_clock::now());
        if (stopping_) return;
        if (queue_.empty()) continue;
        auto job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A failed job (out of memory) must not end the worker.
        }
        lock.lock();
    }
}

}  // namespace corvane
