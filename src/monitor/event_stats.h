#pragma once

#include <cstdint>

#include "monitor/event_buckets.h"
#include "monitor/event_rows.h"
#include "monitor/host_table.h"

namespace corvane {

// The hosts table and the per-minute counts of the events list, fed by the
// list itself. Version() moves on every change, so views redraw only when
// something changed.
class EventStats : public IEventRowsObserver {
public:
    void RowAdded(const EventRowView& row) override;
    void RowRemoved(const EventRowView& row) override;
    void RowsCleared() override;

    const HostTable& Hosts() const { return hosts_; }
    const EventBuckets& Buckets() const { return buckets_; }
    uint64_t Version() const { return version_; }

private:
    HostTable hosts_;
    EventBuckets buckets_;
    uint64_t version_ = 0;
};

}  // namespace corvane
