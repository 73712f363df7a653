#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "alerts/alert_clock.h"
#include "config/alert_settings.h"
#include "engine/engine_hooks.h"

namespace corvane {

// What a limited action held back in one window, for its digest.
struct Digest {
    std::string action;
    ActionLimit limit;
    std::string host;  // the sender, when the limit counts per host
    uint64_t held = 0;
    int64_t first = 0;  // receive times of the first and last held event
    int64_t last = 0;
    // The first events held (at most kDigestSamples), messages cut to
    // kSampleMessageBytes.
    std::vector<AcceptedEvent> samples;
};

// Flood control of actions: an action with an [[action_limit]] runs at most
// `runs` times per window of `minutes`, which starts at the first run; the
// firings beyond are held, counted and kept as samples, and when the window
// ends they make one digest. Without limits every firing runs, as ever.
// Engine thread only.
class FloodGate {
public:
    static constexpr size_t kDigestSamples = 50;
    static constexpr size_t kSampleMessageBytes = 1024;
    // Bytes of samples kept over all windows; beyond it digests still count
    // but list fewer events.
    static constexpr size_t kSampleBudget = 16 << 20;

    explicit FloodGate(AlertClock clock = {});

    void SetLimits(const std::vector<ActionLimit>& limits);
    bool Active() const { return !limits_.empty(); }

    // True when `action` may run now for `event` received at `time`; false
    // when the firing is held for the digest.
    bool Admit(const std::string& action, const AcceptedEvent& event, int64_t time);
    // The digests of windows that ended by `now` and held something; their
    // windows are closed.
    std::vector<Digest> TakeDigests(int64_t now);

private:
    struct Window {
        int64_t start = 0;
        int runs = 0;
        Digest digest;
        size_t sampleBytes = 0;
    };
    bool Ended(const Window& w, const ActionLimit& limit, int64_t now) const;
    void Close(std::unordered_map<std::string, Window>::iterator it);

    AlertClock clock_;
    std::unordered_map<std::string, ActionLimit> limits_;
    // Key: action name, a NUL, and the sender for per-host limits.
    std::unordered_map<std::string, Window> windows_;
    std::vector<Digest> closed_;
    size_t sampleBytes_ = 0;
    std::string key_;
    int64_t lastTaken_ = 0;
    bool opened_ = false;
};

}  // namespace corvane
