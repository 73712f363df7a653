#pragma once

#include <chrono>
#include <string>

namespace corvane::smtp {

// Server settings of one delivery, read at its start.
struct SmtpSettings {
    std::string server;
    std::string port = "25";
    std::string sender;
    std::string user;
    std::string password;
    std::string security;  // "" none, "SSL" or "TLS"
    std::chrono::milliseconds timeout{60000};
    // How long a server may stay silent before we take it for an implicit-TLS port.
    std::chrono::milliseconds greetingWait{5000};
};

struct DeliveryResult {
    bool delivered = false;
    std::string text;  // what happened, fit to show; never holds the credentials
};

// One message to one recipient over its own connection: connect, greet,
// secure, authenticate, envelope, message, QUIT, close.
DeliveryResult SendMail(const SmtpSettings& settings, const std::string& recipient,
                        const std::string& subject, const std::string& body);

}  // namespace corvane::smtp
