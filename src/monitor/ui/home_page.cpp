/*
 * Shows the home page: a coloured banner with its text, a counter for each severity class with a
 * shield icon, an optional sparkline, and a status block at the bottom with warnings and action
 * buttons. RefreshHomePage takes a single HomeStatus from ComputeHomeStatus and writes every label
 * from it. It then calls LayOutStatus, which places the bottom block and stores statusFrame_;
 * paintEvent draws the banner from homeLevel_ and the frame from statusFrame_. A refresh runs on
 * construction, on show, when a problem or sparkline is set, and every two seconds while the page
 * is visible. Widgets are placed at fixed coordinates, not by a layout.
 */
#include "monitor/ui/home_page.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <ctime>

#include "common/ui/pictures.h"
#include "common/ui/tones.h"
#include "host/app.h"
#include "host/firewall_step.h"
#include "host/home_status.h"
#include "monitor/ui/sparkline.h"

namespace corvane {

namespace {

// start is the colour the banner's gradient begins with, outer its 2 px border and inner its 1 px
// inner border.
struct BannerStyle {
    QColor start, outer, inner;
};
// One style per banner level; paintEvent picks an entry with homeLevel_.
const BannerStyle kBanner[3] = {
    {{178, 234, 179}, {200, 241, 186}, {145, 227, 117}},
    {{252, 237, 105}, {254, 241, 213}, {254, 227, 172}},
    {{245, 157, 153}, {250, 215, 213}, {250, 187, 195}},
};
// The same levels on a dark page: deep enough for light text on them.
const BannerStyle kDarkBanner[3] = {
    {{40, 95, 50}, {55, 110, 65}, {45, 130, 60}},
    {{115, 92, 15}, {135, 112, 40}, {150, 120, 30}},
    {{125, 38, 38}, {145, 60, 60}, {160, 55, 60}},
};
// Object names of the count values, also used as the base of the matching "Icon" and "Label"
// names.
const char* const kCountNames[kSeverityClassCount] = {
    "countEmergency", "countAlert",       "countCritical", "countError",  "countWarning",
    "countNotice",    "countInformation", "countDebug",    "countUnknown"};

// Top of the first counter row and the distance between rows; the banner's bottom, the sparkline's
// height and the excluded row are all worked out from these.
constexpr int kCountTop = 62;
constexpr int kCountStep = 22;

QFont BoldTahoma() {
    QFont f("Tahoma");
    f.setPixelSize(13);
    f.setBold(true);
    return f;
}

}  // namespace

CSyslogHomeDlg::CSyslogHomeDlg(CCorvaneApp& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("homePage");
    for (int c = 0; c < kSeverityClassCount; ++c) {
        countIcons_[c] = AddLabel("", QString(kCountNames[c]) + "Icon", false);
        // -1 never equals a level clamped to 0..2, so the first refresh always sets every icon.
        countIconLevel_[c] = -1;
        countLabels_[c] = AddLabel(kCountLabels[c], QString(kCountNames[c]) + "Label", false);
        countValues_[c] = AddLabel("0", kCountNames[c], true);
        countValues_[c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = countValues_[c]->font();
        bold.setBold(true);
        countValues_[c]->setFont(bold);
    }
    statusTitle_ = AddLabel("Status", "statusTitle", false);
    statusTitle_->setFont(BoldTahoma());
    const char* labels[5] = {"Syslog monitor:", "Syslog actions:", "Syslog export:",
                             "Syslog forwarding:", "Program version:"};
    const char* names[5] = {"monitorValue", "actionsValue", "exportValue", "forwardingValue",
                            "versionValue"};
    for (int i = 0; i < 5; ++i) {
        // For example, "monitorValue" names its label "monitorLabel".
        statusLabels_[i] = AddLabel(labels[i], QString(names[i]).replace("Value", "Label"), false);
        statusValues_[i] = AddLabel("", names[i], true);
        statusValues_[i]->setWordWrap(true);  // a long reason wraps instead of running off
    }
    silentLabel_ = AddLabel("Silent hosts:", "silentHostsLabel", false);
    silentValue_ = AddLabel("", "silentHostsValue", true);
    silentValue_->setWordWrap(true);
    startReceiving_ = new QPushButton("Start receiving", this);
    startReceiving_->setObjectName("startReceivingButton");
    startService_ = new QPushButton("Start service", this);
    startService_->setObjectName("startServiceButton");
    // Both stay hidden until a refresh offers one of them.
    for (QPushButton* b : {startReceiving_, startService_}) b->hide();
    connect(startReceiving_, &QPushButton::clicked, this, [this] {
        // The handlers are empty until SetStartHandlers is called, so a click before then does
        // nothing.
        if (onStartReceiving_) onStartReceiving_();
    });
    connect(startService_, &QPushButton::clicked, this, [this] {
        if (onStartService_) onStartService_();
    });
    // Below the banner, in the counters' columns.
    excludedLabel_ = AddLabel("Excluded today:", "excludedTodayLabel", false);
    excludedValue_ = AddLabel("0", "excludedToday", true);
    excludedValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    excludedValue_->setToolTip("Events that exclude filters dropped today; they are not stored.");
    filterWarning_ = AddLabel("", "filterWarning", true);
    filterWarning_->setWordWrap(true);
    filterWarning_->hide();
    firewallWarning_ = AddLabel("", "firewallWarning", true);
    firewallWarning_->setWordWrap(true);
    firewallWarning_->hide();
    openFirewall_ = new QPushButton("Open ports", this);
    openFirewall_->setObjectName("openFirewallButton");
    openFirewall_->setToolTip(
        "Let these ports through the firewall (asks for the administrator's "
        "password).");
    openFirewall_->hide();
    connect(openFirewall_, &QPushButton::clicked, this, [this] {
        // firewall can be unset, in which case the button does nothing.
        if (app_.firewall) app_.firewall->OpenClosed();
    });
    // Forwarding changes without events arriving (a target goes down).
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        // Refreshes only while shown; showEvent refreshes as soon as the page comes back into
        // view.
        if (isVisible()) RefreshHomePage();
    });
    timer->start(2000);
    RefreshHomePage();
}

