/*
 * Drives the export settings page CSyslogToolsExport and OdbcSourceDialog through their named
 * child widgets under a real QApplication. PageFixture collects every settings message in a vector
 * and counts change notifications, so tests can check what the user would be told. Load fills the
 * widgets from a CCorvaneDoc and Apply writes the export fields back. The dialog tests check
 * SQLite files in a temp folder and, when reachable, a PostgreSQL server.
 */
#include "export/ui/export_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include "export/connection_text.h"
#include "export/odbc.h"
#include "export/ui/odbc_source_dialog.h"
#include "settings_ui/settings_messages.h"
#include "support/files.h"
#include "support/qt_app.h"

using namespace corvane;

namespace {

using corvane::testing::EnsureApp;

struct PageFixture {
    // The handler captures this, so the destructor clears it before the messages vector it writes
    // to goes away.
    PageFixture() {
        SetSettingsMessageHandler(
            [this](QMessageBox::Icon, const QString& t) { messages.push_back(t.toStdString()); });
        page.SetChangedHandler([this] { ++changes; });
    }
    ~PageFixture() { SetSettingsMessageHandler(nullptr); }
    template <typename T>
    T* W(const char* name) {
        // A missing child records a failure but still returns null, so a later dereference in the
        // same test can crash.
        T* w = page.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // qapp is declared before page, so EnsureApp runs before the widget is built; a widget needs
    // an existing QApplication.
    QApplication* qapp = EnsureApp();
    CSyslogToolsExport page;
    int changes = 0;
    std::vector<std::string> messages;
};

}  // namespace

// Loading must not fire the changed handler, and the location field must show the stored text
// without its password.
TEST(ExportPage, LoadsStoredValuesAndSaveWritesOnlyTheExportFields) {
    PageFixture f;
    CCorvaneDoc doc;
    doc.exportCsv = 1;
    doc.textExportInterval = 30;
    doc.textExportFolder = "/srv/out";
    doc.exportSql = 1;
    doc.dbExportInterval = 12;
    doc.dbLocation = "Driver=PostgreSQL Unicode;Server=db1;Uid=u;Pwd=secret";
    doc.smtpServer = "kept";
    f.page.Load(doc);
    EXPECT_TRUE(f.W<QCheckBox>("textExportCheck")->isChecked());
    EXPECT_TRUE(f.W<QRadioButton>("textCsvRadio")->isChecked());
    EXPECT_FALSE(f.W<QRadioButton>("textTabRadio")->isChecked());
    EXPECT_EQ(f.W<QSpinBox>("textIntervalBox")->value(), 30);
    EXPECT_EQ(f.W<QLineEdit>("folderInput")->text(), "/srv/out");
    EXPECT_TRUE(f.W<QRadioButton>("dbServerRadio")->isChecked());
    EXPECT_FALSE(f.W<QLineEdit>("locationInput")->text().contains("secret"));
    EXPECT_EQ(f.changes, 0);

    CCorvaneDoc after = doc;
    f.page.Apply(after);
    EXPECT_EQ(after, doc);  // untouched: the same values, the password included

    // Choosing tab over CSV swaps exportCsv for exportText. Unticking database export clears
    // exportSql and the stored location together.
    f.W<QRadioButton>("textTabRadio")->click();
    f.W<QCheckBox>("dbExportCheck")->click();  // off
    EXPECT_GT(f.changes, 0);
    f.page.Apply(after);
    CCorvaneDoc expected = doc;
    expected.exportCsv = 0;
    expected.exportText = 1;
    expected.exportSql = 0;
    expected.dbLocation = "";
    EXPECT_EQ(after, expected);
}

// On an empty document the interval box is disabled. Ticking text export sets the defaults: tab
// format, interval 5 and an empty folder.
TEST(ExportPage, TickingStartsWithDefaultsAndTheIntervalRules) {
    PageFixture f;
    f.page.Load(CCorvaneDoc{});
    auto* check = f.W<QCheckBox>("textExportCheck");
    auto* interval = f.W<QSpinBox>("textIntervalBox");
    EXPECT_FALSE(interval->isEnabled());
    check->click();
    EXPECT_TRUE(f.W<QRadioButton>("textTabRadio")->isChecked());
    EXPECT_EQ(interval->value(), 5);
    EXPECT_TRUE(f.W<QLineEdit>("folderInput")->text().isEmpty());

    // The box keeps values in 1..999: typing 0 yields 1, and stepping up from 999 stays at 999.
    // Unticking blanks its text and clears both format radios.
    interval->selectAll();
    QTest::keyClicks(interval, "0");
    EXPECT_EQ(interval->value(), 1);
    interval->setValue(999);
    interval->stepUp();
    EXPECT_EQ(interval->value(), 999);

    check->click();
    EXPECT_EQ(interval->text().trimmed(), "");
    EXPECT_FALSE(f.W<QRadioButton>("textTabRadio")->isChecked());
    EXPECT_FALSE(f.W<QRadioButton>("textCsvRadio")->isChecked());
}

// Switching from the local SQLite kind to the server kind empties the location at once. Apply then
// stores exportSql=1, exportAccess=0 and an empty location.
TEST(ExportPage, SwitchingTheDatabaseKindEmptiesTheLocation) {
    PageFixture f;
    CCorvaneDoc doc;
    doc.exportAccess = 1;
    doc.dbLocation = "DRIVER=SQLite3;DATABASE=/tmp/x.db;";
    f.page.Load(doc);
    EXPECT_TRUE(f.W<QRadioButton>("dbLocalRadio")->isChecked());
    EXPECT_EQ(f.W<QRadioButton>("dbLocalRadio")->text(), "Export to local database file (SQLite)");
    f.W<QRadioButton>("dbServerRadio")->click();
    EXPECT_TRUE(f.W<QLineEdit>("locationInput")->text().isEmpty());
    CCorvaneDoc after = doc;
    f.page.Apply(after);
    EXPECT_EQ(after.dbLocation, "");
    EXPECT_EQ(after.exportSql, 1);
    EXPECT_EQ(after.exportAccess, 0);
}

// A LocalFile dialog lists only drivers with SQLite in their name and preselects SQLite3. accept
// does not settle the result at once, so the test polls up to 15 s for the failure message or an
// accepted dialog.
TEST(OdbcSourceDialog, TestsASqliteFileAndStoresAFullConnectionText) {
    PageFixture f;
    const corvane::testing::TempDir temp("corvane-exportui");
    const std::string& dir = temp.path();
    OdbcSourceDialog dialog(OdbcSourceDialog::Kind::LocalFile, "");
    auto* driver = dialog.findChild<QComboBox*>("driverList");
    ASSERT_GE(driver->findText("SQLite3"), 0);
    EXPECT_EQ(driver->currentText(), "SQLite3");
    for (int i = 0; i < driver->count(); ++i)
        EXPECT_TRUE(driver->itemText(i).contains("SQLite", Qt::CaseInsensitive));

    dialog.findChild<QLineEdit*>("databaseInput")
        ->setText(QString::fromStdString(dir + "/missing/x.db"));
    dialog.accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.messages.empty(); }, 15000));
    EXPECT_EQ(f.messages, std::vector<std::string>{
                              "Failed open database, please check your settings and try again."});
    // A failed check leaves the dialog open for another try with a corrected path.
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    const std::string file = dir + "/events.db";
    dialog.findChild<QLineEdit*>("databaseInput")->setText(QString::fromStdString(file));
    dialog.accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 15000));
    EXPECT_EQ(dialog.Location().rfind("DRIVER=SQLite3;DATABASE=" + file + ";", 0), 0u)
        << dialog.Location();
    odbc::Connection db;
    EXPECT_TRUE(db.Open(BuildConnectionText(dialog.Location()))) << db.error();
    std::filesystem::remove_all(dir);
}

