#pragma once

// Certificates made by the openssl command for TLS tests and benchmarks.
#include <fstream>
#include <string>

#include "support/files.h"
#include "support/process.h"

namespace corvane::testing {

// A test CA with a server certificate for localhost (and 127.0.0.1, ::1) and
// two client certificates, one from the CA and one from a stranger.
class TestCertificates {
public:
    TestCertificates() {
        const std::string d = dir_.path();
        std::ofstream(d + "/server.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n";
        std::ofstream(d + "/client.ext") << "subjectAltName=DNS:fw1.example.net\n";
        ok_ = Key("ca") && SelfSigned("ca", "/CN=Corvane Test CA") &&
              Issued("server", "/CN=localhost", "ca") &&
              Issued("client", "/O=Example/CN=fw1.example.net", "ca") && Key("stranger-ca") &&
              SelfSigned("stranger-ca", "/CN=Stranger CA") &&
              Issued("stranger", "/CN=fw1.example.net", "stranger-ca");
    }
    // One set for the whole test program, made on first use.
    static const TestCertificates& Shared() {
        static const TestCertificates certs;
        return certs;
    }

    bool ok() const { return ok_; }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
    std::string Log() const { return ReadFile(Path("openssl.log")); }

    // A second server certificate, for a renewal.
    bool Renew(const std::string& subject) { return Issued("server", subject, "ca"); }

private:
    bool Key(const std::string& name) {
        return RunProgram({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
                           "ec_paramgen_curve:prime256v1", "-out", Path(name + ".key")},
                          Path("openssl.log"));
    }
    bool SelfSigned(const std::string& name, const std::string& subject) {
        return RunProgram({"openssl", "req", "-x509", "-new", "-key", Path(name + ".key"), "-subj",
                           subject, "-days", "2", "-out", Path(name + ".pem")},
                          Path("openssl.log"));
    }
    bool Issued(const std::string& name, const std::string& subject, const std::string& ca) {
        const std::string ext = name == "server" ? "server.ext" : "client.ext";
        return Key(name) &&
               RunProgram({"openssl", "req", "-new", "-key", Path(name + ".key"), "-subj", subject,
                           "-out", Path(name + ".csr")},
                          Path("openssl.log")) &&
               RunProgram({"openssl", "x509", "-req", "-in", Path(name + ".csr"), "-CA",
                           Path(ca + ".pem"), "-CAkey", Path(ca + ".key"), "-CAcreateserial",
                           "-days", "2", "-extfile", Path(ext), "-out", Path(name + ".pem")},
                          Path("openssl.log"));
    }

    TempDir dir_;
    bool ok_ = false;
};

}  // namespace corvane::testing