QLabel* CSyslogHomeDlg::AddLabel(const QString& text, const QString& name, bool value) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    // Only value labels can be selected with the mouse, so their text can be copied.
    if (value) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString CSyslogHomeDlg::BannerText() const {
    return banner_;
}

void CSyslogHomeDlg::SetEngineProblem(const QString& problem) {
    // Kept so that every later refresh passes it to ComputeHomeStatus, not only the one right
    // after.
    engineProblem_ = problem.toStdString();
    RefreshHomePage();
}

void CSyslogHomeDlg::SetStartHandlers(std::function<void()> startReceiving,
                                      std::function<void()> startService) {
    onStartReceiving_ = std::move(startReceiving);
    onStartService_ = std::move(startService);
}

void CSyslogHomeDlg::SetMonitorProblem(const QString& problem) {
    monitorProblem_ = problem.toStdString();
    RefreshHomePage();
}

// The pointer is used at once, so it must not be null. The page becomes its parent.
void CSyslogHomeDlg::SetSparkline(CSparkline* sparkline) {
    sparkline_ = sparkline;
    sparkline_->setParent(this);
    sparkline_->show();
    // Reparenting sends no resize event, so the sparkline is placed by calling resizeEvent
    // directly.
    resizeEvent(nullptr);
    RefreshHomePage();
}

