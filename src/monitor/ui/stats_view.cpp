/*
 * Shows two stacked bar charts of events over time, taken from the stats buckets, plus a top-ten
 * host chart and a top-ten message table, taken from a TopScan over the event rows. While the view
 * is shown, a one-second tick redraws each time chart, but only when its current bucket or the
 * stats version changed. The tick also starts a new top-ten pass when needed. Each pass runs in
 * slices of about 10 ms on a zero-interval timer, so the GUI stays responsive, and passes are
 * spaced by how long the previous one took. Chart colours follow the palette and are applied again
 * when it changes.
 */
#include "monitor/ui/stats_view.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <ctime>

#include "common/ui/tones.h"
#include "monitor/event_stats.h"

namespace corvane {

namespace {

// The order matches the SeverityClass values: index k names bar set k and picks its colour in
// ApplyScheme.
const char* const kClassNames[kSeverityClassCount] = {"Emergency",   "Alert",   "Critical",
                                                      "Error",       "Warning", "Notice",
                                                      "Information", "Debug",   "Unknown"};
// Seconds looked back for each entry of the range combo box, in the same order as its items.
const int64_t kRangeSeconds[] = {3600, 86400, 7 * 86400};
// The time one TopSlice call may spend before yielding to the event loop.
constexpr qint64 kSliceMs = 10;

// Returns the first value axis on the vertical side, or null if the chart has none.
QValueAxis* CountAxis(QChart* chart) {
    for (QAbstractAxis* a : chart->axes(Qt::Vertical)) {
        if (auto* v = qobject_cast<QValueAxis*>(a)) return v;
    }
    return nullptr;
}

}  // namespace

CStatsView::CStatsView(const EventRows& rows, const EventStats& stats, QWidget* parent)
    : QWidget(parent), rows_(rows), stats_(stats) {
    setObjectName("statsView");
    // The minute chart is 60 buckets of 60 s. The hour chart is 168 buckets of 3600 s, which is
    // seven days.
    minutes_.seconds = 60;
    minutes_.count = 60;
    hours_.seconds = 3600;
    hours_.count = 168;
    BuildTimeChart(minutes_, "Events per minute, last hour", "minuteChart");
    BuildTimeChart(hours_, "Events per hour, last week", "hourChart");

    topHostsChart_ = new QChart;
    topHostsChart_->setTitle("Top 10 hosts");
    topHostsChart_->legend()->hide();
    topHostsSeries_ = new QHorizontalBarSeries;
    topHostsChart_->addSeries(topHostsSeries_);
    topHostsView_ = MakeView(topHostsChart_, "topHostsChart");

    topMessages_ = new QTableWidget(0, 2, this);
    topMessages_->setObjectName("topMessages");
    topMessages_->setHorizontalHeaderLabels({"Events", "Top 10 messages"});
    topMessages_->verticalHeader()->hide();
    topMessages_->horizontalHeader()->setStretchLastSection(true);
    topMessages_->horizontalHeader()->resizeSection(0, 70);
    topMessages_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    topMessages_->setSelectionBehavior(QAbstractItemView::SelectRows);
    topMessages_->setWordWrap(false);

    range_ = new QComboBox(this);
    range_->setObjectName("statsRange");
    range_->addItems({"Last hour", "Last day", "Last week"});
    range_->setCurrentIndex(1);
    // Changing the range starts a pass at once. Any pass still running is replaced when top_ is
    // reassigned.
    connect(range_, &QComboBox::currentIndexChanged, this,
            [this] { RecountTopLists(static_cast<int64_t>(std::time(nullptr))); });
    auto* save = new QPushButton("Save Charts...", this);
    save->setObjectName("statsSave");
    save->setToolTip("Save a chart as a PNG picture");
    // Lists all three charts by title. The suggested file name is the view's object name plus
    // ".png".
    connect(save, &QPushButton::clicked, this, [this, save] {
        QMenu menu(this);
        for (QChartView* v : {minutes_.view, hours_.view, topHostsView_}) {
            menu.addAction(v->chart()->title(), this, [this, v] {
                const QString path = QFileDialog::getSaveFileName(
                    this, "Save Chart", v->objectName() + ".png", "PNG picture (*.png)");
                if (!path.isEmpty()) SaveChart(v, path);
            });
        }
        menu.exec(save->mapToGlobal(QPoint(0, save->height())));
    });

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName("statsSplitter");
    auto* timeRow = new QWidget(splitter_);
    auto* timeLayout = new QHBoxLayout(timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->addWidget(minutes_.view, 1);
    timeLayout->addWidget(hours_.view, 1);
    auto* topRow = new QWidget(splitter_);
    auto* topLayout = new QHBoxLayout(topRow);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(topHostsView_, 2);
    topLayout->addWidget(topMessages_, 3);
    splitter_->addWidget(timeRow);
    splitter_->addWidget(topRow);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel("Top hosts and messages of the", this));
    head->addWidget(range_);
    head->addStretch(1);
    head->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(head);
    layout->addWidget(splitter_, 1);

    tick_ = new QTimer(this);
    tick_->setInterval(1000);
    connect(tick_, &QTimer::timeout, this,
            [this] { Refresh(static_cast<int64_t>(std::time(nullptr))); });
    slicer_ = new QTimer(this);
    // With a zero interval, the timer fires each time the event loop is idle, so input is handled
    // between slices.
    slicer_->setInterval(0);
    connect(slicer_, &QTimer::timeout, this, &CStatsView::TopSlice);
    ApplyScheme();
}

CStatsView::~CStatsView() = default;

QChartView* CStatsView::MakeView(QChart* chart, const char* name) {
    auto* view = new QChartView(chart, this);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(160);
    // Each chart also offers its own save action on right-click.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction("Save Chart as PNG...", this, [this, view] {
            const QString path = QFileDialog::getSaveFileName(
                this, "Save Chart", view->objectName() + ".png", "PNG picture (*.png)");
            if (!path.isEmpty()) SaveChart(view, path);
        });
        menu.exec(view->mapToGlobal(pos));
    });
    return view;
}

