/*
 * The three command pages of the action editor and the recipients box the e-mail page is built on.
 * Each page holds a reference to one command string owned by its creator. The constructor parses
 * that string into the widgets, and user edits emit modified. Accept validates the widgets and
 * writes a freshly formatted string back through the reference. When validation fails it returns
 * false, shows a message and leaves the string as it was. RecipientsBox keeps its addresses only
 * in its list widget: Rows reads them back in display order, and SetRows replaces them all.
 */
#include "settings_ui/action_editor_pages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "actions/command_program.h"
#include "actions/mail_worker.h"
#include "config/action_commands.h"
#include "settings_ui/secret_input.h"
#include "settings_ui/settings_look.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

// ---- Run command -----------------------------------------------------------

CSyslogToolsActionCmdRun::CSyslogToolsActionCmdRun(std::string& text, QWidget* parent)
    : SheetPage(parent), text_(text) {
    setObjectName("runCommandPage");
    command_ = Edit("commandInput", this);
    auto* browse = new QPushButton("Browse...", this);
    browse->setObjectName("browseButton");
    browse->setAutoDefault(false);
    parameters_ = Edit("parametersInput", this);
    user_ = Edit("userInput", this);
    domain_ = Edit("domainInput", this);
    password_ = new SecretInput(this);
    password_->setObjectName("passwordInput");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new QLabel("Run Command:", this));
    auto* row = new QHBoxLayout;
    row->addWidget(command_, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addSpacing(6);
    layout->addWidget(
        new QLabel("Parameters (use $date, $priority, $host, $message as arguments):", this));
    layout->addWidget(parameters_);
    layout->addSpacing(10);
    auto* group = new QGroupBox("Run As (optional)", this);
    group->setObjectName("runAsGroup");
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("User Name:", group), 0, 0);
    grid->addWidget(user_, 0, 1);
    grid->addWidget(new QLabel("Domain Name:", group), 1, 0);
    grid->addWidget(domain_, 1, 1);
    grid->addWidget(new QLabel("Password:", group), 2, 0);
    grid->addWidget(password_, 2, 1);
    layout->addWidget(group);
    layout->addStretch(1);
    setMinimumWidth(420);

    // The command string is split into its five parts once, here; it is rebuilt from the fields
    // only in Accept, so text_ stays untouched until then.
    const RunCommandParts parts = ParseRunCommand(text_);
    command_->setText(Q(parts.command));
    parameters_->setText(Q(parts.parameters));
    user_->setText(Q(parts.user));
    domain_->setText(Q(parts.domain));
    // The password goes in through SetStored and comes back in Accept through Secret, instead of
    // the setText and text pair used for the other fields.
    password_->SetStored(parts.password);

    // textEdited fires only on user input, not on the setText calls above, so filling the fields
    // does not mark the page modified. The cast gives the initializer list a single element type.
    for (QLineEdit* e :
         {command_, parameters_, user_, domain_, static_cast<QLineEdit*>(password_)}) {
        connect(e, &QLineEdit::textEdited, this, &SheetPage::modified);
    }
    connect(browse, &QPushButton::clicked, this, [this] {
        // The dialog is seeded with the program part of the current command line, so an existing
        // command opens at its own file.
        const QString path = QFileDialog::getOpenFileName(
            this, "Select command file:",
            QString::fromStdString(CommandProgram(command_->text().toStdString())));
        // Cancel in the file dialog yields an empty path and leaves the command as it was.
        if (path.isEmpty()) return;
        // Blanks would split the path into several words.
        command_->setText(QString::fromStdString(QuoteCommandWord(path.toStdString())));
        // setText does not emit textEdited, so the change from Browse has to be reported by hand.
        emit modified();
    });
}

// Only the command is required; parameters, user, domain and password may all be empty.
bool CSyslogToolsActionCmdRun::Accept() {
    if (command_->text().isEmpty()) {
        ShowSettingsMessage(this, QMessageBox::Information,
                            "Invalid command line, please try again.");
        return false;
    }
    text_ = FormatRunCommand({command_->text().toStdString(), parameters_->text().toStdString(),
                              user_->text().toStdString(), domain_->text().toStdString(),
                              password_->Secret()});
    return true;
}

// ---- Recipients --------------------------------------------------------------

