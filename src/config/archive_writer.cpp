/*
 * Encodes values little-endian into one growing byte string. Integers take four bytes, and texts
 * and counts carry prefixes that switch to longer forms through reserved marker values. Record
 * tags number classes and records with one shared running index. Calls must follow the order the
 * reader expects, since nothing in the bytes names a field.
 */
#include "config/archive_writer.h"

#include "config/archive_codepage.h"
#include "config/archive_tags.h"

namespace corvane {

// Low byte first: 0x1234 gives 34 12.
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

// 0xFF, 0xFFFE and 0xFFFF are markers, so a byte prefix holds 0 to 254 and a word prefix 255 to
// 0xFFFD; a length of 300 gives FF 2C 01.
void ArchiveWriter::Length(size_t length) {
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
}

void ArchiveWriter::Text(std::string_view text) {
    std::string narrow;
    if (Utf8ToCodePage(text, narrow) && !IsMultiByteUtf8(narrow)) {
        Length(narrow.size());
        out_.append(narrow);
        return;
    }
    // The wide form holds what the code page lacks, and texts whose
    // code-page bytes would read back as UTF-8.
    const std::u16string units = Utf8ToWide(text);
    // FF followed by FFFE marks the wide form; its length then counts UTF-16 units, not bytes.
    Byte(0xFF);
    Word(0xFFFE);
    Length(units.size());
    for (char16_t unit : units) Word(unit);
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
    // Indices grow by one per tag and by one more per new class. The first class gets 1 and its
    // record 2, so a second record of that class is tagged 0x8001 and takes index 3.
    ++nextIndex_;  // the record itself takes the next index
}

}  // namespace corvane
