/*
 * Checks the MD5 digest, HMAC-MD5 and Base64 helpers against fixed input and output pairs. MD5 is
 * driven two ways: the one-shot constructor, whose hex_digest can be read at once, and an empty
 * object fed by update calls and closed with finalize before hex_digest is read. HMAC results are
 * turned to lowercase hex with HexLower before they are compared. Base64 is checked in both
 * directions, including where the decoder stops on stray characters, padding and a short final
 * group.
 */
#include <gtest/gtest.h>

#include "actions/base64.h"
#include "actions/hmac_md5.h"
#include "actions/md5.h"

using namespace corvane;

// Each case pairs an input with its expected lowercase hex digest; the input streamed after each
// EXPECT_EQ names the failing case.
TEST(MD5, Rfc1321Suite) {
    struct Case {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MD5(c.input).hex_digest(), c.hex) << c.input;
        // Fed in uneven pieces the digest is the same.
        MD5 pieces;
        // Seven-byte slices never line up with MD5's 64-byte block, so partial blocks must be
        // carried across update calls. The 80-digit input, for example, arrives as eleven 7-byte
        // pieces and one of 3. For the empty input the loop body never runs, so finalize alone has
        // to produce the empty-input digest.
        for (size_t i = 0; i < c.input.size(); i += 7) pieces.update(c.input.substr(i, 7));
        // An incrementally fed object needs finalize before hex_digest; the constructor form above
        // is compared without it.
        pieces.finalize();
        EXPECT_EQ(pieces.hex_digest(), c.hex) << c.input;
    }
}

// 55 bytes is the longest message whose 0x80 pad byte and 8-byte length still fit in one block (55
// + 1 + 8 = 64). At 56 bytes a second block is needed, and 64 bytes fill a whole block before
// padding starts. The million-byte case runs through many blocks.
TEST(MD5, BlockBoundaries) {
    // Lengths around the 56- and 64-byte padding edges; checked with md5sum.
    EXPECT_EQ(MD5(std::string(55, 'x')).hex_digest(), "04364420e25c512fd958a70738aa8f72");
    EXPECT_EQ(MD5(std::string(56, 'x')).hex_digest(), "668a72d5ba17f08e62dabcafad6db14b");
    EXPECT_EQ(MD5(std::string(64, 'x')).hex_digest(), "c1bb4f81d892b2d57947682aeb252456");
    EXPECT_EQ(MD5(std::string(1000000, 'a')).hex_digest(), "7707d6ae4e027c70eea2a935c2296f21");
}

// The 16-byte and 25-byte keys are shorter than the 64-byte block. The two 80-byte keys are
// longer, which sends them down the path that hashes the key first.
TEST(HmacMd5, Rfc2202Vectors) {
    struct Case {
        std::string key, data;
        const char* hex;
    } cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15"
         "\x16\x17\x18\x19",
         std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
        {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    // HexLower turns the HmacMd5 result into lowercase hex so it can be compared with the table.
    for (const auto& c : cases) EXPECT_EQ(HexLower(HmacMd5(c.key, c.data)), c.hex) << c.data;
}

// The cases cover 0, 1 and 2 bytes left over after whole 3-byte groups. "f" ends in two "=", "fo"
// in one, and "foo" in none. The same pairs are then decoded back.
TEST(Base64, Rfc4648Vectors) {
    struct Case {
        const char* plain;
        const char* coded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64(c.plain), c.coded);
        EXPECT_EQ(DecodeBase64(c.coded), c.plain);
    }
}

TEST(Base64, BinaryRoundTripAndStops) {
    std::string all;
    // All 256 byte values, including NUL and the bytes that are negative as char, must survive the
    // round trip.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
    // The explicit length 8 keeps the embedded NULs, which a plain literal would cut off at the
    // first one. Eight bytes make two full groups plus 2 leftover bytes, hence the single "=".
    EXPECT_EQ(EncodeBase64(std::string("\0user\0pw", 8)), "AHVzZXIAcHc=");
    // A trailing CR LF, a stranger or padding ends the data.
    EXPECT_EQ(DecodeBase64("Zm9vYmFy\r\n"), "foobar");
    // The space is not a Base64 character, so decoding ends there and only "Zm9v" counts.
    EXPECT_EQ(DecodeBase64("Zm9v YmFy"), "foo");
    // Decoding ends at the "=", and the "Zm9v" after it is ignored.
    EXPECT_EQ(DecodeBase64("Zm8=Zm9v"), "fo");
    // An incomplete final group yields what it carries.
    EXPECT_EQ(DecodeBase64("Zm9vYg"), "foob");
    // A lone "Y" carries only 6 bits, no whole byte, so nothing is added after "foo".
    EXPECT_EQ(DecodeBase64("Zm9vY"), "foo");
}
