/*
 * The scrollable Options page. The constructor stacks titled sections, and each Build method
 * creates its widgets and connects user edits to Changed. Load fills every widget from a
 * CCorvaneDoc while loading_ is set, so changes made by code do not report edits. Values reads the
 * widgets back into an OptionsValues, which Apply passes to ApplyOptions. Include and exclude
 * filters each keep a FilterSection whose working set the filter dialog edits directly. Silent
 * hosts, thresholds and listeners are RuleList widgets whose changed signal also leads to Changed.
 * An event filter lets the mouse wheel scroll the page over combo and spin boxes that do not have
 * focus.
 */
#include "settings_ui/options_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "common/ui/pictures.h"
#include "config/date_format.h"
#include "config/listen_check.h"
#include "host/app.h"
#include "settings_ui/alert_rule_lists.h"
#include "settings_ui/filter_editor.h"
#include "settings_ui/listener_list.h"
#include "settings_ui/settings_look.h"

namespace corvane {

namespace {

// The largest value an age or seconds box accepts.
constexpr int kCountMax = 999;

// Both label arrays are indexed by severity class c. Their order must match the per-class arrays
// in the document and in OptionsValues.
const std::array<const char*, kSeverityClassCount> kLevelLabels = {
    "Emergency events:",   "Alerting events:", "Critical events:",
    "Error events:",       "Warning events:",  "Notice events:",
    "Information events:", "Debug events:",    "Unknown events:"};

const std::array<const char*, kSeverityClassCount> kRemovalLabels = {
    "Remove Emergency events after:",   "Remove Alerting events after:",
    "Remove Critical events after:",    "Remove Erros events after:",
    "Remove Warning events after:",     "Remove Notice events after:",
    "Remove Information events after:", "Remove Debug events after:",
    "Remove Unknown events after:"};

// For example, Name("levelList", 3) gives "levelList3".
QString Name(const char* base, int i) {
    return QString(base) + QString::number(i);
}

// A section: bold title over a rule, then the body indented below.
QWidget* Section(const QString& title, const char* name, QWidget* body, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* head = SectionTitle(title, QString(name) + "Title", box);
    auto* rule = SectionRule(QString(name) + "Rule", box);
    layout->addWidget(head);
    layout->addWidget(rule);
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(16, 2, 0, 8);
    indent->addWidget(body, 1);
    layout->addLayout(indent);
    return box;
}

// An age or seconds box: 1..999 while in use; empty and disabled otherwise.
QSpinBox* CountBox(const QString& name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, kCountMax);
    box->setFixedWidth(70);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// The off branch widens the range to 0 before setting 0, because setValue(0) would otherwise be
// clamped to 1. The special text " " then shows that 0 as a blank. The on branch clears the
// special text so that the minimum, 1, displays as "1".
void SetCountBox(QSpinBox* box, bool on, int value) {
    if (on) {
        box->setSpecialValueText(QString());
        box->setRange(1, kCountMax);
        box->setValue(value);
    } else {
        box->setRange(0, kCountMax);
        box->setSpecialValueText(" ");
        box->setValue(0);
    }
    box->setEnabled(on);
}

// A disabled box gives an empty string, and an enabled box holding 7 gives "7".
QString CountText(const QSpinBox* box) {
    return box->isEnabled() ? QString::number(box->value()) : QString();
}

// Every item starts checked. The minimum height is one row's height times the number of severity
// classes plus 6, so all rows show without scrolling.
QTreeWidget* CheckTree(const char* name, const std::array<const char*, kSeverityClassCount>& texts,
                       QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setColumnCount(1);
    tree->setUniformRowHeights(true);
    for (const char* text : texts) {
        auto* item = new QTreeWidgetItem(tree, QStringList{text});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    tree->setMinimumHeight(tree->sizeHintForRow(0) * kSeverityClassCount + 6);
    return tree;
}

void TickAll(QTreeWidget* tree) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

// Texts are compared exactly, including case. Items not in entries are unchecked, and entries that
// match no item are ignored.
void TickExactly(QTreeWidget* tree, const std::vector<std::string>& entries) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const std::string text = item->text(0).toStdString();
        const bool listed = std::find(entries.begin(), entries.end(), text) != entries.end();
        item->setCheckState(0, listed ? Qt::Checked : Qt::Unchecked);
    }
}

// The checked item texts are returned in tree order.
std::vector<std::string> Ticked(const QTreeWidget* tree) {
    std::vector<std::string> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.push_back(tree->topLevelItem(i)->text(0).toStdString());
    }
    return out;
}

}  // namespace

