#pragma once

#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "config/ip_address.h"

namespace corvane {

// The messages one pass of the intake took from every listener, waiting to be
// built into events together. Each message's bytes are copied into one arena,
// so the listeners may reuse their buffers at once.
class IntakeBatch {
public:
    explicit IntakeBatch(size_t maxMessages = 256, size_t arenaBytes = 1 << 20);

    // False when the batch is full: the caller processes it, clears it and
    // adds again. An empty batch takes a message of any size.
    bool Add(std::string_view bytes, const IpAddress& from, std::time_t received);
    void Clear();

    size_t size() const { return messages_.size(); }
    bool empty() const { return messages_.empty(); }
    bool full() const { return messages_.size() >= maxMessages_; }
    std::string_view Bytes(size_t i) const {
        return {arena_.get() + messages_[i].offset, messages_[i].size};
    }
    const IpAddress& From(size_t i) const { return messages_[i].from; }
    std::time_t Time(size_t i) const { return messages_[i].received; }

private:
    struct Message {
        size_t offset;
        size_t size;
        IpAddress from;
        std::time_t received;
    };
    size_t maxMessages_;
    size_t defaultArena_;
    size_t arenaSize_;
    size_t used_ = 0;
    std::unique_ptr<char[]> arena_;
    std::vector<Message> messages_;
};

}  // namespace corvane
