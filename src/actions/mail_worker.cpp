/*
 * Builds e-mail jobs from the settings and delivers them. The job's text fields are trimmed and
 * turned into SMTP settings, the recipient list is split on semicolons, and each address gets a
 * separate SendMail call. MakeMailJob copies every field, so a job does not depend on the settings
 * object once it reaches a worker thread.
 */
#include "actions/mail_worker.h"

#include <algorithm>

#include "base/number_text.h"

namespace corvane {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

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

std::vector<std::string> SplitRecipients(std::string_view list) {
    std::vector<std::string> out;
    // A trailing ';' leaves an empty remainder, so "a; b;" yields a and b with no third entry.
    while (!list.empty()) {
        size_t cut = list.find(';');
        std::string_view piece = list.substr(0, cut);
        list = cut == std::string_view::npos ? std::string_view() : list.substr(cut + 1);
        piece = Trim(piece);
        if (!piece.empty()) out.emplace_back(piece);
    }
    return out;
}

int MailTimeoutMinutes(std::string_view setting) {
    // A time-out that is no number, or out of range, would mean no wait or an
    // endless one; the page offers 1 to 10 minutes.
    return std::clamp(ParseLeadingNumber<int>(Trim(setting)).value_or(1), 1, 10);
}

smtp::SmtpSettings MailJobSettings(const MailJob& job) {
    smtp::SmtpSettings cfg;
    cfg.server = std::string(Trim(job.server));
    cfg.port = std::string(Trim(job.port));
    cfg.sender = job.sender;
    cfg.user = job.user;
    cfg.password = job.password;
    cfg.security = job.security;
    cfg.timeout = std::chrono::minutes(MailTimeoutMinutes(job.timeout));
    return cfg;
}

smtp::DeliveryResult DeliverMailTo(const MailJob& job, const std::string& recipient) {
    return smtp::SendMail(MailJobSettings(job), recipient, job.subject, job.body);
}

void DeliverMailJob(const MailJob& job, const MailOutcome& onEach) {
    // The settings are built once and reused for every recipient.
    smtp::SmtpSettings cfg = MailJobSettings(job);
    for (const std::string& recipient : SplitRecipients(job.recipients)) {
        smtp::DeliveryResult result = smtp::SendMail(cfg, recipient, job.subject, job.body);
        // The callback is optional; the one-argument overload passes nullptr, so each result is
        // simply dropped.
        if (onEach) onEach(recipient, result);
    }
}

void DeliverMailJob(const MailJob& job) {
    DeliverMailJob(job, nullptr);
}

}  // namespace corvane
