#include "mainwnd/stored_events_sync.h"

#include "host/app.h"
#include "monitor/ui/events_model.h"

namespace corvane {

StoredEventsSync::StoredEventsSync(CCorvaneApp& app, EventsModel& events, QObject* parent)
    : QObject(parent), app_(app), events_(events) {
    // Other pages find the frame's one instance by this name.
    setObjectName("storedEventsSync");
}

void StoredEventsSync::OnStoredEventsDeleted(const std::vector<EventRecord>& removed) {
    // Rows still queued by the monitor readers must be in the list to be found.
    events_.FlushPending();
    for (const auto& ev : removed) {
        app_.severityCounts[static_cast<size_t>(ClassifySeverity(ev.priority))].fetch_sub(1);
        events_.RemoveEvent(ev);
    }
}

}  // namespace corvane
