#pragma once

#include <QObject>

#include "engine/event_deletion.h"

namespace corvane {

class CCorvaneApp;
class EventsModel;

// Keeps the window in step after a page removed stored events: lowers the
// severity counter of each and drops its row from the events list.
class StoredEventsSync : public QObject, public IStoredEventsListener {
    Q_OBJECT
public:
    StoredEventsSync(CCorvaneApp& app, EventsModel& events, QObject* parent);
    void OnStoredEventsDeleted(const std::vector<EventRecord>& removed) override;

private:
    CCorvaneApp& app_;
    EventsModel& events_;
};

}  // namespace corvane