void CStatsView::BuildTimeChart(TimeChart& c, const QString& title, const char* name) {
    c.chart = new QChart;
    c.chart->setTitle(title);
    c.chart->legend()->setAlignment(Qt::AlignRight);
    c.series = new QStackedBarSeries;
    // A bar width of 1.0 makes neighbouring bars touch.
    c.series->setBarWidth(1.0);
    for (int k = 0; k < kSeverityClassCount; ++k) {
        c.sets[k] = new QBarSet(kClassNames[k]);
        // Each set starts with `count` zeros, so bar positions match bucket positions before the
        // first fill.
        QList<qreal> zeros(c.count, 0.0);
        c.sets[k]->append(zeros);
        c.series->append(c.sets[k]);
    }
    c.chart->addSeries(c.series);
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The range -0.5 to count - 0.5 centres bar i on the value i, so a label appended at i sits
    // under that bar.
    x->setRange(-0.5, c.count - 0.5);
    c.chart->addAxis(x, Qt::AlignBottom);
    c.series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setLabelFormat("%d");
    y->setMin(0);
    c.chart->addAxis(y, Qt::AlignLeft);
    c.series->attachAxis(y);
    c.view = MakeView(c.chart, name);
}

void CStatsView::FillTimeChart(TimeChart& c, int64_t now) {
    // The bucket number of `now`; for example, 7265 s with 60 s buckets gives bucket 121.
    const int64_t bucket = FloorDiv(now, c.seconds);
    // Nothing to redraw when the bucket is the same and no events arrived.
    if (bucket == c.shownBucket && stats_.Version() == c.shownVersion) return;
    const std::vector<ClassCounts> series = stats_.Buckets().Series(now, c.seconds, c.count);
    int most = 0;
    for (const ClassCounts& b : series) {
        int sum = 0;
        for (int n : b) sum += n;
        // `most` is the tallest stacked bar, meaning the bucket whose classes add up to the
        // largest total.
        most = std::max(most, sum);
    }
    for (int k = 0; k < kSeverityClassCount; ++k) {
        QList<qreal> values;
        values.reserve(c.count);
        for (const ClassCounts& b : series) values.push_back(b[k]);
        // One replacement per set: the chart lays its bars out once.
        c.sets[k]->remove(0, c.sets[k]->count());
        c.sets[k]->append(values);
    }
    if (QValueAxis* y = CountAxis(c.chart)) {
        // Adds 10% headroom with a floor of 4. For example, a peak of 50 gives 55 before rounding
        // to nice numbers, and an empty chart still gets 0 to 4.
        y->setRange(0, std::max(4, most + most / 10));
        y->applyNiceNumbers();
    }
    // Labels change only when the window slides to a new bucket, not when counts change.
    if (bucket != c.shownBucket) {
        // Clock labels: every 10 minutes, or every day at midnight.
        auto* x = static_cast<QCategoryAxis*>(c.chart->axes(Qt::Horizontal).first());
        for (const QString& label : x->categoriesLabels()) x->remove(label);
        // The start of the oldest bucket shown. For bucket 121 with 60 buckets of 60 s, that is
        // (121 - 60 + 1) * 60 = 3720, so bar 59 starts at 7260, which is bucket 121.
        const int64_t first = (bucket - c.count + 1) * c.seconds;
        for (int i = 0; i < c.count; ++i) {
            const QDateTime t = QDateTime::fromSecsSinceEpoch(first + i * c.seconds);
            // The label times come from QDateTime in local time: minute marks fall where the
            // minute is a multiple of 10, and day marks fall at local midnight.
            if (c.seconds == 60 && t.time().minute() % 10 == 0) {
                x->append(t.toString("HH:mm"), i);
            } else if (c.seconds == 3600 && t.time().hour() == 0) {
                x->append(QLocale().toString(t.date(), "ddd d"), i);
            }
        }
    }
    c.shownBucket = bucket;
    c.shownVersion = stats_.Version();
}

