/*
 * Builds the paths of the forwarding state file and of each target's queue folder, and turns the
 * engine's per-target status into tab-separated text and back. FormatForwardState writes a header
 * line (magic text and write time) and then one escaped line per target. ParseForwardState rejects
 * a bad header but skips target lines it cannot read. The window reads the file with
 * ReadForwardState, judges its age with StateIsFresh, and renders it with TargetStateText and
 * ForwardingSummary.
 */
#include "forward/forward_state.h"

#include "base/number_text.h"
#include "base/text_fields.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace corvane::forward {

namespace {

constexpr std::string_view kMagic = "corvane-forward-state 1";

// Only backslash, tab, LF and CR are escaped, so a field never holds the field separator or a line
// end. Unescape reverses this: a tab becomes backslash followed by t, and back.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\\':
                out.append("\\\\");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                out.push_back(c);
        }
    }
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end is kept as is. After a backslash, any character other
        // than t, n or r stands for itself, so a doubled backslash gives one.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return out;
}

}  // namespace

std::string ForwardFolder(const std::string& dataFolder) {
    return platform::JoinPath(dataFolder, "forward");
}

std::string ForwardStatePath(const std::string& dataFolder) {
    return platform::JoinPath(ForwardFolder(dataFolder), "state");
}

std::string QueueFolder(const std::string& dataFolder, const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string folder = "queue-";
    // Every byte outside letters, digits, '-' and '_' becomes '%' plus two uppercase hex digits.
    // '%' itself is encoded too, so two names can never give one folder. For example, "a b"
    // becomes "queue-a%20b".
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
            folder.push_back(static_cast<char>(c));
        } else {
            folder.push_back('%');
            folder.push_back(hex[c >> 4]);
            folder.push_back(hex[c & 15]);
        }
    }
    return platform::JoinPath(ForwardFolder(dataFolder), folder);
}

std::string FormatForwardState(const ForwardState& state) {
    std::string out(kMagic);
    out.push_back('\t');
    // The header line must split into exactly two fields, magic and time, or ParseForwardState
    // rejects the whole text.
    out.append(std::to_string(state.written));
    out.push_back('\n');
    for (const TargetStatus& t : state.targets) {
        AppendEscaped(out, t.name);
        out.push_back('\t');
        AppendEscaped(out, t.description);
        // The field order is name, description, connected flag, queued, dropped, sent,
        // lastErrorTime, lastError: eight fields, the count the parser demands.
        out.append(t.connected ? "\t1\t" : "\t0\t");
        out.append(std::to_string(t.queued));
        out.push_back('\t');
        out.append(std::to_string(t.dropped));
        out.push_back('\t');
        out.append(std::to_string(t.sent));
        out.push_back('\t');
        out.append(std::to_string(t.lastErrorTime));
        out.push_back('\t');
        AppendEscaped(out, t.lastError);
        out.push_back('\n');
    }
    return out;
}

bool ParseForwardState(std::string_view text, ForwardState& out) {
    const size_t firstEnd = text.find('\n');
    // Without any newline, firstEnd is npos and the whole text is taken as the header.
    const auto head = SplitFields(text.substr(0, firstEnd), '\t');
    // The result is parsed into a local and moved into `out` only on success, so a rejected text
    // leaves `out` untouched.
    ForwardState state;
    if (head.size() != 2 || head[0] != kMagic || !ReadNumber(head[1], state.written)) return false;
    text = firstEnd == std::string_view::npos ? std::string_view() : text.substr(firstEnd + 1);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto f = SplitFields(line, '\t');
        TargetStatus t;
        // A target line with the wrong field count, a flag other than "0"/"1", or a bad number is
        // dropped without failing the parse.
        if (f.size() != 8 || (f[2] != "0" && f[2] != "1") || !ReadNumber(f[3], t.queued) ||
            !ReadNumber(f[4], t.dropped) || !ReadNumber(f[5], t.sent) ||
            !ReadNumber(f[6], t.lastErrorTime)) {
            continue;
        }
        t.name = Unescape(f[0]);
        t.description = Unescape(f[1]);
        t.connected = f[2] == "1";
        t.lastError = Unescape(f[7]);
        state.targets.push_back(std::move(t));
    }
    out = std::move(state);
    return true;
}

bool StateIsFresh(const ForwardState& state, int64_t now) {
    // Fresh when written is at most 15 seconds before now and at most 60 seconds after it. With
    // now=1000, written=990 gives 10 and -10 (fresh); written=980 gives 20 (stale).
    return now - state.written <= 15 && state.written - now <= 60;
}

std::string TargetStateText(const TargetStatus* status, bool fresh) {
    // A missing status and a stale report read alike, since an old report tells nothing about the
    // present.
    if (!status || !fresh) return "Waiting for the engine";
    if (status->connected) return "Connected";
    if (status->lastError.empty()) return "Not connected";
    return "Not connected: " + status->lastError;
}

std::string ForwardingSummary(const std::vector<ForwardSpec>& configured, const ForwardState* state,
                              int64_t now) {
    if (configured.empty()) return "Do not use forwarding";
    const bool fresh = state && StateIsFresh(*state, now);
    const std::string targets =
        configured.size() == 1 ? "1 target" : std::to_string(configured.size()) + " targets";
    if (!fresh) return "Forwarding to " + targets + ", waiting for the engine";
    size_t down = 0;
    uint64_t queued = 0, dropped = 0;
    std::string firstDown;
    for (const ForwardSpec& spec : configured) {
        const TargetStatus* found = nullptr;
        // There is no break, so if several statuses share a name, the last one wins.
        for (const TargetStatus& t : state->targets) {
            if (t.name == spec.name) found = &t;
        }
        // A configured target absent from the report counts as down but adds nothing to the queued
        // and dropped totals.
        if (!found || !found->connected) {
            if (firstDown.empty()) firstDown = spec.name;
            ++down;
        }
        if (found) {
            queued += found->queued;
            dropped += found->dropped;
        }
    }
    std::string text = "Forwarding to " + targets;
    if (down == 0) {
        text += ", all connected";
    } else if (down == configured.size() && down > 1) {
        text += ", none connected";
    } else {
        text += ", \"" + firstDown + "\" not connected";
        if (down > 1) text += " (and " + std::to_string(down - 1) + " more)";
    }
    if (queued > 0) text += ", " + std::to_string(queued) + " events queued";
    if (dropped > 0) text += ", " + std::to_string(dropped) + " dropped";
    return text;
}

bool ReadForwardState(const std::string& dataFolder, ForwardState& out) {
    std::string bytes, why;
    int err = 0;
    // The error text and code are discarded; a read failure and a parse failure both just give
    // false.
    if (!platform::ReadRegularFile(ForwardStatePath(dataFolder), bytes, err, &why)) return false;
    return ParseForwardState(bytes, out);
}

}  // namespace corvane::forward
