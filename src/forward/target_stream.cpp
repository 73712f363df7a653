#include "forward/target_stream.h"

namespace corvane::forward {

bool TargetStream::Open(const ForwardSpec& spec, Clock::time_point deadline, std::string* error) {
    smtp::SigpipeGuard guard;
    if (!transport_.Connect(spec.host, static_cast<uint16_t>(spec.port), deadline, error)) {
        return false;
    }
    if (spec.protocol == ForwardProtocol::Tls &&
        !transport_.StartTls(smtp::TlsClientFiles{spec.ca, spec.certificate, spec.key}, spec.host,
                             Clock::now() + kConnectTimeout, error)) {
        transport_.Close();
        return false;
    }
    return true;
}

IoStatus TargetStream::Write(std::string_view bytes, Clock::time_point deadline) {
    smtp::SigpipeGuard guard;
    return transport_.SendAll(bytes, deadline);
}

bool TargetStream::CloseGracefully(Clock::time_point deadline) {
    smtp::SigpipeGuard guard;
    return transport_.CloseGracefully(deadline);
}

void TargetStream::Close() {
    smtp::SigpipeGuard guard;
    transport_.Close();
}

}  // namespace corvane::forward