CSyslogToolsOptions::CSyslogToolsOptions(CCorvaneApp& app, QWidget* parent)
    : QScrollArea(parent), app_(app) {
    setObjectName("optionsPage");
    auto* content = WhiteScrollContent(this, "optionsContent");
    auto* top = PageHeading("Options", "Choose how you want Corvane to run", "options", content);

    auto* layout = new QVBoxLayout(content);
    // The rules end 30 pixels short of the view's width.
    layout->setContentsMargins(10, 10, 30, 10);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(
        Section("Automatic startup", "startupSection", BuildStartup(content), content));
    layout->addWidget(Section("Hosts display", "hostsSection", BuildHosts(content), content));
    layout->addWidget(Section("Date format", "dateSection", BuildDate(content), content));
    layout->addWidget(Section("Events severity", "severitySection", BuildLevels(content), content));
    layout->addWidget(Section("Events removal", "removalSection", BuildRemoval(content), content));
    layout->addWidget(Section("Events popup", "popupSection", BuildPopup(content), content));
    layout->addWidget(
        Section("Include filters", "includeSection", BuildFilters(content, true), content));
    layout->addWidget(
        Section("Exclude filters", "excludeSection", BuildFilters(content, false), content));
    silentHosts_ = new SilentHostRules(content);
    // The lambda reads include_.set.Rows() each time it is called, so thresholds always see the
    // current include filter names.
    thresholds_ = new ThresholdRules([this] { return include_.set.Rows(); }, content);
    listeners_ = new ListenerRules(content);
    for (RuleList* rules :
         std::initializer_list<RuleList*>{silentHosts_, thresholds_, listeners_}) {
        connect(rules, &RuleList::changed, this, &CSyslogToolsOptions::Changed);
    }
    layout->addWidget(Section("Silent hosts", "silentHostSection", silentHosts_, content));
    layout->addWidget(Section("Thresholds", "thresholdSection", thresholds_, content));
    layout->addWidget(Section("Network", "networkSection", listeners_, content));
    layout->addStretch(1);
    setWidget(content);

    // This runs after every section exists, because findChildren finds only existing children; it
    // also reaches the boxes inside the rule lists. StrongFocus keeps the wheel from giving a box
    // focus, and the event filter then handles its wheel events.
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
            w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(this);
        }
    }
}

// A combo or spin box with focus keeps its own wheel behaviour. Otherwise the page scrolls: one
// notch gives an angleDelta of 120, and with 3 wheel lines that is 3 steps up. Returning true
// keeps the box from changing its value.
bool CSyslogToolsOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && !w->hasFocus()) {
            // Scrolled here: forwarding the event would bring it back to
            // the widget the wheel started on.
            auto* wheel = static_cast<QWheelEvent*>(event);
            QScrollBar* bar = verticalScrollBar();
            const int steps = wheel->angleDelta().y() * QApplication::wheelScrollLines() / 120;
            bar->setValue(bar->value() - steps * bar->singleStep());
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// The QButtonGroup makes the radios mutually exclusive. clicked fires only for user clicks, so
// setChecked during Load does not call Changed.
QWidget* CSyslogToolsOptions::RadioColumn(QWidget* body,
                                          std::initializer_list<QRadioButton*> radios) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(body);
    for (QRadioButton* r : radios) {
        group->addButton(r);
        layout->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &CSyslogToolsOptions::Changed);
    }
    return body;
}

QWidget* CSyslogToolsOptions::BuildStartup(QWidget* parent) {
    auto* body = new QWidget(parent);
    startManual_ = new QRadioButton("Do not start Corvane automatically", body);
    startManual_->setObjectName("startManualRadio");
    startService_ = new QRadioButton("Automatically start Corvane as system service", body);
    startService_->setObjectName("startServiceRadio");
    startLogOn_ =
        new QRadioButton("Automatically start Corvane each time you reboot your computer", body);
    startLogOn_->setObjectName("startLogOnRadio");
    return RadioColumn(body, {startManual_, startService_, startLogOn_});
}

QWidget* CSyslogToolsOptions::BuildHosts(QWidget* parent) {
    auto* body = new QWidget(parent);
    hostsAddress_ = new QRadioButton("Display hosts as host IP-Address (recommended)", body);
    hostsAddress_->setObjectName("hostsAddressRadio");
    hostsName_ = new QRadioButton("Display hosts as host Network-Name when available", body);
    hostsName_->setObjectName("hostsNameRadio");
    return RadioColumn(body, {hostsAddress_, hostsName_});
}