RecipientsBox::RecipientsBox(bool ignoreCase, QWidget* parent)
    : QWidget(parent), ignoreCase_(ignoreCase) {
    setObjectName("recipientsBox");
    auto* properties = new QGroupBox("Recipient properties", this);
    properties->setObjectName("recipientGroup");
    address_ = Edit("recipientInput", properties);
    add_ = new QPushButton("Add Recipient", properties);
    add_->setObjectName("addRecipientButton");
    // Add starts disabled and then follows whether the address field holds text, so the button
    // never adds an empty address.
    add_->setEnabled(false);
    auto* top = new QVBoxLayout(properties);
    top->addWidget(new QLabel("Recipient e-mail address:", properties));
    auto* row = new QHBoxLayout;
    row->addWidget(address_, 1);
    row->addWidget(add_);
    top->addLayout(row);

    auto* current = new QGroupBox("Current recipients", this);
    current->setObjectName("currentRecipientsGroup");
    list_ = new QListWidget(current);
    list_->setObjectName("recipientList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* remove = PageLink("Remove recipient", "removeRecipientLink", current);
    auto* bottom = new QVBoxLayout(current);
    bottom->addWidget(list_, 1);
    bottom->addWidget(remove, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(properties);
    layout->addWidget(current, 1);

    // textChanged also fires on clear(), so Add goes back to disabled after every attempt,
    // accepted or not.
    connect(address_, &QLineEdit::textChanged, this,
            [this](const QString& t) { add_->setEnabled(!t.isEmpty()); });
    // Enter acts as a click on Add; click() does nothing on a disabled button, so Enter in an
    // empty field adds nothing.
    connect(address_, &QLineEdit::returnPressed, add_, &QPushButton::click);
    connect(add_, &QPushButton::clicked, this, [this] {
        if (address_->text().isEmpty()) return;
        // The rows are read out, changed in the vector and written back whole, so the list widget
        // stays the only store of the addresses.
        std::vector<std::string> rows = Rows();
        // ignoreCase_ is handed on to AddRecipientFirst, which decides whether the address counts
        // as already present; a false result leaves rows unused.
        const bool added = AddRecipientFirst(rows, address_->text().toStdString(), ignoreCase_);
        // The field is cleared even when the address is refused, so a rejected address has to be
        // typed again.
        address_->clear();
        if (!added) {
            ShowSettingsMessage(this, QMessageBox::Information, "Recipient already exists");
            return;
        }
        SetRows(rows);
        emit edited();
    });
    connect(remove, &QLabel::linkActivated, this, [this] {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (selected.isEmpty()) return;
        // Only the first selected item is removed, which under single selection is the one row;
        // deleting a QListWidgetItem takes it out of its list. Nothing happens when no row is
        // selected.
        delete selected.front();
        emit edited();
    });
}

void RecipientsBox::SetRows(const std::vector<std::string>& rows) {
    // Clearing first makes repeated calls replace the rows instead of appending to them.
    list_->clear();
    for (const std::string& r : rows) list_->addItem(Q(r));
}

std::vector<std::string> RecipientsBox::Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < list_->count(); ++i) rows.push_back(list_->item(i)->text().toStdString());
    return rows;
}

// ---- E-mail ------------------------------------------------------------------

CSyslogToolsActionCmdEmail::CSyslogToolsActionCmdEmail(std::string& text, QWidget* parent)
    : SheetPage(parent), text_(text) {
    setObjectName("emailCommandPage");
    // The e-mail page builds its box with ignoreCase false.
    box_ = new RecipientsBox(false, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(box_);
    setMinimumWidth(420);
    // The command text is the joined recipient list; SplitRecipients here and JoinRecipients in
    // Accept convert between the two forms.
    box_->SetRows(SplitRecipients(text_));
}

bool CSyslogToolsActionCmdEmail::Accept() {
    const std::vector<std::string> rows = box_->Rows();
    // An empty list is refused, so text_ is only ever replaced by at least one recipient.
    if (rows.empty()) {
        ShowSettingsMessage(this, QMessageBox::Information,
                            "Invalid email recipients, please try again.");
        return false;
    }
    text_ = JoinRecipients(rows);
    return true;
}

// ---- System log ----------------------------------------------------------------

CSyslogToolsActionCmdSet::CSyslogToolsActionCmdSet(std::string& text, QWidget* parent)
    : SheetPage(parent), text_(text) {
    setObjectName("setEventPage");
    type_ = new QComboBox(this);
    type_->setObjectName("eventTypeList");
    // The combo lists EventTypeNames in their order; index 0, selected below, is the default for a
    // new command.
    for (const char* t : EventTypeNames) type_->addItem(t);
    source_ = Edit("sourceInput", this);
    description_ = new QTextEdit(this);
    description_->setObjectName("descriptionInput");
    description_->setAcceptRichText(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->addWidget(new QLabel("Type:", this), 0, 0);
    grid->addWidget(type_, 0, 1);
    grid->addWidget(new QLabel("Source:", this), 1, 0);
    grid->addWidget(source_, 1, 1);
    grid->addWidget(
        new QLabel("Description (use arguments: $date, $priority, $host, $message):", this), 2, 0,
        1, 2);
    grid->addWidget(description_, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);

    type_->setCurrentIndex(0);
    if (!text_.empty()) {
        const EventCommandParts parts = ParseEventCommand(text_);
        // MatchFixedString compares without letter case, so a stored type differing only in case
        // still matches. A type matching none gives -1, which leaves the combo without a
        // selection; Accept then refuses.
        type_->setCurrentIndex(type_->findText(Q(parts.type), Qt::MatchFixedString));
        source_->setText(Q(parts.source));
        description_->setPlainText(Q(parts.description));
    }
    // These are connected only after the fields are filled. QTextEdit::textChanged also fires on
    // setPlainText, so an earlier connection would mark a freshly opened page modified.
    connect(type_, &QComboBox::activated, this, &SheetPage::modified);
    connect(source_, &QLineEdit::textEdited, this, &SheetPage::modified);
    connect(description_, &QTextEdit::textChanged, this, &SheetPage::modified);
}

bool CSyslogToolsActionCmdSet::Accept() {
    // Only the type is checked; source and description may be empty.
    if (type_->currentIndex() < 0) {
        ShowSettingsMessage(this, QMessageBox::Information,
                            "Invalid event properties, please try again.");
        return false;
    }
    text_ = FormatEventCommand({type_->currentText().toStdString(), source_->text().toStdString(),
                                description_->toPlainText().toStdString()});
    return true;
}

}  // namespace corvane
