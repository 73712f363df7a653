// RELP targets: every message is a "syslog" command that the server
// acknowledges with "rsp 200"; a message leaves the queue only then. The
// client is small and keeps its own window, because the queue has to know
// exactly which messages the server took.
#include <deque>

#include "engine/relp_frame.h"
#include "forward/target_connection.h"
#include "forward/target_stream.h"

namespace corvane::forward {

namespace {

// A server that acknowledges nothing for this long is taken as gone.
constexpr auto kAckTimeout = std::chrono::seconds(30);
// Reported through Window() as the number of messages that may await acknowledgment at once.
constexpr uint64_t kWindow = 65536;
constexpr std::string_view kOffers =
    "relp_version=0\nrelp_software=corvane," CORVANE_VERSION ",\ncommands=syslog";

class RelpConnection : public TargetConnection {
public:
    explicit RelpConnection(ForwardSpec spec) : spec_(std::move(spec)) {}
    ~RelpConnection() override { Close(false); }

    // The object is reused across reconnects, so every session field is reset. The open command
    // takes txnr 1, and the first syslog takes 2. kConnectTimeout covers both the connect and the
    // server's answer to open.
    Result<void> Open() override {
        Close(false);
        reader_ = RelpFrameReader();
        pending_.clear();
        taken_ = 0;
        txnr_ = 1;
        opened_ = false;
        failure_.clear();
        const auto deadline = Clock::now() + kConnectTimeout;
        Result<void> opened = stream_.Open(spec_, deadline);
        if (!opened) return opened;
        open_ = true;
        std::string frame;
        const uint32_t openTxnr = NextTxnr();
        AppendRelpFrame(frame, openTxnr, "open", kOffers);
        if (stream_.Write(frame, deadline) != IoStatus::Ok) {
            return Break("cannot open a RELP session with " + DescribeTarget(spec_));
        }
        // Ends only when Take sees the answer to open, or ReadSome breaks the session. Past the
        // deadline, that break reports "did not answer".
        while (!opened_) {
            Result<void> read = ReadSome(deadline);
            if (!read) return read;
        }
        lastProgress_ = Clock::now();
        return {};
    }

    Result<void> Send(std::span<const std::string_view> messages) override {
        // Takes in acknowledgments already waiting and fails early if the server has closed.
        Result<void> idle = Await(std::chrono::milliseconds(0));
        if (!idle) return idle;
        buffer_.clear();
        for (std::string_view m : messages) {
            const uint32_t txnr = NextTxnr();
            AppendRelpFrame(buffer_, txnr, "syslog", m);
            // Each message waits unacknowledged, in send order.
            pending_.push_back({txnr, false});
        }
        // When nothing was pending before, the 30-second acknowledgment clock starts from this
        // send, not from the last acknowledgment long ago.
        if (pending_.size() == messages.size()) lastProgress_ = Clock::now();
        if (stream_.Write(buffer_) != IoStatus::Ok) {
            return Break("cannot send to " + DescribeTarget(spec_));
        }
        return {};
    }

    // Messages acknowledged in order since the last Open.
    uint64_t Taken() const override { return taken_; }
    uint64_t Window() const override { return kWindow; }

    Result<void> Await(std::chrono::milliseconds wait) override {
        // After a Break, every later call reports the stored reason.
        if (!open_) return Fail(failure_.empty() ? "not connected" : failure_);
        if (stream_.WaitReadable(wait)) {
            Result<void> read = ReadSome(Clock::now());
            if (!read) return read;
        }
        // Only pending messages can time out; an idle session stays open.
        if (!pending_.empty() && Clock::now() - lastProgress_ > kAckTimeout) {
            return Break(DescribeTarget(spec_) + " acknowledged nothing for 30 seconds");
        }
        return {};
    }

    // A graceful close waits up to kCloseTimeout, polling every 100 ms, for all acknowledgments.
    // It sends "close" only if none are missing. The return value tells the caller whether every
    // sent message was taken.
    bool Close(bool graceful) override {
        if (!open_) return pending_.empty();
        if (graceful) {
            const auto deadline = Clock::now() + kCloseTimeout;
            while (open_ && !pending_.empty() && Clock::now() < deadline) {
                if (stream_.WaitReadable(std::chrono::milliseconds(100)) &&
                    !ReadSome(Clock::now())) {
                    break;
                }
            }
            if (open_ && pending_.empty()) {
                std::string frame;
                closeTxnr_ = NextTxnr();
                AppendRelpFrame(frame, closeTxnr_, "close", "");
                if (stream_.Write(frame, deadline) == IoStatus::Ok) {
                    // Ends when Take handles the answer to close (open_ false, closeTxnr_ 0) or
                    // ReadSome fails, for example "no answer to close" at the deadline.
                    while (open_ && closeTxnr_ != 0 && ReadSome(deadline)) {
                    }
                }
            }
        }
        if (open_) stream_.Close();
        open_ = false;
        closeTxnr_ = 0;
        return pending_.empty();
    }

private:
    struct Pending {
        uint32_t txnr;
        bool acked;
    };

