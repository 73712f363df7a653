/*
 * Shows the [[forward]] targets of the settings document in a list, lets the user add, edit and
 * remove them through the target editor sheet, and once a second, while visible, fills the Queued,
 * Dropped and State columns from the engine's state file. Edits change only the page's copy of the
 * targets; Apply writes it back into the document. Rows are rebuilt from that copy after each
 * change, so a row's index always equals its target's index, which the state refresh and the edit
 * and remove handlers depend on.
 */
#include "forward/ui/forwarding_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <ctime>

#include "forward/forward_state.h"
#include "forward/ui/target_editor.h"
#include "settings_ui/settings_look.h"

namespace corvane {

namespace {

// The enum gives the column index of each field of a row; kColumns is the column count.
enum Column { kName, kProtocol, kServer, kFilter, kQueued, kDropped, kState, kColumns };

}  // namespace

CSyslogToolsForward::CSyslogToolsForward(std::string dataFolder, QWidget* parent)
    : QScrollArea(parent), dataFolder_(std::move(dataFolder)) {
    setObjectName("forwardPage");
    auto* content = WhiteScrollContent(this, "forwardContent");
    auto* top =
        PageHeading("Forwarding", "Send events on to other syslog servers", "forward", content);

    list_ = new QTreeWidget(content);
    list_->setObjectName("forwardTargets");
    list_->setColumnCount(kColumns);
    list_->setHeaderLabels({"Name", "Protocol", "Server", "Filter", "State", "Queued", "Dropped"});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumHeight(180);
    // The state comes last: an error is long, and its tool tip shows it whole.
    const int widths[] = {130, 110, 150, 130, 70, 70};
    // kState is 6, so the six widths size the columns before it and that column keeps the rest.
    for (int c = 0; c < kState; ++c) list_->setColumnWidth(c, widths[c]);
    list_->setMinimumWidth(300);

    auto* add = new QPushButton("Add...", content);
    add->setObjectName("forwardAdd");
    edit_ = new QPushButton("Edit...", content);
    edit_->setObjectName("forwardEdit");
    remove_ = new QPushButton("Remove", content);
    remove_->setObjectName("forwardRemove");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 10, 25, 10);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addWidget(SectionTitle("Forward targets", "forwardSection", content));
    layout->addWidget(SectionRule("forwardRule", content));
    layout->addWidget(
        PageText("Every accepted event, or those that a target's include filter "
                 "passes, is queued on disk and sent to the target. A target that "
                 "is down keeps its events until its queue is full; then the "
                 "oldest are dropped and counted.",
                 "forwardHelp", content));
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    setWidget(content);

    // Runs only while the page is visible: showEvent starts it and hideEvent stops it.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &CSyslogToolsForward::RefreshState);
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            &CSyslogToolsForward::SelectionChanged);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &CSyslogToolsForward::EditTarget);
    connect(add, &QPushButton::clicked, this, &CSyslogToolsForward::AddTarget);
    connect(edit_, &QPushButton::clicked, this, &CSyslogToolsForward::EditTarget);
    connect(remove_, &QPushButton::clicked, this, &CSyslogToolsForward::RemoveTarget);
    // The list is still empty here, so Edit and Remove start disabled.
    SelectionChanged();
}

void CSyslogToolsForward::Load(const CCorvaneDoc& doc) {
    // Load replaces the page's targets and the names of the include filters offered in the editor,
    // then rebuilds the rows.
    targets_ = doc.toml.forward;
    includeFilters_.clear();
    for (const auto& [name, item] : doc.includeFilters) includeFilters_.push_back(name);
    Rebuild();
}

void CSyslogToolsForward::Apply(CCorvaneDoc& doc) {
    // Only the target list is written back; the include filters are just read.
    doc.toml.forward = targets_;
}

void CSyslogToolsForward::Rebuild() {
    list_->clear();
    for (const ForwardSpec& spec : targets_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kName, Q(spec.name));
        item->setText(kProtocol,
                      Q(std::string(ForwardProtocolName(spec.protocol))) + " / " +
                          (spec.format == ForwardFormat::Rfc5424 ? "RFC 5424" : "RFC 3164"));
        // Drops the first ProtocolName length plus one characters of DescribeTarget; for "tcp"
        // that is the first four.
        item->setText(
            kServer, Q(DescribeTarget(spec).substr(ForwardProtocolName(spec.protocol).size() + 1)));
        item->setText(kFilter, spec.filter.empty() ? "(every accepted event)" : Q(spec.filter));
    }
    RefreshState();
    SelectionChanged();
}

