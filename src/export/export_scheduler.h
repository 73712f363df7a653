#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/engine_hooks.h"
#include "export/export_worker.h"

namespace corvane {

// The engine's file and database export schedules. A due export starts a
// worker and the engine goes on at once. An export that falls due while the
// previous one of its kind still runs waits for it to end, so two runs of a
// kind never interleave.
class CExportScheduler : public IPassTask {
public:
    explicit CExportScheduler(std::string dataFolder);
    ~CExportScheduler() override;  // asks running workers to stop and joins them
    CExportScheduler(const CExportScheduler&) = delete;
    CExportScheduler& operator=(const CExportScheduler&) = delete;

    void OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink& monitor) override;

    // Waits for running workers (tests and benchmarks).
    void WaitForWorkers();

private:
    struct Slot {
        int64_t lastStart = 0;
        std::thread thread;
        std::atomic<bool> running{false};
    };
    void StartIfDue(Slot& slot, int64_t now, int intervalMinutes, ExportJob job);

    std::string dataFolder_;
    Slot file_;
    Slot database_;
    std::atomic<bool> cancel_{false};
};

// True when an export with this interval is due: at least the interval has
// passed since the last start, or the clock went back past it.
bool ExportDue(int64_t now, int64_t lastStart, int intervalMinutes);

}  // namespace corvane
