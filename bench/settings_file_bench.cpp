// Settings file figures: archive write and read of a large settings object
// in memory, and a whole save (temporary file, sync, rename) and load.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/archive_settings.h"
#include "config/settings_file.h"

using namespace corvane;

namespace {

// Filter keys are unique per index, so each include and exclude map ends up with exactly filters
// entries, and actions gets actions entries.
CCorvaneDoc Large(int filters, int actions) {
    CCorvaneDoc doc;
    for (int i = 0; i < filters; ++i) {
        doc.includeFilters["include " + std::to_string(i)] =
            CFilterItem{"10.0.0." + std::to_string(i % 256), "32", "Local7", "*", "*disk*"};
        doc.excludeFilters["exclude " + std::to_string(i)] = CFilterItem{
            "255.255.255.255", "32", "none", "none", "*noise " + std::to_string(i) + "*"};
    }
    for (int i = 0; i < actions; ++i) {
        CActionItem a;
        a.runCommand = "/usr/bin/logger;-t corvane $message;;;;";
        a.mailRecipients = "admin@example.org;ops@example.org;";
        doc.actions["action " + std::to_string(i)] = a;
    }
    return doc;
}

template <class F>
double MillisPerRun(int runs, F f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count() / runs;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/corvane-settings-bench-XXXXXX";
    const std::string folder = ::mkdtemp(tmpl);
    // Three sizes: empty, moderate, and large.
    for (auto [filters, actions] : {std::pair{0, 0}, std::pair{100, 20}, std::pair{5000, 1000}}) {
        const CCorvaneDoc doc = Large(filters, actions);
        // The archive is serialized once up front, so the read runs all parse the same bytes.
        const std::string bytes = WriteSettingsArchive(doc);
        // The large case gets 20 runs and the others 500, keeping the total time bounded.
        const int runs = filters > 1000 ? 20 : 500;
        const double write = MillisPerRun(runs, [&] { (void)WriteSettingsArchive(doc); });
        const double read = MillisPerRun(runs, [&] {
            CCorvaneDoc back;
            (void)ReadSettingsArchive(bytes, back);
        });
        // A full save costs far more, so it runs runs / 10 + 1 times: 3 for the large case, 51
        // otherwise. Each save overwrites the same folder.
        const double save =
            MillisPerRun(runs / 10 + 1, [&] { (void)WriteSettingsFileIn(folder, doc); });
        const double load = MillisPerRun(runs, [&] {
            CCorvaneDoc back;
            (void)OnNewDocument(folder, back);
        });
        std::printf(
            "%5d+%5d filters, %4d actions, %8zu bytes: write %.3f ms, read %.3f ms, "
            "save with sync %.3f ms, load %.3f ms\n",
            filters, filters, actions, bytes.size(), write, read, save, load);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
