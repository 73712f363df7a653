#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// Lines set aside until a step is done (the "Delete:" messages of a removal
// go out only once its file is rewritten). A few are kept in memory; beyond
// that they go to a file without a name in the given folder, so memory stays
// bounded however many lines are set aside.
class LineSpill {
public:
    explicit LineSpill(std::string folder) : folder_(std::move(folder)) {}
    ~LineSpill();
    LineSpill(const LineSpill&) = delete;
    LineSpill& operator=(const LineSpill&) = delete;

    // A line without its line end.
    void Add(std::string_view line);
    // Calls fn for every line added since Clear, in order. False when lines
    // were lost (the file could not be written or read).
    bool ForEach(const std::function<void(std::string_view line)>& fn);
    void Clear();
    size_t size() const { return count_; }

private:
    bool WriteBuffer();
    std::string folder_;
    std::string buffer_;
    int fd_ = -1;
    long long written_ = 0;
    size_t count_ = 0;
    bool failed_ = false;
};

}  // namespace corvane