QWidget* CSyslogToolsOptions::BuildDate(QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* layout = new QGridLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    dateSystem_ = new QRadioButton("Use system locale format", body);
    dateSystem_->setObjectName("dateSystemRadio");
    dateUser_ = new QRadioButton("Uset user defined date format", body);
    dateUser_->setObjectName("dateUserRadio");
    auto* group = new QButtonGroup(body);
    group->addButton(dateSystem_);
    group->addButton(dateUser_);
    dateList_ = new QComboBox(body);
    dateList_->setObjectName("dateList");
    for (const char* n : DateNotations) dateList_->addItem(n);
    timeList_ = new QComboBox(body);
    timeList_->setObjectName("timeList");
    for (const char* n : TimeNotations) timeList_->addItem(n);
    dateList_->setMinimumWidth(130);
    timeList_->setMinimumWidth(130);

    layout->addWidget(dateSystem_, 0, 0, 1, 5);
    layout->addWidget(dateUser_, 1, 0, 1, 5);
    auto* lists = new QHBoxLayout;
    lists->setContentsMargins(22, 2, 0, 0);
    lists->addWidget(new QLabel("Date:", body));
    lists->addWidget(dateList_);
    lists->addSpacing(16);
    lists->addWidget(new QLabel("Time:", body));
    lists->addWidget(timeList_);
    lists->addStretch(1);
    layout->addLayout(lists, 2, 0, 1, 5);

    // Choosing the system format clears and disables both lists. Choosing a user format selects
    // the first item of each list and enables them.
    connect(dateSystem_, &QRadioButton::clicked, this, [this] {
        SetUserDate(false);
        Changed();
    });
    connect(dateUser_, &QRadioButton::clicked, this, [this] {
        SetUserDate(true);
        Changed();
    });
    for (QComboBox* list : {dateList_, timeList_})
        connect(list, &QComboBox::activated, this, &CSyslogToolsOptions::Changed);
    return body;
}

// Class c goes to row c % 3 and to column (c / 3) * 3 for its label, with its list in the next
// column. For example, c = 4 lands in row 1, with the label in column 3 and the list in column 4.
// Columns 2 and 5 act as spacers, and column 8 takes the spare width.
QWidget* CSyslogToolsOptions::BuildLevels(QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    constexpr int kPerColumn = 3;
    for (int c = 0; c < kSeverityClassCount; ++c) {
        auto* list = new QComboBox(body);
        list->setObjectName(Name("levelList", c));
        // A combo index is the severity level, 0 to 2; Load shows any other stored value as no
        // selection.
        for (int level = 0; level < 3; ++level)
            list->addItem(pictures::LevelIcon(level), SeverityLevelNames[level]);
        list->setIconSize(QSize(16, 16));
        list->setMinimumWidth(110);
        levels_[c] = list;
        const int row = c % kPerColumn, col = (c / kPerColumn) * 3;
        grid->addWidget(new QLabel(kLevelLabels[c], body), row, col);
        grid->addWidget(list, row, col + 1);
        connect(list, &QComboBox::activated, this, &CSyslogToolsOptions::Changed);
    }
    grid->setColumnMinimumWidth(2, 18);
    grid->setColumnMinimumWidth(5, 18);
    grid->setColumnStretch(8, 1);
    return body;
}

QWidget* CSyslogToolsOptions::BuildRemoval(QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    for (int c = 0; c < kSeverityClassCount; ++c) {
        removalCheck_[c] = new QCheckBox(kRemovalLabels[c], body);
        removalCheck_[c]->setObjectName(Name("removalCheck", c));
        removalAge_[c] = CountBox(Name("removalAge", c), body);
        removalUnit_[c] = new QComboBox(body);
        removalUnit_[c]->setObjectName(Name("removalUnit", c));
        for (const char* unit : RemovalUnitNames) removalUnit_[c]->addItem(unit);
        removalUnit_[c]->setMinimumWidth(100);
        grid->addWidget(removalCheck_[c], c, 0);
        grid->addWidget(removalAge_[c], c, 1);
        grid->addWidget(removalUnit_[c], c, 2);
        // Ticking the check enables the age and unit boxes and resets them to 1 and the first
        // unit; unticking blanks both.
        connect(removalCheck_[c], &QCheckBox::clicked, this, [this, c](bool on) {
            SetRemoval(c, on);
            Changed();
        });
        connect(removalAge_[c], &QSpinBox::valueChanged, this, &CSyslogToolsOptions::Changed);
        connect(removalUnit_[c], &QComboBox::activated, this, &CSyslogToolsOptions::Changed);
    }
    grid->setColumnMinimumWidth(0, 260);
    grid->setColumnStretch(3, 1);
    return body;
}

