#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/smtp_client.h"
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

// The addresses of a ";"-separated list in order, trimmed, empty pieces dropped.
std::vector<std::string> SplitRecipients(std::string_view list);

// The SMTP time-out setting in minutes: its leading number, kept within 1 to
// 10 (1 when there is none). The e-mail server page shows the same value.
int MailTimeoutMinutes(std::string_view setting);

// The job's server settings, the time-out as MailTimeoutMinutes reads it.
smtp::SmtpSettings MailJobSettings(const MailJob& job);

// One delivery to one recipient, with a text that tells what happened (for
// the e-mail test page); the text never holds the credentials.
smtp::DeliveryResult DeliverMailTo(const MailJob& job, const std::string& recipient);

using MailOutcome = std::function<void(const std::string& recipient, const smtp::DeliveryResult&)>;

// Sends the message to each recipient over its own connection; a failing
// recipient does not stop the next. Runs on a worker thread.
void DeliverMailJob(const MailJob& job);
void DeliverMailJob(const MailJob& job, const MailOutcome& onEach);

}  // namespace corvane
