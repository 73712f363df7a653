/*
 * Keeps a per-day count of excluded events and turns it into the "Excluded:" text sent to the
 * window. Every public method of ExcludeTally first calls Roll, which sets the count back to zero
 * when the local day of `now` differs from the stored one. Due then compares the count and the
 * time with the last message sent.
 */
#include "engine/exclude_tally.h"

#include "base/number_text.h"
#include "engine/event_record.h"

namespace corvane {

namespace {

constexpr std::string_view kPrefix = "Excluded: ";
constexpr std::time_t kRepeatSeconds = 10;

}  // namespace

std::string FormatExcludedMessage(const ExcludedCount& excluded) {
    return std::string(kPrefix) + excluded.day + " " + std::to_string(excluded.count);
}

std::optional<ExcludedCount> ParseExcludedMessage(std::string_view text) {
    if (!text.starts_with(kPrefix)) return std::nullopt;
    text.remove_prefix(kPrefix.size());
    const size_t blank = text.find(' ');
    // The day must be exactly ten characters, the length of YYYY-MM-DD, followed by a single
    // blank.
    if (blank != 10) return std::nullopt;
    ExcludedCount out;
    out.day.assign(text.substr(0, blank));
    const std::string_view number = text.substr(blank + 1);
    if (!ReadNumber(number, out.count)) return std::nullopt;
    return out;
}

std::string LocalDayText(std::time_t t) {
    // The day of the daily log file that holds the events of `t`.
    std::string name = DailyLogFileName(t);
    name.resize(name.size() - std::string_view(".log").size());
    return name;
}

void ExcludeTally::Roll(std::time_t now) {
    std::string day = LocalDayText(now);
    // Same day: the count keeps growing. A new day starts again at zero, so a message already sent
    // for the old day counts as a change.
    if (day == day_) return;
    day_ = std::move(day);
    count_ = 0;
}

void ExcludeTally::Add(std::time_t now, uint64_t count) {
    Roll(now);
    count_ += count;
}

uint64_t ExcludeTally::Today(std::time_t now) {
    Roll(now);
    return count_;
}

std::optional<std::string> ExcludeTally::Due(std::time_t now) {
    Roll(now);
    const bool changed = sent_ != count_;
    // Nothing excluded yet: a window that knows nothing shows the same zero.
    if (!sent_ && count_ == 0) return std::nullopt;
    // A changed count waits until one second after the last message. An unchanged count repeats
    // every 10 seconds, but never when it is zero. A clock that went back (now before sentAt_)
    // lets a message through at once. Example: 3 sent at 100, still 3 at 105 gives nothing; at 110
    // it goes out again.
    if (changed ? now - sentAt_ < 1 && now >= sentAt_
                : count_ == 0 || (now - sentAt_ < kRepeatSeconds && now >= sentAt_))
        return std::nullopt;
    sent_ = count_;
    sentAt_ = now;
    return FormatExcludedMessage({day_, count_});
}

}  // namespace corvane
