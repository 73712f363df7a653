/*
 * Builds the actions page and keeps it in step with a working set of actions and a map of flood
 * limits by action name. Load copies the document's actions into set_ and its limits into limits_,
 * then ShowRows rebuilds the list. Each change (a tick, a removal, OK in the editor) alters set_
 * or limits_ and calls NotifyChanged. Apply writes both back into the document. The three e-mail
 * links open modal property sheets built on app_, outside the working set.
 */
#include "settings_ui/actions_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "alerts/rule_texts.h"
#include "host/app.h"
#include "settings_ui/action_editor.h"
#include "settings_ui/email_format_page.h"
#include "settings_ui/email_server_page.h"
#include "settings_ui/email_test_page.h"
#include "settings_ui/property_sheet.h"
#include "settings_ui/settings_look.h"

namespace corvane {

namespace {

// A section header with a title above a rule. The object names come from name: "emailSection"
// names the box, and its title becomes "emailSectionTitle".
QWidget* Heading(const QString& title, const char* name, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* head = SectionTitle(title, QString(name) + "Title", box);
    auto* rule = SectionRule(QString(), box);
    layout->addWidget(head);
    layout->addWidget(rule);
    return box;
}

}  // namespace

CSyslogToolsActions::CSyslogToolsActions(CCorvaneApp& app, QWidget* parent)
    : QWidget(parent), app_(app) {
    setObjectName("actionsPage");

    auto* top =
        PageHeading("Actions", "Set or remove actions that Corvane will execute on specific events",
                    "actions", this);

    list_ = new QListWidget(this);
    list_->setObjectName("actionList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumHeight(160);
    auto* add = SideButton("Add...", "addButton", this);
    edit_ = SideButton("Edit...", "editButton", this);
    remove_ = SideButton("Remove", "removeButton", this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(list_, 1);
    actions->addLayout(buttons);

    auto* links = new QVBoxLayout;
    links->setSpacing(10);
    // Each link pairs its text with a member function pointer, so one loop wires all three sheets.
    struct Link {
        const char* text;
        const char* name;
        void (CSyslogToolsActions::*open)();
    };
    const Link linkList[] = {
        {"Set E-mail server parameters", "serverLink", &CSyslogToolsActions::OpenServerSheet},
        {"Set E-mail message text format", "formatLink", &CSyslogToolsActions::OpenFormatSheet},
        {"Send E-mail test message to server", "testLink", &CSyslogToolsActions::OpenTestSheet},
    };
    for (const Link& link : linkList) {
        auto* label = PageLink(link.text, link.name, this);
        // The pointer is copied into the lambda because link refers into a local array that ends
        // with the constructor.
        auto open = link.open;
        connect(label, &QLabel::linkActivated, this, [this, open] { (this->*open)(); });
        links->addWidget(label, 0, Qt::AlignLeft);
    }
    // testStatus_ is handed to the test sheet so its result shows on this page; Load clears it.
    testStatus_ = PageText(QString(), "mailTestStatus", this);
    testStatus_->setWordWrap(true);
    testStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    links->addWidget(testStatus_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 30, 10);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(Heading("Automatic actions", "automaticSection", this));
    auto* indentA = new QHBoxLayout;
    indentA->setContentsMargins(16, 2, 0, 8);
    indentA->addLayout(actions, 1);
    layout->addLayout(indentA, 1);
    layout->addWidget(Heading("E-mail settings", "emailSection", this));
    auto* indentB = new QHBoxLayout;
    indentB->setContentsMargins(16, 2, 0, 8);
    indentB->addLayout(links, 1);
    layout->addLayout(indentB);
    layout->addStretch(0);

    // An empty name makes the editor create a new action.
    connect(add, &QPushButton::clicked, this, [this] { EditAction({}); });
    connect(edit_, &QPushButton::clicked, this, [this] {
        // currentItem can remain set after the selection is cleared, so Edit also requires the
        // item to be selected.
        if (QListWidgetItem* item = list_->currentItem(); item && item->isSelected()) {
            EditAction(item->text().toStdString());
        }
    });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditAction(item->text().toStdString()); });
    connect(remove_, &QPushButton::clicked, this, &CSyslogToolsActions::RemoveSelected);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CSyslogToolsActions::UpdateButtons);
    // itemChanged fires for every item change, including the check states set while ShowRows
    // builds the rows; loading_ keeps those from being taken as edits.
    connect(list_, &QListWidget::itemChanged, this, &CSyslogToolsActions::TickChanged);
}

