/*
 * Keeps one file current from its own writer thread. Write and Remove put a job into a single-slot
 * mailbox, replacing any job not yet taken, and wake the thread. The thread writes the text or
 * unlinks the path without holding the lock. Flush waits on done_ until the slot is empty and no
 * job is running. A failure is kept until TakeError collects it.
 */
#include "alerts/background_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_io.h"

namespace corvane {

BackgroundFile::BackgroundFile(std::string path)
    : path_(std::move(path)), thread_([this] { Loop(); }) {}

BackgroundFile::~BackgroundFile() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Loop returns only once the slot is empty, so a job handed over before destruction is still
    // carried out before join returns.
    thread_.join();
}

void BackgroundFile::Write(std::string text) {
    {
        std::lock_guard lock(mutex_);
        pending_.emplace(std::move(text));
    }
    wake_.notify_all();
}

void BackgroundFile::Remove() {
    {
        std::lock_guard lock(mutex_);
        // The outer optional is set and the inner one is empty: a removal, distinct from having no
        // job at all.
        pending_.emplace(std::nullopt);
    }
    wake_.notify_all();
}

void BackgroundFile::Flush() {
    std::unique_lock lock(mutex_);
    // busy_ covers a job that has been taken out of pending_ but is still running.
    done_.wait(lock, [this] { return !pending_ && !busy_; });
}

std::string BackgroundFile::TakeError() {
    std::lock_guard lock(mutex_);
    return std::exchange(error_, {});
}

void BackgroundFile::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;  // stopping with nothing left
        std::optional<std::string> job = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        lock.unlock();
        std::string error;
        if (job) {
            error = platform::PublishFile(path_, *job, true, nullptr).error();
        } else if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
            error = "cannot remove " + path_ + ": " + std::strerror(errno);
        }
        lock.lock();
        busy_ = false;
        // A success does not clear an earlier error that has not yet been taken.
        if (!error.empty()) error_ = std::move(error);
        done_.notify_all();
    }
}

}  // namespace corvane
