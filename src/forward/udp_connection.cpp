// UDP targets: one datagram per message, sent from a connected socket so a
// closed port (ICMP port unreachable) shows as an error instead of silence.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "forward/target_connection.h"

namespace corvane::forward {

namespace {

// What fits in one UDP datagram over IPv4 and IPv6.
constexpr size_t kMaxDatagram = 65507;

// UDP has no acknowledgement, so a message counts as taken as soon as sendmmsg reports it sent;
// that is why Window is unbounded and Await returns at once.
class UdpConnection : public TargetConnection {
public:
    explicit UdpConnection(ForwardSpec spec) : spec_(std::move(spec)) {}
    // Close(false) makes the destructor release the socket even when the caller never closed it.
    ~UdpConnection() override { Close(false); }

    Result<void> Open() override {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(spec_.port);
        const int rc = ::getaddrinfo(spec_.host.c_str(), port.c_str(), &hints, &found);
        if (rc != 0 || found == nullptr) {
            return Fail("cannot resolve " + spec_.host + ": " + ::gai_strerror(rc));
        }
        std::string why = "no address";
        // Tries each resolved address in order and keeps the first one a datagram socket connects
        // to; `why` holds the errno text of the last failure for the message.
        for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
            fd_ = ::socket(ai->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (fd_ >= 0 && ::connect(fd_, ai->ai_addr, ai->ai_addrlen) == 0) break;
            why = std::strerror(errno);
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
        }
        ::freeaddrinfo(found);
        if (fd_ < 0) {
            return Fail("cannot reach " + spec_.host + ": " + why);
        }
        // Asks for a 4 MiB send buffer (4 << 20 = 4194304 bytes) so large batches can wait in the
        // kernel; the result of setsockopt is not checked.
        int size = 4 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        // Taken counts since Open, so the count restarts here.
        taken_ = 0;
        return {};
    }

    Result<void> Send(std::span<const std::string_view> messages) override {
        std::vector<mmsghdr> headers(messages.size());
        std::vector<iovec> parts(messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            // A longer message is cut to kMaxDatagram bytes instead of failing the batch; a
            // 70000-byte message goes out as its first 65507 bytes.
            const std::string_view m = messages[i].substr(0, kMaxDatagram);
            parts[i] = {const_cast<char*>(m.data()), m.size()};
            headers[i] = {};
            headers[i].msg_hdr.msg_iov = &parts[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        size_t done = 0;
        // sendmmsg may send fewer datagrams than asked, so each pass resumes at the first header
        // not yet sent.
        while (done < messages.size()) {
            const int n = ::sendmmsg(fd_, headers.data() + done,
                                     static_cast<unsigned>(messages.size() - done), 0);
            if (n < 0 && errno == EINTR) continue;
            // A return of 0 sends nothing and sets no errno, so EIO gives the reason; errno is
            // read before Close, whose close call may change it.
            if (n <= 0) {
                const std::string why = std::strerror(n < 0 ? errno : EIO);
                Close(false);
                return Fail("cannot send to " + DescribeTarget(spec_) + ": " + why);
            }
            done += static_cast<size_t>(n);
            // Datagrams sent before a later failing call stay counted as taken.
            taken_ += static_cast<uint64_t>(n);
        }
        return {};
    }

    uint64_t Taken() const override { return taken_; }
    uint64_t Window() const override { return UINT64_MAX; }
    Result<void> Await(std::chrono::milliseconds) override { return {}; }

    bool Close(bool) override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return true;
    }

private:
    ForwardSpec spec_;
    int fd_ = -1;
    uint64_t taken_ = 0;
};

}  // namespace

std::unique_ptr<TargetConnection> MakeUdpConnection(const ForwardSpec& spec) {
    return std::make_unique<UdpConnection>(spec);
}

// UDP and RELP get their own makers; every other protocol value gets the stream connection.
std::unique_ptr<TargetConnection> MakeConnection(const ForwardSpec& spec) {
    switch (spec.protocol) {
        case ForwardProtocol::Udp:
            return MakeUdpConnection(spec);
        case ForwardProtocol::Relp:
            return MakeRelpConnection(spec);
        default:
            return MakeStreamConnection(spec);
    }
}

}  // namespace corvane::forward
