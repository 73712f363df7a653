#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::smtp {

class Session;

enum class AuthMechanism { None, Login, Plain, CramMd5, DigestMd5 };

// The first of LOGIN, PLAIN, CRAM-MD5, DIGEST-MD5 that the EHLO reply
// advertises: our order decides, not the server's.
AuthMechanism ChooseMechanism(std::string_view ehloReply);
const char* MechanismName(AuthMechanism m);

// base64 of user NUL user NUL password (RFC 4616).
std::string PlainToken(std::string_view user, std::string_view password);

// base64 of "user hexdigest", the digest HMAC-MD5 of the challenge keyed by the password.
std::string CramMd5Response(std::string_view user, std::string_view password,
                            std::string_view challenge);

struct DigestChallenge {
    std::string nonce;
    std::string realm;  // empty when the server names none
};
// Reads nonce and realm out of a decoded challenge; nullopt when malformed.
std::optional<DigestChallenge> ParseDigestChallenge(std::string_view challenge);

// The RFC 2831 response text (not yet base64), qop "auth", nc 00000001.
std::string DigestMd5Response(std::string_view user, std::string_view password,
                              const DigestChallenge& challenge, std::string_view cnonce,
                              std::string_view digestUri);

// A fresh unpredictable client nonce.
std::string MakeClientNonce();

// Runs the chosen mechanism's dialogue; true when the server answers 235.
bool Authenticate(Session& session, AuthMechanism mechanism, const std::string& user,
                  const std::string& password);

}  // namespace corvane::smtp
