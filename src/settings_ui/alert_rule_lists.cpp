/*
 * Builds the list widget shared by the alert rule lists, and its two concrete lists. RuleList lays
 * out an intro label, a single-selection list and Add/Edit/Remove buttons, and routes each button
 * or double click to the virtual EditRow or to RemoveRow. The rules themselves live in RulesOf,
 * and subclasses supply their row texts and editors. An accepted editor hands its rule to Store,
 * which redraws the list through ShowRows and emits changed; RemoveRow does the same after Erase.
 * Edit and Remove are enabled only while a row is selected.
 */
#include "settings_ui/alert_rule_lists.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "alerts/rule_texts.h"
#include "settings_ui/alert_rule_editors.h"
#include "settings_ui/settings_look.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

RuleList::RuleList(const QString& prefix, const QString& intro, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(intro, this);
    text->setObjectName(prefix + "Intro");
    text->setWordWrap(true);
    grid->addWidget(text, 0, 0, 1, 2);
    list_ = new QListWidget(this);
    list_->setObjectName(prefix + "List");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumHeight(90);
    list_->setMaximumHeight(130);
    auto* add = SideButton("Add...", prefix + "AddButton", this);
    edit_ = SideButton("Edit...", prefix + "EditButton", this);
    remove_ = SideButton("Remove", prefix + "RemoveButton", this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    grid->addWidget(list_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->setColumnStretch(0, 1);

    // Add passes -1, which EditRow and Store read as a new rule appended at the end.
    connect(add, &QPushButton::clicked, this, [this] { EditRow(-1); });
    connect(edit_, &QPushButton::clicked, this, [this] {
        // The current item can stay set after the selection is cleared, so a row is edited only
        // when it is also selected.
        if (list_->currentItem() && list_->currentItem()->isSelected())
            EditRow(list_->currentRow());
    });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditRow(list_->row(item)); });
    connect(remove_, &QPushButton::clicked, this, [this] {
        if (list_->currentItem() && list_->currentItem()->isSelected()) {
            RemoveRow(list_->currentRow());
        }
    });
    // The enabled state of Edit and Remove follows the selection; the call below disables them for
    // the still empty list.
    connect(list_, &QListWidget::itemSelectionChanged, this, &RuleList::UpdateButtons);
    UpdateButtons();
}

void RuleList::RemoveRow(int row) {
    // Rows out of range, -1 included, are ignored so Erase never gets an index at or past Count.
    if (row < 0 || static_cast<size_t>(row) >= Count()) return;
    Erase(static_cast<size_t>(row));
    // Redrawn with no row selected, so ShowRows leaves Edit and Remove disabled.
    ShowRows();
    emit changed();
}

void RuleList::ShowRows(int select) {
    // Every row is rebuilt from RowText so the texts always match the held rules; a `select`
    // outside 0..count-1, as the default -1, leaves no row selected.
    list_->clear();
    for (size_t i = 0; i < Count(); ++i) list_->addItem(Q(RowText(i)));
    if (select >= 0 && select < list_->count()) list_->setCurrentRow(select);
    UpdateButtons();
}

void RuleList::UpdateButtons() {
    const bool selected = !list_->selectedItems().isEmpty();
    edit_->setEnabled(selected);
    remove_->setEnabled(selected);
}

SilentHostRules::SilentHostRules(QWidget* parent)
    : RulesOf(
          "silentHost",
          "Raise an event when a host that was heard sends nothing for so many minutes:", parent) {}

std::string SilentHostRules::RowText(size_t row) const {
    return DescribeSilentHostRule(rules_[row]);
}

void SilentHostRules::EditRow(int row) {
    // The editor gets the whole list and the row so its OK can check the hosts against the other
    // rules; an accepted rule is stored at that row, and -1 appends it.
    SilentHostEditor editor(rules_, row, this);
    if (editor.exec() == QDialog::Accepted) Store(row, editor.Rule());
}

ThresholdRules::ThresholdRules(std::function<std::vector<std::string>()> filters, QWidget* parent)
    : RulesOf("threshold",
              "Raise an event when an include filter passes so many events in so many minutes "
              "(with include filters, only events that pass one of them are kept):",
              parent),
      filters_(std::move(filters)) {}

std::string ThresholdRules::RowText(size_t row) const {
    return DescribeThreshold(rules_[row]);
}

void ThresholdRules::EditRow(int row) {
    std::vector<std::string> filters = filters_();
    // A row past the end counts as new, just as -1 does, matching how Store appends.
    const bool isNew = row < 0 || static_cast<size_t>(row) >= rules_.size();
    // A new threshold must pick an include filter, so with none defined the editor is not opened
    // at all.
    if (isNew && filters.empty()) {
        ShowSettingsMessage(this, QMessageBox::Information,
                            "A threshold counts the events of an include filter: add one first.");
        return;
    }
    const ThresholdRule rule = isNew ? ThresholdRule{} : rules_[static_cast<size_t>(row)];
    // A rule whose filter is gone still shows it, so nothing changes unseen.
    if (!rule.filter.empty() &&
        std::find(filters.begin(), filters.end(), rule.filter) == filters.end()) {
        // For example, filters {"a", "b"} and a rule on "old" give {"old", "a", "b"}, so the
        // editor can offer the rule's own filter first.
        filters.insert(filters.begin(), rule.filter);
    }
    ThresholdEditor editor(rule, filters, this);
    // Any new row is passed as -1, so Store appends it even when `row` was some other out-of-range
    // value.
    if (editor.exec() == QDialog::Accepted) Store(isNew ? -1 : row, editor.Rule());
}

}  // namespace corvane