QWidget* CSyslogToolsOptions::BuildPopup(QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);

    popupCheck_ = new QCheckBox("Display popup on new events for:", body);
    popupCheck_->setObjectName("popupCheck");
    popupSeconds_ = CountBox("popupSeconds", body);
    auto* seconds = new QHBoxLayout;
    seconds->setSpacing(6);
    seconds->addWidget(popupSeconds_);
    auto* secondsLabel = new QLabel("second(s)", body);
    secondsLabel->setObjectName("popupSecondsLabel");
    seconds->addWidget(secondsLabel);
    seconds->addStretch(1);
    popupTree_ = CheckTree("popupTree", PopupTreeTexts, body);

    soundCheck_ = new QCheckBox("Play popup sound on new events:", body);
    soundCheck_->setObjectName("soundCheck");
    soundFile_ = new QLineEdit(body);
    soundFile_->setObjectName("soundFile");
    soundBrowse_ = new QPushButton("Browse...", body);
    soundBrowse_->setObjectName("soundBrowseButton");
    auto* file = new QHBoxLayout;
    file->addWidget(soundFile_, 1);
    file->addWidget(soundBrowse_);
    soundTree_ = CheckTree("soundTree", SoundTreeTexts, body);

    grid->addWidget(popupCheck_, 0, 0);
    grid->addLayout(seconds, 1, 0);
    grid->addWidget(popupTree_, 2, 0);
    grid->addWidget(soundCheck_, 0, 1);
    grid->addLayout(file, 1, 1);
    grid->addWidget(soundTree_, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    connect(popupCheck_, &QCheckBox::clicked, this, [this](bool on) {
        SetPopup(on);
        Changed();
    });
    connect(soundCheck_, &QCheckBox::clicked, this, [this](bool on) {
        SetSound(on);
        Changed();
    });
    // valueChanged and itemChanged also fire when the code sets values in SetPopup or TickAll;
    // during Load, Changed ignores them because loading_ is set.
    connect(popupSeconds_, &QSpinBox::valueChanged, this, &CSyslogToolsOptions::Changed);
    connect(soundFile_, &QLineEdit::textEdited, this, &CSyslogToolsOptions::Changed);
    for (QTreeWidget* tree : {popupTree_, soundTree_}) {
        connect(tree, &QTreeWidget::itemChanged, this, &CSyslogToolsOptions::Changed);
    }
    // Setting the text from code does not emit textEdited, so Changed is called here. A cancelled
    // dialog changes nothing.
    connect(soundBrowse_, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, "Open", soundFile_->text(), "Sounds (*.wav)");
        if (path.isEmpty()) return;
        soundFile_->setText(path);
        Changed();
    });
    return body;
}

