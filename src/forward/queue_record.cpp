/*
 * Frames queued events as little-endian, length-prefixed records checked with CRC-32C, and reads
 * them back. AppendQueueRecord writes the checksum last, over the payload it has just appended.
 * NextQueueRecord validates length and checksum before DecodeQueueRecord splits the payload into
 * fields. The decoded host and message view the input bytes.
 */
#include "forward/queue_record.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corvane::forward {

namespace {

// Built at compile time so that Crc32c costs one lookup per byte. Each entry is the result of
// eight bit steps, lowest bit first.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0x82F63B78u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Writes little-endian whatever the machine's byte order. A signed value goes through its unsigned
// form, so an int16 of -1 becomes the bytes FF FF.
template <class T>
void Put(std::string& out, T value) {
    unsigned char bytes[sizeof(T)];
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(u >> (8 * i));
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

template <class T>
T Get(const char* p) {
    std::make_unsigned_t<T> u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        u |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return static_cast<T>(u);
}

// time (8), pri (2), host length (2).
constexpr size_t kFixedPayload = 8 + 2 + 2;

}  // namespace

uint32_t Crc32c(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void AppendQueueRecord(std::string& out, const QueuedEvent& event) {
    const std::string_view host = event.host.substr(0, 0xFFFF);
    const std::string_view message =
        event.message.substr(0, kMaxRecordPayload - kFixedPayload - host.size());
    const size_t start = out.size();
    Put<uint32_t>(out, static_cast<uint32_t>(kFixedPayload + host.size() + message.size()));
    // A placeholder for the checksum, patched once the payload is in place.
    Put<uint32_t>(out, 0);
    Put<int64_t>(out, event.time);
    // A pri outside -1..191 is stored as -1.
    Put<int16_t>(out, static_cast<int16_t>(event.pri >= -1 && event.pri < 192 ? event.pri : -1));
    Put<uint16_t>(out, static_cast<uint16_t>(host.size()));
    out.append(host);
    out.append(message);
    const uint32_t crc = Crc32c(std::string_view(out).substr(start + kRecordHeader));
    for (size_t i = 0; i < 4; ++i) out[start + 4 + i] = static_cast<char>(crc >> (8 * i));
}

bool DecodeQueueRecord(std::string_view payload, QueuedEvent& out) {
    if (payload.size() < kFixedPayload) return false;
    const char* p = payload.data();
    const size_t hostSize = Get<uint16_t>(p + 10);
    // Rejects a host length that runs past the payload.
    if (kFixedPayload + hostSize > payload.size()) return false;
    out.time = Get<int64_t>(p);
    out.pri = Get<int16_t>(p + 8);
    out.host = payload.substr(kFixedPayload, hostSize);
    out.message = payload.substr(kFixedPayload + hostSize);
    return out.pri >= -1 && out.pri < 192;
}

size_t NextQueueRecord(std::string_view bytes, std::string_view& payload) {
    if (bytes.size() < kRecordHeader) return 0;
    const uint32_t size = Get<uint32_t>(bytes.data());
    if (size < kFixedPayload || size > kMaxRecordPayload) return 0;
    // Subtracting only after the header check keeps this from wrapping.
    if (bytes.size() - kRecordHeader < size) return 0;
    payload = bytes.substr(kRecordHeader, size);
    if (Crc32c(payload) != Get<uint32_t>(bytes.data() + 4)) return 0;
    return kRecordHeader + size;
}

}  // namespace corvane::forward
