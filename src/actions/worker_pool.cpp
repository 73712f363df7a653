#include "actions/worker_pool.h"

namespace corvane {

WorkerPool::WorkerPool(std::string name, int threads, size_t capacity, Report report,
                       std::chrono::steady_clock::duration reportInterval)
    : name_(std::move(name)),
      capacity_(capacity),
      interval_(reportInterval),
      drops_({.window = reportInterval,
              .heldLine =
                  [this](uint64_t count) {
                      return std::to_string(count) + " " + name_ +
                             " command(s) dropped: too many waiting (" + std::to_string(dropped_) +
                             " dropped since start)";
                  },
              .sink = std::move(report)}) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        drops_.Flush();  // the last count is told, whatever the interval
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
            drops_.Count();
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

void WorkerPool::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Wakes now and then so drops counted after the last report are told
        // even when the flood is over.
        wake_.wait_for(lock, interval_, [this] { return stopping_ || !queue_.empty(); });
        drops_.Tick();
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