void CStatsView::Refresh(int64_t now) {
    FillTimeChart(minutes_, now);
    FillTimeChart(hours_, now);
    if (top_) return;  // a pass is under way
    // The top lists cost a pass over the events: never more than a fifth of the time.
    const qint64 sinceMs = QDateTime::currentMSecsSinceEpoch() - topStartedMs_;
    // A new pass also needs changed events. For example, after a pass that took 500 ms, the next
    // one cannot start until 2000 ms after that pass began.
    if (stats_.Version() != topVersion_ && sinceMs >= std::max<qint64>(1000, 4 * topTookMs_))
        RecountTopLists(now);
}

void CStatsView::RecountTopLists(int64_t now) {
    topRange_ = range_->currentIndex();
    // Rows older than `now` minus the chosen range are left out of the count.
    top_ = std::make_unique<TopScan>(rows_, now - kRangeSeconds[topRange_]);
    // Recorded at the start, so events that arrive during the pass leave the version different and
    // lead to another pass later.
    topVersion_ = stats_.Version();
    topStartedMs_ = QDateTime::currentMSecsSinceEpoch();
    slicer_->start();
}

void CStatsView::TopSlice() {
    // A pass may already have been shown or replaced; without one there is nothing to step.
    if (!top_) {
        slicer_->stop();
        return;
    }
    QElapsedTimer spent;
    spent.start();
    // Steps until the pass reports it is done or the slice budget is spent. Returning early leaves
    // top_ in place, so the next timeout continues the same pass.
    while (!top_->Step(8192)) {
        if (spent.elapsed() >= kSliceMs) return;
    }
    ShowTopLists();
}

void CStatsView::FinishTopLists() {
    if (!top_) return;
    // Runs the rest of the pass without yielding, so the lists are filled when this returns.
    while (!top_->Step(8192)) {
    }
    ShowTopLists();
}

