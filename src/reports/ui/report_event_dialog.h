#pragma once

#include <QDialog>

#include "engine/event_record.h"

namespace corvane {

// "Event Properties" with the single read-only page "Event" for one result.
class CSyslogReportsEvent : public QDialog {
    Q_OBJECT
public:
    CSyslogReportsEvent(const QString& date, const EventRecord& ev, QWidget* parent = nullptr);
};

}  // namespace corvane