void CSyslogToolsForward::RefreshState() {
    forward::ForwardState state;
    // The state file is read anew each second; freshness is judged against the current wall clock
    // in seconds.
    const bool have = forward::ReadForwardState(dataFolder_, state);
    const bool fresh =
        have && forward::StateIsFresh(state, static_cast<int64_t>(std::time(nullptr)));
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        const forward::TargetStatus* status = nullptr;
        if (have) {
            // With no break, a later entry with the same name replaces an earlier one.
            for (const auto& t : state.targets) {
                if (t.name == targets_[static_cast<size_t>(row)].name) status = &t;
            }
        }
        // A target added or changed here is not the engine's until Save.
        const bool current =
            status && status->description == DescribeTarget(targets_[static_cast<size_t>(row)]);
        // TargetStateText gets null for a target the engine does not report, or reports under an
        // older description.
        const std::string text = forward::TargetStateText(current ? status : nullptr, fresh);
        item->setText(kState, Q(text));
        item->setToolTip(kState, Q(text));
        // Queued and Dropped follow the entry found by name even when its description differs, and
        // stay blank while the state is stale.
        item->setText(kQueued, status && fresh ? QString::number(status->queued) : QString());
        item->setText(kDropped, status && fresh ? QString::number(status->dropped) : QString());
        // Red marks only a current, fresh entry that reports no connection.
        item->setForeground(kState, current && fresh && !status->connected ? QColor(0xb0, 0, 0)
                                                                           : QColor(Qt::black));
    }
}

void CSyslogToolsForward::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Refreshes at once on show instead of waiting for the first tick.
    RefreshState();
    timer_->start();
}

void CSyslogToolsForward::hideEvent(QHideEvent* event) {
    timer_->stop();
    QScrollArea::hideEvent(event);
}

void CSyslogToolsForward::SelectionChanged() {
    const bool selected = !list_->selectedItems().isEmpty();
    edit_->setEnabled(selected);
    remove_->setEnabled(selected);
}

// `skip` leaves the edited target out of `others`, so the editor's check does not clash with the
// target itself; AddTarget passes -1 to keep every target.
bool CSyslogToolsForward::RunEditor(ForwardSpec& spec, int skip) {
    std::vector<ForwardSpec> others;
    for (int i = 0; i < static_cast<int>(targets_.size()); ++i) {
        if (i != skip) others.push_back(targets_[static_cast<size_t>(i)]);
    }
    auto* editor = new ForwardTargetEditor(spec, others, includeFilters_);
    PropertySheet sheet("Forward Target", "Target", editor, false, this);
    sheet.setObjectName("forwardTargetSheet");
    if (sheet.exec() != QDialog::Accepted) return false;
    // `spec` is only overwritten after OK; Cancel leaves the caller's copy as it was.
    spec = editor->Result();
    return true;
}

void CSyslogToolsForward::AddTarget() {
    ForwardSpec spec;
    // A new target starts on its protocol's default port, so the editor moves the port along when
    // the protocol is changed.
    spec.port = DefaultForwardPort(spec.protocol);
    if (!RunEditor(spec, -1)) return;
    targets_.push_back(spec);
    Rebuild();
    // The new target is the last row, since Rebuild adds rows in target order.
    list_->setCurrentItem(list_->topLevelItem(static_cast<int>(targets_.size()) - 1));
    NotifyChanged();
}

void CSyslogToolsForward::EditTarget() {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    // A current item can remain without any selection, so both are checked before acting.
    if (row < 0 || list_->selectedItems().isEmpty()) return;
    ForwardSpec spec = targets_[static_cast<size_t>(row)];
    if (!RunEditor(spec, row)) return;
    targets_[static_cast<size_t>(row)] = spec;
    Rebuild();
    list_->setCurrentItem(list_->topLevelItem(row));
    NotifyChanged();
}

void CSyslogToolsForward::RemoveTarget() {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0 || list_->selectedItems().isEmpty()) return;
    // Rebuild then clears the selection, and its SelectionChanged disables Edit and Remove again.
    targets_.erase(targets_.begin() + row);
    Rebuild();
    NotifyChanged();
}

}  // namespace corvane
