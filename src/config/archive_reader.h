#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Reads the items of a settings archive from bytes in memory. Every read is
// checked against the bytes left: a short or corrupt archive makes a read
// return false and leaves the reason in Error(); later reads fail as well.
class ArchiveReader {
public:
    // `knownClasses` are the class names a record may have.
    ArchiveReader(std::string_view bytes, std::vector<std::string> knownClasses);
    // The reader keeps a view of the bytes: a temporary would be gone before
    // the first read.
    ArchiveReader(std::string&& bytes, std::vector<std::string> knownClasses) = delete;

    bool Int(int32_t& value);
    // Takes a text in any of its length forms, as UTF-8: the narrow form is
    // Windows-1252, the wide form UTF-16.
    bool Text(std::string& text);
    bool Count(uint32_t& count);
    bool TextList(std::vector<std::string>& texts);
    // Reads the tag in front of a record and checks that a new record of class
    // `expected` follows.
    bool ObjectTag(std::string_view expected);

    size_t Offset() const { return pos_; }
    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string why);
    bool Take(size_t size, std::string_view& bytes);
    bool Byte(uint8_t& value);
    bool Word(uint16_t& value);
    bool Dword(uint32_t& value);
    bool TextLength(uint64_t& length, bool& wide);
    bool NewClass(size_t tagOffset, int& classId);

    std::string_view data_;
    size_t pos_ = 0;
    std::string error_;
    std::vector<std::string> known_;
    // One slot per running index (slot 0 is the null tag): the id in known_
    // of a class, or kRecordSlot for a record.
    std::vector<int> loaded_;
};

}  // namespace corvane