    // Wraps from 999999999 to 1 and never issues 0, so closeTxnr_ can use 0 for "no close
    // pending".
    uint32_t NextTxnr() {
        const uint32_t t = txnr_;
        txnr_ = txnr_ >= 999999999 ? 1 : txnr_ + 1;
        return t;
    }

    // Ends the session for `why`, which later calls report too.
    Failure Break(const std::string& why) {
        failure_ = why;
        stream_.Close();
        open_ = false;
        return Fail(why);
    }

    // Reads what the server sent (waiting until `deadline` for at least one
    // byte) and takes in its responses.
    Result<void> ReadSome(Clock::time_point deadline) {
        std::string bytes;
        const IoStatus st = stream_.Read(bytes, deadline);
        // A timeout before the deadline is simply no data yet. Await passes now as the deadline,
        // so on an open session with no close pending, an empty read returns success.
        if (st == IoStatus::Timeout) {
            if (Clock::now() < deadline) return {};
            if (!opened_) return Break(DescribeTarget(spec_) + " did not answer");
            if (closeTxnr_ == 0) return {};
            return Break("no answer to close");
        }
        if (st != IoStatus::Ok) {
            return Break(DescribeTarget(spec_) + " closed the RELP session");
        }
        std::string why;
        // One read may hold several frames. Take keeps the first problem in why and ignores the
        // frames after it.
        const bool ok = reader_.Feed(bytes, [&](const RelpFrame& f) { Take(f, why); });
        if (!ok) return Break(DescribeTarget(spec_) + " sent no RELP: " + reader_.Error());
        if (!why.empty()) return Break(why);
        return {};
    }

    void Take(const RelpFrame& f, std::string& why) {
        if (!why.empty()) return;
        if (f.command == "serverclose") {
            why = DescribeTarget(spec_) + " closed the RELP session";
            return;
        }
        if (f.command != "rsp") {
            why = DescribeTarget(spec_) + " sent an unexpected \"" + std::string(f.command) + "\"";
            return;
        }
        // The answer to close ends the session before its status is looked at.
        if (closeTxnr_ != 0 && f.txnr == closeTxnr_) {
            closeTxnr_ = 0;
            stream_.Close();
            open_ = false;
            return;
        }
        const int status = RelpStatus(f.data);
        // While the session is not yet open, the first rsp is taken as the answer to open; its
        // txnr is not checked.
        if (!opened_) {
            if (status != 200) {
                why = DescribeTarget(spec_) + " refused the RELP session: " +
                      std::string(f.data.substr(0, f.data.find('\n')));
                return;
            }
            opened_ = true;
            return;
        }
        if (status != 200) {
            why = DescribeTarget(spec_) +
                  " refused a message: " + std::string(f.data.substr(0, f.data.find('\n')));
            return;
        }
        // Servers answer in order, so the first pending one is nearly always it.
        for (Pending& p : pending_) {
            if (p.txnr == f.txnr) {
                p.acked = true;
                break;
            }
        }
        // Only a run of acknowledged messages at the front leaves. For example, with 5, 6 and 7
        // pending, an rsp for 6 pops nothing; a later rsp for 5 pops 5 and 6, and taken_ grows by
        // 2. An rsp matching no txnr changes nothing.
        while (!pending_.empty() && pending_.front().acked) {
            pending_.pop_front();
            ++taken_;
            lastProgress_ = Clock::now();
        }
    }

    ForwardSpec spec_;
    TargetStream stream_;
    RelpFrameReader reader_;
    std::deque<Pending> pending_;
    std::string buffer_;
    std::string failure_;
    Clock::time_point lastProgress_;
    uint64_t taken_ = 0;
    uint32_t txnr_ = 1;
    // 0: no close awaiting its answer.
    uint32_t closeTxnr_ = 0;
    bool open_ = false;
    // open_ means the stream is connected; opened_ means the server accepted the RELP open.
    bool opened_ = false;
};

}  // namespace

std::unique_ptr<TargetConnection> MakeRelpConnection(const ForwardSpec& spec) {
    return std::make_unique<RelpConnection>(spec);
}

}  // namespace corvane::forward