void CSyslogHomeDlg::RefreshHomePage() {
    const HomeStatus s = ComputeHomeStatus(app_, monitorProblem_, engineProblem_, &heardHosts_);
    const QString banner = QString::fromStdString(s.banner);
    // Only the banner is painted by this widget, so a repaint is asked for only when its level or
    // text changes; the labels repaint themselves.
    const bool levelChanged = s.level != homeLevel_ || banner != banner_;
    homeLevel_ = s.level;
    banner_ = banner;
    SettingsSnapshot settings = app_.settings.Get();
    for (int c = 0; c < kSeverityClassCount; ++c) {
        countValues_[c]->setText(QString::number(s.counts[c]));
        // Each class shows the shield of its level, so the banner's colour can be traced.
        const int level = std::clamp(settings->severityLevel[c], 0, 2);
        if (level != countIconLevel_[c]) {
            countIconLevel_[c] = level;
            countIcons_[c]->setPixmap(pictures::Shield(level, 16));
        }
    }
    statusValues_[0]->setText(QString::fromStdString(s.monitor));
    statusValues_[0]->setToolTip(statusValues_[0]->text());
    // Problems in the scheme's own red, readable on a light and a dark page.
    const QString problem =
        QString("color: %1; font-weight: bold;")
            .arg(tones::Color(tones::Tone::Problem, tones::IsDark(palette())).name());
    // The monitor line turns red only when events are not being received.
    statusValues_[0]->setStyleSheet(s.receiving ? "" : problem);
    filterWarning_->setStyleSheet(problem);
    // offer holds a single value, so at most one of the two start buttons shows.
    startReceiving_->setVisible(s.offer == MonitorOffer::StartReceiving);
    startService_->setVisible(s.offer == MonitorOffer::StartService);
    filterWarning_->setText(QString::fromStdString(s.filterWarning));
    filterWarning_->setVisible(!s.filterWarning.empty());
    firewallWarning_->setStyleSheet(problem);
    firewallWarning_->setText(QString::fromStdString(s.firewall));
    firewallWarning_->setVisible(!s.firewall.empty());
    // The Open ports button shows and hides together with the firewall warning.
    openFirewall_->setVisible(!s.firewall.empty());
    excludedValue_->setText(QString::number(s.excludedToday));
    excludedLabel_->setVisible(s.excludedShown);
    excludedValue_->setVisible(s.excludedShown);
    statusValues_[1]->setText(QString::fromStdString(s.actions));
    statusValues_[2]->setText(QString::fromStdString(s.exportText));
    statusValues_[3]->setText(QString::fromStdString(s.forwarding));
    statusValues_[3]->setToolTip(statusValues_[3]->text());
    statusValues_[4]->setText(QString::fromStdString(s.version));
    // The silent-host line shows only while silent-host rules are set.
    const bool silentShown = !s.silentHosts.empty();
    silentValue_->setText(QString::fromStdString(s.silentHosts));
    silentValue_->setToolTip(QString::fromStdString(s.silentHostsDetails));
    silentValue_->setStyleSheet(s.hostsSilent ? "color: #b00000; font-weight: bold;" : "");
    silentLabel_->setVisible(silentShown);
    silentValue_->setVisible(silentShown);
    // Must run after the visibility changes above, because LayOutStatus reads isVisibleTo to
    // choose rows and warnings.
    LayOutStatus();
    if (sparkline_) sparkline_->Refresh(static_cast<int64_t>(std::time(nullptr)));
    if (levelChanged) update();
}

void CSyslogHomeDlg::showEvent(QShowEvent*) {
    RefreshHomePage();
}

// Counter row c begins at y = 62 + 22 * c; for example, c = 3 gives 128, with the icon one pixel
// lower.
void CSyslogHomeDlg::resizeEvent(QResizeEvent*) {
    for (int c = 0; c < kSeverityClassCount; ++c) {
        const int y = kCountTop + c * kCountStep;
        countIcons_[c]->setGeometry(45, y + 1, 16, 16);
        countLabels_[c]->setGeometry(70, y, 150, 18);
        countValues_[c]->setGeometry(220, y, 70, 18);
    }
    // The excluded row sits 28 px under the bottom of the last counter, which is 8 px below the
    // banner frame's bottom (last counter + 20).
    const int excludedTop = kCountTop + (kSeverityClassCount - 1) * kCountStep + 18 + 28;
    excludedLabel_->setGeometry(70, excludedTop, 150, 18);
    excludedValue_->setGeometry(220, excludedTop, 70, 18);
    if (sparkline_) {
        // Right of the counts, inside the banner's frame.
        const int left = 330;
        // Starts at x 330, is at most 420 wide, keeps a 60 px right margin and never goes below 0
        // wide. For example, W = 600 gives min(420, 210) = 210. Its height spans all the counter
        // rows.
        sparkline_->setGeometry(left, kCountTop, std::max(0, std::min(420, width() - 60 - left)),
                                (kSeverityClassCount - 1) * kCountStep + 18);
    }
    LayOutStatus();
}

