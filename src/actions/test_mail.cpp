/*
 * Builds the e-mail test job by expanding the configured subject and body with the macro values of
 * a made-up event and addressing it to all recipients joined into one list.
 */
#include "actions/test_mail.h"

#include "actions/macros.h"
#include "config/action_commands.h"
#include "config/date_format.h"

namespace corvane {

MailJob MakeTestMailJob(const CCorvaneDoc& settings, const std::vector<std::string>& recipients,
                        int64_t now) {
    // The date uses the settings' own display format, so the test mail looks like a real one.
    MacroValues values{"127.0.0.1", FormatDisplayDate(now, settings.dateTimeFormat), "Local7.Debug",
                       "Nostrelle Corvane - Test message"};
    return MakeMailJob(settings, JoinRecipients(recipients),
                       ExpandMacros(settings.mailSubject, values, false),
                       ExpandMacros(settings.mailBody, values, false));
}

}  // namespace corvane
