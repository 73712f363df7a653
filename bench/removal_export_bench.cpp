// Removal pass and file exports over 1,000,000 stored events.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench_events.h"
#include "engine/maintenance.h"
#include "export/file_export.h"

using namespace corvane;

int main(int argc, char** argv) {
    // The optional first argument sets the event count. strtoul yields 0 for non-numeric text.
    size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    // A fixed "now" keeps the expiry cutoff, and so the removal counts, the same from run to run.
    const int64_t now = 1720000000;
    std::string data = bench::MakeTempFolder("corvane-bench-data");
    std::string out = bench::MakeTempFolder("corvane-bench-out");
    // 30 * 86400 is 2,592,000 seconds, thirty days.
    bench::GenerateEvents(data, count, 30, now, 0.10, 30 * 86400);
    std::printf("%zu events in 30 daily files\n", count);

    // Both exports run before removal, so they read the full generated set.
    for (auto format : {ExportFileFormat::Text, ExportFileFormat::Csv}) {
        bench::Stopwatch watch;
        const Result<size_t> result = ExportToFile(data, out, format, "%d.%m.%Y %H:%M:%S");
        std::printf("%s export: %.3f s (%zu rows, %s)\n",
                    format == ExportFileFormat::Csv ? "CSV" : "text", watch.Seconds(),
                    result.value_or(0), result.ok() ? "ok" : "FAILED");
    }
    RemovalRules rules{};
    // Every rule slot gets the same limit, 30 days.
    rules.age.fill(30);
    rules.unit.fill(kUnitDays);
    bench::Stopwatch removal;
    RemovalResult removed = RemoveExpiredEvents(data, rules, now, nullptr);
    std::printf("removal pass: %.3f s (%zu removed, %zu kept, %zu files rewritten)\n",
                removal.Seconds(), removed.linesRemoved, removed.linesKept, removed.filesChanged);

    // The second pass runs over data the first pass already pruned, timing the case where nothing
    // expires.
    bench::Stopwatch again;
    RemoveExpiredEvents(data, rules, now, nullptr);
    std::printf("removal pass, nothing to remove: %.3f s\n", again.Seconds());

    std::filesystem::remove_all(data);
    std::filesystem::remove_all(out);
    return 0;
}
