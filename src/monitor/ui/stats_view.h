#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "monitor/event_buckets.h"
#include "monitor/slot_scan.h"

class QBarSet;
class QChart;
class QChartView;
class QComboBox;
class QHorizontalBarSeries;
class QLabel;
class QSplitter;
class QStackedBarSeries;
class QTableWidget;
class QTimer;

namespace corvane {

class EventRows;
class EventStats;

// The Statistics tab of the Scan page: events per minute of the last hour
// and per hour of the last week, stacked by severity class, and the ten
// hosts and messages with the most events in the chosen range. Redrawn at
// most once a second while shown; each chart can be saved as a picture.
class CStatsView : public QWidget {
    Q_OBJECT
public:
    CStatsView(const EventRows& rows, const EventStats& stats, QWidget* parent = nullptr);
    ~CStatsView() override;

    // Redraws the two time charts for `now` and starts a new top-ten pass
    // when the events changed.
    void Refresh(int64_t now);
    // Starts a new top-ten pass over the events of the chosen range.
    void RecountTopLists(int64_t now);
    // Works a pending top-ten pass out now (tests, benchmarks).
    void FinishTopLists();
    bool SaveChart(QChartView* chart, const QString& path) const;
    QChartView* MinuteChart() const { return minutes_.view; }
    QChartView* HourChart() const { return hours_.view; }
    QChartView* TopHostsChart() const { return topHostsView_; }
    QSplitter* Splitter() const { return splitter_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    struct TimeChart {
        QChartView* view = nullptr;
        QChart* chart = nullptr;
        QStackedBarSeries* series = nullptr;
        std::array<QBarSet*, kSeverityClassCount> sets{};
        int64_t seconds = 60;
        int count = 60;
        int64_t shownBucket = -1;
        uint64_t shownVersion = ~uint64_t{0};
    };
    void BuildTimeChart(TimeChart& c, const QString& title, const char* name);
    void FillTimeChart(TimeChart& c, int64_t now);
    void TopSlice();
    void ShowTopLists();
    void ApplyScheme();
    QChartView* MakeView(QChart* chart, const char* name);

    const EventRows& rows_;
    const EventStats& stats_;
    TimeChart minutes_, hours_;
    QChartView* topHostsView_ = nullptr;
    QChart* topHostsChart_ = nullptr;
    QHorizontalBarSeries* topHostsSeries_ = nullptr;
    QTableWidget* topMessages_ = nullptr;
    QComboBox* range_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTimer* tick_ = nullptr;
    QTimer* slicer_ = nullptr;
    std::unique_ptr<TopScan> top_;
    uint64_t topVersion_ = ~uint64_t{0};
    int topRange_ = -1;
    qint64 topStartedMs_ = 0, topTookMs_ = 0;
};

}  // namespace corvane
