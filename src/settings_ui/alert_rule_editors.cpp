/*
 * Two modal editors for alert rules, one for silent hosts and one for thresholds. Both are laid
 * out by Frame as a form, a note and OK/Cancel buttons. Each reads its widgets back into a rule
 * value with Rule(). Each overrides accept to check first and stay open with a message on failure,
 * so a caller that sees Accepted gets a rule that passed that check.
 */
#include "settings_ui/alert_rule_editors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "alerts/rule_texts.h"
#include "settings_ui/settings_look.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

namespace {

QSpinBox* NumberBox(const char* name, int low, int high, int value, const QString& suffix,
                    QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range is set before the value: under the default 0..99 range a value of 500 would be
    // clamped to 99. A value outside low..high is still clamped, so 0 with low 1 shows as 1.
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setMinimumWidth(120);
    return box;
}

QVBoxLayout* Frame(QDialog* dialog, const char* name, const QString& title, QFormLayout* form,
                   const QString& note) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    auto* text = new QLabel(note, dialog);
    text->setWordWrap(true);
    text->setObjectName(QString(name) + "Note");
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    // accept is virtual, so OK reaches the editors' own accept overrides below, not QDialog's.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(420);
    return layout;
}

}  // namespace

SilentHostEditor::SilentHostEditor(const std::vector<SilentHostRule>& rules, int row,
                                   QWidget* parent)
    : QDialog(parent), rules_(rules), row_(row) {
    // A row outside the list, such as -1 for a new rule, starts from a default-constructed rule.
    const SilentHostRule rule = row >= 0 && row < static_cast<int>(rules.size())
                                    ? rules[static_cast<size_t>(row)]
                                    : SilentHostRule{};
    auto* form = new QFormLayout;
    hosts_ = new QLineEdit(Q(rule.hosts), this);
    hosts_->setObjectName("silentHosts");
    hosts_->setPlaceholderText("10.0.0.0/24, 2001:db8::/64, 10.0.0.7 or *");
    minutes_ =
        NumberBox("silentMinutes", 1, SilentHostRule::kMaxMinutes, rule.minutes, " minutes", this);
    form->addRow("Hosts:", hosts_);
    form->addRow("Silent for:", minutes_);
    Frame(this, "silentHostEditor", "Silent Host", form,
          "When a host of this range that Corvane has heard sends nothing for this long, "
          "Corvane raises the event \"no events from HOST for N minutes\"; when it sends again, "
          "\"events from HOST again after N minutes\".");
    hosts_->setFocus();
    hosts_->selectAll();
}

SilentHostRule SilentHostEditor::Rule() const {
    // Blanks around the host list are dropped before the check and the store.
    return {hosts_->text().trimmed().toStdString(), minutes_->value()};
}

void SilentHostEditor::accept() {
    // CheckSilentHostRule gets the other rules and the row being edited; an empty result means the
    // rule passes, and any other text is shown while the dialog stays open.
    const std::string problem = CheckSilentHostRule(Rule(), rules_, row_);
    if (!problem.empty()) {
        ShowSettingsMessage(this, QMessageBox::Information, Q(problem));
        return;
    }
    QDialog::accept();
}

ThresholdEditor::ThresholdEditor(const ThresholdRule& rule, const std::vector<std::string>& filters,
                                 QWidget* parent)
    : QDialog(parent) {
    auto* form = new QFormLayout;
    filter_ = new QComboBox(this);
    filter_->setObjectName("thresholdFilter");
    for (const std::string& name : filters) filter_->addItem(Q(name));
    filter_->setCurrentIndex(filter_->findText(Q(rule.filter)));
    // A rule filter missing from filters gives -1, and the first filter is then chosen. With no
    // filters at all the index stays -1, and accept refuses.
    if (filter_->currentIndex() < 0 && filter_->count() > 0) filter_->setCurrentIndex(0);
    count_ = NumberBox("thresholdCount", 1, ThresholdRule::kMaxCount, rule.count, " events", this);
    // The time window shares its upper bound with the silent-host minutes.
    minutes_ = NumberBox("thresholdMinutes", 1, SilentHostRule::kMaxMinutes, rule.minutes,
                         " minutes", this);
    perHost_ = new QCheckBox("Count each host apart", this);
    perHost_->setObjectName("thresholdPerHost");
    perHost_->setChecked(rule.perHost);
    form->addRow("Include filter:", filter_);
    form->addRow("At least:", count_);
    form->addRow("Within:", minutes_);
    form->addRow(QString(), perHost_);
    Frame(this, "thresholdEditor", "Threshold", form,
          "When the filter passes this many events within the time, Corvane raises one event "
          "\"FILTER: N events in T minutes\" (with \"from HOST\" when each host is counted "
          "apart), then waits the same time before it counts again.");
}

ThresholdRule ThresholdEditor::Rule() const {
    return {filter_->currentText().toStdString(), count_->value(), minutes_->value(),
            perHost_->isChecked()};
}

void ThresholdEditor::accept() {
    // Only the filter is checked; the spin boxes already keep count and minutes within their
    // ranges.
    if (filter_->currentIndex() < 0) {
        ShowSettingsMessage(this, QMessageBox::Information,
                            "Choose the include filter whose events are counted.");
        return;
    }
    QDialog::accept();
}

}  // namespace corvane
