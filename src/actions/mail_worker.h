#pragma once

#include <string>

#include "config/settings.h"

namespace corvane {

// What one e-mail command needs, copied out of the settings and the event.
struct MailJob {
    std::string recipients;  // "a;b;" as stored in the action
    std::string subject;     // already expanded
    std::string body;        // already expanded
    std::string server, port, sender, timeout, user, password, security;
};

// Fills the SMTP fields of a job from the settings.
MailJob MakeMailJob(const CCorvaneDoc& settings, std::string recipients, std::string subject,
                    std::string body);

// Sends the message to each recipient over its own connection; a failing
// recipient does not stop the next. Runs on a worker thread.
void DeliverMailJob(const MailJob& job);

}  // namespace corvane
