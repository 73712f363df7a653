#pragma once

#include <QWidget>
#include <vector>

namespace corvane {

class EventStats;

// A small picture of the last hour beside the home page's counters: events
// per minute as a filled line, with the hour's total.
class CSparkline : public QWidget {
    Q_OBJECT
public:
    explicit CSparkline(const EventStats& stats, QWidget* parent = nullptr);

    // Takes the last 60 minutes up to `now`; repaints only when they changed.
    void Refresh(int64_t now);
    const std::vector<int>& Minutes() const { return minutes_; }
    int Total() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const EventStats& stats_;
    std::vector<int> minutes_;
};

}  // namespace corvane
