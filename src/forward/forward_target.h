#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/throttled_reporter.h"
#include "config/forward_settings.h"
#include "forward/queue_record.h"
#include "platform/stop_signal.h"

namespace corvane::forward {

class DiskQueue;

// What the window shows of a target.
struct TargetStatus {
    std::string name;
    std::string description;  // "tcp central:514"
    bool connected = false;
    uint64_t queued = 0;   // on disk, not yet taken
    uint64_t dropped = 0;  // given up at the queue limit or when the disk failed
    uint64_t sent = 0;     // taken by the target since the engine started
    std::string lastError;
    int64_t lastErrorTime = 0;  // seconds since 1970; 0: none

    bool operator==(const TargetStatus&) const = default;
};

// One forward target: events offered by the engine go through a bounded
// hand-off to a spool thread that writes them to the target's disk queue,
// and a sender thread sends them from there. The engine thread only copies
// the event into memory; neither a slow disk nor a slow target holds it.
class ForwardTarget {
public:
    // `queueFolder` is the target's own folder. A `predecessor` that used the
    // same queue (the same target before a settings change) is stopped by the
    // new target's spool thread before it opens the queue.
    ForwardTarget(ForwardSpec spec, std::string queueFolder,
                  std::unique_ptr<ForwardTarget> predecessor = nullptr);
    ~ForwardTarget();  // Stop()
    ForwardTarget(const ForwardTarget&) = delete;
    ForwardTarget& operator=(const ForwardTarget&) = delete;

    // Engine thread: copies the event into the hand-off. When the disk has
    // fallen behind by more than the hand-off holds, the event is dropped
    // and counted.
    void Offer(const QueuedEvent& event);
    // Writes what was offered, closes the connection after the target took
    // what it can in a few seconds, and joins the threads.
    void Stop();

    TargetStatus Status() const;
    const ForwardSpec& spec() const { return spec_; }

    static constexpr size_t kHandOffBytes = 16 << 20;

private:
    void SpoolLoop();
    void SendLoop();
    std::shared_ptr<DiskQueue> WaitForQueue();
    void SetError(const std::string& error);
    void SetConnected(bool connected);
    // Sleeps until `until` or Stop.
    void Nap(std::chrono::steady_clock::time_point until);

    const ForwardSpec spec_;
    const std::string folder_;
    std::unique_ptr<ForwardTarget> predecessor_;

    // Hand-off from the engine thread to the spool thread.
    std::mutex handMutex_;
    std::condition_variable handReady_;
    std::condition_variable napEnd_;  // with handMutex_
    std::string hand_;
    uint64_t handCount_ = 0;
    std::atomic<uint64_t> handDropped_{0};

    platform::StopSignal stopping_;
    std::atomic<bool> spoolDone_{false};
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::shared_ptr<DiskQueue> queue_;

    mutable std::mutex statusMutex_;
    TargetStatus status_;
    ThrottledReporter failures_;

    std::thread spool_;
    std::thread sender_;
};

}  // namespace corvane::forward
