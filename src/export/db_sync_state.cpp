/*
 * Saves and restores the database export's sync state as a small line-based text file: a fixed
 * first line, then one keyed line per field, with texts in hex and numbers in decimal.
 * WriteDbSyncState writes the lines in a fixed order. ReadDbSyncState accepts them in any order
 * after the first line through ParseLine, and rejects the whole file on any unknown or malformed
 * line. TargetKey gives the hashed target that a state belongs to.
 */
#include "export/db_sync_state.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <charconv>

#include "base/number_text.h"
#include "base/text_fields.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace corvane {
namespace {

// Must be the file's first line exactly: ReadDbSyncState refuses any other first line, so changing
// it makes older state files unreadable.
constexpr std::string_view kMagic = "corvane-db-export 1";

// Texts go in hex: a message may hold any byte but LF, a name any byte.
std::string Hex(std::string_view text) {
    // Each byte becomes two lowercase digits, high nibble first: the byte 'A' (65) gives "41". The
    // output is always twice the input's length.
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

bool Unhex(std::string_view hex, std::string& out) {
    // An odd length cannot be whole bytes and is refused; out is cleared only after this check, so
    // it keeps its old content then.
    if (hex.size() % 2) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        // Exactly two characters are parsed in base 16, and end must land after both, so a pair
        // such as "4g" fails the whole text, not just that byte.
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) return false;
        out.push_back(static_cast<char>(value));
    }
    return true;
}

// Applies one split line to state. w[0] is the key and the field count must match it, so "rows 5
// 7" fails. Scalar keys overwrite on repeat, while each file line adds one entry.
bool ParseLine(const std::vector<std::string_view>& w, DbSyncState& state) {
    const std::string_view key = w[0];
    std::string text;
    if (key == "target" && w.size() == 2) return Unhex(w[1], state.target);
    if (key == "format" && w.size() == 2) return Unhex(w[1], state.dateFormat);
    if (key == "full" && w.size() == 2) return ReadNumber(w[1], state.fullSyncAt);
    if (key == "rows" && w.size() == 2) return ReadNumber(w[1], state.rows);
    // The key alone marks strays; the assigned true is also the result.
    if (key == "strays" && w.size() == 1) return state.strays = true;
    if (key == "probe" && w.size() == 5) {
        ExportRow row;
        if (!Unhex(w[1], row.occurrence) || !Unhex(w[2], row.priority) || !Unhex(w[3], row.host) ||
            !Unhex(w[4], row.message)) {
            return false;
        }
        state.probe = std::move(row);
        return true;
    }
    if (key == "file" && w.size() == 5) {
        SyncedFile file;
        if (!ReadNumber(w[1], file.device) || !ReadNumber(w[2], file.inode) ||
            !ReadNumber(w[3], file.offset) || !Unhex(w[4], file.name)) {
            return false;
        }
        state.files.push_back(std::move(file));
        return true;
    }
    return false;
}

}  // namespace

// SHA-256 of the connection text and table joined by a newline, given as 64 hex digits, so the
// state file never holds the connection text itself.
std::string TargetKey(const std::string& connectionText, const std::string& table) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const std::string input = connectionText + '\n' + table;
    EVP_Digest(input.data(), input.size(), out, &size, EVP_sha256(), nullptr);
    return Hex(std::string_view(reinterpret_cast<const char*>(out), size));
}

std::string DbSyncStatePath(const std::string& dataFolder) {
    return platform::JoinPath(dataFolder, "db-export.state");
}

bool ReadDbSyncState(const std::string& path, DbSyncState& state) {
    std::string bytes, why;
    int err = 0;
    // A missing or unreadable file reads as no state.
    if (!platform::ReadRegularFile(path, bytes, err, &why)) return false;
    std::string_view text = bytes;
    // Fields fill a local copy, so a refused file leaves the caller's state untouched.
    DbSyncState read;
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;  // a cut file is no state
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (first) {
            if (line != kMagic) return false;
            first = false;
            continue;
        }
        if (!ParseLine(SplitFields(line, ' '), read)) return false;
    }
    // An empty file, or one with only the first line, has no target and is refused.
    if (first || read.target.empty()) return false;
    state = std::move(read);
    return true;
}

Result<void> WriteDbSyncState(const std::string& path, const DbSyncState& state) {
    // Lines are written as magic, target, format, full and rows, then the optional strays and
    // probe lines, then one line per file in the vector's order, which reading keeps.
    std::string out(kMagic);
    out += "\ntarget " + Hex(state.target) + "\nformat " + Hex(state.dateFormat) + "\nfull " +
           std::to_string(state.fullSyncAt) + "\nrows " + std::to_string(state.rows) + "\n";
    if (state.strays) out += "strays\n";
    if (state.probe) {
        const ExportRow& p = *state.probe;
        out += "probe " + Hex(p.occurrence) + " " + Hex(p.priority) + " " + Hex(p.host) + " " +
               Hex(p.message) + "\n";
    }
    for (const SyncedFile& f : state.files) {
        out += "file " + std::to_string(f.device) + " " + std::to_string(f.inode) + " " +
               std::to_string(f.offset) + " " + Hex(f.name) + "\n";
    }
    return platform::PublishFile(path, out, true, nullptr);
}

// The result of unlink is ignored, so forgetting a state that was never written is no error.
void ForgetDbSyncState(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace corvane
