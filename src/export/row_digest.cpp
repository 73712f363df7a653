/*
 * Produces 128-bit digests of export rows from SHA-256 over the row's fields, reusing one EVP
 * context per hasher across rows. Row covers all four fields, while Event leaves out the
 * occurrence, so two rows that differ only there share an Event digest.
 */
#include "export/row_digest.h"

#include <openssl/evp.h>

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace corvane {

struct RowHasher::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }

    RowDigest Digest(std::initializer_list<std::string_view> texts) {
        EVP_DigestInit_ex(md, EVP_sha256(), nullptr);
        for (std::string_view text : texts) {
            // The length first, so no two ways to cut the texts give one input.
            const uint64_t length = text.size();
            EVP_DigestUpdate(md, &length, sizeof length);
            EVP_DigestUpdate(md, text.data(), text.size());
        }
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(md, out, &size);
        RowDigest digest;
        // Only the first 16 of SHA-256's 32 bytes are kept, copied in the machine's byte order.
        std::memcpy(&digest.high, out, 8);
        std::memcpy(&digest.low, out + 8, 8);
        return digest;
    }
};

RowHasher::RowHasher() : context_(std::make_unique<Context>()) {}

RowHasher::~RowHasher() = default;

RowDigest RowHasher::Row(const ExportRow& row) {
    return context_->Digest({row.occurrence, row.priority, row.host, row.message});
}

RowDigest RowHasher::Event(const ExportRow& row) {
    return context_->Digest({row.priority, row.host, row.message});
}

}  // namespace corvane
