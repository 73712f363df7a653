#pragma once

#include "actions/mail_worker.h"
#include "actions/run_command.h"
#include "actions/system_log.h"

namespace corvane {

// Where the dispatch hands its commands; the workers, or a test's capture.
class IActionSink {
public:
    virtual ~IActionSink() = default;
    virtual void Run(RunJob job) = 0;
    virtual void Mail(MailJob job) = 0;
    virtual void SetEvent(EventLogJob job) = 0;
};

}  // namespace corvane
