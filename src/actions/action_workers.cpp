/*
 * Routes each dispatched command onto its own fixed-size worker pool for running programs, mail
 * and system log, so callers only queue work. The destructor cancels the shared program slots
 * first, because the member pools are destroyed only after its body runs.
 */
#include "actions/action_workers.h"

namespace corvane {

CActionWorkers::CActionWorkers(ActionLimits limits, WorkerPool::Report report)
    : slots_(std::make_shared<ProgramSlots>(limits.runningPrograms)),
      run_("run-command", limits.runThreads, limits.queueCapacity, report),
      mail_("e-mail", limits.mailThreads, limits.queueCapacity, report),
      log_("system-log", limits.logThreads, limits.queueCapacity, report) {}

CActionWorkers::~CActionWorkers() {
    // Run workers waiting for a free program place must not hold up the end.
    slots_->Cancel();
}

void CActionWorkers::Run(RunJob job) {
    // Each task keeps its own shared_ptr to the slots, so they stay alive while any queued task
    // still holds them.
    run_.Submit([job = std::move(job), slots = slots_]() mutable {
        CSyslogThreadRun(std::move(job), slots).Run();
    });
}

void CActionWorkers::Mail(MailJob job) {
    mail_.Submit([job = std::move(job)] { DeliverMailJob(job); });
}

void CActionWorkers::SetEvent(EventLogJob job) {
    log_.Submit([job = std::move(job)]() mutable { CSyslogThreadSet(std::move(job)).Run(); });
}

uint64_t CActionWorkers::Dropped() const {
    return run_.Dropped() + mail_.Dropped() + log_.Dropped();
}

}  // namespace corvane
