/*
 * Builds export jobs from the settings and runs them on the calling worker thread at lowered
 * priority. ForFile and ForDatabase each set just one kind of export. Run calls the file or
 * database export and passes its outcome to a reporter that is kept per kind for the life of the
 * process, so failure messages are throttled across runs.
 */
#include "export/export_worker.h"

#include "base/throttled_reporter.h"
#include "export/db_export.h"
#include "export/file_export.h"
#include "platform/thread_priority.h"

namespace corvane {

ExportJob ExportJob::ForFile(const std::string& dataFolder, const CCorvaneDoc& settings) {
    ExportJob job;
    job.fileExport = true;
    job.dataFolder = dataFolder;
    job.dateTimeFormat = settings.dateTimeFormat;
    // CSV when set, else tab-delimited text; Run picks the format from this flag.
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

// Says in the journal when an export starts to fail (again when its reason
// changes) and when it works again, not at every interval.
void ReportOutcome(ThrottledReporter& report, const char* kind, bool ok, bool cancelled,
                   const std::string& error) {
    // A cancelled run is reported neither as a failure nor as a recovery.
    if (cancelled) return;
    if (!ok) {
        report.Fail(std::string(kind) + " export failed: " + error, error);
    } else {
        report.Recover(std::string(kind) + " export works again");
    }
}

ThrottledReporter fileExportOutcome;
ThrottledReporter databaseExportOutcome;

}  // namespace

void CSyslogThreadExport::Run(const ExportJob& job, const std::atomic<bool>* cancel) {
    platform::LowerCurrentThreadPriority();
    // Cancel is read both before and after each export, so a cancel raised at either time
    // suppresses the report.
    const bool cancelled = cancel && cancel->load();
    if (job.fileExport) {
        const Result<size_t> r =
            ExportToFile(job.dataFolder, job.textExportFolder,
                         job.exportCsv ? ExportFileFormat::Csv : ExportFileFormat::Text,
                         job.dateTimeFormat, cancel);
        ReportOutcome(fileExportOutcome, "file", r.ok(), cancelled || (cancel && cancel->load()),
                      r.error());
    }
    if (job.databaseExport) {
        DbExportResult r =
            ExportToDatabase(job.dataFolder, job.dbLocation, job.dateTimeFormat, job.table, cancel);
        ReportOutcome(databaseExportOutcome, "database", r.ok,
                      cancelled || (cancel && cancel->load()), r.error);
    }
}

}  // namespace corvane
