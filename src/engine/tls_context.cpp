/*
 * Holds the OpenSSL server state of one TLS listener and decides whether a connected client is
 * accepted. Load builds an SSL_CTX from the files a ListenSpec names and from its client
 * certificate mode, and at the first file that cannot be used it returns a failure with OpenSSL's
 * reason. The destructor frees the context. NewSession opens a server-side SSL on a socket from
 * that context. After the handshake, PeerAllowed checks the peer certificate against the
 * configured list by SHA-256 fingerprint, RFC 2253 subject or DNS name.
 */
#include "engine/tls_context.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <strings.h>

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The hex digits of a fingerprint entry ("SHA256:AB:CD..." or "abcd...").
std::string FingerprintDigits(const std::string& entry) {
    std::string text = Lower(entry);
    // The text is lowered first, so a "SHA256:" prefix in any case is removed here; colons between
    // digit pairs are skipped below.
    if (text.rfind("sha256:", 0) == 0) text.erase(0, 7);
    std::string digits;
    for (char c : text) {
        if (c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        digits.push_back(c);
    }
    // 64 hex digits are the 32 bytes of a SHA-256 digest. Any other count returns empty, which
    // PeerAllowed takes as "not a fingerprint".
    return digits.size() == 64 ? digits : std::string();
}

// A name entry: exact (any case), or "*.example.net" for one more label.
bool NameMatches(const std::string& pattern, const std::string& name) {
    // "*.example.net" matches "a.example.net" but neither "example.net" nor "a.b.example.net",
    // because the part after the name's first dot must equal the pattern after "*.".
    if (pattern.size() > 2 && pattern[0] == '*' && pattern[1] == '.') {
        const size_t dot = name.find('.');
        // dot > 0 rejects a name that starts with a dot.
        return dot != std::string::npos && dot > 0 &&
               strcasecmp(name.c_str() + dot + 1, pattern.c_str() + 2) == 0;
    }
    return strcasecmp(pattern.c_str(), name.c_str()) == 0;
}

// The DNS names of the certificate, then its common name.
std::vector<std::string> PeerNames(X509* cert) {
    std::vector<std::string> names;
    auto* sans =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; sans && i < sk_GENERAL_NAME_num(sans); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(sans, i);
        if (name->type != GEN_DNS) continue;
        const auto* data = ASN1_STRING_get0_data(name->d.dNSName);
        names.emplace_back(reinterpret_cast<const char*>(data),
                           static_cast<size_t>(ASN1_STRING_length(name->d.dNSName)));
    }
    // The stack is freed once the DNS names are copied out; the vector holds its own copies.
    GENERAL_NAMES_free(sans);
    X509_NAME* subject = X509_get_subject_name(cert);
    // Only the first common name entry is taken.
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at >= 0) {
        ASN1_STRING* cn = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at));
        unsigned char* utf8 = nullptr;
        // The conversion allocates utf8, which is released after copying. A negative n means the
        // conversion failed, and no name is added.
        const int n = ASN1_STRING_to_UTF8(&utf8, cn);
        if (n >= 0) names.emplace_back(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
        OPENSSL_free(utf8);
    }
    return names;
}

// The subject in RFC 2253 form ("CN=fw1,O=Example").
std::string SubjectText(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, X509_get_subject_name(cert), 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The memory BIO's data is not NUL-terminated, so the string is built from the reported
    // length.
    std::string text(data, n > 0 ? static_cast<size_t>(n) : 0);
    BIO_free(bio);
    return text;
}

}  // namespace

std::string TakeTlsError(const char* fallback) {
    const unsigned long code = ERR_get_error();
    // Only the earliest queued error is reported. The rest of this thread's queue is cleared so a
    // later call does not report a stale reason.
    ERR_clear_error();
    if (code == 0) return fallback;
    const char* reason = ERR_reason_error_string(code);
    // When OpenSSL has no reason text for the code, the full error string is used instead.
    if (reason) return reason;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

std::string CertificateFingerprint(SSL* ssl) {
    X509* cert = SSL_get0_peer_certificate(ssl);
    if (!cert) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!X509_digest(cert, EVP_sha256(), md, &n)) return {};
    std::string text;
    static const char* hex = "0123456789abcdef";
    // Each digest byte becomes two lower-case hex digits, and the pairs are joined by colons: 32
    // bytes give 95 characters.
    for (unsigned int i = 0; i < n; ++i) {
        if (i) text += ':';
        text += hex[md[i] >> 4];
        text += hex[md[i] & 15];
    }
    return text;
}

