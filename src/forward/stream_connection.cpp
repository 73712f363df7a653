// TCP and TLS targets: RFC 6587 octet-counted frames (RFC 5425 under TLS).
// TCP says nothing about what the server read, so the last bytes written
// stay in the queue until more follow them or a clean close confirms them:
// a server that stops with unread data loses nothing for good, it gets the
// end again.
#include <deque>

#include "forward/syslog_format.h"
#include "forward/target_connection.h"
#include "forward/target_stream.h"

namespace corvane::forward {

namespace {

// What may sit unread in our socket and the server's when the server goes:
// written messages count as taken once this much was written after them.
constexpr uint64_t kRetainBytes = 4 << 20;

class StreamConnection : public TargetConnection {
public:
    explicit StreamConnection(ForwardSpec spec) : spec_(std::move(spec)) {}
    ~StreamConnection() override { Close(false); }

    Result<void> Open() override {
        Close(false);
        Result<void> opened = stream_.Open(spec_, Clock::now() + kConnectTimeout);
        if (!opened) return opened;
        open_ = true;
        taken_ = 0;
        written_ = 0;
        ends_.clear();
        return {};
    }

    Result<void> Send(std::span<const std::string_view> messages) override {
        // A server that closed while we were idle must not get bytes that
        // nobody will read.
        Result<void> idle = Await(std::chrono::milliseconds(0));
        if (!idle) return idle;
        buffer_.clear();
        for (std::string_view m : messages) {
            AppendOctetCounted(buffer_, m);
            ends_.push_back(written_ + buffer_.size());
        }
        const IoStatus st = stream_.Write(buffer_);
        if (st != IoStatus::Ok) {
            Close(false);
            return Fail("cannot send to " + DescribeTarget(spec_) + ": " +
                        (st == IoStatus::Timeout ? "the server takes nothing (timed out)"
                                                 : "the connection was closed"));
        }
        written_ += buffer_.size();
        while (!ends_.empty() && ends_.front() + kRetainBytes <= written_) {
            ends_.pop_front();
            ++taken_;
        }
        return {};
    }

    uint64_t Taken() const override { return taken_; }
    uint64_t Window() const override { return UINT64_MAX; }

    Result<void> Await(std::chrono::milliseconds wait) override {
        if (!open_) return Fail("not connected");
        if (!stream_.WaitReadable(wait)) return {};
        // Syslog servers send nothing back: anything readable is the end.
        std::string ignored;
        const IoStatus st = stream_.Read(ignored, Clock::now());
        if (st == IoStatus::Ok || st == IoStatus::Timeout) return {};
        Close(false);
        return Fail(DescribeTarget(spec_) + " closed the connection");
    }

    bool Close(bool graceful) override {
        if (!open_) return ends_.empty();
        open_ = false;
        if (graceful && stream_.CloseGracefully(Clock::now() + kCloseTimeout)) {
            taken_ += ends_.size();
            ends_.clear();
            return true;
        }
        stream_.Close();
        return ends_.empty();
    }

private:
    ForwardSpec spec_;
    TargetStream stream_;
    bool open_ = false;
    uint64_t taken_ = 0;
    uint64_t written_ = 0;
    std::deque<uint64_t> ends_;  // where each message not yet taken ends
    std::string buffer_;
};

}  // namespace

std::unique_ptr<TargetConnection> MakeStreamConnection(const ForwardSpec& spec) {
    return std::make_unique<StreamConnection>(spec);
}

}  // namespace corvane::forward
