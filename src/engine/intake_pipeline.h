#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/throttled_reporter.h"
#include "config/settings_store.h"
#include "engine/engine_hooks.h"
#include "engine/event_builder.h"
#include "engine/exclude_tally.h"
#include "engine/filters.h"
#include "engine/host_name_cache.h"
#include "engine/intake_batch.h"
#include "engine/intake_context.h"
#include "engine/log_batch.h"

namespace corvane {

struct EngineContext;

// What becomes of the messages every listener takes in: they gather in a
// batch, and each batch goes through the same steps, whichever listener
// brought its messages: settings recompilation, building (cleaning, filters,
// host names), storing, failure reporting, and the fan-out to the monitor and
// the event listeners.
class IntakePipeline : public IntakeSink {
public:
    IntakePipeline(const EngineContext& context, IMonitorSink& monitor);

    // Adds a message; a batch that is full is processed first.
    void Take(std::string_view bytes, const IpAddress& from, std::time_t received) override;
    uint64_t Taken() const override { return total_; }
    uint64_t Settled() const override { return settled_; }
    // Processes the messages gathered so far, and tries again lines that
    // wait for a log file.
    void Process();
    // Events that hooks raised go the road of received ones, never through
    // the filters.
    void DeliverRaised(const CCorvaneDoc& settings);
    // Counts what the exclude filters dropped and tells the monitor when due.
    void TallyExcluded(std::time_t now);
    // Lines wait for a log file's lock (the caller comes back soon).
    bool Waiting() const { return log_.waiting(); }
    // At the end: processes what is gathered and waits up to waitMs for the
    // log files to take what is left.
    void Finish(int waitMs);
    // Messages taken in since the last call.
    size_t TakeCount() {
        const size_t n = taken_;
        taken_ = 0;
        return n;
    }

private:
    SettingsSnapshot RecompileSettings();
    size_t Build(const CCorvaneDoc& settings);
    void Store();
    void ReportStore();
    // Everything built is settled once no line waits for its log file.
    void Settle() {
        if (log_.empty()) settled_ = built_;
    }
    void FanOut(size_t count, const CCorvaneDoc& settings);

    const EngineContext& context_;
    IMonitorSink& monitor_;
    IntakeBatch batch_;
    EventBuilder builder_;
    ExcludeTally excluded_;
    HostNameCache names_;
    LogBatch log_;
    std::vector<AcceptedEvent> accepted_;
    SettingsSnapshot compiledFor_;
    std::optional<CompiledFilters> filters_;
    ThrottledReporter storeFailures_;
    size_t taken_ = 0;
    uint64_t total_ = 0;    // messages taken
    uint64_t built_ = 0;    // of them, those gone through Build
    uint64_t settled_ = 0;  // of them, those stored or not to be stored
};

}  // namespace corvane
