#pragma once

#include <memory>

#include "actions/action_sink.h"
#include "actions/run_command.h"
#include "actions/worker_pool.h"

namespace corvane {

// Sizes of the action workers: a fixed number of threads, bounded queues,
// and a bound on started programs still running.
struct ActionLimits {
    int runThreads = 2;
    int mailThreads = 4;
    int logThreads = 1;
    size_t queueCapacity = 1024;
    int runningPrograms = 64;
};

// Carries out the dispatched commands on their own pools, so the engine
// never waits for a command and a flood cannot grow threads or processes.
class CActionWorkers : public IActionSink {
public:
    explicit CActionWorkers(ActionLimits limits = {}, WorkerPool::Report report = {});
    ~CActionWorkers() override;

    void Run(RunJob job) override;
    void Mail(MailJob job) override;
    void SetEvent(EventLogJob job) override;

    uint64_t Dropped() const;
    int RunningPrograms() const { return slots_->Running(); }

private:
    std::shared_ptr<ProgramSlots> slots_;
    WorkerPool run_;
    WorkerPool mail_;
    WorkerPool log_;
};

}  // namespace corvane
