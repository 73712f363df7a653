/*
 * Reads a little-endian settings archive item by item from a byte view, tracking the read position
 * in pos_. Every read goes through Take, and Fail keeps only the first error message. After any
 * failure each later read also returns false, so a caller can chain reads and check the result
 * once. Object tags index the table loaded_: slot 0 is a null slot, each newly named class appends
 * its index in knownClasses and each record appends kRecordSlot, so a tag's index counts classes
 * and records alike.
 */
#include "config/archive_reader.h"

#include <algorithm>
#include <cstdio>

#include "config/archive_codepage.h"
#include "config/archive_tags.h"

namespace corvane {

namespace {

// Markers in loaded_ for slots that hold a record or nothing rather than a class; both are
// negative so they never match a class index.
constexpr int kRecordSlot = -1;
constexpr int kNullSlot = -2;

std::string Hex(uint32_t value) {
    char buf[16];
    // Example: 255 gives "0xFF".
    std::snprintf(buf, sizeof buf, "0x%X", value);
    return buf;
}

}  // namespace

ArchiveReader::ArchiveReader(std::string_view bytes, std::vector<std::string> knownClasses)
    : data_(bytes), known_(std::move(knownClasses)), loaded_{kNullSlot} {}

bool ArchiveReader::Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
}

bool ArchiveReader::Take(size_t size, std::string_view& bytes) {
    if (!error_.empty()) return false;
    // Written as a subtraction so a huge size cannot overflow; pos_ never passes data_.size()
    // because only this method advances it.
    if (size > data_.size() - pos_) {
        return Fail("the file is cut short: an item at byte " + std::to_string(pos_) + " needs " +
                    std::to_string(size) + " bytes, the file ends at byte " +
                    std::to_string(data_.size()));
    }
    bytes = data_.substr(pos_, size);
    pos_ += size;
    return true;
}

bool ArchiveReader::Byte(uint8_t& value) {
    std::string_view bytes;
    if (!Take(1, bytes)) return false;
    value = static_cast<uint8_t>(bytes[0]);
    return true;
}

bool ArchiveReader::Word(uint16_t& value) {
    std::string_view bytes;
    if (!Take(2, bytes)) return false;
    // Low byte first.
    value =
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
    return true;
}

bool ArchiveReader::Dword(uint32_t& value) {
    uint16_t low = 0, high = 0;
    if (!Word(low) || !Word(high)) return false;
    value = static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16;
    return true;
}

