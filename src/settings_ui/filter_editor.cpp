/*
 * Builds the condition editor shared by filters and actions, helpers that lay out a named
 * condition page and an OK/Cancel sheet, and the "Filter Properties" dialog. ConditionFields
 * converts between its five inputs and a CFilterItem. It emits edited when the user types, picks
 * from a list or presses an "Any" button, and stays silent when SetValues fills it from code. The
 * dialog builds its page with BuildNamedConditionsPage, wraps it with LayOutEditorSheet, and reads
 * the edited filter from the working set when there is one. On OK it asks for confirmation if an
 * exclude filter would match everything, then writes into the set with AddNew or Update. It stays
 * open whenever that write is refused.
 */
#include "settings_ui/filter_editor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "engine/event_record.h"
#include "engine/filters.h"
#include "settings_ui/ipv4_input.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

namespace {

// Auto-default is turned off so that pressing Enter while an "Any" button has focus goes to the
// dialog's OK button and does not reset a condition.
QPushButton* AnyButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(100);
    return b;
}

void SelectIgnoringCase(QComboBox* list, const std::string& text) {
    // MatchFixedString compares whole texts without regard to case. When no item matches, findText
    // returns -1, and setCurrentIndex(-1) leaves the list with no selection.
    list->setCurrentIndex(list->findText(QString::fromStdString(text), Qt::MatchFixedString));
}

}  // namespace

ConditionFields::ConditionFields(QWidget* parent) : QWidget(parent) {
    setObjectName("conditionFields");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);

    auto* note = new QLabel("Note: Use * as wild card character.", this);
    note->setObjectName("wildcardNote");
    grid->addWidget(note, 0, 0, 1, 5);

    host_ = NewIpv4Input(this, "hostInput");
    mask_ = new QLineEdit("0", this);
    mask_->setObjectName("maskInput");
    mask_->setMaxLength(2);
    // The validator accepts zero to two digits, so an empty box is allowed while typing. The value
    // is passed on as text, with no numeric range check here.
    mask_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), mask_));
    mask_->setFixedWidth(40);
    auto* anyHost = AnyButton("Any Host", "anyHostButton", this);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(host_, 1);
    hostRow->addWidget(new QLabel("/", this));
    hostRow->addWidget(mask_);
    grid->addWidget(new QLabel("Host:", this), 1, 0);
    grid->addLayout(hostRow, 1, 1);
    grid->addWidget(anyHost, 1, 2);

    facility_ = new QComboBox(this);
    facility_->setObjectName("facilityList");
    facility_->addItem("*");
    // Index 0 is the "*" wildcard, so the facility names start at index 1.
    for (const char* name : FacilityNames) facility_->addItem(name);
    facility_->setMaxVisibleItems(12);
    auto* anyFacility = AnyButton("Any Facility", "anyFacilityButton", this);
    grid->addWidget(new QLabel("Facility:", this), 2, 0);
    grid->addWidget(facility_, 2, 1);
    grid->addWidget(anyFacility, 2, 2);

    severity_ = new QComboBox(this);
    severity_->setObjectName("severityList");
    severity_->addItem("*");
    for (const char* name : SeverityNames) severity_->addItem(name);
    auto* anySeverity = AnyButton("Any Severity", "anySeverityButton", this);
    grid->addWidget(new QLabel("Severity:", this), 3, 0);
    grid->addWidget(severity_, 3, 1);
    grid->addWidget(anySeverity, 3, 2);

    message_ = new QLineEdit("*", this);
    message_->setObjectName("messageInput");
    auto* anyMessage = AnyButton("Any Message", "anyMessageButton", this);
    grid->addWidget(new QLabel("Message:", this), 4, 0);
    grid->addWidget(message_, 4, 1);
    grid->addWidget(anyMessage, 4, 2);
    // Column 1 takes the spare width, and the empty row 5 takes the spare height, which keeps the
    // rows packed at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);

    // Both lists start on the "*" wildcard. SetValues keeps this selection when the stored
    // facility or severity is empty.
    facility_->setCurrentIndex(0);
    severity_->setCurrentIndex(0);

    // Setting text from code does not emit textEdited, so each Any button emits edited itself
    // after resetting its fields.
    connect(anyHost, &QPushButton::clicked, this, [this] {
        host_->setText("0.0.0.0");
        mask_->setText("0");
        emit edited();
    });
    connect(anyFacility, &QPushButton::clicked, this, [this] {
        facility_->setCurrentIndex(0);
        emit edited();
    });
    connect(anySeverity, &QPushButton::clicked, this, [this] {
        severity_->setCurrentIndex(0);
        emit edited();
    });
    connect(anyMessage, &QPushButton::clicked, this, [this] {
        message_->setText("*");
        emit edited();
    });
    // textEdited and activated fire only on user input. As a result, SetValues and the Any
    // buttons' own setText calls never produce a second edited signal.
    for (QLineEdit* edit : {host_, mask_, message_})
        connect(edit, &QLineEdit::textEdited, this, &ConditionFields::edited);
    for (QComboBox* list : {facility_, severity_})
        connect(list, &QComboBox::activated, this, &ConditionFields::edited);
}

