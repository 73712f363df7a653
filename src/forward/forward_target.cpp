/*
 * Forwards one target's events through two threads started in the constructor. Offer appends
 * encoded records to an in-memory hand-off buffer. The spool thread opens the disk queue, retrying
 * on failure, moves the buffer into it, and syncs about once a second. The send thread waits for
 * that queue and connects only when records are queued. It then reads batches up to the
 * connection's window, turns them into syslog messages, and commits queue positions as the
 * connection reports messages taken. Stop sets the stop flag, wakes every wait, and joins both
 * threads.
 */
#include "forward/forward_target.h"

#include <cstdio>
#include <ctime>
#include <deque>
#include <vector>

#include "forward/backoff.h"
#include "forward/disk_queue.h"
#include "forward/syslog_format.h"
#include "forward/target_connection.h"

namespace corvane::forward {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSyncEvery = std::chrono::seconds(1);
constexpr auto kQueueRetry = std::chrono::seconds(10);
// A stream target whose last messages wait for confirmation is closed
// cleanly after this long without new ones, which confirms them.
constexpr auto kIdleClose = std::chrono::seconds(2);
constexpr size_t kBatchBytes = 256 << 10;

}  // namespace

ForwardTarget::ForwardTarget(ForwardSpec spec, std::string queueFolder,
                             std::unique_ptr<ForwardTarget> predecessor)
    : spec_(std::move(spec)),
      folder_(std::move(queueFolder)),
      predecessor_(std::move(predecessor)) {
    status_.name = spec_.name;
    status_.description = DescribeTarget(spec_);
    // Both threads run until Stop; the destructor calls Stop, so they are joined before the
    // members go away.
    spool_ = std::thread([this] { SpoolLoop(); });
    sender_ = std::thread([this] { SendLoop(); });
}

ForwardTarget::~ForwardTarget() {
    Stop();
}

