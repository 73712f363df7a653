#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actions/mail_worker.h"

namespace corvane {

// The e-mail test: the settings' subject and body filled with the values of
// a made-up event (host "127.0.0.1", priority "Local7.Debug", message
// "Nostrelle Corvane - Test message" at `now`), to every row in order.
MailJob MakeTestMailJob(const CCorvaneDoc& settings, const std::vector<std::string>& recipients,
                        int64_t now);

}  // namespace corvane
