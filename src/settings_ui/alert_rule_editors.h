#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "config/alert_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace corvane {

// "Silent Host": the hosts of one [[silent_host]] rule and its minutes of
// silence. OK checks the hosts against the other rules of the list.
class SilentHostEditor : public QDialog {
    Q_OBJECT
public:
    // `row` is the rule's place in `rules`, -1 for a new one.
    SilentHostEditor(const std::vector<SilentHostRule>& rules, int row, QWidget* parent = nullptr);
    void accept() override;
    SilentHostRule Rule() const;

private:
    const std::vector<SilentHostRule>& rules_;
    int row_;
    QLineEdit* hosts_;
    QSpinBox* minutes_;
};

// "Threshold": an include filter, a count, a window in minutes and whether
// each host is counted apart.
class ThresholdEditor : public QDialog {
    Q_OBJECT
public:
    ThresholdEditor(const ThresholdRule& rule, const std::vector<std::string>& filters,
                    QWidget* parent = nullptr);
    void accept() override;
    ThresholdRule Rule() const;

private:
    QComboBox* filter_;
    QSpinBox* count_;
    QSpinBox* minutes_;
    QCheckBox* perHost_;
};

}  // namespace corvane
