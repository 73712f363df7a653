#pragma once

#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>

#include "alerts/silent_status.h"
#include "engine/event_record.h"

class QPushButton;

namespace corvane {

class CCorvaneApp;
class CSparkline;

// The Home page: counts per severity class, the attention banner and the
// status lines. It holds no data: everything comes from the application's
// counters and settings when RefreshHomePage runs (GUI thread only).
class CSyslogHomeDlg : public QWidget {
    Q_OBJECT
public:
    explicit CSyslogHomeDlg(CCorvaneApp& app, QWidget* parent = nullptr);

    void RefreshHomePage();
    // Why events are not being received; empty while they are.
    void SetMonitorProblem(const QString& problem);
    // Why this window's own engine is not running; empty while it runs.
    void SetEngineProblem(const QString& problem);
    // What "Start receiving" and "Start service" do.
    void SetStartHandlers(std::function<void()> startReceiving, std::function<void()> startService);
    int HomeLevel() const { return homeLevel_; }
    // The last hour's curve beside the counts; the page takes it.
    void SetSparkline(CSparkline* sparkline);
    QString BannerText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QLabel* AddLabel(const QString& text, const QString& name, bool value);
    void LayOutStatus();

    CCorvaneApp& app_;
    int homeLevel_ = 0;
    QString banner_;
    std::string monitorProblem_;
    std::string engineProblem_;
    QPushButton* startReceiving_ = nullptr;
    QPushButton* startService_ = nullptr;
    QLabel* filterWarning_ = nullptr;
    QLabel* firewallWarning_ = nullptr;
    QPushButton* openFirewall_ = nullptr;
    QLabel* excludedLabel_ = nullptr;
    QLabel* excludedValue_ = nullptr;
    QRect statusFrame_;
    std::function<void()> onStartReceiving_;
    std::function<void()> onStartService_;
    std::array<QLabel*, kSeverityClassCount> countIcons_{};
    std::array<int, kSeverityClassCount> countIconLevel_{};
    std::array<QLabel*, kSeverityClassCount> countLabels_{};
    std::array<QLabel*, kSeverityClassCount> countValues_{};
    CSparkline* sparkline_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    std::array<QLabel*, 5> statusLabels_{};
    std::array<QLabel*, 5> statusValues_{};
    // Shown only while silent-host rules are set.
    QLabel* silentLabel_ = nullptr;
    QLabel* silentValue_ = nullptr;
    HeardHostsReader heardHosts_;
};

}  // namespace corvane