void CStatsView::ShowTopLists() {
    slicer_->stop();
    // The results are copied out before top_ is reset. The duration is wall time since the start,
    // including the gaps between slices.
    const std::vector<TopEntry> hosts = top_->Hosts();
    const std::vector<TopEntry> messages = top_->Messages();
    top_.reset();
    topTookMs_ = QDateTime::currentMSecsSinceEpoch() - topStartedMs_;

    topHostsSeries_->clear();
    // Old axes are removed and deleted, so each result gets a fresh category axis with only the
    // current host names.
    for (QAbstractAxis* a : topHostsChart_->axes()) {
        topHostsChart_->removeAxis(a);
        delete a;
    }
    auto* set = new QBarSet("Events");
    QStringList names;
    // The busiest host at the top: the chart draws its first category lowest.
    for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
        *set << it->count;
        names << QString::fromStdString(it->text);
    }
    set->setColor(tones::Color(tones::Tone::Title, tones::IsDark(palette())));
    topHostsSeries_->append(set);
    auto* y = new QBarCategoryAxis;
    y->setTruncateLabels(false);
    y->append(names);
    topHostsChart_->addAxis(y, Qt::AlignLeft);
    topHostsSeries_->attachAxis(y);
    auto* x = new QValueAxis;
    x->setLabelFormat("%d");
    topHostsChart_->addAxis(x, Qt::AlignBottom);
    topHostsSeries_->attachAxis(x);
    // A new axis starts at 0..1; the bars need their own range.
    x->setRange(0, std::max(1, hosts.empty() ? 1 : hosts.front().count));
    x->applyNiceNumbers();
    // Gives the new axes and bar set the current palette colours.
    ApplyScheme();

    // The row count follows the number of results, so rows from a longer earlier list disappear.
    topMessages_->setRowCount(static_cast<int>(messages.size()));
    for (int r = 0; r < static_cast<int>(messages.size()); ++r) {
        auto* count = new QTableWidgetItem(QString::number(messages[r].count));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        topMessages_->setItem(r, 0, count);
        auto* text = new QTableWidgetItem(QString::fromStdString(messages[r].text));
        // Word wrap is off, so long messages are cut off in the cell and shown in full in the
        // tooltip.
        text->setToolTip(text->text());
        topMessages_->setItem(r, 1, text);
    }
}

bool CStatsView::SaveChart(QChartView* chart, const QString& path) const {
    // Renders the view as it is shown on screen; the result is save's success or failure.
    return chart->grab().save(path, "PNG");
}

void CStatsView::ApplyScheme() {
    const bool dark = tones::IsDark(palette());
    const QColor page = tones::Page(palette());
    const QColor text = palette().color(QPalette::WindowText);
    for (QChart* chart : {minutes_.chart, hours_.chart, topHostsChart_}) {
        chart->setBackgroundBrush(page);
        chart->setTitleBrush(text);
        chart->legend()->setLabelColor(text);
        for (QAbstractAxis* a : chart->axes()) {
            a->setLabelsColor(text);
            // A darker grid and axis line on a dark page, and a lighter one on a light page.
            a->setGridLineColor(dark ? QColor(70, 70, 75) : QColor(220, 220, 220));
            a->setLinePenColor(dark ? QColor(120, 120, 125) : QColor(160, 160, 160));
        }
    }
    for (TimeChart* c : {&minutes_, &hours_}) {
        for (int k = 0; k < kSeverityClassCount; ++k) {
            const QColor colour = tones::Severity(static_cast<SeverityClass>(k), dark);
            c->sets[k]->setColor(colour);
            // The border uses the fill colour, so stacked segments show no outline between them.
            c->sets[k]->setBorderColor(colour);
        }
    }
    for (QBarSet* set : topHostsSeries_->barSets())
        set->setColor(tones::Color(tones::Tone::Title, dark));
}

void CStatsView::changeEvent(QEvent* event) {
    // Handles a palette change, such as a switch between light and dark, then passes the event to
    // the base class.
    if (event->type() == QEvent::PaletteChange) ApplyScheme();
    QWidget::changeEvent(event);
}

// Redraws at once instead of waiting for the first tick. hideEvent stops only the tick, so a
// top-ten pass already running keeps slicing while the view is hidden.
void CStatsView::showEvent(QShowEvent*) {
    Refresh(static_cast<int64_t>(std::time(nullptr)));
    tick_->start();
}

void CStatsView::hideEvent(QHideEvent*) {
    tick_->stop();
}

}  // namespace corvane
