#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/working_set.h"

namespace corvane {

// The nine popup and sound tree texts, in tree order.
extern const std::array<const char*, kSeverityClassCount> PopupTreeTexts;
extern const std::array<const char*, kSeverityClassCount> SoundTreeTexts;
// Date and time notations offered by the options page, in list order.
extern const std::array<const char*, 8> DateNotations;
extern const std::array<const char*, 6> TimeNotations;
extern const std::array<const char*, 3> RemovalUnitNames;

// What the options page holds when Save is pressed: its controls as the user
// left them and its two working filter sets.
struct OptionsValues {
    enum class DateChoice { Unchanged, System, UserDefined };

    int hostsDisplay = -1;  // 0, 1, or -1 when neither radio is checked
    DateChoice dateChoice = DateChoice::Unchanged;
    std::string datePart;  // list texts, used with UserDefined
    std::string timePart;
    std::array<int, kSeverityClassCount> levels{};
    std::array<std::string, kSeverityClassCount> removalAgeText;  // empty when switched off
    std::array<int, kSeverityClassCount> removalUnit{};           // -1 when none is selected
    std::string popupSecondsText;                                 // empty when popups are off
    std::string soundFile;
    bool popupOn = false;
    std::vector<std::string> popupTicked;  // tree order
    bool soundOn = false;
    std::vector<std::string> soundTicked;
    WorkingSet<CFilterItem> include;
    WorkingSet<CFilterItem> exclude;
    std::vector<SilentHostRule> silentHosts;  // corvane.toml
    std::vector<ThresholdRule> thresholds;
    // The Network section's listeners as shown; none leaves them as they are.
    std::optional<std::vector<ListenSpec>> listeners;
};

// Writes the options page's fields into `doc`, leaving every other field alone.
void ApplyOptions(const OptionsValues& values, CCorvaneDoc& doc);

// The whole number at the start of a text (after blanks, with an optional
// sign), 0 when there is none; out-of-range values are clamped.
int LeadingNumber(const std::string& text);

// What changed for the events list between two settings.
struct DisplayChange {
    bool dates = false;   // dateTimeFormat
    bool levels = false;  // severityLevel
};
DisplayChange CompareDisplay(const CCorvaneDoc& before, const CCorvaneDoc& after);

}  // namespace corvane
