#pragma once

#include <vector>

#include "engine/dispatch.h"

namespace corvane::testing {

// Keeps the commands the dispatch hands over instead of carrying them out.
struct CaptureSink : IActionSink {
    std::vector<RunJob> runs;
    std::vector<MailJob> mails;
    std::vector<EventLogJob> events;
    void Run(RunJob job) override { runs.push_back(std::move(job)); }
    void Mail(MailJob job) override { mails.push_back(std::move(job)); }
    void SetEvent(EventLogJob job) override { events.push_back(std::move(job)); }
};

}  // namespace corvane::testing
