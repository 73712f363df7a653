/*
 * Reads the chosen log files into a ReportData and reports progress while doing so. The files are
 * first sized with stat, which gives both the progress range and the buffer reservation. Each
 * selected file is then read line by line, and every line is parsed and added. FinishLoading runs
 * before the data is returned, also after a stop.
 */
#include "reports/report_loader.h"

#include <sys/stat.h>

#include <unordered_set>

#include "engine/log_line.h"
#include "engine/log_store.h"
#include "platform/paths.h"

namespace corvane {

std::vector<std::string> LogNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& path : logstore::ListLogFiles(folder))
        names.push_back(platform::FileNameOf(path));
    return names;
}

ReportData LoadReport(const ReportRequest& request, const std::atomic<bool>& stop,
                      const ReportProgress& progress) {
    ReportData data(request.kind, request.dateFormat);
    const std::unordered_set<std::string> selected(request.selectedLogs.begin(),
                                                   request.selectedLogs.end());
    const auto files = logstore::ListLogFiles(request.dataFolder);
    // total covers every log and sets the progress range; selectedBytes covers only the chosen
    // logs and sets the reservation. A file that fails stat adds nothing here but is still read
    // below if it is selected.
    uint64_t total = 0, selectedBytes = 0;
    for (const auto& path : files) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        total += static_cast<uint64_t>(st.st_size);
        if (selected.count(platform::FileNameOf(path)))
            selectedBytes += static_cast<uint64_t>(st.st_size);
    }
    data.Reserve(selectedBytes);

    uint64_t done = 0;
    int shown = -1;
    auto report = [&](uint64_t position) {
        // Example: total 2000 and position 500 give 25. The cap at 100 matters because files can
        // grow past the size stat gave while they are read.
        int percent =
            total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(100, position * 100 / total));
        // shown makes progress fire only when the percentage grows, and 100 is held back so that
        // the call after the loop is the only one at 100.
        if (percent > shown) {
            shown = percent;
            if (progress && percent < 100) progress(percent);
        }
    };
    report(0);

    for (const auto& path : files) {
        if (stop.load(std::memory_order_relaxed)) break;
        if (!selected.count(platform::FileNameOf(path))) continue;
        // Read in chunks without a lock: the engine goes on appending.
        logstore::LineReader reader;
        if (!reader.Open(path)) continue;
        std::string_view line;
        while (!stop.load(std::memory_order_relaxed) && reader.Next(line)) {
            data.Add(ParseLogLine(line));
            // done holds the bytes of finished files, so adding the reader position gives a
            // position across all files.
            report(done + reader.position());
        }
        // The reader's own size is added rather than the stat size, since the file may have grown
        // in between.
        done += reader.size();
        report(done);
    }
    data.FinishLoading();
    if (progress) progress(100);
    return data;
}

}  // namespace corvane
