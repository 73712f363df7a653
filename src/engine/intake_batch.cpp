/*
 * Copies each message's bytes to the end of one arena and records its offset, size, sender and
 * time. Bytes(i) points into the arena, so views stay valid only until Clear.
 */
#include "engine/intake_batch.h"

#include <cstring>

namespace corvane {

IntakeBatch::IntakeBatch(size_t maxMessages, size_t arenaBytes)
    : maxMessages_(maxMessages),
      defaultArena_(arenaBytes),
      arenaSize_(arenaBytes),
      arena_(new char[arenaBytes]) {
    messages_.reserve(maxMessages);
}

bool IntakeBatch::Add(std::string_view bytes, const IpAddress& from, std::time_t received) {
    if (full()) return false;
    // Only an empty batch replaces the arena, so used_ is zero and the message fits exactly. Clear
    // then returns to the default size.
    if (bytes.size() > arenaSize_ - used_) {
        if (!messages_.empty()) return false;
        // A message beyond the arena (a long configured frame limit) gets
        // room of its own for this batch.
        arena_.reset(new char[bytes.size()]);
        arenaSize_ = bytes.size();
    }
    if (!bytes.empty()) std::memcpy(arena_.get() + used_, bytes.data(), bytes.size());
    messages_.push_back({used_, bytes.size(), from, received});
    used_ += bytes.size();
    return true;
}

void IntakeBatch::Clear() {
    messages_.clear();
    used_ = 0;
    if (arenaSize_ != defaultArena_) {
        arena_.reset(new char[defaultArena_]);
        arenaSize_ = defaultArena_;
    }
}

}  // namespace corvane
