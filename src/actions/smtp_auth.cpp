/*
 * Implements the client side of SMTP AUTH for four mechanisms: choosing one from the EHLO reply,
 * building each mechanism's tokens from base64, MD5 and HMAC-MD5, and driving the exchange over a
 * Session. Authenticate sends each step and expects the next reply code in order, and a failed
 * step ends the chain with false.
 */
#include "actions/smtp_auth.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>

#include "actions/base64.h"
#include "actions/hmac_md5.h"
#include "actions/md5.h"
#include "actions/smtp_reply.h"
#include "actions/smtp_session.h"

namespace corvane::smtp {
namespace {

// Value of `name="..."` after the first occurrence of the name.
std::optional<std::string> QuotedValue(std::string_view text, std::string_view name,
                                       bool* present) {
    // present reports whether the name occurs at all, so a caller can tell a missing field from a
    // malformed one.
    size_t at = text.find(name);
    *present = at != std::string_view::npos;
    if (!*present) return std::nullopt;
    // For nonce="abc" found at 0, start is 7, the first character after the quote.
    size_t start = at + name.size() + 2;  // past the name, "=" and the opening quote
    if (start > text.size()) return std::nullopt;
    size_t end = text.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start, end - start));
}

// The challenge in a 334 reply: base64 after "334 ".
std::string Challenge(const std::string& reply) {
    return DecodeBase64(reply.size() > 4 ? std::string_view(reply).substr(4) : "");
}

}  // namespace

AuthMechanism ChooseMechanism(std::string_view reply) {
    // The loop order is the preference order, so a server that offers both PLAIN and LOGIN gets
    // LOGIN.
    for (AuthMechanism m : {AuthMechanism::Login, AuthMechanism::Plain, AuthMechanism::CramMd5,
                            AuthMechanism::DigestMd5}) {
        if (HasKeyword(reply, MechanismName(m))) return m;
    }
    return AuthMechanism::None;
}

const char* MechanismName(AuthMechanism m) {
    switch (m) {
        case AuthMechanism::Login:
            return "LOGIN";
        case AuthMechanism::Plain:
            return "PLAIN";
        case AuthMechanism::CramMd5:
            return "CRAM-MD5";
        case AuthMechanism::DigestMd5:
            return "DIGEST-MD5";
        default:
            return "";
    }
}

std::string PlainToken(std::string_view user, std::string_view password) {
    std::string raw;
    // The user name fills both the authorization and the authentication identity.
    raw.append(user).append(1, '\0').append(user).append(1, '\0').append(password);
    return EncodeBase64(raw);
}

std::string CramMd5Response(std::string_view user, std::string_view password,
                            std::string_view challenge) {
    std::string text(user);
    text += ' ';
    // The digest is sent as 32 lowercase hex characters after the user and one blank.
    text += HexLower(HmacMd5(password, challenge));
    return EncodeBase64(text);
}

std::optional<DigestChallenge> ParseDigestChallenge(std::string_view challenge) {
    bool present = false;
    auto nonce = QuotedValue(challenge, "nonce", &present);
    if (!nonce) return std::nullopt;
    DigestChallenge out{*nonce, {}};
    auto realm = QuotedValue(challenge, "realm", &present);
    // A realm that is named but has no closing quote makes the whole challenge malformed; an
    // absent realm is accepted and stays empty.
    if (present && !realm) return std::nullopt;
    if (realm) out.realm = *realm;
    return out;
}

