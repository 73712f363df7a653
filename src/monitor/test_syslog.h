#pragma once

namespace corvane {

// The datagram Test Syslog sends: Local7.Debug from this program.
inline constexpr char kTestSyslogMessage[] = "<191>Nostrelle Corvane - Test message";

// Sends the test datagram to 127.0.0.1 on the port. False when no socket
// could be opened or the send failed.
bool SendTestSyslog(int port);

}  // namespace corvane
