/*
 * Tests a pool with a fixed number of threads and a bounded waiting queue. Submit returns false
 * and counts a drop when the queue is full. Drops reach the report callback at most once per
 * interval. Drops held back in an interval are told when the pool is destroyed, or once the
 * interval has passed.
 */
#include "actions/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "action_test_util.h"

using namespace corvane;
using namespace corvane::testing;

TEST(WorkerPool, DropsWhatDoesNotFitAndReportsTheCountOncePerInterval) {
    std::vector<std::string> reports;
    std::mutex reportMutex;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> ran{0};
    {
        // Name "test", two threads, three waiting places, a collecting report callback and a
        // one-hour report interval.
        WorkerPool pool(
            "test", 2, 3,
            [&](const std::string& text) {
                std::lock_guard lock(reportMutex);
                reports.push_back(text);
            },
            std::chrono::hours(1));
        // Two jobs hold both threads, three wait, the rest find the queue full.
        int accepted = 0;
        std::atomic<int> started{0};
        for (int i = 0; i < 2; ++i) {
            // Submit's result counts as one when the job is taken.
            accepted += pool.Submit([&] {
                ++started;
                gate.wait();
                ++ran;
            });
        }
        // Both blocking jobs must be running before the flood. Otherwise a thread could still pull
        // a queued job, and more than three of the later jobs would fit.
        ASSERT_TRUE(WaitFor([&] { return started == 2; }, std::chrono::seconds(20)));
        for (int i = 0; i < 100; ++i) accepted += pool.Submit([&] { ++ran; });
        EXPECT_EQ(accepted, 5);
        // Of the 100 later jobs three fill the queue and 97 are dropped, so 2 + 3 = 5 are
        // accepted.
        EXPECT_EQ(pool.Dropped(), 97u);
        // Opening the gate lets the two held jobs finish and the three queued ones run, five in
        // all.
        release.set_value();
        ASSERT_TRUE(WaitFor([&] { return ran == 5; }, std::chrono::seconds(20)));
        EXPECT_TRUE(pool.Submit([&] { ++ran; }));  // room again
        ASSERT_TRUE(WaitFor([&] { return ran == 6; }, std::chrono::seconds(20)));
    }
    std::lock_guard lock(reportMutex);
    ASSERT_EQ(reports.size(), 2u);
    // The first drop is reported at once. The other 96 fall inside the hour and are told only when
    // the pool leaves scope, each report also carrying the running total.
    EXPECT_EQ(reports[0], "1 test command(s) dropped: too many waiting (1 dropped since start)");
    // Held back for the interval, told when the pool ends.
    EXPECT_EQ(reports[1], "96 test command(s) dropped: too many waiting (97 dropped since start)");
}

TEST(WorkerPool, HeldBackDropsAreReportedAfterTheInterval) {
    std::vector<std::string> reports;
    std::mutex reportMutex;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // One thread, one waiting place and a 1 ms interval, so held-back drops become due almost at
    // once.
    WorkerPool pool(
        "x", 1, 1,
        [&](const std::string& text) {
            std::lock_guard lock(reportMutex);
            reports.push_back(text);
        },
        std::chrono::milliseconds(1));
    pool.Submit([&] { gate.wait(); });
    // Keeps submitting until one job is refused and at least three have been dropped. The first
    // job holds the only thread and one more fills the queue.
    WaitFor([&] { return !pool.Submit([] {}) && pool.Dropped() >= 3; }, std::chrono::seconds(20));
    release.set_value();
    // However the drops fell between reports, every one is told in the end.
    EXPECT_TRUE(WaitFor(
        [&] {
            std::lock_guard lock(reportMutex);
            uint64_t told = 0;
            // std::stoull reads the leading count of each report. The counts must add up to
            // Dropped() while the pool is still alive, however the drops were split between
            // reports.
            for (const auto& r : reports) told += std::stoull(r);
            return told == pool.Dropped();
        },
        std::chrono::seconds(20)));
}
