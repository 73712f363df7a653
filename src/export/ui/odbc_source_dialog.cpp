/*
 * Builds the data-source dialog, which turns its fields into a connection text and accepts only
 * once that text opens. The server kind offers configured data sources plus server, port,
 * database, user and password fields; the local kind offers a database file with a Browse button.
 * The driver list holds only drivers whose local-file test matches the kind. OK and Test both run
 * Test, which checks the connection in the background while SetBusy blocks both buttons and shows
 * the wait cursor; on OK, success stores the checked text in location_ and closes the dialog.
 */
#include "export/ui/odbc_source_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "export/odbc_catalog.h"
#include "settings_ui/background_task.h"
#include "settings_ui/secret_input.h"
#include "settings_ui/settings_look.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

// The stored text is split by ParseConnectionFields to pre-fill the boxes of either kind.
OdbcSourceDialog::OdbcSourceDialog(Kind kind, const std::string& location, QWidget* parent)
    : QDialog(parent), kind_(kind), original_(location) {
    setObjectName("odbcSourceDialog");
    setWindowTitle(kind == Kind::Server ? "Database Server" : "Local Database File");
    const ConnectionFields stored = ParseConnectionFields(location);

    auto* form = new QFormLayout;
    if (kind == Kind::Server) {
        source_ = new QComboBox(this);
        source_->setObjectName("dataSourceList");
        // The first entry carries empty data, which below means that no data source is used.
        source_->addItem("(none: use the driver and the fields below)", QString());
        for (const OdbcDataSource& ds : ListOdbcDataSources()) {
            source_->addItem(Q(ds.name + " (" + ds.driver + ")"), Q(ds.name));
            // Item data holds the source name for the connection text and, under UserRole + 1, its
            // driver, which Test hands to the check.
            source_->setItemData(source_->count() - 1, Q(ds.driver), Qt::UserRole + 1);
        }
        form->addRow("Data source:", source_);
    }
    driver_ = new QComboBox(this);
    driver_->setObjectName("driverList");
    form->addRow("Driver:", driver_);
    if (kind == Kind::Server) {
        server_ = Edit("serverInput", this);
        port_ = Edit("portInput", this);
        database_ = Edit("databaseInput", this);
        user_ = Edit("userInput", this);
        password_ = new SecretInput(this);
        password_->setObjectName("passwordInput");
        form->addRow("Server:", server_);
        form->addRow("Port:", port_);
        form->addRow("Database:", database_);
        form->addRow("User name:", user_);
        form->addRow("Password:", password_);
        server_->setText(Q(stored.server));
        port_->setText(Q(stored.port));
        user_->setText(Q(stored.user));
        password_->SetStored(stored.password);
    } else {
        database_ = Edit("databaseInput", this);
        auto* browse = new QPushButton("Browse...", this);
        browse->setObjectName("fileBrowseButton");
        // Not auto-default, so pressing Enter in the form reaches OK and its connection test
        // rather than this button.
        browse->setAutoDefault(false);
        auto* row = new QHBoxLayout;
        row->addWidget(database_, 1);
        row->addWidget(browse);
        form->addRow("Database file:", row);
        connect(browse, &QPushButton::clicked, this, [this] {
            // A save dialog that does not warn on an existing file, so the user can pick an
            // existing database or name a new one.
            const QString path = QFileDialog::getSaveFileName(
                this, "Select database file:", database_->text(),
                "SQLite databases (*.db *.sqlite *.sqlite3);;All files (*)", nullptr,
                QFileDialog::DontConfirmOverwrite);
            if (!path.isEmpty()) database_->setText(path);
        });
    }
    database_->setText(Q(stored.database));
    FillDrivers();
    // A stored driver is selected, matched without regard to case; one not installed is added to
    // the list so it is kept rather than replaced.
    if (!stored.driver.empty()) {
        int at = driver_->findText(Q(stored.driver), Qt::MatchFixedString);
        if (at < 0) {
            driver_->addItem(Q(stored.driver));
            at = driver_->count() - 1;
        }
        driver_->setCurrentIndex(at);
    }
    if (source_ && !stored.dataSource.empty())
        source_->setCurrentIndex(std::max(0, source_->findData(Q(stored.dataSource))));
    // Connected only after the stored choice is set; SourceChosen is then called once directly so
    // the enabled state matches it.
    if (source_)
        connect(source_, &QComboBox::currentIndexChanged, this, &OdbcSourceDialog::SourceChosen);
    SourceChosen();

    status_ = new QLabel(this);
    status_->setObjectName("testStatus");
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("odbcButtons");
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    test_ = buttons->addButton("Test", QDialogButtonBox::ActionRole);
    test_->setObjectName("testButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test_, &QPushButton::clicked, this, [this] { Test(false); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

OdbcSourceDialog::~OdbcSourceDialog() {
    if (busy_) QApplication::restoreOverrideCursor();
}

// The server kind lists drivers not for local files, the local kind only those for local files;
// SQLite3, when present, is preselected for a local file, though a stored driver set afterwards
// replaces it.
void OdbcSourceDialog::FillDrivers() {
    for (const std::string& name : ListOdbcDrivers()) {
        if (IsLocalFileDriver(name) == (kind_ == Kind::LocalFile)) driver_->addItem(Q(name));
    }
    // SQLite3 is the embedded default for a local file.
    if (kind_ == Kind::LocalFile) {
        const int sqlite3 = driver_->findText("SQLite3", Qt::MatchFixedString);
        if (sqlite3 >= 0) driver_->setCurrentIndex(sqlite3);
    }
}

// A data source supplies driver, server, port and database, so those are disabled while one is
// chosen; user name and password stay editable. With no data-source list, viaSource is false and
// all stay enabled.
void OdbcSourceDialog::SourceChosen() {
    const bool viaSource = source_ && !source_->currentData().toString().isEmpty();
    driver_->setEnabled(!viaSource);
    for (QLineEdit* e : {server_, port_, database_}) {
        if (e) e->setEnabled(!viaSource);
    }
}

// With a data source only its name, the driver text, user and password go in; without one the
// server, port and database are added. Fields the kind lacks stay empty.
std::string OdbcSourceDialog::ConnectionText() const {
    ConnectionFields f;
    if (source_) f.dataSource = source_->currentData().toString().toStdString();
    f.driver = driver_->currentText().toStdString();
    if (f.dataSource.empty()) {
        if (server_) f.server = server_->text().toStdString();
        if (port_) f.port = port_->text().toStdString();
        f.database = database_->text().toStdString();
    }
    if (user_) f.user = user_->text().toStdString();
    if (password_) f.password = password_->Secret();
    return BuildConnectionFields(f);
}

// Each true call must be followed by a false one, since override cursors stack; the destructor
// restores it if the dialog goes while busy.
void OdbcSourceDialog::SetBusy(bool busy) {
    busy_ = busy;
    ok_->setEnabled(!busy);
    test_->setEnabled(!busy);
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

// A test already running makes a new one a no-op. The result lives in a shared pointer so the
// background work and the completion both hold it; it starts as a failure. When a data source is
// chosen, its driver is passed instead of the driver box text.
void OdbcSourceDialog::Test(bool thenAccept) {
    if (busy_) return;
    std::string driver = driver_->currentText().toStdString();
    if (source_ && !source_->currentData().toString().isEmpty()) {
        driver = source_->currentData(Qt::UserRole + 1).toString().toStdString();
    }
    const std::string text = ConnectionText();
    auto result = std::make_shared<Result<std::string>>(Fail("not checked"));
    SetBusy(true);
    status_->setText("Connecting...");
    RunInBackground(
        this, [text, driver, result] { *result = CheckOdbcConnection(text, driver); },
        [this, result, thenAccept] {
            SetBusy(false);
            // On failure the dialog stays open, with the error in the status label and a message
            // box.
            if (!result->ok()) {
                status_->setText(QString::fromStdString(result->error()));
                ShowSettingsMessage(
                    this, QMessageBox::Information,
                    "Failed open database, please check your settings and try again.");
                return;
            }
            status_->setText("The connection works.");
            if (thenAccept) {
                // The stored text is the value the check returned, not ConnectionText itself.
                location_ = result->value();
                QDialog::accept();
            }
        });
}

// OK does not close at once; the completion of Test closes the dialog through QDialog::accept only
// when the connection works.
void OdbcSourceDialog::accept() {
    Test(true);
}

}  // namespace corvane
