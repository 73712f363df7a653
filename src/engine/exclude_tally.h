#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// "Excluded: YYYY-MM-DD N": how many events the exclude filters dropped on
// that local day. Readers that know only "Add:" and "Delete:" skip it.
struct ExcludedCount {
    std::string day;  // YYYY-MM-DD, local time
    uint64_t count = 0;
};
std::string FormatExcludedMessage(const ExcludedCount& excluded);
std::optional<ExcludedCount> ParseExcludedMessage(std::string_view text);

// The local day of `t` as YYYY-MM-DD.
std::string LocalDayText(std::time_t t);

// The engine's count of excluded events today, and when the window should
// hear of it: soon after a change (at most one message a second), and again
// every few seconds while the count is not zero, so a window that connects
// later learns it.
class ExcludeTally {
public:
    void Add(std::time_t now, uint64_t count);
    // The message that is due now; nullopt when none.
    std::optional<std::string> Due(std::time_t now);
    uint64_t Today(std::time_t now);

private:
    void Roll(std::time_t now);

    std::string day_;
    uint64_t count_ = 0;
    std::optional<uint64_t> sent_;
    std::time_t sentAt_ = 0;
};

}  // namespace corvane
