/*
 * Gathers the user's search and filter choices and hands them out as one EventQuery; it does no
 * filtering itself. Every control's change goes through Changed, which restarts a zero-interval
 * single-shot timer, so a burst of changes in one turn of the event loop gives a single
 * queryChanged. quiet_ stops those calls while several controls are set from code, as in Clear,
 * SetPriority and the Custom prefill, and each then calls Changed once itself. Severity choices
 * are packed as rule * 16 + class in the combo's item data and unpacked in Query. HostChooser
 * rebuilds its host list from its source each time its popup opens, keeping the typed text.
 */
#include "monitor/ui/filter_bar.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <set>

namespace corvane {

namespace {

// Serves both as the first list item and as the marker Query reads as "no host filter"; Clear
// writes it back into the edit.
const char* const kAnyHost = "All hosts";
const char* const kAnyFacility = "All facilities";

// Severity choices: index 0 any, 1..8 "or worse" for Emergency..Debug,
// then "only" for each of the nine classes.
struct SeverityChoice {
    SeverityRule rule;
    SeverityClass severity;
};

// Resulting order: 0 any, 1 plain "Emergency" (nothing is worse), 2..8 "or worse" for
// Alert..Debug, then the "only" entries. Unknown has no "or worse" entry.
std::vector<std::pair<QString, SeverityChoice>> SeverityChoices() {
    static const char* const names[] = {"Emergency", "Alert",       "Critical", "Error",  "Warning",
                                        "Notice",    "Information", "Debug",    "Unknown"};
    std::vector<std::pair<QString, SeverityChoice>> out;
    // The any entry carries Unknown only so that it packs into a code like every other entry.
    out.push_back({"All severities", {SeverityRule::Any, SeverityClass::Unknown}});
    out.push_back({"Emergency", {SeverityRule::AtLeast, SeverityClass::Emergency}});
    for (int c = 1; c < 8; ++c)
        out.push_back({QString("%1 or worse").arg(names[c]),
                       {SeverityRule::AtLeast, static_cast<SeverityClass>(c)}});
    for (int c = 0; c < kSeverityClassCount; ++c)
        out.push_back({QString("%1 only").arg(names[c]),
                       {SeverityRule::Only, static_cast<SeverityClass>(c)}});
    return out;
}

}  // namespace

HostChooser::HostChooser(Source source, QWidget* parent)
    : QComboBox(parent), source_(std::move(source)) {
    // NoInsert keeps typed names out of the list; the list holds only kAnyHost and the source's
    // hosts.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    addItem(kAnyHost);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    completer()->setCompletionMode(QCompleter::PopupCompletion);
}

// Rebuilds the list with kAnyHost first, then the source's names in the order given, and puts the
// typed text back afterwards, because clear() would wipe it.
void HostChooser::Refill() {
    const QString current = currentText();
    QStringList names{kAnyHost};
    if (source_) {
        for (const std::string& h : source_()) names << QString::fromStdString(h);
    }
    // blockSignals returns the earlier state, which is restored afterwards, so a caller that
    // already blocked signals stays blocked.
    const bool blocked = blockSignals(true);
    clear();
    addItems(names);
    setEditText(current);
    blockSignals(blocked);
}

// Refilling right before the popup opens makes the drop-down show the hosts known at that moment.
void HostChooser::showPopup() {
    Refill();
    QComboBox::showPopup();
}

EventFilterBar::EventFilterBar(HostChooser::Source hosts, QWidget* parent) : QWidget(parent) {
    setObjectName("eventFilterBar");
    text_ = new QLineEdit(this);
    text_->setObjectName("filterText");
    text_->setPlaceholderText("Search events (Ctrl+F)");
    text_->setClearButtonEnabled(true);
    // Lets eventFilter catch Escape before the line edit handles it.
    text_->installEventFilter(this);
    text_->setMinimumWidth(140);

    regex_ = new QToolButton(this);
    regex_->setObjectName("filterRegex");
    regex_->setText(".*");
    regex_->setCheckable(true);
    regex_->setToolTip("Regular expression");

    severity_ = new QComboBox(this);
    severity_->setObjectName("filterSeverity");
    for (const auto& [text, choice] : SeverityChoices()) {
        // Packs rule and class into one int; Query undoes it with / 16 and % 16. For example, rule
        // value 2 with class 3 gives 35, which decodes to 35 / 16 = 2 and 35 % 16 = 3. This holds
        // only while class values stay below 16.
        severity_->addItem(text, QVariant::fromValue(static_cast<int>(choice.rule) * 16 +
                                                     static_cast<int>(choice.severity)));
    }
    // The separator goes before the first "only" entry and takes an index itself, which shifts the
    // later entries by one; SetPriority therefore finds entries by data, not by index.
    severity_->insertSeparator(9);

    facility_ = new QComboBox(this);
    facility_->setObjectName("filterFacility");
    facility_->addItem(kAnyFacility);
    // Facility names can repeat; the set keeps only the first of each, in the table's order.
    std::set<std::string> seen;
    for (const char* f : FacilityNames) {
        if (seen.insert(f).second) facility_->addItem(f);
    }

    host_ = new HostChooser(std::move(hosts), this);
    host_->setObjectName("filterHost");
    host_->setMinimumWidth(130);

    range_ = new QComboBox(this);
    range_->setObjectName("filterTime");
    range_->addItems({"Any time", "Last hour", "Last day", "Last week", "Custom range"});
    from_ = new QDateTimeEdit(this);
    from_->setObjectName("filterFrom");
    to_ = new QDateTimeEdit(this);
    to_->setObjectName("filterTo");
    for (QDateTimeEdit* e : {from_, to_}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat("yyyy-MM-dd HH:mm");
        e->hide();
    }

    clear_ = new QPushButton("Clear", this);
    clear_->setObjectName("filterClear");
    clear_->setToolTip("Show every event");

    // With interval 0, start() while the timer is pending only restarts it, so the timeout fires
    // once after the current batch of events.
    coalesce_ = new QTimer(this);
    coalesce_->setSingleShot(true);
    coalesce_->setInterval(0);
    connect(coalesce_, &QTimer::timeout, this, &EventFilterBar::queryChanged);

    connect(text_, &QLineEdit::textChanged, this, &EventFilterBar::Changed);
    connect(regex_, &QToolButton::toggled, this, &EventFilterBar::Changed);
    connect(severity_, &QComboBox::currentIndexChanged, this, &EventFilterBar::Changed);
    connect(facility_, &QComboBox::currentIndexChanged, this, &EventFilterBar::Changed);
    // A host is taken when chosen or when typing ends, not at every letter.
    connect(host_, &QComboBox::activated, this, &EventFilterBar::Changed);
    connect(host_->lineEdit(), &QLineEdit::editingFinished, this, &EventFilterBar::Changed);
    // The range goes through RangeChosen first, so the date edits are shown or hidden before the
    // query is rebuilt.
    connect(range_, &QComboBox::currentIndexChanged, this, &EventFilterBar::RangeChosen);
    connect(from_, &QDateTimeEdit::dateTimeChanged, this, &EventFilterBar::Changed);
    connect(to_, &QDateTimeEdit::dateTimeChanged, this, &EventFilterBar::Changed);
    connect(clear_, &QPushButton::clicked, this, &EventFilterBar::Clear);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(text_, 3);
    layout->addWidget(regex_);
    layout->addWidget(severity_);
    layout->addWidget(facility_);
    layout->addWidget(host_, 1);
    layout->addWidget(range_);
    layout->addWidget(from_);
    layout->addWidget(to_);
    layout->addWidget(clear_);
}

void EventFilterBar::Changed() {
    if (!quiet_) coalesce_->start();
}

void EventFilterBar::RangeChosen() {
    // Depends on the items of range_ being in the same order as TimeRange; Query casts the index
    // the same way.
    const bool custom = range_->currentIndex() == static_cast<int>(TimeRange::Custom);
    // Leaving Custom hides the edits, so each switch into Custom starts again from the last hour.
    // quiet_ stops the two dateTimeChanged signals, and its earlier value is restored rather than
    // cleared.
    if (custom && !from_->isVisible()) {
        const bool was = quiet_;
        quiet_ = true;
        const QDateTime now = QDateTime::currentDateTime();
        to_->setDateTime(now);
        from_->setDateTime(now.addSecs(-3600));
        quiet_ = was;
    }
    from_->setVisible(custom);
    to_->setVisible(custom);
    Changed();
}

EventQuery EventFilterBar::Query() const {
    EventQuery q;
    q.text = text_->text().toStdString();
    q.regex = regex_->isChecked();
    const int code = severity_->currentData().toInt();
    q.severityRule = static_cast<SeverityRule>(code / 16);
    q.severity = static_cast<SeverityClass>(code % 16);
    // Index 0 is "All facilities", which sets no facility.
    if (facility_->currentIndex() > 0) q.facility = facility_->currentText().toStdString();
    const QString host = host_->currentText().trimmed();
    // An empty box, one holding only spaces, or kAnyHost means no host filter.
    if (!host.isEmpty() && host != kAnyHost) q.host = host.toStdString();
    q.range = static_cast<TimeRange>(range_->currentIndex());
    if (q.range == TimeRange::Custom) {
        q.from = from_->dateTime().toSecsSinceEpoch();
        // The minute shown is included whole.
        q.to = to_->dateTime().toSecsSinceEpoch() + 59;
    }
    return q;
}

void EventFilterBar::SetError(const QString& error) {
    // An empty error removes the red border and the tooltip.
    if (error.isEmpty()) {
        text_->setStyleSheet({});
        text_->setToolTip({});
    } else {
        text_->setStyleSheet("QLineEdit { border: 2px solid #d03030; }");
        text_->setToolTip(error);
    }
}

void EventFilterBar::FocusText() {
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
}

// The controls are reset while quiet_ is on, so their own signals start nothing. Setting the range
// to 0 also hides the date edits through RangeChosen. Changed then runs once at the end.
void EventFilterBar::Clear() {
    quiet_ = true;
    text_->clear();
    regex_->setChecked(false);
    severity_->setCurrentIndex(0);
    facility_->setCurrentIndex(0);
    host_->setEditText(kAnyHost);
    range_->setCurrentIndex(0);
    quiet_ = false;
    Changed();
}

void EventFilterBar::SetHost(const QString& host) {
    // setEditText fires neither activated nor editingFinished, so Changed must be called here.
    host_->setEditText(host);
    Changed();
}

void EventFilterBar::SetPriority(const QString& priority) {
    const std::string p = priority.toStdString();
    const std::string_view facility = FacilityText(p);
    quiet_ = true;
    const int f = facility_->findText(
        QString::fromUtf8(facility.data(), static_cast<qsizetype>(facility.size())));
    // findText gives -1 when the facility text is not in the list; that case and index 0 both fall
    // back to "All facilities".
    facility_->setCurrentIndex(f > 0 ? f : 0);
    const int code =
        static_cast<int>(SeverityRule::Only) * 16 + static_cast<int>(ClassifySeverity(p));
    severity_->setCurrentIndex(severity_->findData(code));
    quiet_ = false;
    Changed();
}

bool EventFilterBar::eventFilter(QObject* watched, QEvent* event) {
    // Escape clears a non-empty search and is consumed there. When the text is already empty,
    // Escape passes on to the rest of the window.
    if (watched == text_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !text_->text().isEmpty()) {
        text_->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