void CSyslogToolsActions::paintEvent(QPaintEvent*) {
    PaintPage(this);
}

void CSyslogToolsActions::Load(const CCorvaneDoc& doc) {
    set_.Load(doc.actions);
    limits_ = LimitsByAction(doc.toml.actionLimits);
    testStatus_->clear();
    ShowRows();
}

void CSyslogToolsActions::Apply(CCorvaneDoc& doc) {
    doc.actions = set_.Saved();
    // limits_ can still hold names of removed or renamed actions, since neither RemoveSelected nor
    // EditAction erases old keys. LimitsToStore is handed the saved actions alongside.
    doc.toml.actionLimits = LimitsToStore(limits_, doc.actions);
}

void CSyslogToolsActions::ShowRows() {
    loading_ = true;
    list_->clear();
    for (const std::string& name : set_.Rows()) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // enabled is stored as a number; any nonzero value shows as ticked.
        item->setCheckState(set_.Find(name)->enabled != 0 ? Qt::Checked : Qt::Unchecked);
    }
    loading_ = false;
    // clear() drops the selection, so the buttons are brought up to date once the rows exist.
    UpdateButtons();
}

void CSyslogToolsActions::UpdateButtons() {
    const bool selected = !list_->selectedItems().isEmpty();
    edit_->setEnabled(selected);
    remove_->setEnabled(selected);
}

// A tick changes only enabled: the stored action is copied, changed and written back under the
// same name. Names not found in set_ are ignored.
void CSyslogToolsActions::TickChanged(QListWidgetItem* item) {
    if (loading_) return;
    const std::string name = item->text().toStdString();
    const CActionItem* old = set_.Find(name);
    if (!old) return;
    CActionItem changed = *old;
    changed.enabled = item->checkState() == Qt::Checked ? 1 : 0;
    set_.Update(name, changed);
    NotifyChanged();
}

void CSyslogToolsActions::RemoveSelected() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    // The list row is used as the index into set_ because ShowRows adds rows in set_.Rows() order.
    // If RemoveRow refuses, the list and Save state are left alone.
    if (!set_.RemoveRow(static_cast<size_t>(list_->row(selected.front())))) return;
    ShowRows();
    NotifyChanged();
}

void CSyslogToolsActions::EditAction(const std::string& name) {
    // limits_ live on this page, not in set_, so the current limit is handed to the editor before
    // exec and read back only after OK; Cancel leaves limits_ untouched.
    CSyslogToolsAction editor(set_, name, this);
    const auto limit = limits_.find(name);
    editor.SetFloodLimit(limit == limits_.end() ? std::nullopt : std::optional(limit->second));
    if (editor.exec() != QDialog::Accepted) return;
    if (const auto chosen = editor.FloodLimit()) {
        // The key is the name after editing, so a new or renamed action gets its limit under the
        // name the list will show.
        limits_[editor.ActionName()] = *chosen;
    } else {
        limits_.erase(editor.ActionName());
    }
    ShowRows();
    NotifyChanged();
}

void CSyslogToolsActions::OpenServerSheet() {
    PropertySheet sheet("Server Properties", "Server", new CSyslogToolsActionsServer(app_), true,
                        this);
    sheet.setObjectName("serverSheet");
    // These sheets touch neither set_ nor limits_, so no NotifyChanged follows.
    sheet.exec();
}

void CSyslogToolsActions::OpenFormatSheet() {
    PropertySheet sheet("Format Properties", "Format", new CSyslogToolsActionsFormat(app_), true,
                        this);
    sheet.setObjectName("formatSheet");
    sheet.exec();
}

void CSyslogToolsActions::OpenTestSheet() {
    // The delivery outlives the sheet; its outcome shows on this page.
    PropertySheet sheet("Test Properties", "Test", new CSyslogToolsActionsTest(app_, testStatus_),
                        true, this);
    sheet.setObjectName("testSheet");
    sheet.exec();
}

}  // namespace corvane