bool ArchiveReader::Int(int32_t& value) {
    uint32_t raw = 0;
    if (!Dword(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool ArchiveReader::Count(uint32_t& count) {
    uint16_t small = 0;
    if (!Word(small)) return false;
    if (small != 0xFFFF) {
        count = small;
        return true;
    }
    // The word 0xFFFF is an escape: a dword count follows.
    return Dword(count);
}

// One byte below 0xFF, else a word below 0xFFFF, else a dword. The word 0xFFFE
// in place of the first length marks a wide text whose length starts over.
bool ArchiveReader::TextLength(uint64_t& length, bool& wide) {
    wide = false;
    uint8_t small = 0;
    if (!Byte(small)) return false;
    if (small < 0xFF) {
        length = small;
        return true;
    }
    uint16_t word = 0;
    if (!Word(word)) return false;
    // Example: bytes FF FE FF 05 give a wide text of 5 units, read as 10 bytes.
    if (word == 0xFFFE) {
        wide = true;
        if (!Byte(small)) return false;
        if (small < 0xFF) {
            length = small;
            return true;
        }
        if (!Word(word)) return false;
    }
    if (word < 0xFFFF) {
        length = word;
        return true;
    }
    uint32_t dword = 0;
    if (!Dword(dword)) return false;
    if (dword == 0xFFFFFFFF) {
        return Fail("text length " + Hex(dword) + " at byte " + std::to_string(pos_ - 4) +
                    " is beyond what a settings file holds");
    }
    length = dword;
    return true;
}

bool ArchiveReader::Text(std::string& text) {
    uint64_t length = 0;
    bool wide = false;
    if (!TextLength(length, wide)) return false;
    std::string_view bytes;
    if (!Take(static_cast<size_t>(wide ? length * 2 : length), bytes)) return false;
    if (!wide) {
        // Earlier builds of Corvane stored UTF-8 in the narrow form; the code
        // page's own texts are almost never valid UTF-8 beyond ASCII.
        text = IsMultiByteUtf8(bytes) ? std::string(bytes) : CodePageToUtf8(bytes);
        return true;
    }
    std::u16string units(static_cast<size_t>(length), u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // Each UTF-16 unit is read low byte first.
        units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                         static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    text = WideToUtf8(units);
    return true;
}

bool ArchiveReader::TextList(std::vector<std::string>& texts) {
    uint32_t count = 0;
    if (!Count(count)) return false;
    texts.clear();
    // Every text takes at least one byte, which bounds what a count can ask for.
    texts.reserve(std::min<size_t>(count, data_.size() - pos_));
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (!Text(text)) return false;
        texts.push_back(std::move(text));
    }
    return true;
}

bool ArchiveReader::NewClass(size_t tagOffset, int& classId) {
    uint16_t schema = 0, nameLength = 0;
    if (!Word(schema) || !Word(nameLength)) return false;
    // The length is checked before the name is taken, so an over-long name fails with this message
    // rather than a read error.
    if (nameLength > kMaxClassNameLength) {
        return Fail("class name at byte " + std::to_string(tagOffset) + " is " +
                    std::to_string(nameLength) + " characters long");
    }
    std::string_view name;
    if (!Take(nameLength, name)) return false;
    classId = -1;
    for (size_t i = 0; i < known_.size(); ++i) {
        // If knownClasses holds a name twice, the later index wins.
        if (known_[i] == name) classId = static_cast<int>(i);
    }
    if (classId < 0) {
        return Fail("unknown class name \"" + std::string(name) + "\" at byte " +
                    std::to_string(tagOffset));
    }
    // The schema is checked only after the name is found, so an unknown class is reported before a
    // wrong schema.
    if (schema != kArchiveSchema) {
        return Fail("class " + std::string(name) + " at byte " + std::to_string(tagOffset) +
                    " has schema " + std::to_string(schema) + ", only schema 1 is read");
    }
    // Registers the class in the next slot, so later tags can name it by that index.
    loaded_.push_back(classId);
    return true;
}

bool ArchiveReader::ObjectTag(std::string_view expected) {
    const size_t tagOffset = pos_;
    uint16_t tag = 0;
    if (!Word(tag)) return false;
    int classId = -1;
    if (tag == kNewClassTag) {
        if (!NewClass(tagOffset, classId)) return false;
    } else {
        uint32_t full = 0;
        if (tag == kBigObjectTag) {
            if (!Dword(full)) return false;
        } else {
            // Widens a short tag to the 32-bit form by moving its kClassTag bits up sixteen
            // places, so both forms are tested against kBigClassTag.
            full = static_cast<uint32_t>(tag & kClassTag) << 16 | (tag & ~kClassTag);
        }
        if (!(full & kBigClassTag)) {
            // The writer stores every record once, so a tag naming an earlier
            // record (or none) means the file was not written by us.
            return Fail("tag " + Hex(tag) + " at byte " + std::to_string(tagOffset) +
                        " refers to an earlier record instead of a class");
        }
        const uint32_t index = full & ~kBigClassTag;
        // Index 0 is the null slot and slots holding kRecordSlot are records, so only earlier
        // class slots pass.
        if (index == 0 || index >= loaded_.size() || loaded_[index] < 0) {
            return Fail("tag " + Hex(tag == kBigObjectTag ? full : tag) + " at byte " +
                        std::to_string(tagOffset) + " refers to no known class");
        }
        classId = loaded_[index];
    }
    // Whether the class was new or named by a tag, it must be the one the caller expects.
    if (known_[static_cast<size_t>(classId)] != expected) {
        return Fail("a record of class " + known_[static_cast<size_t>(classId)] + " at byte " +
                    std::to_string(tagOffset) + " stands where a " + std::string(expected) +
                    " belongs");
    }
    // Each object read also takes a slot, so later tag indexes count records as well as classes.
    loaded_.push_back(kRecordSlot);
    return true;
}

}  // namespace corvane
