#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "config/alert_settings.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace corvane {

// A list of rules with Add, Edit and Remove beside it, as the filter lists
// of the options page. Widgets are named <prefix>List, <prefix>AddButton,
// <prefix>EditButton and <prefix>RemoveButton.
class RuleList : public QWidget {
    Q_OBJECT
public:
    RuleList(const QString& prefix, const QString& intro, QWidget* parent);

    // Opens the editor of the row (-1: a new rule); OK emits changed.
    virtual void EditRow(int row) = 0;
    void RemoveRow(int row);

signals:
    void changed();

protected:
    virtual size_t Count() const = 0;
    virtual std::string RowText(size_t row) const = 0;
    virtual void Erase(size_t row) = 0;
    // Shows the rules again, keeping `select` selected.
    void ShowRows(int select = -1);

private:
    void UpdateButtons();

    QListWidget* list_;
    QPushButton* edit_;
    QPushButton* remove_;
};

// "Silent hosts": the [[silent_host]] rules.
class SilentHostRules : public RuleList {
    Q_OBJECT
public:
    explicit SilentHostRules(QWidget* parent);
    void Load(const std::vector<SilentHostRule>& rules);
    const std::vector<SilentHostRule>& Rules() const { return rules_; }
    void EditRow(int row) override;

protected:
    size_t Count() const override { return rules_.size(); }
    std::string RowText(size_t row) const override;
    void Erase(size_t row) override;

private:
    std::vector<SilentHostRule> rules_;
};

// "Thresholds": the [[threshold]] rules; `filters` gives the include filters
// the page holds now, to choose from.
class ThresholdRules : public RuleList {
    Q_OBJECT
public:
    ThresholdRules(std::function<std::vector<std::string>()> filters, QWidget* parent);
    void Load(const std::vector<ThresholdRule>& rules);
    const std::vector<ThresholdRule>& Rules() const { return rules_; }
    void EditRow(int row) override;

protected:
    size_t Count() const override { return rules_.size(); }
    std::string RowText(size_t row) const override;
    void Erase(size_t row) override;

private:
    std::function<std::vector<std::string>()> filters_;
    std::vector<ThresholdRule> rules_;
};

}  // namespace corvane