// A Server dialog lists no SQLite driver and shows the braced driver name without braces. It keeps
// the stored password out of its input, yet ConnectionText rebuilds the text with it because the
// field was not edited.
TEST(OdbcSourceDialog, ServerKindKeepsAnUntouchedStoredPassword) {
    PageFixture f;
    OdbcSourceDialog dialog(
        OdbcSourceDialog::Kind::Server,
        "DRIVER={PostgreSQL Unicode};SERVER=db1;PORT=5433;DATABASE=ev;UID=ops;PWD=s3cret;");
    auto* driver = dialog.findChild<QComboBox*>("driverList");
    EXPECT_EQ(driver->currentText(), "PostgreSQL Unicode");
    for (int i = 0; i < driver->count(); ++i)
        EXPECT_FALSE(driver->itemText(i).contains("SQLite", Qt::CaseInsensitive));
    EXPECT_FALSE(dialog.findChild<QLineEdit*>("passwordInput")->text().contains("s3cret"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("portInput")->text(), "5433");
    EXPECT_EQ(dialog.ConnectionText(),
              "DRIVER=PostgreSQL Unicode;SERVER=db1;PORT=5433;DATABASE=ev;UID=ops;PWD=s3cret;");
}

// CORVANE_PG_CONNECTION is used when set, else a local default. An unreachable server skips the
// test for the default but fails it when the variable was given.
TEST(OdbcSourceDialog, ServerKindConnectsToPostgresqlWithTypedKeywords) {
    PageFixture f;
    odbc::Connection probe;
    const char* env = std::getenv("CORVANE_PG_CONNECTION");
    const std::string known =
        env && *env ? env
                    : "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;Database=corvane_test;"
                      "Uid=corvane_test;Pwd=corvane_test;";
    if (!probe.Open(known, 5)) {
        if (env && *env) FAIL() << probe.error();
        GTEST_SKIP() << "PostgreSQL unreachable: " << probe.error();
    }
    // The fields as a user types them, with the stored password untouched.
    OdbcSourceDialog dialog(OdbcSourceDialog::Kind::Server, known);
    ASSERT_EQ(dialog.findChild<QComboBox*>("dataSourceList")->currentIndex(), 0);
    dialog.accept();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog.result() == QDialog::Accepted || !f.messages.empty(); }, 20000));
    ASSERT_TRUE(f.messages.empty()) << f.messages.front();
    odbc::Connection db;
    EXPECT_TRUE(db.Open(BuildConnectionText(dialog.Location()), 5))
        << db.error() << " " << dialog.Location();

    // Typing over the masked field sends the typed password, so the check must fail with the
    // standard message. The result is set back to Rejected before this second accept.
    dialog.findChild<QLineEdit*>("passwordInput")->selectAll();
    QTest::keyClicks(dialog.findChild<QLineEdit*>("passwordInput"), "wrong");
    dialog.setResult(QDialog::Rejected);
    dialog.accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.messages.empty(); }, 20000));
    EXPECT_EQ(f.messages.front(),
              "Failed open database, please check your settings and try again.");
}
