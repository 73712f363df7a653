#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::forward {

// One queued event: what a target is sent, formatted only when it goes out,
// so a changed format applies to what is still queued.
struct QueuedEvent {
    int64_t time = 0;  // receive time, seconds since 1970
    int pri = -1;      // the PRI the sender gave; -1 when it gave none
    std::string_view host;
    std::string_view message;
};

// On disk a record is: payload length (u32 LE), CRC-32C of the payload
// (u32 LE), payload = time (i64 LE), pri (i16 LE), host length (u16 LE),
// host, message. A record whose length or checksum is wrong ends the
// readable part of a file: a crash can only tear the last one.
inline constexpr size_t kRecordHeader = 8;
inline constexpr size_t kMaxRecordPayload = 1 << 20;

// Appends the framed record of `event` to `out`. The host is cut at 65535
// bytes and the message so that the payload stays within the limit.
void AppendQueueRecord(std::string& out, const QueuedEvent& event);

// Reads the payload of a record; false when it is not one AppendQueueRecord made.
bool DecodeQueueRecord(std::string_view payload, QueuedEvent& out);

// The size of the whole record at the start of `bytes` (header included) when
// it is complete and its checksum holds; 0 when it is torn, too long or
// damaged. `payload` then views its payload.
size_t NextQueueRecord(std::string_view bytes, std::string_view& payload);

uint32_t Crc32c(std::string_view bytes);

}  // namespace corvane::forward
