#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// One stored event as the exports write it: the display date and the three
// stored texts, the message without trailing white space.
struct ExportRow {
    std::string occurrence;
    std::string priority;
    std::string host;
    std::string message;

    bool operator==(const ExportRow&) const = default;
};

struct ExportRowHash {
    size_t operator()(const ExportRow& row) const noexcept;
};

// Turns stored lines into rows. Keeps the last formatted time, since
// neighbouring events often share their second.
class ExportRowMaker {
public:
    explicit ExportRowMaker(std::string dateTimeFormat) : format_(std::move(dateTimeFormat)) {}
    void Make(std::string_view line, ExportRow& row);
    // The event time of the last row made.
    int64_t time() const { return lastTime_; }

private:
    std::string format_;
    int64_t lastTime_ = -1;
    std::string lastText_;
    bool haveLast_ = false;
};

// Calls fn for every non-empty line of every "*.log" file of the folder, in
// name order, each file read in chunks as it was when its reading began (no
// lock is held, so appends never wait). Stops early when fn returns false;
// returns false then.
bool ForEachStoredLine(const std::string& dataFolder,
                       const std::function<bool(std::string_view line)>& fn);

}  // namespace corvane
