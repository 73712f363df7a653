#pragma once

#include <string>

namespace corvane::platform {

// Checks a user's password through PAM (service "corvane" when it is
// configured, else "login", else "other") and that the account may be used.
// Needs root for the usual shadow-password modules. Never logs the password.
bool CheckUserPassword(const std::string& user, const std::string& password);

}  // namespace corvane::platform
