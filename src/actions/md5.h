#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// RFC 1321 message digest. Feed with update, close with finalize, then read.
class MD5 {
public:
    using Digest = std::array<uint8_t, 16>;

    MD5();
    explicit MD5(std::string_view data) : MD5() {
        update(data);
        finalize();
    }

    void update(std::string_view data);
    void finalize();
    const Digest& raw_digest() const { return digest_; }
    std::string raw_string() const { return {reinterpret_cast<const char*>(digest_.data()), 16}; }
    std::string hex_digest() const;

private:
    void Transform(const uint8_t block[64]);

    uint32_t state_[4];
    uint64_t bitCount_ = 0;
    uint8_t buffer_[64];
    Digest digest_{};
    bool finalized_ = false;
};

// Lowercase hexadecimal, two characters per byte.
std::string HexLower(std::string_view bytes);

}  // namespace corvane
