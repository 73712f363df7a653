/*
 * Turns what the options page holds into stored settings. ApplyOptions copies each control's value
 * into the document and skips controls left with no choice. It parses number texts with
 * LeadingNumber, so blank or partly numeric input still gives a number. CompareDisplay then tells
 * which changes the events list must redraw for. The text tables give the page's list and tree
 * items in display order.
 */
#include "config/apply_settings.h"

#include <cctype>
#include <climits>

#include "config/date_format.h"
#include "config/listen_check.h"

namespace corvane {

const std::array<const char*, kSeverityClassCount> PopupTreeTexts = {
    "Display popup on Emergency events",   "Display popup on Alerting events",
    "Display popup on Critical events",    "Display popup on Error events",
    "Display popup on Warning events",     "Display popup on Notice events",
    "Display popup on Information events", "Display popup on Debug events",
    "Display popup on Unknown events"};
const std::array<const char*, kSeverityClassCount> SoundTreeTexts = {
    "Play popup on Emergency events",   "Play popup on Alerting events",
    "Play popup on Critical events",    "Play popup on Error events",
    "Play popup on Warning events",     "Play popup on Notice events",
    "Play popup on Information events", "Play popup on Debug events",
    "Play popup on Unknown events"};
const std::array<const char*, 8> DateNotations = {"MM/dd/yyyy", "dd/MM/yyyy", "MM.dd.yyyy",
                                                  "dd.MM.yyyy", "MM-dd-yyyy", "dd-MM-yyyy",
                                                  "yyyy-MM-dd", "yyyy-dd-MM"};
const std::array<const char*, 6> TimeNotations = {"H:m:s",       "H:mm:ss",       "HH:mm:ss",
                                                  "h:m:s AM/PM", "h:mm:ss AM/PM", "hh:mm:ss AM/PM"};
const std::array<const char*, 3> RemovalUnitNames = {"Minutes", "Hours", "Days"};

int LeadingNumber(const std::string& text) {
    // Parses like atoi but never overflows: "  -12 min" gives -12, while "" and "abc" give 0.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Once the value passes INT_MAX it is pinned one above and the remaining digits are
        // skipped, so the long long cannot overflow; negated, that is exactly INT_MIN, so
        // "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
        if (value > INT_MAX) {
            value = static_cast<long long>(INT_MAX) + 1;
            break;
        }
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void ApplyOptions(const OptionsValues& v, CCorvaneDoc& doc) {
    // -1, no radio checked, leaves the stored choice.
    if (v.hostsDisplay == 0 || v.hostsDisplay == 1) doc.hostsDisplay = v.hostsDisplay;

    // Unchanged leaves the stored format; System stores an empty one.
    if (v.dateChoice == OptionsValues::DateChoice::System) {
        doc.dateTimeFormat.clear();
    } else if (v.dateChoice == OptionsValues::DateChoice::UserDefined && !v.datePart.empty() &&
               !v.timePart.empty()) {
        // A list left without selection (a hand-made stored format that no
        // item matches) keeps the stored format instead of blanking it.
        doc.dateTimeFormat = UserNotationToStored(v.datePart, v.timePart);
    }

    doc.severityLevel = v.levels;
    for (int c = 0; c < kSeverityClassCount; ++c) {
        // An empty text, as a switched-off age has, is stored as 0.
        doc.removalAge[c] = LeadingNumber(v.removalAgeText[c]);
        doc.removalUnit[c] = v.removalUnit[c];
    }

    doc.popupSeconds = LeadingNumber(v.popupSecondsText);
    doc.soundFile = v.soundFile;
    // Cleared first so that switching popups or sounds off stores an empty list.
    doc.popupSeverities.clear();
    if (v.popupOn) doc.popupSeverities = v.popupTicked;
    doc.soundSeverities.clear();
    if (v.soundOn) doc.soundSeverities = v.soundTicked;

    doc.includeFilters = v.include.Saved();
    doc.excludeFilters = v.exclude.Saved();
    doc.toml.silentHosts = v.silentHosts;
    doc.toml.thresholds = v.thresholds;
    // Merged through ListenersToStore with the listeners already stored, and only when the page
    // supplied a list.
    if (v.listeners) doc.toml.listen = ListenersToStore(doc.toml.listen, *v.listeners);
}

DisplayChange CompareDisplay(const CCorvaneDoc& before, const CCorvaneDoc& after) {
    return {before.dateTimeFormat != after.dateTimeFormat,
            before.severityLevel != after.severityLevel};
}

}  // namespace corvane
