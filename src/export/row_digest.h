#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "export/export_row.h"

namespace corvane {

// 16 bytes that stand for a row when an export compares the stored events
// with what a table holds, so neither side is kept in memory: SHA-256 over
// the texts, each with its length, cut to 128 bits. A sender cannot make two
// different rows share a digest.
struct RowDigest {
    uint64_t high = 0;
    uint64_t low = 0;
    auto operator<=>(const RowDigest&) const = default;
};

struct RowDigestHash {
    size_t operator()(const RowDigest& d) const noexcept { return static_cast<size_t>(d.low); }
};

class RowHasher {
public:
    RowHasher();
    ~RowHasher();
    RowHasher(const RowHasher&) = delete;
    RowHasher& operator=(const RowHasher&) = delete;

    // The whole row: date text, priority, host, message.
    RowDigest Row(const ExportRow& row);
    // The event whatever its date text: priority, host, message.
    RowDigest Event(const ExportRow& row);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace corvane
