#include "actions/mail_worker.h"

// Placeholder until the SMTP client lands.
namespace corvane {

MailJob MakeMailJob(const CCorvaneDoc& s, std::string recipients, std::string subject,
                    std::string body) {
    MailJob job;
    job.recipients = std::move(recipients);
    job.subject = std::move(subject);
    job.body = std::move(body);
    job.server = s.smtpServer;
    job.port = s.smtpPort;
    job.sender = s.smtpSender;
    job.timeout = s.smtpTimeout;
    job.user = s.smtpUser;
    job.password = s.smtpPassword;
    job.security = s.smtpSecurity;
    return job;
}

void DeliverMailJob(const MailJob&) {}

}  // namespace corvane