// The status block grows upwards from the bottom as its texts wrap.
void CSyslogHomeDlg::LayOutStatus() {
    const int W = width(), H = height();
    // For example, W = 800 gives values 540 px wide; the width never drops below 100.
    const int valueW = std::max(100, W - 260);
    // isVisibleTo is used instead of isVisible, so the choice stays correct while the page itself
    // is hidden.
    QPushButton* offer = startReceiving_->isVisibleTo(this) ? startReceiving_
                         : startService_->isVisibleTo(this) ? startService_
                                                            : nullptr;
    // The five status lines, and the silent-host line below them when shown.
    std::array<QLabel*, 6> labels{}, values{};
    for (int i = 0; i < 5; ++i) {
        labels[i] = statusLabels_[i];
        values[i] = statusValues_[i];
    }
    labels[5] = silentLabel_;
    values[5] = silentValue_;
    const int rows = silentLabel_->isVisibleTo(this) ? 6 : 5;
    std::array<int, 6> widths{}, heights{};
    int total = 0;
    for (int i = 0; i < rows; ++i) {
        // The first line gives up the button's width plus an 8 px gap, but keeps at least 80 px.
        // For example, 540 with a 120 px button gives 412.
        widths[i] = i == 0 && offer ? std::max(80, valueW - offer->sizeHint().width() - 8) : valueW;
        // heightForWidth gives the height of the wrapped text, at least 17; each row adds 1 px of
        // spacing.
        heights[i] = std::max(17, values[i]->heightForWidth(widths[i]));
        if (i == 0 && offer) heights[i] = std::max(heights[i], offer->sizeHint().height());
        total += heights[i] + 1;
    }
    // The frame is 22 px taller than its rows and ends 12 px above the page's bottom. For example,
    // five single-line rows total 90, so the frame is 112 high and starts at y 376 when H = 500.
    const int frameH = total + 22;
    statusFrame_ = QRect(10, H - 12 - frameH, W - 50, frameH);
    int y = statusFrame_.top() + 10;
    for (int i = 0; i < rows; ++i) {
        labels[i]->setGeometry(45, y, 150, 17);
        values[i]->setGeometry(200, y, widths[i], heights[i]);
        if (i == 0 && offer)
            offer->setGeometry(200 + widths[i] + 8, y - 2, offer->sizeHint().width(),
                               offer->sizeHint().height());
        y += heights[i] + 1;
    }
    // The title sits 22 px above the frame. Warnings stack upward from there with 4 px gaps: first
    // the filter warning, then the firewall warning above it.
    int top = statusFrame_.top() - 22;
    statusTitle_->setGeometry(10, top, W - 60, 18);
    if (filterWarning_->isVisibleTo(this)) {
        const int h = std::max(17, filterWarning_->heightForWidth(W - 70));
        top -= h + 4;
        filterWarning_->setGeometry(13, top, W - 70, h);
    }
    if (firewallWarning_->isVisibleTo(this)) {
        const QSize button = openFirewall_->sizeHint();
        const int w = std::max(100, W - 70 - button.width() - 8);
        const int h = std::max(button.height(), firewallWarning_->heightForWidth(w));
        top -= h + 4;
        firewallWarning_->setGeometry(13, top, w, h);
        openFirewall_->setGeometry(13 + w + 8, top, button.width(), button.height());
    }
    // statusFrame_ may have moved, so the frame drawn in paintEvent must be redrawn.
    update();
}

void CSyslogHomeDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width();
    const bool dark = tones::IsDark(palette());
    const BannerStyle& style = (dark ? kDarkBanner : kBanner)[homeLevel_];

    // The banner: the level's colour fading into the page across its width.
    const int bottom = kCountTop + (kSeverityClassCount - 1) * kCountStep + 18 + 20;
    QRectF frame(13, 18, W - 40 - 13, bottom - 18);
    // A horizontal gradient from the level's colour at the banner's left edge to the page colour
    // at the widget's right edge.
    QLinearGradient g(13, 0, W, 0);
    g.setColorAt(0, style.start);
    g.setColorAt(1, tones::Page(palette()));
    QPainterPath band;
    band.addRoundedRect(frame, 5.5, 5.5);
    p.save();
    // The clip keeps the 23 px tall coloured strip across the banner's top inside its rounded
    // corners.
    p.setClipPath(band);
    p.fillRect(QRect(13, 18, W - 13, 23), g);
    p.restore();
    p.setPen(QPen(style.outer, 2));
    p.drawRoundedRect(frame, 5.5, 5.5);
    p.setPen(QPen(style.inner, 1));
    p.drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);

    // The 32 px shield is drawn over the banner's left edge.
    p.drawPixmap(7, 12, pictures::Shield(homeLevel_, 32));
    p.setFont(BoldTahoma());
    p.setPen(dark ? QColor(235, 235, 235) : QColor(30, 30, 30));
    p.drawText(QRect(45, 20, W - 90, 19), Qt::AlignLeft | Qt::AlignVCenter, BannerText());

    // The status block's frame.
    p.setPen(QPen(dark ? tones::Color(tones::Tone::Rule, true) : QColor(200, 208, 220), 1));
    p.setBrush(dark ? tones::Page(palette()).lighter(130) : QColor(248, 250, 253));
    // The half-pixel shift puts the 1 px pen on whole pixels so the line stays sharp.
    p.drawRoundedRect(QRectF(statusFrame_).translated(0.5, 0.5), 5, 5);
}

}  // namespace corvane
