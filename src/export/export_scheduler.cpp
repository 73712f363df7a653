/*
 * Starts the file and database exports on worker threads when their intervals fall due. Each kind
 * has a Slot with its last start, its thread and a running flag the worker clears when done. The
 * destructor raises the shared cancel flag before joining.
 */
#include "export/export_scheduler.h"

namespace corvane {

bool ExportDue(int64_t now, int64_t lastStart, int intervalMinutes) {
    // A clock set back before the last start makes the export due at once. Otherwise, with
    // interval 15 and lastStart 1000, it is due from now 1900.
    if (now < lastStart) return true;
    return now - lastStart >= static_cast<int64_t>(intervalMinutes) * 60;
}

CExportScheduler::CExportScheduler(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

CExportScheduler::~CExportScheduler() {
    cancel_ = true;
    WaitForWorkers();
}

void CExportScheduler::WaitForWorkers() {
    for (Slot* slot : {&file_, &database_}) {
        if (slot->thread.joinable()) slot->thread.join();
    }
}

void CExportScheduler::StartIfDue(Slot& slot, int64_t now, int intervalMinutes, ExportJob job) {
    if (slot.running || !ExportDue(now, slot.lastStart, intervalMinutes)) return;
    slot.lastStart = now;
    // Assigning to a joinable std::thread would end the program, so the finished thread is joined
    // first.
    if (slot.thread.joinable()) slot.thread.join();  // finished: running is false
    // Set before the thread starts, so a pass in between never starts a second run.
    slot.running = true;
    slot.thread = std::thread([this, &slot, job = std::move(job)] {
        CSyslogThreadExport::Run(job, &cancel_);
        slot.running = false;
    });
}

void CExportScheduler::OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink&) {
    if ((settings.exportText || settings.exportCsv) && !file_.running &&
        ExportDue(now, file_.lastStart, settings.textExportInterval)) {
        StartIfDue(file_, now, settings.textExportInterval,
                   ExportJob::ForFile(dataFolder_, settings));
    }
    if ((settings.exportSql || settings.exportAccess) && !database_.running &&
        ExportDue(now, database_.lastStart, settings.dbExportInterval)) {
        StartIfDue(database_, now, settings.dbExportInterval,
                   ExportJob::ForDatabase(dataFolder_, settings));
    }
}

}  // namespace corvane
