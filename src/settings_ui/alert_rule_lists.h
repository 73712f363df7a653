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

// A RuleList that holds its rules.
template <class Rule>
class RulesOf : public RuleList {
public:
    using RuleList::RuleList;
    void Load(const std::vector<Rule>& rules) {
        rules_ = rules;
        ShowRows();
    }
    const std::vector<Rule>& Rules() const { return rules_; }

protected:
    size_t Count() const override { return rules_.size(); }
    void Erase(size_t row) override {
        rules_.erase(rules_.begin() + static_cast<std::ptrdiff_t>(row));
    }
    // An edited rule in its place (row -1: a new one, at the end).
    void Store(int row, Rule rule) {
        if (row < 0 || static_cast<size_t>(row) >= rules_.size()) {
            rules_.push_back(std::move(rule));
            row = static_cast<int>(rules_.size()) - 1;
        } else {
            rules_[static_cast<size_t>(row)] = std::move(rule);
        }
        ShowRows(row);
        emit changed();
    }

    std::vector<Rule> rules_;
};

// "Silent hosts": the [[silent_host]] rules.
class SilentHostRules : public RulesOf<SilentHostRule> {
public:
    explicit SilentHostRules(QWidget* parent);
    void EditRow(int row) override;

protected:
    std::string RowText(size_t row) const override;
};

// "Thresholds": the [[threshold]] rules; `filters` gives the include filters
// the page holds now, to choose from.
class ThresholdRules : public RulesOf<ThresholdRule> {
public:
    ThresholdRules(std::function<std::vector<std::string>()> filters, QWidget* parent);
    void EditRow(int row) override;

protected:
    std::string RowText(size_t row) const override;

private:
    std::function<std::vector<std::string>()> filters_;
};

}  // namespace corvane