Result<std::shared_ptr<TlsServerContext>> TlsServerContext::Load(const ListenSpec& spec) {
    // Leftover errors of this thread are cleared so that fail reports the reason for this load.
    ERR_clear_error();
    // make_shared cannot reach the private constructor, so new is used directly.
    std::shared_ptr<TlsServerContext> context(new TlsServerContext);
    context->allowed_ = spec.allowedPeers;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // ctx_ is stored before any check, so the destructor frees it on every failure path below.
    context->ctx_ = ctx;
    auto fail = [](const std::string& what) -> Result<std::shared_ptr<TlsServerContext>> {
        return Fail(what + ": " + TakeTlsError("unknown reason"));
    };
    if (!ctx) return fail("cannot make a TLS context");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Idle connections give their buffers back; clients cannot renegotiate;
    // a sender that just hangs up has ended its stream.
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE |
                                 SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (SSL_CTX_use_certificate_chain_file(ctx, spec.certificate.c_str()) != 1) {
        return fail("cannot use the certificate file " + spec.certificate);
    }
    if (SSL_CTX_use_PrivateKey_file(ctx, spec.key.c_str(), SSL_FILETYPE_PEM) != 1) {
        return fail("cannot use the key file " + spec.key);
    }
    if (SSL_CTX_check_private_key(ctx) != 1) {
        return fail("the key in " + spec.key + " does not belong to the certificate in " +
                    spec.certificate);
    }
    static const unsigned char kSessionContext[] = "corvane";
    // sizeof minus one leaves out the terminating NUL of the literal.
    SSL_CTX_set_session_id_context(ctx, kSessionContext, sizeof kSessionContext - 1);
    int verify = SSL_VERIFY_NONE;
    // Any mode other than None loads the CA file and asks the client for a certificate. Only
    // Required also fails the handshake when none is sent.
    if (spec.clientCertificates != ClientCertificates::None) {
        if (SSL_CTX_load_verify_locations(ctx, spec.ca.c_str(), nullptr) != 1) {
            return fail("cannot use the CA file " + spec.ca);
        }
        // Tells clients which CA their certificate must come from.
        if (STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(spec.ca.c_str())) {
            SSL_CTX_set_client_CA_list(ctx, names);
        }
        verify = SSL_VERIFY_PEER;
        if (spec.clientCertificates == ClientCertificates::Required) {
            verify |= SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
        }
    }
    // With no callback, OpenSSL's own chain check against the loaded CA decides.
    SSL_CTX_set_verify(ctx, verify, nullptr);
    return context;
}

TlsServerContext::~TlsServerContext() {
    SSL_CTX_free(ctx_);
}

SSL* TlsServerContext::NewSession(int fd) const {
    SSL* ssl = SSL_new(ctx_);
    // The session is freed when it cannot be tied to fd, so the caller owns only a returned
    // session.
    if (ssl && SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        return nullptr;
    }
    if (!ssl) return nullptr;
    // As a server-side session, the handshake runs on the first read or write.
    SSL_set_accept_state(ssl);
    // Answers are written as far as the socket takes them, from a buffer
    // that may grow between tries.
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return ssl;
}

Result<void> TlsServerContext::PeerAllowed(SSL* ssl) const {
    // An empty list accepts every peer the handshake let through.
    if (allowed_.empty()) return {};
    X509* cert = SSL_get0_peer_certificate(ssl);
    // Without a certificate ("optional") there is nothing to hold against the list.
    if (!cert) return {};
    const std::string fingerprint = Lower(CertificateFingerprint(ssl));
    std::string digits;
    // Colons are taken out so the digest compares with the output of FingerprintDigits.
    for (char c : fingerprint) {
        if (c != ':') digits.push_back(c);
    }
    const std::vector<std::string> names = PeerNames(cert);
    const std::string subject = SubjectText(cert);
    // Entries are tried in order and the first match accepts. An entry of 64 hex digits is only a
    // fingerprint. An entry with '=' is compared whole, in any case, with the subject. Anything
    // else is a DNS name or wildcard, checked against every name of the certificate.
    for (const std::string& entry : allowed_) {
        const std::string wanted = FingerprintDigits(entry);
        if (!wanted.empty()) {
            if (wanted == digits) return {};
            continue;
        }
        if (entry.find('=') != std::string::npos) {
            if (strcasecmp(entry.c_str(), subject.c_str()) == 0) return {};
            continue;
        }
        for (const std::string& name : names) {
            if (NameMatches(entry, name)) return {};
        }
    }
    // The refusal names both the subject and the colon-separated fingerprint, the two forms an
    // entry on allowed_peers can take.
    return Fail("its certificate (" + subject + ", SHA-256 " + fingerprint +
                ") is not on allowed_peers");
}

}  // namespace corvane
