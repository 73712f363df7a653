#include "host/startup_load.h"

#include <array>
#include <string>

#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine/maintenance.h"
#include "host/app.h"
#include "monitor/event_rows.h"

namespace corvane {

StartupLoadResult LoadStoredEvents(CCorvaneApp& app, EventRows& rows, int64_t now) {
    StartupLoadResult result;
    for (auto& c : app.severityCounts) c.store(0);
    const RemovalRules rules = RemovalRules::From(*app.settings.Get());
    std::array<int, kSeverityClassCount> counts{};

    // The rewrite decides once per line, the lines appended while it runs
    // included, so the list and the file agree on what stays.
    auto keep = [&](std::string_view line) {
        const LogLineView ev = SplitLogLine(line);
        if (IsExpired(ev.time, ev.priority, now, rules)) {
            ++result.dropped;
            return false;
        }
        rows.PushTop(ev.time, ev.priority, ev.host, ev.message);
        ++counts[static_cast<int>(ClassifySeverity(ev.priority))];
        ++result.rows;
        return true;
    };

    logstore::RewriteOptions options;
    options.reformat = true;
    options.deleteEmpty = true;
    for (const std::string& path : logstore::ListLogFiles(app.dataFolder)) {
        const logstore::RewriteResult r = logstore::Rewrite(path, keep, options);
        if (!r.ok) continue;  // unreadable or not rewritable: left for the next start
        ++result.files;
        if (r.deleted) {
            ++result.filesDeleted;
        } else if (r.removed > 0) {
            ++result.filesRewritten;
        }
    }
    for (int c = 0; c < kSeverityClassCount; ++c) app.severityCounts[c].store(counts[c]);
    return result;
}

}  // namespace corvane
