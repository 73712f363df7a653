#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// Records set aside until a step is done (the "Delete:" messages of a removal
// go out only once its file is rewritten; the rows a database export will
// delete). The last megabyte is kept in memory, the rest goes to a file
// without a name in the given folder, so memory stays bounded however many
// records are set aside. A record may hold any bytes.
class RecordSpill {
public:
    explicit RecordSpill(std::string folder) : folder_(std::move(folder)) {}
    ~RecordSpill();
    RecordSpill(const RecordSpill&) = delete;
    RecordSpill& operator=(const RecordSpill&) = delete;

    // Sets a record aside; returns where it is, for Read.
    uint64_t Add(std::string_view record);
    // Calls fn for every record added since Clear, in order. False when
    // records were lost (the file could not be written or read).
    bool ForEach(const std::function<void(std::string_view record)>& fn);
    // The record Add put at `at`.
    bool Read(uint64_t at, std::string& record);
    void Clear();
    size_t size() const { return count_; }

private:
    bool WriteBuffer();
    bool ReadAt(uint64_t at, char* out, size_t n);
    std::string folder_;
    std::string buffer_;  // records from written_ on
    int fd_ = -1;
    uint64_t written_ = 0;
    size_t count_ = 0;
    bool failed_ = false;
};

}  // namespace corvane
