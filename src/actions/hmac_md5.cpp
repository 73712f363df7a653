/*
 * Computes HMAC-MD5 with the standard two-pass construction over the MD5 class.
 */
#include "actions/hmac_md5.h"

#include "actions/md5.h"

namespace corvane {

std::string HmacMd5(std::string_view key, std::string_view data) {
    // Keys longer than the 64-byte MD5 block are hashed to 16 bytes first; every key is then
    // zero-padded to 64.
    std::string k = key.size() > 64 ? MD5(key).raw_string() : std::string(key);
    k.resize(64, '\0');
    std::string inner(64, '\0'), outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(k[i] ^ 0x36);
        outer[i] = static_cast<char>(k[i] ^ 0x5C);
    }
    MD5 in;
    in.update(inner);
    in.update(data);
    in.finalize();
    MD5 out;
    out.update(outer);
    out.update(in.raw_string());
    out.finalize();
    return out.raw_string();
}

}  // namespace corvane