// s refers to a member of this page, so the lambdas that capture it by reference stay valid as
// long as the page exists.
QWidget* CSyslogToolsOptions::BuildFilters(QWidget* parent, bool include) {
    FilterSection& s = include ? include_ : exclude_;
    const QString prefix = include ? "include" : "exclude";
    auto* body = new QWidget(parent);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(
        new QLabel(include ? "Include only these events:" : "Exclude all these events:", body), 0,
        0);
    s.list = new QListWidget(body);
    s.list->setObjectName(prefix + "List");
    s.list->setSelectionMode(QAbstractItemView::SingleSelection);
    s.list->setMinimumHeight(110);
    s.list->setMaximumHeight(130);
    auto* add = SideButton("Add...", prefix + "AddButton", body);
    s.edit = SideButton("Edit...", prefix + "EditButton", body);
    s.remove = SideButton("Remove", prefix + "RemoveButton", body);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(s.edit);
    buttons->addWidget(s.remove);
    buttons->addStretch(1);
    grid->addWidget(s.list, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->setColumnStretch(0, 1);

    connect(add, &QPushButton::clicked, this, [this, include] { EditFilter(include, {}); });
    connect(s.edit, &QPushButton::clicked, this, [this, include, &s] {
        // Edit acts only when the current item is also selected, matching the buttons' enabled
        // state.
        if (QListWidgetItem* item = s.list->currentItem(); item && item->isSelected()) {
            EditFilter(include, item->text().toStdString());
        }
    });
    connect(s.list, &QListWidget::itemDoubleClicked, this, [this, include](QListWidgetItem* item) {
        EditFilter(include, item->text().toStdString());
    });
    connect(s.remove, &QPushButton::clicked, this, [this, &s] { RemoveFilter(s); });
    connect(s.list, &QListWidget::itemSelectionChanged, this,
            [this, &s] { UpdateFilterButtons(s); });
    return body;
}

// All edit signals pass through here. NotifyChanged is skipped while Load is filling the widgets.
void CSyslogToolsOptions::Changed() {
    if (!loading_) NotifyChanged();
}

// Off leaves a blank age and no unit selected. On gives an age of 1 and the first unit. Load
// overwrites these values when the document has an age.
void CSyslogToolsOptions::SetRemoval(int c, bool on) {
    removalCheck_[c]->setChecked(on);
    SetCountBox(removalAge_[c], on, 1);
    removalUnit_[c]->setEnabled(on);
    removalUnit_[c]->setCurrentIndex(on ? 0 : -1);
}

void CSyslogToolsOptions::SetPopup(bool on) {
    popupCheck_->setChecked(on);
    SetCountBox(popupSeconds_, on, 10);
    popupTree_->setEnabled(on);
}

// Turning sound off clears the file path; turning it on keeps whatever text is there.
void CSyslogToolsOptions::SetSound(bool on) {
    soundCheck_->setChecked(on);
    if (!on) soundFile_->clear();
    soundFile_->setEnabled(on);
    soundBrowse_->setEnabled(on);
    soundTree_->setEnabled(on);
}

void CSyslogToolsOptions::SetUserDate(bool on) {
    dateList_->setCurrentIndex(on ? 0 : -1);
    timeList_->setCurrentIndex(on ? 0 : -1);
    dateList_->setEnabled(on);
    timeList_->setEnabled(on);
}

// Rebuilding the list drops the selection, so Edit and Remove become disabled until a row is
// picked again.
void CSyslogToolsOptions::ShowRows(FilterSection& s) {
    s.list->clear();
    for (const std::string& name : s.set.Rows()) s.list->addItem(Q(name));
    UpdateFilterButtons(s);
}

void CSyslogToolsOptions::UpdateFilterButtons(FilterSection& s) {
    const bool selected = !s.list->selectedItems().isEmpty();
    s.edit->setEnabled(selected);
    s.remove->setEnabled(selected);
}

// The list row equals the index into the set's rows, because ShowRows adds names in Rows() order.
// If RemoveRow refuses, nothing is refreshed and no change is reported.
void CSyslogToolsOptions::RemoveFilter(FilterSection& s) {
    const QList<QListWidgetItem*> selected = s.list->selectedItems();
    if (selected.isEmpty()) return;
    if (!s.set.RemoveRow(static_cast<size_t>(s.list->row(selected.front())))) return;
    ShowRows(s);
    Changed();
}

void CSyslogToolsOptions::EditFilter(bool include, const std::string& name) {
    FilterSection& s = include ? include_ : exclude_;
    CSyslogToolsOptionsFilter editor(s.set, name, this, !include);
    if (editor.exec() != QDialog::Accepted) return;
    ShowRows(s);
    Changed();
}

// loading_ stays true until the end, so no widget change made here reports an edit. The page also
// scrolls back to the top.
void CSyslogToolsOptions::Load(const CCorvaneDoc& doc) {
    loading_ = true;
    verticalScrollBar()->setValue(0);

    shownStartup_ = ReadStartupState(app_);
    switch (shownStartup_.Shown()) {
        case StartupMode::Manual:
            startManual_->setChecked(true);
            break;
        case StartupMode::Service:
            startService_->setChecked(true);
            break;
        case StartupMode::LogOn:
            startLogOn_->setChecked(true);
            break;
    }

    (doc.hostsDisplay != 0 ? hostsName_ : hostsAddress_)->setChecked(true);

    // An empty stored format means the system locale format. Otherwise the stored format is split
    // into a date part and a time part and matched without regard to case; a part that matches
    // nothing leaves its list with no selection.
    if (doc.dateTimeFormat.empty()) {
        dateSystem_->setChecked(true);
        SetUserDate(false);
    } else {
        dateUser_->setChecked(true);
        const auto [datePart, timePart] = StoredToUserNotation(doc.dateTimeFormat);
        dateList_->setEnabled(true);
        timeList_->setEnabled(true);
        dateList_->setCurrentIndex(dateList_->findText(Q(datePart), Qt::MatchFixedString));
        timeList_->setCurrentIndex(timeList_->findText(Q(timePart), Qt::MatchFixedString));
    }

    // Each class is first reset to off, then switched on if it has a stored age. For example, an
    // age of 30 with unit 1 gives a ticked box, 30 and the second unit. A level or unit outside 0
    // to 2 shows as no selection.
    for (int c = 0; c < kSeverityClassCount; ++c) {
        const int level = doc.severityLevel[c];
        levels_[c]->setCurrentIndex(level >= 0 && level < 3 ? level : -1);
        SetRemoval(c, false);
        if (doc.removalAge[c] != 0) {
            SetRemoval(c, true);
            removalAge_[c]->setValue(doc.removalAge[c]);
            const int unit = doc.removalUnit[c];
            removalUnit_[c]->setCurrentIndex(unit >= 0 && unit < 3 ? unit : -1);
        }
    }

    // The trees are ticked in full first, so a disabled tree shows every item checked. When the
    // feature is on, exactly the stored severities are ticked. Sound counts as on whenever a sound
    // file is stored.
    SetPopup(false);
    TickAll(popupTree_);
    if (doc.popupSeconds != 0) {
        SetPopup(true);
        popupSeconds_->setValue(doc.popupSeconds);
        TickExactly(popupTree_, doc.popupSeverities);
    }
    SetSound(false);
    TickAll(soundTree_);
    if (!doc.soundFile.empty()) {
        SetSound(true);
        soundFile_->setText(Q(doc.soundFile));
        TickExactly(soundTree_, doc.soundSeverities);
    }

    include_.set.Load(doc.includeFilters);
    exclude_.set.Load(doc.excludeFilters);
    ShowRows(include_);
    ShowRows(exclude_);
    silentHosts_->Load(doc.toml.silentHosts);
    thresholds_->Load(doc.toml.thresholds);
    // Listeners are loaded through ListenersShown, not straight from the document.
    listeners_->Load(ListenersShown(doc.toml.listen));
    loading_ = false;
}

// Manual is also the result when no startup radio is checked.
StartupMode CSyslogToolsOptions::ChosenStartup() const {
    if (startService_->isChecked()) return StartupMode::Service;
    if (startLogOn_->isChecked()) return StartupMode::LogOn;
    return StartupMode::Manual;
}

// Unset choices are not replaced by defaults: hostsDisplay is -1 when neither radio is checked,
// and dateChoice keeps its default when neither date radio is. An unselected list gives -1 or an
// empty string, and a disabled count box gives empty text. The filter sets are copied as they
// stand.
OptionsValues CSyslogToolsOptions::Values() const {
    OptionsValues v;
    v.hostsDisplay = hostsAddress_->isChecked() ? 0 : hostsName_->isChecked() ? 1 : -1;
    if (dateSystem_->isChecked()) {
        v.dateChoice = OptionsValues::DateChoice::System;
    } else if (dateUser_->isChecked()) {
        v.dateChoice = OptionsValues::DateChoice::UserDefined;
        v.datePart =
            dateList_->currentIndex() < 0 ? std::string() : dateList_->currentText().toStdString();
        v.timePart =
            timeList_->currentIndex() < 0 ? std::string() : timeList_->currentText().toStdString();
    }
    for (int c = 0; c < kSeverityClassCount; ++c) {
        v.levels[c] = levels_[c]->currentIndex();
        v.removalAgeText[c] = CountText(removalAge_[c]).toStdString();
        v.removalUnit[c] = removalUnit_[c]->currentIndex();
    }
    v.popupSecondsText = CountText(popupSeconds_).toStdString();
    v.soundFile = soundFile_->text().toStdString();
    v.popupOn = popupCheck_->isChecked();
    v.popupTicked = Ticked(popupTree_);
    v.soundOn = soundCheck_->isChecked();
    v.soundTicked = Ticked(soundTree_);
    v.include = include_.set;
    v.exclude = exclude_.set;
    v.silentHosts = silentHosts_->Rules();
    v.thresholds = thresholds_->Rules();
    v.listeners = listeners_->Rules();
    return v;
}

// Reads the widgets through Values and hands the result to ApplyOptions, which writes it into the
// document.
void CSyslogToolsOptions::Apply(CCorvaneDoc& doc) {
    ApplyOptions(Values(), doc);
}

}  // namespace corvane
