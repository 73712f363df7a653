/*
 * Runs the server side of RELP on top of the frame reader: each complete frame is checked against
 * the session's state, syslog data goes on to the sink, and an answer is queued. Answer releases
 * queued answers in arrival order as the intake settles messages.
 */
#include "engine/relp_session.h"

namespace corvane {

namespace {
constexpr std::string_view kOpened =
    "200 OK\nrelp_version=0\nrelp_software=corvane," CORVANE_VERSION ",\ncommands=syslog";
}  // namespace

bool RelpSession::Feed(std::string_view bytes, FrameSink& sink) {
    if (!error_.empty()) return false;
    // Errors set by Take are kept as they are; only a reader error gets this prefix.
    const bool ok = reader_.Feed(bytes, [&](const RelpFrame& f) { Take(f, sink); });
    if (!ok && error_.empty()) error_ = "it sent no RELP: " + reader_.Error();
    return error_.empty();
}

void RelpSession::Take(const RelpFrame& f, FrameSink& sink) {
    if (!error_.empty()) return;
    if (closed_) {
        error_ = "it sent \"" + std::string(f.command) + "\" after \"close\"";
        return;
    }
    Kind kind = Kind::Unknown;
    if (f.command == "open") {
        kind = Kind::Open;
        open_ = true;
    } else if (f.command == "syslog") {
        if (!open_) {
            error_ = "it sent \"syslog\" before \"open\"";
            return;
        }
        kind = Kind::Syslog;
        sink.OnFrame(f.data);
        if (f.cut) ++cut_;
    } else if (f.command == "close") {
        kind = Kind::Close;
        closed_ = true;
    } else if (f.command == "rsp") {
        // Queuing nothing here means a client's rsp is never answered.
        return;  // a client's answer to a hint of ours; nothing waits for it
    }
    // Every command, syslog or not, waits for the intake count read now, so no answer overtakes
    // one owed for an earlier message.
    owed_.push_back({f.txnr, intake_.Taken(), kind});
}

size_t RelpSession::TakeCutFrames() {
    const size_t n = cut_;
    cut_ = 0;
    return n;
}

void RelpSession::Answer(uint64_t settled, std::string& out) {
    // Stops at the first entry not yet settled even when later ones are, which keeps answers in
    // command order.
    while (!owed_.empty() && owed_.front().upTo <= settled) {
        const Owed& o = owed_.front();
        switch (o.kind) {
            case Kind::Open:
                AppendRelpFrame(out, o.txnr, "rsp", kOpened);
                break;
            case Kind::Syslog:
                AppendRelpFrame(out, o.txnr, "rsp", "200 OK");
                break;
            case Kind::Close:
                AppendRelpFrame(out, o.txnr, "rsp", "");
                break;
            case Kind::Unknown:
                AppendRelpFrame(out, o.txnr, "rsp", "500 command not supported");
                break;
        }
        owed_.pop_front();
    }
}

}  // namespace corvane
