/*
 * Wraps one smtp::Transport so that every call to a forward target holds a SigpipeGuard while it
 * runs, and a broken pipe fails that call instead of the process. Open connects and, for TLS only,
 * then runs the handshake; the other calls pass straight to the transport.
 */
#include "forward/target_stream.h"

namespace corvane::forward {

Result<void> TargetStream::Open(const ForwardSpec& spec, Clock::time_point deadline) {
    smtp::SigpipeGuard guard;
    Result<void> connected =
        transport_.Connect(spec.host, static_cast<uint16_t>(spec.port), deadline);
    if (!connected || spec.protocol != ForwardProtocol::Tls) return connected;
    // The handshake gets a fresh deadline of kConnectTimeout from now, so a slow connect does not
    // shorten it.
    Result<void> secured =
        transport_.StartTls(smtp::TlsClientFiles{spec.ca, spec.certificate, spec.key}, spec.host,
                            Clock::now() + kConnectTimeout);
    // The TCP connection is already up here, so it is closed before the failure is returned.
    if (!secured) transport_.Close();
    return secured;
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
