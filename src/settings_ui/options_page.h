#pragma once

#include <QScrollArea>
#include <array>
#include <initializer_list>

#include "config/apply_settings.h"
#include "host/startup_mode.h"
#include "settings_ui/settings_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace corvane {

class CCorvaneApp;
class ListenerRules;
class SilentHostRules;
class ThresholdRules;

// The options page: start-up mode, hosts display, date format, severity
// levels, removal, popups and sound, include and exclude filters, and the
// silent-host and threshold rules and the listeners of corvane.toml. It edits its controls,
// two working filter sets and the rule lists; Save applies them.
class CSyslogToolsOptions : public QScrollArea, public ISettingsPage {
    Q_OBJECT
public:
    explicit CSyslogToolsOptions(CCorvaneApp& app, QWidget* parent = nullptr);

    void Load(const CCorvaneDoc& doc) override;
    // Wheel over a list or a number box that has no focus scrolls the page
    // instead of changing the value.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Apply(CCorvaneDoc& doc) override;

    // The start-up radio the user left checked, and what Load found.
    StartupMode ChosenStartup() const;
    const StartupState& ShownStartup() const { return shownStartup_; }

    // The controls' values as Save reads them.
    OptionsValues Values() const;

    // Opens the filter editor for the section (include or exclude) with the
    // given name (empty: a new filter); OK enables Save.
    void EditFilter(bool include, const std::string& name);

private:
    struct FilterSection {
        QListWidget* list = nullptr;
        QPushButton* edit = nullptr;
        QPushButton* remove = nullptr;
        WorkingSet<CFilterItem> set;
    };

    // One column of exclusive radio buttons; a click on any is a change.
    QWidget* RadioColumn(QWidget* body, std::initializer_list<QRadioButton*> radios);
    QWidget* BuildStartup(QWidget* parent);
    QWidget* BuildHosts(QWidget* parent);
    QWidget* BuildDate(QWidget* parent);
    QWidget* BuildLevels(QWidget* parent);
    QWidget* BuildRemoval(QWidget* parent);
    QWidget* BuildPopup(QWidget* parent);
    QWidget* BuildFilters(QWidget* parent, bool include);

    void SetRemoval(int c, bool on);
    void SetPopup(bool on);
    void SetSound(bool on);
    void SetUserDate(bool on);
    void ShowRows(FilterSection& section);
    void UpdateFilterButtons(FilterSection& section);
    void RemoveFilter(FilterSection& section);
    void Changed();

    CCorvaneApp& app_;
    bool loading_ = false;
    StartupState shownStartup_;

    QRadioButton* startManual_;
    QRadioButton* startService_;
    QRadioButton* startLogOn_;
    QRadioButton* hostsAddress_;
    QRadioButton* hostsName_;
    QRadioButton* dateSystem_;
    QRadioButton* dateUser_;
    QComboBox* dateList_;
    QComboBox* timeList_;
    std::array<QComboBox*, kSeverityClassCount> levels_{};
    std::array<QCheckBox*, kSeverityClassCount> removalCheck_{};
    std::array<QSpinBox*, kSeverityClassCount> removalAge_{};
    std::array<QComboBox*, kSeverityClassCount> removalUnit_{};
    QCheckBox* popupCheck_;
    QSpinBox* popupSeconds_;
    QTreeWidget* popupTree_;
    QCheckBox* soundCheck_;
    QLineEdit* soundFile_;
    QPushButton* soundBrowse_;
    QTreeWidget* soundTree_;
    FilterSection include_;
    FilterSection exclude_;
    SilentHostRules* silentHosts_;
    ThresholdRules* thresholds_;
    ListenerRules* listeners_;
};

}  // namespace corvane
