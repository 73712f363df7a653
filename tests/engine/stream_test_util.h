#pragma once

// TCP and TLS peers, and certificates made by the openssl command, for the
// tests of the listeners.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_test_util.h"
#include "support/certificates.h"
#include "support/net.h"

namespace corvane::testing {

// A TLS client on a blocking socket that checks the server against the test CA.
class TlsClient {
public:
    TlsClient(const TestCertificates& certs, const std::string& address, int port,
              const std::string& clientName = "") {
        ::signal(SIGPIPE, SIG_IGN);  // a refused client's writes fail instead
        ctx_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(ctx_, certs.Path("ca.pem").c_str(), nullptr);
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        if (!clientName.empty()) {
            SSL_CTX_use_certificate_chain_file(ctx_, certs.Path(clientName + ".pem").c_str());
            SSL_CTX_use_PrivateKey_file(ctx_, certs.Path(clientName + ".key").c_str(),
                                        SSL_FILETYPE_PEM);
        }
        fd_ = ConnectTcp(address, port);
        if (fd_ < 0) return;
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        SSL_set_tlsext_host_name(ssl_, "localhost");
        SSL_set1_host(ssl_, "localhost");
        connected_ = SSL_connect(ssl_) == 1;
        if (!connected_) error_ = ERR_error_string(ERR_get_error(), nullptr);
    }
    ~TlsClient() {
        if (ssl_) SSL_free(ssl_);
        if (fd_ >= 0) ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    bool connected() const { return connected_; }
    const std::string& error() const { return error_; }
    bool Send(std::string_view bytes) {
        return connected_ && SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) ==
                                 static_cast<int>(bytes.size());
    }
    // The subject of the server's certificate ("CN=localhost").
    std::string ServerSubject() const {
        X509* cert = SSL_get0_peer_certificate(ssl_);
        if (!cert) return {};
        char text[256];
        X509_NAME_oneline(X509_get_subject_name(cert), text, sizeof text);
        return text;
    }
    // Under TLS 1.3 a refused client learns of it on its first read.
    bool ServerCloses() {
        char c;
        return SSL_read(ssl_, &c, 1) <= 0;
    }
    void Close() {
        if (ssl_) SSL_shutdown(ssl_);
        if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
    }

private:
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    bool connected_ = false;
    std::string error_;
};

}  // namespace corvane::testing
