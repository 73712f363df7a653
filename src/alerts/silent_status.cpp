/*
 * Turns the silent-host rules and the senders read from the heard-hosts file into the home page's
 * status line and tooltip. DescribeSilentHosts keeps only the silent senders, orders them and
 * names a bounded number of them. HeardHostsReader caches the file and reads it again only when
 * stat shows it changed.
 */
#include "alerts/silent_status.h"

#include <sys/stat.h>

#include <algorithm>

#include "alerts/heard_hosts_file.h"

namespace corvane {

namespace {

// At most this many silent senders are named on the line, and at most kNamedInDetails in the
// tooltip; 53 silent senders give 50 tooltip lines and "and 3 more".
constexpr size_t kNamedInLine = 5;
constexpr size_t kNamedInDetails = 50;

// Singular only for exactly 1: "1 minute" but "0 minutes".
std::string Minutes(int64_t n) {
    return std::to_string(n) + (n == 1 ? " minute" : " minutes");
}

}  // namespace

SilentHostsStatus DescribeSilentHosts(const std::vector<SilentHostRule>& rules,
                                      std::vector<SilentHostWatch::Host> heard, int64_t now,
                                      AlertClock clock) {
    SilentHostsStatus status;
    if (rules.empty()) return status;
    std::vector<SilentHostWatch::Host> silent;
    for (auto& host : heard) {
        if (host.silent) silent.push_back(std::move(host));
    }
    if (silent.empty()) {
        status.text = heard.empty() ? "None silent (no host heard yet)"
                                    : "None silent (" + std::to_string(heard.size()) +
                                          (heard.size() == 1 ? " host" : " hosts") + " watched)";
        return status;
    }
    status.anySilent = true;
    // Oldest lastHeard first, so the longest silent sender leads; equal times fall back to the
    // address, so the order does not change between refreshes.
    std::sort(silent.begin(), silent.end(), [](const auto& a, const auto& b) {
        return a.lastHeard != b.lastHeard ? a.lastHeard < b.lastHeard : a.address < b.address;
    });
    auto silence = [&](const SilentHostWatch::Host& h) {
        // Clamped at 0, so a lastHeard later than `now` reads as 0 minutes rather than a negative
        // count.
        return Minutes(clock.Minutes(std::max<int64_t>(0, now - h.lastHeard)));
    };
    if (silent.size() == 1) {
        status.text = silent[0].address + ", silent for " + silence(silent[0]);
    } else {
        status.text = std::to_string(silent.size()) + " silent: ";
        for (size_t i = 0; i < silent.size() && i < kNamedInLine; ++i) {
            status.text += (i ? ", " : "") + silent[i].address;
        }
        if (silent.size() > kNamedInLine) status.text += ", ...";
    }
    for (size_t i = 0; i < silent.size() && i < kNamedInDetails; ++i) {
        status.details +=
            (i ? "\n" : "") + silent[i].address + ": no events for " + silence(silent[i]);
    }
    if (silent.size() > kNamedInDetails) {
        status.details += "\nand " + std::to_string(silent.size() - kNamedInDetails) + " more";
    }
    return status;
}

const std::vector<SilentHostWatch::Host>& HeardHostsReader::Read(const std::string& dataFolder) {
    struct stat st {};
    if (::stat(HeardHostsPath(dataFolder).c_str(), &st) != 0) {
        folder_ = dataFolder;
        // -1 matches no real file size, so the next successful stat always reads the file again.
        size_ = -1;
        hosts_.clear();
        return hosts_;
    }
    // The inode is compared too, so a file replaced by another with the same time and size is
    // still read again.
    if (dataFolder == folder_ && st.st_ino == inode_ && st.st_mtim.tv_sec == modified_ &&
        st.st_mtim.tv_nsec == modifiedNs_ && st.st_size == size_) {
        return hosts_;
    }
    folder_ = dataFolder;
    inode_ = st.st_ino;
    modified_ = st.st_mtim.tv_sec;
    modifiedNs_ = st.st_mtim.tv_nsec;
    size_ = st.st_size;
    hosts_ = ReadHeardHosts(dataFolder);
    return hosts_;
}

}  // namespace corvane
