/*
 * Shows the last sixty minutes as one total per minute, summing every severity class of each
 * one-minute bucket from the stats. Refresh rebuilds the sixty totals and asks for a repaint only
 * when they differ from the stored ones. The paint code draws a caption with the hour's total, a
 * baseline, and a shaded line scaled to the busiest minute.
 */
#include "monitor/ui/sparkline.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <numeric>

#include "common/ui/tones.h"
#include "monitor/event_stats.h"

namespace corvane {

CSparkline::CSparkline(const EventStats& stats, QWidget* parent)
    : QWidget(parent), stats_(stats), minutes_(60, 0) {
    setObjectName("homeSparkline");
    setToolTip("Events per minute in the last hour");
}

int CSparkline::Total() const {
    return std::accumulate(minutes_.begin(), minutes_.end(), 0);
}

void CSparkline::Refresh(int64_t now) {
    std::vector<int> minutes;
    minutes.reserve(60);
    // Sixty buckets of sixty seconds each, ending at `now`.
    for (const ClassCounts& b : stats_.Buckets().Series(now, 60, 60))
        minutes.push_back(std::accumulate(b.begin(), b.end(), 0));
    // Unchanged totals skip update(), so a quiet hour does not repaint every tick.
    if (minutes == minutes_) return;
    minutes_ = std::move(minutes);
    update();
}

void CSparkline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = tones::IsDark(palette());
    const QColor ink = tones::Color(tones::Tone::Title, dark);
    const QColor text = tones::Color(tones::Tone::Text, dark);
    QFont small = font();
    small.setPixelSize(11);
    p.setFont(small);
    const int labelHeight = 16;
    p.setPen(text);
    p.drawText(QRect(0, 0, width(), labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QString("Last hour: %1 events").arg(QLocale().toString(Total())));

    // The half-pixel offsets put one-pixel lines on pixel centres so they stay sharp.
    const QRectF area(0.5, labelHeight + 4.5, width() - 1.0, height() - labelHeight - 5.0);
    p.setPen(QPen(tones::Color(tones::Tone::Rule, dark), 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    // At least 1, so an all-zero hour divides safely and its line lies on the baseline.
    const int most = std::max(1, *std::max_element(minutes_.begin(), minutes_.end()));
    const int n = static_cast<int>(minutes_.size());
    QPainterPath line;
    for (int i = 0; i < n; ++i) {
        // With n = 60, point 0 sits at the left edge and point 59 at the right. The busiest minute
        // reaches the top of the area.
        const QPointF pt(area.left() + area.width() * i / std::max(1, n - 1),
                         area.bottom() - area.height() * minutes_[i] / most);
        if (i == 0) {
            line.moveTo(pt);
        } else {
            line.lineTo(pt);
        }
    }
    // The fill follows the line and closes along the baseline; the line itself is stroked on top
    // afterwards.
    QPainterPath fill = line;
    fill.lineTo(area.bottomRight());
    fill.lineTo(area.bottomLeft());
    fill.closeSubpath();
    QColor shade = ink;
    shade.setAlpha(60);
    p.fillPath(fill, shade);
    p.setPen(QPen(ink, 1.5));
    p.drawPath(line);
}

}  // namespace corvane