// Host, mask and message are copied exactly as stored. An empty facility or severity leaves that
// list's current selection unchanged.
void ConditionFields::SetValues(const CFilterItem& v) {
    host_->setText(QString::fromStdString(v.host));
    mask_->setText(QString::fromStdString(v.maskBits));
    message_->setText(QString::fromStdString(v.message));
    if (!v.facility.empty()) SelectIgnoringCase(facility_, v.facility);
    if (!v.severity.empty()) SelectIgnoringCase(severity_, v.severity);
}

CFilterItem ConditionFields::Values() const {
    CFilterItem v;
    v.host = Ipv4Text(host_).toStdString();
    v.maskBits = mask_->text().toStdString();
    v.facility =
        facility_->currentIndex() < 0 ? std::string() : facility_->currentText().toStdString();
    v.severity =
        severity_->currentIndex() < 0 ? std::string() : severity_->currentText().toStdString();
    v.message = message_->text().toStdString();
    return v;
}

// The page is created without a parent; QTabWidget::addTab in LayOutEditorSheet later takes
// ownership of it. conditionsStretch is the stretch factor of the condition block inside the form;
// the filter dialog passes 1. The caller may add more rows to form below the conditions.
NamedConditionsPage BuildNamedConditionsPage(const char* pageName, const QString& nameLabel,
                                             const char* nameField, int conditionsStretch) {
    NamedConditionsPage p;
    p.page = new QWidget;
    p.page->setObjectName(pageName);
    p.form = new QVBoxLayout(p.page);
    p.form->setContentsMargins(12, 12, 12, 12);
    auto* nameRow = new QHBoxLayout;
    p.name = new QLineEdit(p.page);
    p.name->setObjectName(nameField);
    nameRow->addWidget(new QLabel(nameLabel, p.page));
    nameRow->addWidget(p.name, 1);
    p.form->addLayout(nameRow);
    p.form->addSpacing(6);
    p.conditions = new ConditionFields(p.page);
    p.form->addWidget(p.conditions, conditionsStretch);
    return p;
}

// Accepted is connected to QDialog::accept, which is virtual. OK therefore runs a subclass's
// accept override, which can check the input and return without closing.
void LayOutEditorSheet(QDialog* dialog, QWidget* page, const char* sheetName,
                       const QString& tabText, const char* buttonsName) {
    auto* sheet = new QTabWidget(dialog);
    sheet->setObjectName(sheetName);
    sheet->addTab(page, tabText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(buttonsName);
    // The object names okButton and cancelButton let either button be found by name.
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(sheet, 1);
    layout->addWidget(buttons);
}

// isNew_ is true when name is empty or absent from the set. Only when it is false does the
// constructor dereference set.Find(name).
CSyslogToolsOptionsFilter::CSyslogToolsOptionsFilter(WorkingSet<CFilterItem>& set,
                                                     const std::string& name, QWidget* parent,
                                                     bool exclude)
    : QDialog(parent), set_(set), isNew_(name.empty() || !set.Has(name)), exclude_(exclude) {
    setObjectName("filterProperties");
    setWindowTitle("Filter Properties");

    const NamedConditionsPage built =
        BuildNamedConditionsPage("filterPage", "Filter Name:", "filterName", 1);
    QWidget* page = built.page;
    name_ = built.name;
    conditions_ = built.conditions;

    LayOutEditorSheet(this, page, "filterSheet", "Filter", "filterButtons");
    setMinimumWidth(440);

    // An existing filter's name is locked, because accept passes that same name to Update as the
    // key of the row to change.
    if (!isNew_) {
        name_->setText(QString::fromStdString(name));
        name_->setEnabled(false);
        conditions_->SetValues(*set.Find(name));
    } else {
        name_->setText("New Filter");
        // Selecting the default text lets the first keystroke replace "New Filter".
        name_->selectAll();
    }
    // Typing starts in the first box the user can change.
    (isNew_ ? static_cast<QWidget*>(name_) : conditions_->findChild<QLineEdit*>("hostInput"))
        ->setFocus();
}

// Any early return leaves the dialog open with the user's input intact. QDialog::accept is reached
// only after the confirmation, when it is needed, and a successful write.
void CSyslogToolsOptionsFilter::accept() {
    const std::string name = name_->text().toStdString();
    const CFilterItem values = conditions_->Values();
    if (exclude_) {
        // Any one condition fires an exclude filter; a default left in place
        // would silently drop everything.
        if (const MatchAllCondition all = ExcludeMatchesEverything(values)) {
            const QString question =
                QString(
                    "This filter excludes every event, because its %1 is %2. Exclude all "
                    "events?")
                    .arg(QString::fromStdString(all.field), QString::fromStdString(all.value));
            if (AskSettingsQuestion(this, question) != QMessageBox::Yes) return;
        }
    }
    if (isNew_) {
        // AddNew returning false is reported as a duplicate name. The dialog stays open so the
        // user can choose another name.
        if (!set_.AddNew(name, values)) {
            ShowSettingsMessage(this, QMessageBox::Warning,
                                "Filter name already exist, please use another name.");
            return;
        }
    } else {
        set_.Update(name, values);
    }
    // Closing with Accepted is what makes the options page reload its list from the set.
    QDialog::accept();
}

}  // namespace corvane
