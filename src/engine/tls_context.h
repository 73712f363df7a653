#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/listen_settings.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace corvane {

// The OpenSSL server side of one TLS listener: its certificate and key, TLS
// 1.2 or newer, and the check of client certificates. Built anew from the
// files on every reload, so a renewed certificate needs no restart;
// connections keep the context they began with.
class TlsServerContext {
public:
    // Reads the files `spec` names; the reason when one of them cannot be used.
    static Result<std::shared_ptr<TlsServerContext>> Load(const ListenSpec& spec);
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;

    // A server session on a connected socket; null when OpenSSL refuses.
    SSL* NewSession(int fd) const;

    // After the handshake: true when the listener takes the peer. A client
    // certificate the CA vouched for must also be on allowed_peers when that
    // list is given. A refusal says why.
    Result<void> PeerAllowed(SSL* ssl) const;

private:
    TlsServerContext() = default;
    SSL_CTX* ctx_ = nullptr;
    std::vector<std::string> allowed_;  // as configured
};

// The reason OpenSSL gives for the last failure of this thread, and clears it.
std::string TakeTlsError(const char* fallback);

// "ab:cd:..." style SHA-256 fingerprint of a certificate, lower case.
std::string CertificateFingerprint(SSL* ssl);

}  // namespace corvane
