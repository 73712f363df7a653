#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Builds the bytes of a settings archive: little-endian integers, texts with
// their length prefix, counts, and class tags with one running index.
class ArchiveWriter {
public:
    void Int(int32_t value);
    // A UTF-8 text, in the code page when every character has a byte there,
    // otherwise in the wide form.
    void Text(std::string_view text);
    void Count(size_t count);
    void TextList(const std::vector<std::string>& texts);
    // The tag in front of a record: the class with its schema the first time
    // the class occurs, a reference to the class's index afterwards.
    void ObjectTag(std::string_view className);

    const std::string& Bytes() const { return out_; }
    std::string Take() { return std::move(out_); }

private:
    void Byte(uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void Word(uint16_t value);
    void Dword(uint32_t value);
    void Length(size_t length);

    std::string out_;
    uint32_t nextIndex_ = 1;
    std::map<std::string, uint32_t, std::less<>> classIndex_;
};

}  // namespace corvane
