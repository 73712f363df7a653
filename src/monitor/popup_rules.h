#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_record.h"

namespace corvane {

struct CCorvaneDoc;

// One queued "Add:" message, ready for an alert.
struct PopupEvent {
    EventRecord record;
    std::string dateText;      // FormatDisplayDate of the time
    std::string severityWord;  // shown on the alert; "Unknown" when empty
    int level = 0;             // severity level of the event's class
};

// What the consumer does with one entry.
struct PopupDecision {
    bool playSound = false;
    bool showAlert = false;
};

// The alert of one added event, its texts and level as the settings say.
PopupEvent MakePopupEvent(EventRecord record, const CCorvaneDoc& settings);

// An event belongs to a severity list when some entry contains its severity
// word; the Information entries stand for "Informational".
bool InSeverityList(const std::vector<std::string>& list, std::string_view severityWord);

PopupDecision DecidePopup(const PopupEvent& ev, const CCorvaneDoc& settings);

// "Date: ...\r\nPriority: ...\r\nHost: ...\r\n\r\nMessage:\r\n..."
std::string PopupDetailsText(const PopupEvent& ev);

// The alerts waiting to be shown, in arrival order. A few are shown one
// after another; a longer backlog becomes one alert for all of them (the
// worst event, with "N more events"), so a storm never leaves alerts running
// for minutes behind events long gone. Memory stays bounded.
class PopupBacklog {
public:
    static constexpr size_t kSeparateAlerts = 3;  // shown one by one at most
    static constexpr size_t kLimit = 1000;        // kept whole; the rest only counted

    void Add(PopupEvent ev, bool playSound);
    bool Empty() const { return events_.empty(); }
    size_t Size() const { return events_.size() + uncounted_; }
    void Clear();

    struct Next {
        PopupEvent event;
        size_t more = 0;         // other events this alert stands for
        bool playSound = false;  // the event's, or any of them for a summary
    };
    // The next alert to show; the backlog must not be empty.
    Next Take();

private:
    struct Entry {
        PopupEvent event;
        bool playSound;
    };
    std::vector<Entry> events_;
    size_t front_ = 0;
    size_t uncounted_ = 0;  // past the limit: counted, not kept
    bool uncountedSound_ = false;
};

// Band colour of a severity level as 0xRRGGBB: green, amber, red.
uint32_t PopupLevelColor(int level);

}  // namespace corvane
