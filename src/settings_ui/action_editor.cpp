/*
 * Implements the Action Properties dialog and its command list. CommandList turns left clicks and
 * Space, Return or Enter into rowClicked(row, onCheckBox), hit-testing the check box through the
 * style's indicator rectangle; the dialog then ticks, unticks or opens a command page. Command
 * texts in commands_ are kept apart from the ticks, so an unticked command keeps its text.
 * accept() runs ConfirmRunCommand and then passes name, conditions, texts and ticks to
 * StoreActionEdit. The flood control group maps an optional ActionLimit onto a check box and three
 * fields enabled only while it is checked.
 */
#include "settings_ui/action_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdlib>

#include "actions/command_program.h"
#include "config/action_commands.h"
#include "settings_ui/action_editor_pages.h"
#include "settings_ui/filter_editor.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

namespace {
// Row texts; the last names the system log, which takes the place of the
// event log here.
const char* const kCommandRows[] = {"Run Command", "Send Email Message", "Set System Log Event"};
}  // namespace

void CommandList::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Other buttons and clicks on empty space get the default handling.
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        QListWidget::mousePressEvent(event);
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // Needed for the style to compute the check indicator rectangle.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    setCurrentIndex(index);
    // The box is widened by 2 pixels each side. The base handler is skipped, so the view never
    // toggles the check itself; the dialog decides the tick.
    emit rowClicked(index.row(), box.adjusted(-2, -2, 2, 2).contains(event->position().toPoint()));
}

void CommandList::keyPressEvent(QKeyEvent* event) {
    const int row = currentRow();
    if (row >= 0 && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                     event->key() == Qt::Key_Enter)) {
        // Space counts as a click on the box, Return or Enter as a click on the text.
        emit rowClicked(row, event->key() == Qt::Key_Space);
        return;
    }
    QListWidget::keyPressEvent(event);
}

QWidget* CSyslogToolsAction::BuildFloodControl(QWidget* page) {
    auto* group = new QGroupBox("Flood control", page);
    group->setObjectName("floodGroup");
    auto* layout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    limitOn_ = new QCheckBox("Run at most", group);
    limitOn_->setObjectName("floodLimitCheck");
    limitRuns_ = new QSpinBox(group);
    limitRuns_->setObjectName("floodRuns");
    // Both spin boxes start at 1; their maxima come from ActionLimit and SilentHostRule.
    limitRuns_->setRange(1, ActionLimit::kMaxRuns);
    limitMinutes_ = new QSpinBox(group);
    limitMinutes_->setObjectName("floodMinutes");
    limitMinutes_->setRange(1, SilentHostRule::kMaxMinutes);
    row->addWidget(limitOn_);
    row->addWidget(limitRuns_);
    row->addWidget(new QLabel("times per", group));
    row->addWidget(limitMinutes_);
    row->addWidget(new QLabel("minutes", group));
    row->addStretch(1);
    layout->addLayout(row);
    limitPerHost_ = new QCheckBox("Count each host apart", group);
    limitPerHost_->setObjectName("floodPerHost");
    layout->addWidget(limitPerHost_);
    auto* note = new QLabel(
        "Matching events beyond the limit are held, and when the time is up the action runs "
        "once more with a digest of them.",
        group);
    note->setWordWrap(true);
    layout->addWidget(note);
    connect(limitOn_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{limitRuns_, limitMinutes_, limitPerHost_}) {
            w->setEnabled(on);
        }
    });
    // Dialogs start with no limit and the fields disabled.
    SetFloodLimit(std::nullopt);
    return group;
}

void CSyslogToolsAction::SetFloodLimit(const std::optional<ActionLimit>& limit) {
    // With no limit the ActionLimit defaults are shown, so the fields hold values once the box is
    // ticked.
    const ActionLimit shown = limit.value_or(ActionLimit{});
    limitRuns_->setValue(shown.runs);
    limitMinutes_->setValue(shown.minutes);
    limitPerHost_->setChecked(shown.perHost);
    limitOn_->setChecked(limit.has_value());
    // Set directly because setChecked emits toggled only when the state changes.
    for (QWidget* w : std::initializer_list<QWidget*>{limitRuns_, limitMinutes_, limitPerHost_}) {
        w->setEnabled(limit.has_value());
    }
}

std::optional<ActionLimit> CSyslogToolsAction::FloodLimit() const {
    if (!limitOn_->isChecked()) return std::nullopt;
    // The name is read from the name field at call time.
    return ActionLimit{ActionName(), limitRuns_->value(), limitMinutes_->value(),
                       limitPerHost_->isChecked()};
}

std::string CSyslogToolsAction::ActionName() const {
    return name_->text().toStdString();
}

