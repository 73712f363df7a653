/*
 * Delivers one message to one recipient over SMTP: connect, read the greeting, EHLO, optionally
 * switch to TLS, log in if the server asks, then MAIL FROM, RCPT TO and DATA. Each step runs on
 * one Session, whose greeted and broken flags decide whether QUIT is sent. The result text comes
 * from the last reply or the Session's error, and the password is scrubbed out of it.
 */
#include "actions/smtp_client.h"

#include <cctype>
#include <ctime>

#include "actions/base64.h"
#include "actions/smtp_auth.h"
#include "actions/smtp_message.h"
#include "actions/smtp_reply.h"
#include "actions/smtp_session.h"
#include "base/number_text.h"

namespace corvane::smtp {
namespace {

bool ParsePort(const std::string& text, uint16_t* port) {
    // The bounds 1 and 65535 go to the parser, so "0" or "70000" yields no port.
    const std::optional<unsigned> value = ParseNumber<unsigned>(text, 1, 65535);
    if (!value) return false;
    *port = static_cast<uint16_t>(*value);
    return true;
}

// Only host-name characters go into EHLO.
std::string EhloName() {
    std::string name;
    for (char c : LocalHostName()) {
        // A host name of my_host!x becomes myhostx; one with no usable characters falls back to
        // localhost.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') name += c;
    }
    return name.empty() ? "localhost" : name;
}

bool SendEhlo(Session& s) {
    if (!s.Send("EHLO " + EhloName() + "\r\n", "EHLO")) return false;
    // Set as soon as EHLO has gone out, so a later failure still ends with QUIT.
    s.greeted = true;
    s.Expect(250, "EHLO");  // the code is not checked; the keywords are
    return !s.broken();
}

bool StartSecure(Session& s, const SmtpSettings& cfg) {
    const Result<void> started = s.transport().StartTls(cfg.security, cfg.server, s.Deadline());
    if (started) return true;
    s.Fail(started.error());
    return false;
}

bool ConnectServer(Session& s, const SmtpSettings& cfg) {
    uint16_t port = 0;
    if (cfg.server.empty()) {
        s.Fail("no SMTP server is set");
        return false;
    }
    if (!ParsePort(cfg.port, &port)) {
        s.Fail("the SMTP port \"" + cfg.port + "\" is not a number from 1 to 65535");
        return false;
    }
    const Result<void> connected = s.transport().Connect(cfg.server, port, s.Deadline());
    if (!connected) {
        s.Fail(connected.error());
        return false;
    }
    if (!s.transport().WaitReadable(cfg.greetingWait)) {
        // Without a security setting, silence within greetingWait is an error.
        if (cfg.security.empty()) {
            s.Fail("no greeting from " + cfg.server + " within " +
                   std::to_string(cfg.greetingWait.count() / 1000) + " seconds");
            return false;
        }
        // A silent server on a dedicated secure port waits for our hello.
        if (!StartSecure(s, cfg)) return false;
    }
    if (!s.Expect(220, "the greeting")) return false;
    if (!SendEhlo(s)) return false;

    // After implicit TLS the transport is already secure and this block is skipped; otherwise the
    // EHLO reply must list STARTTLS.
    if (!cfg.security.empty() && !s.transport().secure()) {
        if (!HasKeyword(s.reply(), "STARTTLS")) {
            // Going on in the clear would hand the password and the message to
            // anyone who stripped the keyword on the way.
            s.Fail(cfg.server + " does not offer STARTTLS; nothing is sent unencrypted");
            return false;
        }
        if (!s.Send("STARTTLS\r\n", "STARTTLS") || !s.Expect(220, "STARTTLS")) return false;
        if (!StartSecure(s, cfg)) return false;
        // EHLO is repeated after the handshake, so the AUTH keywords come from the encrypted
        // reply.
        if (!SendEhlo(s)) return false;
    }

    // No AUTH keyword means no login is attempted, even when a user and password are set.
    if (!HasKeyword(s.reply(), "AUTH")) return true;
    if (cfg.user.empty() || cfg.password.empty()) {
        s.Fail("the server asks for a login but no user name or password is set");
        return false;
    }
    return Authenticate(s, ChooseMechanism(s.reply()), cfg.user, cfg.password);
}

bool SendEnvelope(Session& s, const SmtpSettings& cfg, const std::string& recipient,
                  const std::string& subject, const std::string& body) {
    std::string sender = StripLineBreaks(cfg.sender);
    if (sender.empty()) {
        s.Fail("no sender address is set");
        return false;
    }
    const bool ascii = IsAscii(body);
    // A non-ASCII body is sent base64-encoded, and ComposeHeaders is told so through its last
    // argument.
    std::string message = ComposeHeaders(sender, recipient, subject, std::time(nullptr), !ascii);
    message += ascii ? EncodeBody(body) : EncodeBodyBase64(body);
    // Ends the body with a blank line, then the lone dot that closes DATA.
    message += "\r\n\r\n.\r\n";
    // Each Expect runs only if the step before it succeeded, so the first refused command ends the
    // envelope.
    return s.Send("MAIL FROM:<" + sender + ">\r\n", "MAIL FROM") && s.Expect(250, "MAIL FROM") &&
           s.Send("RCPT TO:<" + recipient + ">\r\n", "RCPT TO") && s.Expect(250, "RCPT TO") &&
           s.Send("DATA\r\n", "DATA") && s.Expect(354, "DATA") && s.Send(message, "the message") &&
           s.Expect(250, "the message");
}

// Replaces every form of the password a server might echo back.
std::string Scrub(std::string text, const SmtpSettings& cfg) {
    if (cfg.password.size() < 3) return text;
    // The bare password, its base64 form as LOGIN sends it, and the PLAIN token are each replaced
    // wherever they occur.
    for (const std::string& secret :
         {cfg.password, EncodeBase64(cfg.password), PlainToken(cfg.user, cfg.password)}) {
        for (size_t at; (at = text.find(secret)) != std::string::npos;) {
            text.replace(at, secret.size(), "***");
        }
    }
    return text;
}

}  // namespace

DeliveryResult SendMail(const SmtpSettings& cfg, const std::string& recipientIn,
                        const std::string& subject, const std::string& body) {
    SigpipeGuard quietPipe;
    Session s(cfg.timeout);
    // The recipient used for RCPT TO, the headers and the result text is the StripLineBreaks form.
    std::string recipient = StripLineBreaks(recipientIn);
    DeliveryResult result;
    result.delivered = ConnectServer(s, cfg) && SendEnvelope(s, cfg, recipient, subject, body);
    result.text = result.delivered
                      ? "message to <" + recipient + "> accepted: " + ReplySummary(s.reply())
                      : "message to <" + recipient + "> not sent: " + s.error();
    // A connection that failed on its own has nobody left to say goodbye to.
    if (s.greeted && !s.broken()) {
        if (s.Send("QUIT\r\n", "QUIT")) s.Expect(221, "QUIT");
    }
    // Close runs in every case, after QUIT when one was sent.
    s.transport().Close();
    result.text = Scrub(std::move(result.text), cfg);
    return result;
}

}  // namespace corvane::smtp