void ForwardTarget::Offer(const QueuedEvent& event) {
    std::unique_lock lock(handMutex_);
    // The check comes before appending, so the buffer may exceed kHandOffBytes by one record. Once
    // it is full, events are counted as dropped rather than queued.
    if (hand_.size() >= kHandOffBytes) {
        handDropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const bool wasEmpty = hand_.empty();
    AppendQueueRecord(hand_, event);
    ++handCount_;
    lock.unlock();
    // Only the empty-to-nonempty change notifies, because the spool thread takes the whole buffer
    // at once.
    if (wasEmpty) handReady_.notify_one();
}

void ForwardTarget::Stop() {
    // After both threads are joined, further calls return at once.
    if (!spool_.joinable() && !sender_.joinable()) return;
    {
        std::lock_guard lock(handMutex_);
        // The flag is set under handMutex_, so Nap and the spool wait, whose predicates are
        // checked under that mutex, cannot miss it.
        stopping_.Set();
    }
    handReady_.notify_all();
    napEnd_.notify_all();
    queueReady_.notify_all();
    {
        std::lock_guard lock(queueMutex_);
        // Wake breaks the send thread out of DiskQueue::WaitFor.
        if (queue_) queue_->Wake();
    }
    if (spool_.joinable()) spool_.join();
    if (sender_.joinable()) sender_.join();
}

void ForwardTarget::Nap(Clock::time_point until) {
    std::unique_lock lock(handMutex_);
    napEnd_.wait_until(lock, until, [&] { return stopping_.IsSet(); });
}

void ForwardTarget::SetError(const std::string& error) {
    {
        std::lock_guard lock(statusMutex_);
        status_.lastError = error;
        status_.lastErrorTime = static_cast<int64_t>(std::time(nullptr));
    }
    // The journal hears of a failure once, and again when it is over.
    failures_.Fail("forward target \"" + spec_.name + "\" (" + status_.description + "): " + error +
                   "; events are kept queued");
}

void ForwardTarget::SetConnected(bool connected) {
    {
        std::lock_guard lock(statusMutex_);
        status_.connected = connected;
    }
    if (connected) {
        failures_.Recover("forward target \"" + spec_.name + "\" (" + status_.description +
                          ") takes events again");
    }
}

TargetStatus ForwardTarget::Status() const {
    TargetStatus s;
    {
        std::lock_guard lock(statusMutex_);
        s = status_;
    }
    std::shared_ptr<DiskQueue> queue;
    {
        std::lock_guard lock(const_cast<std::mutex&>(queueMutex_));
        // Copying the shared pointer keeps the queue alive while Counts runs without queueMutex_
        // held.
        queue = queue_;
    }
    if (queue) {
        const QueueCounts counts = queue->Counts();
        s.queued = counts.queued;
        s.dropped = counts.dropped;
    }
    // Hand-off drops (full buffer, no queue, failed append) are added to the queue's own dropped
    // count.
    s.dropped += handDropped_.load(std::memory_order_relaxed);
    return s;
}

std::shared_ptr<DiskQueue> ForwardTarget::WaitForQueue() {
    std::unique_lock lock(queueMutex_);
    // Returns null when the spool finished or stop was set without a queue being opened.
    queueReady_.wait(lock, [&] { return queue_ || spoolDone_ || stopping_.IsSet(); });
    return queue_;
}

void ForwardTarget::SpoolLoop() {
    if (predecessor_) {
        predecessor_->Stop();
        predecessor_.reset();
    }
    std::shared_ptr<DiskQueue> queue;
    // MiB to bytes: a limit of 64 gives 67108864.
    const uint64_t limit = static_cast<uint64_t>(spec_.queueLimitMib) << 20;
    while (!queue) {
        std::vector<std::string> notes;
        Result<std::unique_ptr<DiskQueue>> opened = DiskQueue::Open(folder_, limit, &notes);
        for (const std::string& note : notes) {
            std::fprintf(stderr, "corvane: forward target \"%s\": %s\n", spec_.name.c_str(),
                         note.c_str());
        }
        if (opened) {
            queue = std::move(opened).value();
            break;
        }
        SetError(opened.error());
        // Stop is checked only after a failed open, so a stopping target still tries to open once.
        if (stopping_.IsSet()) break;
        Nap(Clock::now() + kQueueRetry);
    }
    if (queue) {
        std::lock_guard lock(queueMutex_);
        queue_ = queue;
    }
    // This notifies even without a queue, so WaitForQueue can return null and the send thread
    // exits.
    queueReady_.notify_all();

    std::string batch;
    auto lastSync = Clock::now();
    bool unsynced = false;
    for (;;) {
        uint64_t count = 0;
        bool stop = false;
        {
            std::unique_lock lock(handMutex_);
            // The timeout wakes the loop at least every kSyncEvery, so written records are synced
            // even when no new events come.
            handReady_.wait_for(lock, kSyncEvery,
                                [&] { return !hand_.empty() || stopping_.IsSet(); });
            // The swap hands the cleared old buffer back to hand_, so Offer can fill it while this
            // thread writes the batch.
            batch.swap(hand_);
            count = handCount_;
            handCount_ = 0;
            stop = stopping_.IsSet();
        }
        if (!batch.empty()) {
            if (!queue) {
                handDropped_ += count;
            } else if (Result<void> appended = queue->Append(batch, count); !appended) {
                handDropped_ += count;
                SetError(appended.error());
            } else {
                unsynced = true;
            }
            batch.clear();
            // A burst's buffer is not kept for the quiet hours after it.
            if (batch.capacity() > (1 << 20)) std::string().swap(batch);
        }
        // Syncs at most once per kSyncEvery while data keeps coming, and once more on stop.
        if (queue && unsynced && (stop || Clock::now() - lastSync >= kSyncEvery)) {
            queue->Sync();
            unsynced = false;
            lastSync = Clock::now();
        }
        // The loop ends only when a stopping pass finds the buffer empty, so events offered just
        // before Stop are still appended.
        if (stop) {
            std::lock_guard lock(handMutex_);
            if (hand_.empty()) break;
        }
    }
    {
        std::lock_guard lock(queueMutex_);
        spoolDone_ = true;
    }
    queueReady_.notify_all();
}

void ForwardTarget::SendLoop() {
    const std::shared_ptr<DiskQueue> queue = WaitForQueue();
    if (!queue) return;
    std::unique_ptr<TargetConnection> connection;
    Backoff backoff;
    auto retryAt = Clock::now();
    QueuePosition cursor;
    std::deque<QueuePosition> inflight;  // where each message not yet taken ends
    uint64_t takenSeen = 0;
    auto lastSend = Clock::now();
    QueueBatch batch;
    std::string text;
    std::vector<size_t> ends;
    std::vector<std::string_view> messages;
    const bool stream =
        spec_.protocol == ForwardProtocol::Tcp || spec_.protocol == ForwardProtocol::Tls;

    // Taken is cumulative per connection, so only its rise since takenSeen commits, capped at the
    // messages in flight. Example: 5 in flight, taken 2→5 gives n=3, committing up to inflight[2].
    auto commitTaken = [&] {
        const uint64_t taken = connection->Taken();
        if (taken <= takenSeen) return;
        const uint64_t n = std::min<uint64_t>(taken - takenSeen, inflight.size());
        takenSeen = taken;
        if (n == 0) return;
        const QueuePosition upTo = inflight[n - 1];
        inflight.erase(inflight.begin(), inflight.begin() + static_cast<long>(n));
        queue->Commit(upTo, n);
        std::lock_guard lock(statusMutex_);
        status_.sent += n;
    };
    // Forgetting inflight is enough: the next connection restarts at Head, so uncommitted records
    // are sent again.
    auto drop = [&](const std::string& error) {
        // Acknowledgements read just before the failure still count.
        if (connection) commitTaken();
        SetError(error);
        connection.reset();
        SetConnected(false);
        inflight.clear();
        retryAt = Clock::now() + backoff.Next();
    };

    while (!stopping_.IsSet()) {
        if (!connection) {
            if (Clock::now() < retryAt) {
                Nap(retryAt);
                continue;
            }
            // Connect only when there is something to send.
            if (queue->Counts().queued == 0) {
                queue->WaitFor(queue->Head(), std::chrono::seconds(1));
                continue;
            }
            connection = MakeConnection(spec_);
            if (Result<void> opened = connection->Open(); !opened) {
                drop(opened.error());
                continue;
            }
            SetConnected(true);
            backoff.Reset();
            cursor = queue->Head();
            inflight.clear();
            takenSeen = 0;
            lastSend = Clock::now();
        }

        bool sent = false;
        // Window bounds how many messages may await confirmation at once.
        if (inflight.size() < connection->Window()) {
            batch.clear();
            const Result<size_t> read = queue->Read(cursor, kBatchBytes, batch);
            if (!read) SetError(read.error());
            size_t n = read.value_or(0);
            const uint64_t room = connection->Window() - inflight.size();
            // Records past the room are read again later: with room 10 and 25 read, 10 are sent
            // and the cursor is set back to ends[9].
            if (n > room) {
                n = static_cast<size_t>(room);
                cursor = batch.ends[n - 1];
            }
            if (n > 0) {
                text.clear();
                ends.clear();
                for (size_t i = 0; i < n; ++i) {
                    QueuedEvent event;
                    // An undecodable record becomes an empty message but keeps its slot, so
                    // inflight stays aligned with the taken count.
                    if (DecodeQueueRecord(batch.Payload(i), event)) {
                        AppendSyslogMessage(text, event, spec_.format);
                    }
                    ends.push_back(text.size());
                }
                messages.clear();
                size_t start = 0;
                for (size_t end : ends) {
                    // The views point into text, which is not changed before Send returns.
                    messages.emplace_back(text.data() + start, end - start);
                    start = end;
                }
                if (Result<void> handed = connection->Send(messages); !handed) {
                    drop(handed.error());
                    continue;
                }
                inflight.insert(inflight.end(), batch.ends.begin(),
                                batch.ends.begin() + static_cast<long>(n));
                sent = true;
                lastSend = Clock::now();
            }
        }
        commitTaken();
        // After a send, the loop goes straight back to fill the window before waiting.
        if (sent) continue;

        if (inflight.empty()) {
            queue->WaitFor(cursor, std::chrono::milliseconds(500));
        } else if (Result<void> awaited = connection->Await(std::chrono::milliseconds(50));
                   !awaited) {
            drop(awaited.error());
        } else if (stream && Clock::now() - lastSend > kIdleClose) {
            connection->Close(true);
            commitTaken();
            connection.reset();
            inflight.clear();
        }
    }
    // On stop, a clean close lets the last confirmations be committed before the thread ends.
    if (connection) {
        connection->Close(true);
        commitTaken();
    }
    SetConnected(false);
}

}  // namespace corvane::forward
