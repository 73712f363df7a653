/*
 * Applies one monitor-channel text to this process. Add and delete messages move a class counter
 * and reach the list target. An excluded-count message replaces the stored count.
 */
#include "monitor/monitor_message.h"

#include <string>

#include "monitor/monitor_context.h"

namespace corvane {

bool ApplyMonitorMessage(std::string_view text, MonitorContext& app, IEventListTarget& target) {
    std::optional<MonitorMessage> msg = ParseMonitorMessage(text);
    if (!msg) {
        // A text that is neither an add nor a delete may still be an excluded-count report;
        // anything else returns false.
        if (std::optional<ExcludedCount> excluded = ParseExcludedMessage(text)) {
            app.SetExcluded(std::move(*excluded));
            return true;
        }
        return false;
    }
    const int c = static_cast<int>(ClassifySeverity(msg->record.priority));
    if (msg->kind == MonitorKind::Add) {
        app.severityCounts[c].fetch_add(1, std::memory_order_relaxed);
        SettingsSnapshot settings = app.settings.Get();
        // The popup queue is fed only when alerts or a sound are set.
        if (settings->popupSeconds != 0 || !settings->soundFile.empty()) {
            app.popupQueue.Push(msg->record);
        }
        target.AddEvent(std::move(msg->record));
    } else {
        // The counter follows the engine whether or not the row is still shown.
        app.severityCounts[c].fetch_sub(1, std::memory_order_relaxed);
        target.DeleteEvent(std::move(msg->record));
    }
    return true;
}

}  // namespace corvane
