/*
 * Builds the export settings page as two sections of the same shape, file export and database
 * export, each a tick box that enables two kind radios, an interval box in minutes, a location box
 * and a Browse button. Load resets both sections and fills them from the document with loading_
 * set, so the signals its widget calls fire raise no change notice; user edits go through Changed
 * to NotifyChanged. Values reads the widgets back and Apply hands them to ApplyExport. The
 * database box shows the connection text with its password masked, while dbSecretLocation_ keeps
 * the full text that Values and ConfigureDataSource restore.
 */
#include "export/ui/export_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "export/odbc_catalog.h"
#include "export/ui/odbc_source_dialog.h"
#include "settings_ui/settings_look.h"

namespace corvane {

namespace {

// Minutes put in a section's interval box when it is ticked.
constexpr int kDefaultInterval = 5;

}  // namespace

CSyslogToolsExport::CSyslogToolsExport(QWidget* parent) : QScrollArea(parent) {
    setObjectName("exportPage");
    auto* content = WhiteScrollContent(this, "exportContent");
    auto* top = PageHeading("Export", "Enable or disable automatic Corvane export capabilities",
                            "export", content);

    auto* layout = new QVBoxLayout(content);
    // The separators end 30 pixels short of the page's width.
    layout->setContentsMargins(10, 10, 30, 10);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addWidget(SectionTitle("Export to text", "textHeading", content));
    layout->addWidget(SectionRule("textRule", content));
    // The lambdas made in BuildSection capture the Section by reference, which holds because text_
    // and db_ are members of this page and live as long as its widgets.
    layout->addWidget(BuildSection(text_, true, content));
    layout->addSpacing(10);
    layout->addWidget(SectionTitle("Export to database", "databaseHeading", content));
    layout->addWidget(SectionRule("databaseRule", content));
    layout->addWidget(BuildSection(db_, false, content));
    layout->addStretch(1);
    setWidget(content);
}

QWidget* CSyslogToolsExport::BuildSection(Section& s, bool text, QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(16, 2, 0, 8);
    grid->setVerticalSpacing(6);
    // Prefix of the object names, e.g. "textExportCheck" and "textIntervalBox" for the file
    // section, "dbExportCheck" for the database one.
    const QString p = text ? "text" : "db";
    s.check = new QCheckBox(text ? "Automatically export events to text file"
                                 : "Automatically export events to database",
                            body);
    s.check->setObjectName(p + "ExportCheck");
    s.first = new QRadioButton(
        text ? "Export as Text file (Tab delimited)" : "Export to SQL database server (ODBC)",
        body);
    s.first->setObjectName(text ? "textTabRadio" : "dbServerRadio");
    s.second = new QRadioButton(
        text ? "Export as CSV file (Commad delimited)" : "Export to local database file (SQLite)",
        body);
    s.second->setObjectName(text ? "textCsvRadio" : "dbLocalRadio");
    // The group, owned by body, makes the two radios exclusive; SetSection turns that off briefly
    // to clear both.
    auto* group = new QButtonGroup(body);
    group->addButton(s.first);
    group->addButton(s.second);
    s.interval = new QSpinBox(body);
    s.interval->setObjectName(p + "IntervalBox");
    s.interval->setFixedWidth(70);
    s.interval->setAlignment(Qt::AlignRight);
    s.location = new QLineEdit(body);
    s.location->setObjectName(text ? "folderInput" : "locationInput");
    s.browse = new QPushButton("Browse...", body);
    s.browse->setObjectName(text ? "folderBrowseButton" : "databaseBrowseButton");
    auto* intervalLabel = new QLabel("Export interval:", body);
    auto* minutes = new QLabel("minutes", body);
    auto* locationLabel = new QLabel(text ? "Folder location:" : "Database location:", body);
    s.labels = {intervalLabel, minutes, locationLabel};

    // Row 0 holds the tick box across all four columns; rows 1 to 3 hold the radios, the interval
    // and the location, each indented 22 pixels under it.
    grid->addWidget(s.check, 0, 0, 1, 4);
    auto* radios = new QVBoxLayout;
    radios->setContentsMargins(22, 0, 0, 0);
    radios->addWidget(s.first);
    radios->addWidget(s.second);
    grid->addLayout(radios, 1, 0, 1, 4);
    auto* interval = new QHBoxLayout;
    interval->setContentsMargins(22, 0, 0, 0);
    interval->addWidget(intervalLabel);
    interval->addWidget(s.interval);
    interval->addWidget(minutes);
    interval->addStretch(1);
    grid->addLayout(interval, 2, 0, 1, 4);
    auto* location = new QHBoxLayout;
    location->setContentsMargins(22, 0, 0, 0);
    location->addWidget(locationLabel);
    location->addWidget(s.location, 1);
    location->addWidget(s.browse);
    grid->addLayout(location, 3, 0, 1, 4);

    // clicked is not emitted by setChecked, so Load and SetSection do not reach this handler;
    // ticking resets the section to its on defaults, unticking empties and disables it.
    connect(s.check, &QCheckBox::clicked, this, [this, &s](bool on) {
        SetSection(s, on);
        Changed();
    });
    connect(s.first, &QRadioButton::clicked, this, &CSyslogToolsExport::Changed);
    connect(s.second, &QRadioButton::clicked, this, &CSyslogToolsExport::Changed);
    // clicked fires also when the radio already checked is clicked again, so that too clears the
    // location.
    if (!text) {
        // A location made for one kind is not kept for the other.
        for (QRadioButton* r : {s.first, s.second}) {
            connect(r, &QRadioButton::clicked, this, [this] {
                db_.location->clear();
                dbSecretLocation_.clear();
            });
        }
    }
    // Ignored during Load and while the section is off, when SetSection itself sets 0. A 0 the
    // user enters becomes 1, since 0 is the value that means off; setValue(1) emits valueChanged
    // again, so Changed runs for the 1 as well.
    connect(s.interval, &QSpinBox::valueChanged, this, [this, &s](int value) {
        if (loading_ || !s.interval->isEnabled()) return;
        if (value == 0) s.interval->setValue(1);
        Changed();
    });
    connect(s.location, &QLineEdit::textEdited, this, &CSyslogToolsExport::Changed);
    if (text) {
        connect(s.browse, &QPushButton::clicked, this, [this] {
            const QString folder = QFileDialog::getExistingDirectory(
                this, "Select folder location:", text_.location->text());
            // An empty result means the folder dialog was cancelled; the folder shown stays.
            if (folder.isEmpty()) return;
            text_.location->setText(folder);
            Changed();
        });
    } else {
        connect(s.browse, &QPushButton::clicked, this, &CSyslogToolsExport::ConfigureDataSource);
    }
    return body;
}

// Puts a section in its default state: on checks the first radio, sets the interval to 5 and
// empties the location; off disables every control and label, unchecks both radios and leaves the
// interval at 0. Load relies on this reset before it sets stored values.
void CSyslogToolsExport::SetSection(Section& s, bool on) {
    s.check->setChecked(on);
    for (QWidget* w :
         std::initializer_list<QWidget*>{s.first, s.second, s.interval, s.location, s.browse}) {
        w->setEnabled(on);
    }
    for (QWidget* w : s.labels) w->setEnabled(on);
    // Radios of one group clear only with exclusivity off for a moment.
    s.first->group()->setExclusive(false);
    s.first->setChecked(on);
    s.second->setChecked(false);
    s.first->group()->setExclusive(true);
    // The range starts at 0 so the off state can hold it; the special text shows at the minimum,
    // so an off box reads blank, while the empty text of the on state lets a 0 show as a number.
    s.interval->setRange(0, 999);
    s.interval->setSpecialValueText(on ? QString() : QString(" "));
    s.interval->setValue(on ? kDefaultInterval : 0);
    s.location->clear();
    // Only the database section has a hidden full text to forget.
    if (&s == &db_) dbSecretLocation_.clear();
}

// Notices raised while Load fills the widgets are dropped.
void CSyslogToolsExport::Changed() {
    if (!loading_) NotifyChanged();
}

// Each section is first reset to off, so a document with that export off leaves it blank, then
// turned on and given the stored values.
void CSyslogToolsExport::Load(const CCorvaneDoc& doc) {
    loading_ = true;
    verticalScrollBar()->setValue(0);
    SetSection(text_, false);
    if (doc.exportText || doc.exportCsv) {
        SetSection(text_, true);
        // Stored intervals outside 1 to 999 are clamped: 0 shows as 1 and 5000 as 999.
        text_.interval->setValue(std::clamp(doc.textExportInterval, 1, 999));
        text_.location->setText(QString::fromStdString(doc.textExportFolder));
        // When both flags are set the first kind wins: exportText 1 with exportCsv 1 checks the
        // tab radio and leaves the CSV one clear.
        text_.first->setChecked(doc.exportText != 0);
        text_.second->setChecked(doc.exportText == 0 && doc.exportCsv != 0);
    }
    SetSection(db_, false);
    if (doc.exportSql || doc.exportAccess) {
        SetSection(db_, true);
        db_.interval->setValue(std::clamp(doc.dbExportInterval, 1, 999));
        dbSecretLocation_ = doc.dbLocation;
        // The box shows the text with the password masked; the full text stays in
        // dbSecretLocation_ for Values.
        db_.location->setText(QString::fromStdString(MaskConnectionPassword(doc.dbLocation)));
        db_.first->setChecked(doc.exportSql != 0);
        db_.second->setChecked(doc.exportSql == 0 && doc.exportAccess != 0);
    }
    loading_ = false;
}

ExportValues CSyslogToolsExport::Values() const {
    ExportValues v;
    v.textTab = text_.first->isChecked();
    v.textCsv = text_.second->isChecked();
    // A disabled box, the off state, gives 0 whatever it holds.
    v.textInterval = text_.interval->isEnabled() ? text_.interval->value() : 0;
    v.textFolder = text_.location->text().toStdString();
    v.dbServer = db_.first->isChecked();
    v.dbLocal = db_.second->isChecked();
    v.dbInterval = db_.interval->isEnabled() ? db_.interval->value() : 0;
    // The shown text is compared with the masked stored text; an edited one goes to
    // UnmaskConnectionPassword together with the stored text.
    const std::string shown = db_.location->text().toStdString();
    // Untouched, the stored text goes back exactly as it was.
    v.dbLocation = shown == MaskConnectionPassword(dbSecretLocation_)
                       ? dbSecretLocation_
                       : UnmaskConnectionPassword(shown, dbSecretLocation_);
    return v;
}

// Only the widget state at the moment of Apply counts, not what Load last set.
void CSyslogToolsExport::Apply(CCorvaneDoc& doc) {
    ApplyExport(Values(), doc);
}

// The second radio picks the local-file kind; the server kind is used otherwise, including when
// neither radio is checked.
void CSyslogToolsExport::ConfigureDataSource() {
    const auto kind = db_.second->isChecked() ? OdbcSourceDialog::Kind::LocalFile
                                              : OdbcSourceDialog::Kind::Server;
    // The dialog gets the unmasked text and fills its fields from it.
    const std::string current =
        UnmaskConnectionPassword(db_.location->text().toStdString(), dbSecretLocation_);
    OdbcSourceDialog dialog(kind, current, this);
    // On Cancel the location and the hidden text stay as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    // Location is the text the dialog kept after a successful test; the box shows it masked.
    dbSecretLocation_ = dialog.Location();
    db_.location->setText(QString::fromStdString(MaskConnectionPassword(dialog.Location())));
    Changed();
}

}  // namespace corvane
