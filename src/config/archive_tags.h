#pragma once

#include <cstdint>

namespace corvane {

// Tag words in front of an archived record.
constexpr uint16_t kNewClassTag = 0xFFFF;   // class schema and name follow
constexpr uint16_t kClassTag = 0x8000;      // plus the index of a class seen before
constexpr uint16_t kBigObjectTag = 0x7FFF;  // a 4-byte tag follows
constexpr uint32_t kBigClassTag = 0x80000000;
constexpr uint16_t kArchiveSchema = 1;
// The platform's run-time class names are at most 63 characters.
constexpr uint16_t kMaxClassNameLength = 63;

}  // namespace corvane
