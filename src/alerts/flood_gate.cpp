#include "alerts/flood_gate.h"

#include <utility>

namespace corvane {

FloodGate::FloodGate(AlertClock clock) : clock_(clock) {}

void FloodGate::SetLimits(const std::vector<ActionLimit>& limits) {
    std::unordered_map<std::string, ActionLimit> next;
    for (const ActionLimit& limit : limits) next.emplace(limit.action, limit);
    // Windows whose limit changed or went end now; what they held goes out.
    for (auto it = windows_.begin(); it != windows_.end();) {
        const auto was = limits_.find(it->second.digest.action);
        const auto is = next.find(it->second.digest.action);
        if (is == next.end() || was == limits_.end() || !(is->second == was->second)) {
            auto done = it++;
            Close(done);
        } else {
            ++it;
        }
    }
    limits_ = std::move(next);
}

bool FloodGate::Ended(const Window& w, const ActionLimit& limit, int64_t now) const {
    const int64_t seconds = clock_.Seconds(limit.minutes);
    // A clock set back by more than a window ends it too, rather than
    // stretching it. A smaller step back is no reason: a pass's clock reads a
    // second behind the receive time of an event taken just after a second
    // began.
    return now >= w.start + seconds || now < w.start - seconds;
}

void FloodGate::Close(std::unordered_map<std::string, Window>::iterator it) {
    sampleBytes_ -= it->second.sampleBytes;
    if (it->second.digest.held > 0) closed_.push_back(std::move(it->second.digest));
    windows_.erase(it);
}

bool FloodGate::Admit(const std::string& action, const AcceptedEvent& event, int64_t time) {
    if (limits_.empty()) return true;
    const auto limit = limits_.find(action);
    if (limit == limits_.end()) return true;
    const ActionLimit& l = limit->second;
    key_.assign(action);
    if (l.perHost) {
        key_ += '\0';
        key_ += event.address;
    }
    auto it = windows_.find(key_);
    if (it != windows_.end() && Ended(it->second, l, time)) {
        Close(it);
        it = windows_.end();
    }
    if (it == windows_.end()) {
        Window w;
        w.start = time;
        w.digest.action = action;
        w.digest.limit = l;
        if (l.perHost) w.digest.host = event.address;
        it = windows_.emplace(key_, std::move(w)).first;
        opened_ = true;
    }
    Window& w = it->second;
    if (w.runs < l.runs) {
        ++w.runs;
        return true;
    }
    Digest& d = w.digest;
    if (d.held == 0) d.first = time;
    d.last = time;
    ++d.held;
    if (d.samples.size() < kDigestSamples) {
        AcceptedEvent sample = event;
        if (sample.record.message.size() > kSampleMessageBytes) {
            // Cut before a character, never inside one.
            size_t cut = kSampleMessageBytes;
            while (cut > 0 &&
                   (static_cast<unsigned char>(sample.record.message[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            sample.record.message.resize(cut);
            sample.record.message += "...";
        }
        const size_t bytes = sample.record.message.size() + sample.record.host.size() + 64;
        if (sampleBytes_ + bytes <= kSampleBudget) {
            sampleBytes_ += bytes;
            w.sampleBytes += bytes;
            d.samples.push_back(std::move(sample));
        }
    }
    return false;
}

std::vector<Digest> FloodGate::TakeDigests(int64_t now) {
    // Passes come after every batch under load. Windows end at whole
    // seconds, so one look per second is enough unless windows opened since.
    if (now == lastTaken_ && closed_.empty() && !opened_) return {};
    lastTaken_ = now;
    opened_ = false;
    for (auto it = windows_.begin(); it != windows_.end();) {
        const auto limit = limits_.find(it->second.digest.action);
        if (limit == limits_.end() || Ended(it->second, limit->second, now)) {
            auto done = it++;
            Close(done);
        } else {
            ++it;
        }
    }
    return std::exchange(closed_, {});
}

}  // namespace corvane
