/*
 * Turns an added event into an alert entry, decides from the settings whether it plays a sound and
 * shows an alert, and queues alerts in PopupBacklog. The backlog reads its vector from front_, so
 * Take needs no shifting; past kLimit entries only a count and a sound flag are kept. When more
 * than kSeparateAlerts wait, Take returns one summary and empties everything.
 */
#include "monitor/popup_rules.h"

#include <algorithm>

#include "config/date_format.h"
#include "config/settings.h"

namespace corvane {

PopupEvent MakePopupEvent(EventRecord record, const CCorvaneDoc& settings) {
    PopupEvent ev;
    ev.record = std::move(record);
    ev.dateText = FormatDisplayDate(ParseEventTime(ev.record.time), settings.dateTimeFormat);
    ev.severityWord = std::string(SeverityText(ev.record.priority));
    // An empty word would be found in every entry; it stands for Unknown.
    if (ev.severityWord.empty()) ev.severityWord = "Unknown";
    // The level indexes three-entry tables such as PopupLevelColor's, so any value the settings
    // give is pinned to 0..2.
    ev.level = std::clamp(settings.LevelOf(ev.record.priority), 0, 2);
    return ev;
}

bool InSeverityList(const std::vector<std::string>& list, std::string_view severityWord) {
    if (severityWord.empty()) severityWord = "Unknown";
    // Each entry is copied so the rename leaves the settings untouched; an entry "Information"
    // does not contain the word "Informational" until it is renamed.
    for (std::string entry : list) {
        ReplaceAll(entry, "Information", "Informational");
        if (entry.find(severityWord) != std::string::npos) return true;
    }
    return false;
}

PopupDecision DecidePopup(const PopupEvent& ev, const CCorvaneDoc& settings) {
    PopupDecision d;
    d.playSound =
        !settings.soundFile.empty() && InSeverityList(settings.soundSeverities, ev.severityWord);
    d.showAlert =
        settings.popupSeconds != 0 && InSeverityList(settings.popupSeverities, ev.severityWord);
    return d;
}

std::string PopupDetailsText(const PopupEvent& ev) {
    return "Date: " + ev.dateText + "\r\nPriority: " + ev.record.priority +
           "\r\nHost: " + ev.record.host + "\r\n\r\nMessage:\r\n" + ev.record.message;
}

void PopupBacklog::Add(PopupEvent ev, bool playSound) {
    // Waiting kept entries are size minus front_. For example, with front_ 200 and 1200 kept, 1000
    // wait, so this event is only counted.
    if (events_.size() - front_ >= kLimit) {
        ++uncounted_;
        uncountedSound_ = uncountedSound_ || playSound;
        return;
    }
    events_.push_back({std::move(ev), playSound});
}

void PopupBacklog::Clear() {
    events_.clear();
    front_ = 0;
    uncounted_ = 0;
    uncountedSound_ = false;
}

PopupBacklog::Next PopupBacklog::Take() {
    Next next;
    const size_t waiting = events_.size() - front_ + uncounted_;
    // For example, three waiting are shown one at a time; four or more give one summary.
    if (waiting <= kSeparateAlerts) {
        Entry& e = events_[front_++];
        next.event = std::move(e.event);
        next.playSound = e.playSound;
        // The vector is cleared once it is drained, so Empty, which looks only at events_, turns
        // true and front_ starts again at zero.
        if (front_ == events_.size()) Clear();
        return next;
    }
    // One alert for the whole backlog: the first of the worst level.
    size_t worst = front_;
    bool sound = uncountedSound_;
    for (size_t i = front_; i < events_.size(); ++i) {
        if (events_[i].event.level > events_[worst].event.level) worst = i;
        sound = sound || events_[i].playSound;
    }
    next.event = std::move(events_[worst].event);
    next.more = waiting - 1;
    next.playSound = sound;
    Clear();
    return next;
}

uint32_t PopupLevelColor(int level) {
    static constexpr uint32_t colors[3] = {0x4DBF26, 0xFFCC00, 0xCC0000};
    return colors[std::clamp(level, 0, 2)];
}

}  // namespace corvane
