#include "export/export_worker.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "export/db_export.h"
#include "export/file_export.h"
#include "platform/thread_priority.h"

namespace corvane {

ExportJob ExportJob::ForFile(const std::string& dataFolder, const CCorvaneDoc& settings) {
    ExportJob job;
    job.fileExport = true;
    job.dataFolder = dataFolder;
    job.dateTimeFormat = settings.dateTimeFormat;
    job.exportCsv = settings.exportCsv != 0;
    job.textExportFolder = settings.textExportFolder;
    return job;
}

ExportJob ExportJob::ForDatabase(const std::string& dataFolder, const CCorvaneDoc& settings) {
    ExportJob job;
    job.databaseExport = true;
    job.dataFolder = dataFolder;
    job.dateTimeFormat = settings.dateTimeFormat;
    job.dbLocation = settings.dbLocation;
    return job;
}

namespace {

// Says on stderr (the journal, for the service) when an export starts to fail
// and when it works again, not at every interval.
void ReportOutcome(const char* kind, bool ok, bool cancelled, const std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::string> lastError;
    if (cancelled) return;
    std::lock_guard lock(mutex);
    std::string& last = lastError[kind];
    if (!ok && error != last) {
        std::fprintf(stderr, "corvane: %s export failed: %s\n", kind, error.c_str());
        last = error;
    } else if (ok && !last.empty()) {
        std::fprintf(stderr, "corvane: %s export works again\n", kind);
        last.clear();
    }
}

}  // namespace

void CSyslogThreadExport::Run(const ExportJob& job, const std::atomic<bool>* cancel) {
    platform::LowerCurrentThreadPriority();
    const bool cancelled = cancel && cancel->load();
    if (job.fileExport) {
        FileExportResult r =
            ExportToFile(job.dataFolder, job.textExportFolder,
                         job.exportCsv ? ExportFileFormat::Csv : ExportFileFormat::Text,
                         job.dateTimeFormat, cancel);
        ReportOutcome("file", r.ok, cancelled || (cancel && cancel->load()), r.error);
    }
    if (job.databaseExport) {
        DbExportResult r =
            ExportToDatabase(job.dataFolder, job.dbLocation, job.dateTimeFormat, job.table, cancel);
        ReportOutcome("database", r.ok, cancelled || (cancel && cancel->load()), r.error);
    }
}

}  // namespace corvane
