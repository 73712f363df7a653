#include "host/startup_load.h"

#include <array>
#include <string>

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

    // Lines are put on the list while the file is held under its exclusive
    // lock, so the list and the file agree on what stays.
    auto keep = [&](std::string_view line) {
        EventRecord ev = ParseLogLine(line);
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
    for (const std::string& path : logstore::ListLogFiles(app.dataFolder)) {
        logstore::RewriteResult r = logstore::Rewrite(path, keep, options);
        if (!r.ok) continue;  // unreadable or not rewritable: left for the next start
        ++result.files;
        if (r.kept == 0 && r.removed == 0) {
            // An empty file is deleted under the lock, unless a line arrived
            // since: then that line is kept and shown.
            logstore::RewriteOptions again = options;
            again.alwaysRewrite = true;
            r = logstore::Rewrite(path, keep, again);
        }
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
