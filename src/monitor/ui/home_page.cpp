#include "monitor/ui/home_page.h"

#include <QPainter>
#include <QPainterPath>

#include "host/app.h"
#include "mainwnd/pictures.h"
#include "monitor/home_status.h"

namespace corvane {

namespace {

struct BannerStyle {
    QColor start, outer, inner;
};
const BannerStyle kBanner[3] = {
    {{178, 234, 179}, {200, 241, 186}, {145, 227, 117}},
    {{252, 237, 105}, {254, 241, 213}, {254, 227, 172}},
    {{245, 157, 153}, {250, 215, 213}, {250, 187, 195}},
};
const char* const kCountNames[kSeverityClassCount] = {
    "countEmergency", "countAlert",       "countCritical", "countError",  "countWarning",
    "countNotice",    "countInformation", "countDebug",    "countUnknown"};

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
    const char* labels[4] = {
        "Syslog monitor:", "Syslog actions:", "Syslog export:", "Program version:"};
    const char* names[4] = {"monitorValue", "actionsValue", "exportValue", "versionValue"};
    for (int i = 0; i < 4; ++i) {
        statusLabels_[i] = AddLabel(labels[i], QString(names[i]).replace("Value", "Label"), false);
        statusValues_[i] = AddLabel("", names[i], true);
    }
    RefreshHomePage();
}

QLabel* CSyslogHomeDlg::AddLabel(const QString& text, const QString& name, bool value) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    if (value) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString CSyslogHomeDlg::BannerText() const {
    return kBannerTexts[homeLevel_];
}

void CSyslogHomeDlg::SetMonitorProblem(const QString& problem) {
    monitorProblem_ = problem.toStdString();
    RefreshHomePage();
}

void CSyslogHomeDlg::RefreshHomePage() {
    const HomeStatus s = ComputeHomeStatus(app_, monitorProblem_);
    const bool levelChanged = s.level != homeLevel_;
    homeLevel_ = s.level;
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
    statusValues_[0]->setStyleSheet(monitorProblem_.empty() ? ""
                                                            : "color: #b00000; font-weight: bold;");
    statusValues_[1]->setText(QString::fromStdString(s.actions));
    statusValues_[2]->setText(QString::fromStdString(s.exportText));
    statusValues_[3]->setText(QString::fromStdString(s.version));
    if (levelChanged) update();
}

void CSyslogHomeDlg::showEvent(QShowEvent*) {
    RefreshHomePage();
}

void CSyslogHomeDlg::resizeEvent(QResizeEvent*) {
    const int W = width(), H = height();
    for (int c = 0; c < kSeverityClassCount; ++c) {
        const int y = kCountTop + c * kCountStep;
        countIcons_[c]->setGeometry(45, y + 1, 16, 16);
        countLabels_[c]->setGeometry(70, y, 150, 18);
        countValues_[c]->setGeometry(220, y, 70, 18);
    }
    statusTitle_->setGeometry(10, H - 112, W - 60, 18);
    for (int i = 0; i < 4; ++i) {
        const int y = H - 84 + i * 18;
        statusLabels_[i]->setGeometry(45, y, 150, 17);
        statusValues_[i]->setGeometry(200, y, std::max(100, W - 220), 17);
    }
}

void CSyslogHomeDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width(), H = height();
    const BannerStyle& style = kBanner[homeLevel_];

    // The banner: the level's colour fading to white across the page.
    const int bottom = kCountTop + (kSeverityClassCount - 1) * kCountStep + 18 + 20;
    QRectF frame(13, 18, W - 40 - 13, bottom - 18);
    QLinearGradient g(13, 0, W, 0);
    g.setColorAt(0, style.start);
    g.setColorAt(1, Qt::white);
    QPainterPath band;
    band.addRoundedRect(frame, 5.5, 5.5);
    p.save();
    p.setClipPath(band);
    p.fillRect(QRect(13, 18, W - 13, 23), g);
    p.restore();
    p.setPen(QPen(style.outer, 2));
    p.drawRoundedRect(frame, 5.5, 5.5);
    p.setPen(QPen(style.inner, 1));
    p.drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);

    p.drawPixmap(7, 12, pictures::Shield(homeLevel_, 32));
    p.setFont(BoldTahoma());
    p.setPen(QColor(30, 30, 30));
    p.drawText(QRect(45, 20, W - 90, 19), Qt::AlignLeft | Qt::AlignVCenter, BannerText());

    // The status block's frame.
    p.setPen(QPen(QColor(200, 208, 220), 1));
    p.setBrush(QColor(248, 250, 253));
    p.drawRoundedRect(QRectF(10.5, H - 92.5, W - 50, 80), 5, 5);
}

}  // namespace corvane
