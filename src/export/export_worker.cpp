#include "export/export_worker.h"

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

void CSyslogThreadExport::Run(const ExportJob& job, const std::atomic<bool>* cancel) {
    platform::LowerCurrentThreadPriority();
    if (job.fileExport) {
        ExportToFile(job.dataFolder, job.textExportFolder,
                     job.exportCsv ? ExportFileFormat::Csv : ExportFileFormat::Text,
                     job.dateTimeFormat, cancel);
    }
    if (job.databaseExport) {
        ExportToDatabase(job.dataFolder, job.dbLocation, job.dateTimeFormat, job.table, cancel);
    }
}

}  // namespace corvane