std::string DigestMd5Response(std::string_view user, std::string_view password,
                              const DigestChallenge& c, std::string_view cnonce,
                              std::string_view digestUri) {
    const std::string nc = "00000001", qop = "auth";
    std::string secret;
    secret.append(user).append(":").append(c.realm).append(":").append(password);
    // A1 starts with the raw 16-byte MD5 of user:realm:password, not its hex form, then adds the
    // nonce and cnonce.
    std::string a1 = MD5(secret).raw_string();
    a1.append(":").append(c.nonce).append(":").append(cnonce);
    std::string ha1 = MD5(a1).hex_digest();
    std::string ha2 = MD5("AUTHENTICATE:" + std::string(digestUri)).hex_digest();
    // KD joins HA1, nonce, nc, cnonce, qop and HA2 with colons; its hex MD5 is the response value.
    std::string kd =
        ha1 + ":" + c.nonce + ":" + nc + ":" + std::string(cnonce) + ":" + qop + ":" + ha2;
    std::string response = MD5(kd).hex_digest();

    std::string text = "charset=utf-8,username=\"" + std::string(user) + "\"";
    if (!c.realm.empty()) text += ",realm=\"" + c.realm + "\"";
    text += ",nonce=\"" + c.nonce + "\"";
    text += ",nc=" + nc;
    text += ",cnonce=\"" + std::string(cnonce) + "\"";
    text += ",digest-uri=\"" + std::string(digestUri) + "\"";
    text += ",response=" + response;
    text += ",qop=" + qop;
    return text;
}

std::string MakeClientNonce() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Falls back to the clock; still unique per delivery.
        auto now = std::chrono::system_clock::now().time_since_epoch().count();
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(now >> (i % 8 * 8));
    }
    return HexLower({reinterpret_cast<const char*>(bytes), sizeof bytes});
}

bool Authenticate(Session& s, AuthMechanism m, const std::string& user,
                  const std::string& password) {
    switch (m) {
        case AuthMechanism::Login:
            // LOGIN sends the user and the password as separate base64 lines, each after a 334
            // prompt.
            return s.Send("AUTH LOGIN\r\n", "AUTH LOGIN") && s.Expect(334, "AUTH LOGIN") &&
                   s.Send(EncodeBase64(user) + "\r\n", "the user name") &&
                   s.Expect(334, "the user name") &&
                   s.Send(EncodeBase64(password) + "\r\n", "the password") &&
                   s.Expect(235, "the login");
        case AuthMechanism::Plain:
            return s.Send("AUTH PLAIN " + PlainToken(user, password) + "\r\n", "AUTH PLAIN") &&
                   s.Expect(235, "the login (AUTH PLAIN)");
        case AuthMechanism::CramMd5:
            // s.reply() still holds the 334 line just read, and its base64 text after the code is
            // the challenge.
            return s.Send("AUTH CRAM-MD5\r\n", "AUTH CRAM-MD5") && s.Expect(334, "AUTH CRAM-MD5") &&
                   s.Send(CramMd5Response(user, password, Challenge(s.reply())) + "\r\n",
                          "the CRAM-MD5 response") &&
                   s.Expect(235, "the login (CRAM-MD5)");
        case AuthMechanism::DigestMd5: {
            if (!s.Send("AUTH DIGEST-MD5\r\n", "AUTH DIGEST-MD5") ||
                !s.Expect(334, "AUTH DIGEST-MD5")) {
                return false;
            }
            auto challenge = ParseDigestChallenge(Challenge(s.reply()));
            if (!challenge) {
                s.Fail("the server's DIGEST-MD5 challenge is malformed");
                return false;
            }
            // The digest-uri is smtp/ followed by the peer address as the transport reports it.
            std::string peer = s.transport().PeerAddress();
            if (peer.empty()) {
                s.Fail("the server's address cannot be read for DIGEST-MD5");
                return false;
            }
            std::string text =
                DigestMd5Response(user, password, *challenge, MakeClientNonce(), "smtp/" + peer);
            // After the response is accepted with 334, an empty line is sent and 235 ends the
            // login.
            return s.Send(EncodeBase64(text) + "\r\n", "the DIGEST-MD5 response") &&
                   s.Expect(334, "the DIGEST-MD5 response") && s.Send("\r\n", "DIGEST-MD5") &&
                   s.Expect(235, "the login (DIGEST-MD5)");
        }
        default:
            // Also reached with None, when the EHLO reply names no known mechanism.
            s.Fail("the server offers none of LOGIN, PLAIN, CRAM-MD5, DIGEST-MD5");
            return false;
    }
}

}  // namespace corvane::smtp
