#include "config/archive_writer.h"

#include "config/archive_tags.h"

namespace corvane {

void ArchiveWriter::Word(uint16_t value) {
    Byte(static_cast<uint8_t>(value));
    Byte(static_cast<uint8_t>(value >> 8));
}

void ArchiveWriter::Dword(uint32_t value) {
    Word(static_cast<uint16_t>(value));
    Word(static_cast<uint16_t>(value >> 16));
}

void ArchiveWriter::Int(int32_t value) {
    Dword(static_cast<uint32_t>(value));
}

void ArchiveWriter::Text(std::string_view text) {
    const size_t length = text.size();
    if (length < 0xFF) {
        Byte(static_cast<uint8_t>(length));
    } else if (length < 0xFFFE) {
        Byte(0xFF);
        Word(static_cast<uint16_t>(length));
    } else {
        Byte(0xFF);
        Word(0xFFFF);
        Dword(static_cast<uint32_t>(length));
    }
    out_.append(text);
}

void ArchiveWriter::Count(size_t count) {
    if (count < 0xFFFF) {
        Word(static_cast<uint16_t>(count));
    } else {
        Word(0xFFFF);
        Dword(static_cast<uint32_t>(count));
    }
}

void ArchiveWriter::TextList(const std::vector<std::string>& texts) {
    Count(texts.size());
    for (const std::string& text : texts) Text(text);
}

void ArchiveWriter::ObjectTag(std::string_view className) {
    auto known = classIndex_.find(className);
    if (known == classIndex_.end()) {
        Word(kNewClassTag);
        Word(kArchiveSchema);
        Word(static_cast<uint16_t>(className.size()));
        out_.append(className);
        classIndex_.emplace(std::string(className), nextIndex_++);
    } else if (known->second < kBigObjectTag) {
        Word(static_cast<uint16_t>(kClassTag | known->second));
    } else {
        Word(kBigObjectTag);
        Dword(kBigClassTag | known->second);
    }
    ++nextIndex_;  // the record itself takes the next index
}

}  // namespace corvane
