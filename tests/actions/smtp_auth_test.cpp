/*
 * Unit tests for the SMTP authentication helpers. They cover choosing a mechanism from an EHLO
 * reply, the PLAIN token, CRAM-MD5 and DIGEST-MD5 responses, parsing DIGEST-MD5 challenges, and
 * making client nonces. Tokens are checked by decoding them with DecodeBase64 or against fixed
 * expected strings.
 */
#include "actions/smtp_auth.h"

#include <gtest/gtest.h>

#include "actions/base64.h"

using namespace corvane;
using namespace corvane::smtp;

// The server's listing order does not matter: LOGIN wins over PLAIN, PLAIN over CRAM-MD5, and
// CRAM-MD5 over DIGEST-MD5. The "AUTH=" spelling is also read. A list with only unknown mechanisms
// gives None.
TEST(SmtpAuth, OurOrderDecides) {
    struct Case {
        const char* ehlo;
        AuthMechanism want;
    } cases[] = {
        {"250-m\r\n250-AUTH PLAIN LOGIN\r\n250 OK\r\n", AuthMechanism::Login},
        {"250-m\r\n250-AUTH DIGEST-MD5 CRAM-MD5 PLAIN\r\n250 OK\r\n", AuthMechanism::Plain},
        {"250-m\r\n250-AUTH DIGEST-MD5 CRAM-MD5\r\n250 OK\r\n", AuthMechanism::CramMd5},
        {"250-m\r\n250-AUTH DIGEST-MD5\r\n250 OK\r\n", AuthMechanism::DigestMd5},
        {"250-m\r\n250-AUTH=LOGIN\r\n250 OK\r\n", AuthMechanism::Login},
        {"250-m\r\n250-AUTH XOAUTH2 GSSAPI\r\n250 OK\r\n", AuthMechanism::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseMechanism(c.ehlo), c.want) << c.ehlo;
}

TEST(SmtpAuth, PlainToken) {
    // The token is the user name, a NUL, the user name again, a NUL and the password: 3 + 1 + 3 +
    // 1 + 8 = 16 bytes.
    EXPECT_EQ(DecodeBase64(PlainToken("tim", "tanstaaf")), std::string("tim\0tim\0tanstaaf", 16));
}

TEST(SmtpAuth, CramMd5Rfc2195Example) {
    EXPECT_EQ(
        CramMd5Response("tim", "tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>"),
        "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
}

TEST(SmtpAuth, DigestMd5Rfc2831Example) {
    // The worked example of RFC 2831 section 4 (an IMAP login).
    auto c = ParseDigestChallenge(
        "realm=\"elwood.innosoft.com\",nonce=\"OA6MG9tEQGm2hh\",qop=\"auth\",algorithm=md5-sess,"
        "charset=utf-8");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->realm, "elwood.innosoft.com");
    EXPECT_EQ(c->nonce, "OA6MG9tEQGm2hh");
    EXPECT_EQ(
        DigestMd5Response("chris", "secret", *c, "OA6MHXh6VqTrRk", "imap/elwood.innosoft.com"),
        "charset=utf-8,username=\"chris\",realm=\"elwood.innosoft.com\","
        "nonce=\"OA6MG9tEQGm2hh\",nc=00000001,cnonce=\"OA6MHXh6VqTrRk\","
        "digest-uri=\"imap/elwood.innosoft.com\",response=d388dad90d4bbd760a152321f2143af7,"
        "qop=auth");
}

// A challenge is refused without a nonce, with an unclosed quote, or with a key that has no value.
// The realm is optional and comes back empty when absent.
TEST(SmtpAuth, DigestChallengeTable) {
    struct Case {
        const char* challenge;
        bool ok;
        const char* nonce;
        const char* realm;
    } cases[] = {
        {"nonce=\"abc\",qop=\"auth\"", true, "abc", ""},
        {"realm=\"r\",nonce=\"n\"", true, "n", "r"},
        {"realm=\"r\",qop=\"auth\"", false, "", ""},
        {"nonce=\"abc", false, "", ""},
        {"nonce=\"abc\",realm=\"open", false, "", ""},
        {"nonce", false, "", ""},
    };
    for (const auto& c : cases) {
        auto got = ParseDigestChallenge(c.challenge);
        ASSERT_EQ(got.has_value(), c.ok) << c.challenge;
        if (!got) continue;
        EXPECT_EQ(got->nonce, c.nonce);
        EXPECT_EQ(got->realm, c.realm);
    }
    // Without a realm the response names none.
    EXPECT_EQ(DigestMd5Response("u", "p", {"n", ""}, "c", "smtp/127.0.0.1").find("realm"),
              std::string::npos);
}

TEST(SmtpAuth, ClientNoncesDiffer) {
    std::string a = MakeClientNonce(), b = MakeClientNonce();
    // Each nonce has 32 characters, and two calls give different values.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}