CSyslogToolsAction::CSyslogToolsAction(WorkingSet<CActionItem>& set, const std::string& name,
                                       QWidget* parent)
    : QDialog(parent), set_(set), isNew_(name.empty() || !set.Has(name)) {
    setObjectName("actionProperties");
    setWindowTitle("Action Properties");

    const NamedConditionsPage built =
        BuildNamedConditionsPage("actionPage", "Action Name:", "actionName", 0);
    QWidget* page = built.page;
    QVBoxLayout* form = built.form;
    name_ = built.name;
    conditions_ = built.conditions;
    form->addSpacing(6);
    form->addWidget(new QLabel("Commands", page));
    commandList_ = new CommandList(page);
    commandList_->setObjectName("commandList");
    commandList_->setSelectionMode(QAbstractItemView::SingleSelection);
    form->addWidget(commandList_, 1);
    form->addSpacing(6);
    form->addWidget(BuildFloodControl(page));

    LayOutEditorSheet(this, page, "actionSheet", "Action", "actionButtons");
    setMinimumWidth(460);

    // An existing action keeps its name fixed and loads its conditions and three commands.
    if (!isNew_) {
        const CActionItem& item = *set.Find(name);
        name_->setText(QString::fromStdString(name));
        name_->setEnabled(false);
        conditions_->SetValues(
            {item.host, item.maskBits, item.facility, item.severity, item.message});
        commands_ = {item.runCommand, item.mailRecipients, item.windowsEvent};
    } else {
        name_->setText("New Action");
        name_->selectAll();
    }
    // Rows are built after commands_ is filled; a row is ticked when its text is not empty.
    for (int row = 0; row < 3; ++row) {
        auto* item = new QListWidgetItem(kCommandRows[row], commandList_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        SetTick(row, !commands_[static_cast<size_t>(row)].empty());
    }
    // Exactly three rows tall, plus the frame and a small margin.
    commandList_->setFixedHeight(commandList_->sizeHintForRow(0) * 3 +
                                 2 * commandList_->frameWidth() + 4);
    connect(commandList_, &CommandList::rowClicked, this, &CSyslogToolsAction::ClickCommand);
}

bool CSyslogToolsAction::Ticked(int row) const {
    return commandList_->item(row)->checkState() == Qt::Checked;
}

void CSyslogToolsAction::SetTick(int row, bool on) {
    commandList_->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CSyslogToolsAction::ClickCommand(int row, bool onCheckBox) {
    if (row < 0 || row > 2) return;
    if (onCheckBox && Ticked(row)) {
        SetTick(row, false);  // the text stays, but is not stored while unticked
        return;
    }
    // Reached for a click on the text of any row or on an unticked box.
    const bool ok = OpenCommandPage(row);
    // OK with a command ticks its row, whether the box or the text was
    // clicked; a command typed in must not be dropped for a missing tick.
    const bool filled = !commands_[static_cast<size_t>(row)].empty();
    // Traces: unticked box, page cancelled, old text present gives a tick; text clicked and
    // cancelled leaves the tick as it was.
    if (ok && filled) {
        SetTick(row, true);
    } else if (onCheckBox) {
        SetTick(row, filled);
    }
}

bool CSyslogToolsAction::OpenCommandPage(int row) {
    // Reference into commands_, so Apply and OK write straight to the stored text.
    std::string& text = commands_[static_cast<size_t>(row)];
    // The page edits a copy; only its OK or Apply replaces the editor's text.
    std::string edited = text;
    SheetPage* page = nullptr;
    bool withApply = true;
    switch (row) {
        case 0:
            page = new CSyslogToolsActionCmdRun(edited);
            break;
        case 1:
            page = new CSyslogToolsActionCmdEmail(edited);
            break;
        default:
            page = new CSyslogToolsActionCmdSet(edited);
            break;
    }
    const QString title = kCommandRows[row];
    static const char* const captions[] = {"Run Command", "Email Message", "Set Event"};
    PropertySheet sheet(title, captions[row], page, withApply, this);
    sheet.setObjectName("commandSheet");
    // Apply copies at once, so Cancel after Apply keeps the applied text.
    connect(sheet.ApplyButton(), &QPushButton::clicked, this, [&] { text = edited; });
    const bool ok = sheet.exec() == QDialog::Accepted;
    if (ok) text = edited;
    return ok;
}

bool CSyslogToolsAction::ConfirmRunCommand() {
    // The program is only checked while Run Command is ticked.
    if (!Ticked(0)) return true;
    // The program is taken from the parsed run command and checked against PATH; without PATH an
    // empty string is used.
    const std::string program = CommandProgram(ParseRunCommand(commands_[0]).command);
    const char* path = std::getenv("PATH");
    if (IsExecutableProgram(program, path ? path : "")) return true;
    const QString question =
        QString(
            "The run command's program %1 is not an executable file, so this action cannot "
            "start it. Keep the action as it is?")
            .arg(QString::fromStdString(program));
    // Yes keeps the action as it is; No leaves the dialog open.
    return AskSettingsQuestion(this, question) == QMessageBox::Yes;
}

void CSyslogToolsAction::accept() {
    if (!ConfirmRunCommand()) return;
    ActionEdit edit;
    edit.name = name_->text().toStdString();
    edit.isNew = isNew_;
    edit.conditions = conditions_->Values();
    edit.commands = commands_;
    // Ticks travel alongside the texts, so StoreActionEdit sees which commands are on.
    for (int row = 0; row < 3; ++row) edit.ticked[static_cast<size_t>(row)] = Ticked(row);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool stored = StoreActionEdit(set_, edit);
    QApplication::restoreOverrideCursor();
    // A failed store is reported as a name clash and the dialog stays open.
    if (!stored) {
        ShowSettingsMessage(this, QMessageBox::Information,
                            "Action name already exist, please use another name.");
        return;
    }
    QDialog::accept();
}

}  // namespace corvane
