/*
 * Turns a Digest of held firings into text and sends it once through each command its action has.
 * DigestSummary builds the one-line count and DigestText puts the kept samples under it.
 * DispatchDigest uses both: the summary goes where one line fits (the mail subject and the
 * system-log entry), and the full text goes to the mail body and the program run.
 */
#include "alerts/digest.h"

#include "actions/mail_worker.h"
#include "alerts/internal_event.h"
#include "config/date_format.h"

namespace corvane {

namespace {

// Pluralises only on an exact 1, so 0 gives "0 events" and 1 gives "1 event".
std::string Count(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string DigestSummary(const Digest& d, const std::string& dateFormat) {
    std::string text = "Action \"" + d.action + "\" held back " +
                       Count(static_cast<int64_t>(d.held), "event", "events");
    if (!d.host.empty()) text += " from " + d.host;
    // With one held event, first equals last, so a single time is shown instead of a range.
    text += d.first == d.last ? " at " + FormatDisplayDate(d.first, dateFormat)
                              : " between " + FormatDisplayDate(d.first, dateFormat) + " and " +
                                    FormatDisplayDate(d.last, dateFormat);
    text += " (limit: " + Count(d.limit.runs, "run", "runs") + " per " +
            Count(d.limit.minutes, "minute", "minutes") + ")";
    return text;
}

std::string DigestText(const Digest& d, const std::string& dateFormat) {
    std::string text = DigestSummary(d, dateFormat) + "\n";
    if (d.samples.empty()) return text;
    const uint64_t shown = d.samples.size();
    // The samples can be fewer than held, because FloodGate stops keeping them at kDigestSamples
    // or when its byte budget is spent. For example, 80 held with 50 kept reads "The first 50 of
    // them:" and ends "and 30 more."
    text +=
        shown == d.held ? "\nThey were:\n" : "\nThe first " + std::to_string(shown) + " of them:\n";
    for (const AcceptedEvent& e : d.samples) {
        // A sample's time is stored as record text, so it is parsed back to a number before
        // formatting.
        text += FormatDisplayDate(ParseEventTime(e.record.time), dateFormat);
        text += "  " + e.record.priority + "  " + e.record.host + "  " + e.record.message + "\n";
    }
    if (d.held > shown) text += "and " + std::to_string(d.held - shown) + " more.\n";
    return text;
}

void DispatchDigest(const Digest& d, const CActionItem& action, const CCorvaneDoc& settings,
                    IActionSink& sink) {
    MacroValues values;
    // The other macros come from the first sample; with no samples, only the host is set, to the
    // sender or kInternalHost.
    if (!d.samples.empty()) {
        values = MacroValuesOf(d.samples.front(), settings);
    } else {
        values.host = d.host.empty() ? std::string(kInternalHost) : d.host;
    }
    // $date is set after the copy, so it always shows the last held time, even when the other
    // macros came from the first sample.
    values.date = FormatDisplayDate(d.last, settings.dateTimeFormat);
    const std::string summary = DigestSummary(d, settings.dateTimeFormat);
    const std::string text = DigestText(d, settings.dateTimeFormat);

    if (!action.runCommand.empty()) {
        MacroValues run = values;
        run.message = text;
        sink.Run(MakeRunJob(action, run));
    }
    if (!action.mailRecipients.empty()) {
        MacroValues subject = values;
        subject.message = summary;
        sink.Mail(MakeMailJob(settings, action.mailRecipients,
                              ExpandMacros(settings.mailSubject, subject, false), text));
    }
    if (!action.windowsEvent.empty()) {
        MacroValues entry = values;
        entry.message = summary;
        sink.SetEvent(MakeEventLogJob(action, entry));
    }
}

}  // namespace corvane
