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

// Parses a popupQueue entry ("Add:" + the four fields); nullopt when it is
// not a monitor message.
std::optional<PopupEvent> ParsePopupEntry(std::string_view entry, const CCorvaneDoc& settings);

// An event belongs to a severity list when some entry contains its severity
// word; the Information entries stand for "Informational".
bool InSeverityList(const std::vector<std::string>& list, std::string_view severityWord);

PopupDecision DecidePopup(const PopupEvent& ev, const CCorvaneDoc& settings);

// "Date: ...\r\nPriority: ...\r\nHost: ...\r\n\r\nMessage:\r\n..."
std::string PopupDetailsText(const PopupEvent& ev);

// Band colour of a severity level as 0xRRGGBB: green, amber, red.
uint32_t PopupLevelColor(int level);

}  // namespace corvane
