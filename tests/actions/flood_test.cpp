#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "action_test_util.h"
#include "actions/action_workers.h"
#include "engine/dispatch.h"

using namespace corvane;
using namespace corvane::testing;

// 100,000 matching events whose command takes a while: the threads stay the
// pools' few, the started programs stay under their bound, and the engine's
// side never waits (the surplus is dropped and counted).
TEST(ActionFlood, ThreadsAndProcessesStayBounded) {
    const int threadsBefore = ThreadCount();
    CCorvaneDoc doc;
    CActionItem slow;
    slow.runCommand = "sleep;0.5;;;;";
    doc.actions["slow"] = slow;
    AcceptedEvent ev;
    ev.record = {"1700000000", "User.Error", "10.0.0.9", "flood"};
    ev.address = "10.0.0.9";

    std::atomic<int> reports{0};
    ActionLimits limits;
    CActionWorkers workers(limits, [&](const std::string&) { ++reports; });
    CActionDispatch dispatch(workers);

    std::atomic<bool> done{false};
    int peakThreads = 0;
    size_t peakChildren = 0;
    std::thread watcher([&] {
        while (!done) {
            peakThreads = std::max(peakThreads, ThreadCount());
            peakChildren = std::max(peakChildren, ChildPids().size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (int i = 0; i < 100000; ++i) dispatch.OnEventAccepted(ev, doc);
    // Let the started programs pile up to their bound.
    WaitFor([&] { return workers.RunningPrograms() >= limits.runningPrograms; },
            std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    done = true;
    watcher.join();

    std::printf("threads %d -> peak %d, peak children %zu, dropped %llu\n", threadsBefore,
                peakThreads, peakChildren, static_cast<unsigned long long>(workers.Dropped()));
    const int poolThreads = limits.runThreads + limits.mailThreads + limits.logThreads;
    EXPECT_LE(peakThreads, threadsBefore + poolThreads + 2);  // + watcher + reaper
    EXPECT_LE(peakChildren, static_cast<size_t>(limits.runningPrograms));
    EXPECT_GT(peakChildren, 0u);
    EXPECT_GT(workers.Dropped(), 50000u);
    EXPECT_GE(reports.load(), 1);
}
