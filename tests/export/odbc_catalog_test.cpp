/*
 * Exercises the ODBC side of database export. It covers listing installed drivers and data
 * sources, turning ConnectionFields into a connection text and back, and hiding and restoring the
 * password. It also checks CheckOdbcConnection, which opens a connection and returns a text that
 * odbc::Connection can open again. The tests need the SQLite3 driver registered, and one points
 * ODBCINI at a temporary file. The last test checks that ApplyExport copies only export values
 * into a CCorvaneDoc.
 */
#include "export/odbc_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "export/connection_text.h"
#include "export/export_settings.h"
#include "export/odbc.h"
#include "export_test_util.h"

using namespace corvane;
using namespace corvane::exporttest;

// SQLite3 counts as a local file driver and the PostgreSQL driver does not; the list must contain
// SQLite3 on the test machine.
TEST(OdbcCatalog, ListsTheInstalledSqliteDriver) {
    const std::vector<std::string> drivers = ListOdbcDrivers();
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "SQLite3"), drivers.end());
    EXPECT_TRUE(IsLocalFileDriver("SQLite3"));
    EXPECT_FALSE(IsLocalFileDriver("PostgreSQL Unicode"));
}

// A value holding ; or } is wrapped in braces with each } doubled, so p;w}d is written {p;w}}d}
// and parses back unchanged.
TEST(OdbcCatalog, FieldsMakeAConnectionTextAndComeBackFromIt) {
    ConnectionFields f;
    f.driver = "PostgreSQL Unicode";
    f.server = "db1";
    f.port = "5432";
    f.database = "events";
    f.user = "ops";
    f.password = "p;w}d";
    const std::string text = BuildConnectionFields(f);
    EXPECT_EQ(
        text,
        "DRIVER=PostgreSQL Unicode;SERVER=db1;PORT=5432;DATABASE=events;UID=ops;PWD={p;w}}d};");
    const ConnectionFields back = ParseConnectionFields(text);
    EXPECT_EQ(back.password, "p;w}d");
    EXPECT_EQ(back.driver, "PostgreSQL Unicode");
    EXPECT_EQ(back.server, "db1");
    // Parsing also accepts a leading ODBC; and a DSN, and takes DBQ as the database.
    EXPECT_EQ(ParseConnectionFields("ODBC;DSN=CorvaneDB;DBQ=/x.db;").database, "/x.db");
}

// The braced password becomes eight asterisks. If an edited text still carries that exact mask,
// the stored braced value is put back, while other edits such as Server=t stay. A typed password
// replaces the mask and is kept.
TEST(OdbcCatalog, PasswordIsMaskedAndAnUntouchedMaskComesBack) {
    const std::string stored = "Driver=X;Server=s;PWD={se;cret};";
    const std::string masked = MaskConnectionPassword(stored);
    EXPECT_EQ(masked.find("se;cret"), std::string::npos);
    EXPECT_EQ(masked, "Driver=X;Server=s;PWD=********;");
    EXPECT_EQ(UnmaskConnectionPassword("Driver=X;Server=t;PWD=********;", stored),
              "Driver=X;Server=t;PWD={se;cret};");
    EXPECT_EQ(UnmaskConnectionPassword("Driver=X;PWD=typed;", stored), "Driver=X;PWD=typed;");
}

// For SQLite3 a database file not yet present in the temp folder passes the check, but one under a
// missing folder fails with a message. The returned text must start with DRIVER then DATABASE and
// open after BuildConnectionText.
TEST(OdbcCatalog, CheckOpensASqliteFileAndGivesATextTheExportCanOpen) {
    TempDir dir;
    ConnectionFields f;
    f.driver = "SQLite3";
    f.database = (dir / "events.db").string();
    const Result<std::string> check = CheckOdbcConnection(BuildConnectionFields(f), "SQLite3");
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_EQ(check->rfind("DRIVER=SQLite3;DATABASE=" + f.database + ";", 0), 0u) << *check;
    odbc::Connection db;
    EXPECT_TRUE(db.Open(BuildConnectionText(*check))) << db.error();

    const Result<std::string> bad = CheckOdbcConnection(
        "DRIVER=SQLite3;DATABASE=" + (dir / "missing/dir/x.db").string() + ";", "SQLite3");
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.error().empty());
}

// A DSN defined in a private odbc.ini is listed with its driver. Checking DSN=... must resolve it
// into explicit keywords: no DSN, but the ini's driver and database file.
TEST(OdbcCatalog, ADataSourceIsStoredAsDriverAndKeywords) {
    TempDir dir;
    const std::string ini = (dir / "odbc.ini").string();
    const std::string file = (dir / "dsn.db").string();
    std::ofstream(ini) << "[CorvaneTestDSN]\nDriver=SQLite3\nDatabase=" << file << "\n";
    setenv("ODBCINI", ini.c_str(), 1);
    const std::vector<OdbcDataSource> sources = ListOdbcDataSources();
    auto it = std::find_if(sources.begin(), sources.end(),
                           [](auto& s) { return s.name == "CorvaneTestDSN"; });
    ASSERT_NE(it, sources.end());
    EXPECT_EQ(it->driver, "SQLite3");
    const Result<std::string> check = CheckOdbcConnection("DSN=CorvaneTestDSN;", it->driver);
    // ODBCINI is unset right after the check, before the assertions on its result.
    unsetenv("ODBCINI");
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_EQ(check->find("DSN="), std::string::npos) << *check;
    EXPECT_EQ(ParseConnectionFields(*check).database, file) << *check;
    EXPECT_EQ(ParseConnectionFields(*check).driver, "SQLite3") << *check;
}

// textCsv maps to exportCsv and dbLocal to exportAccess. smtpServer stands for a field outside
// export that must not change.
TEST(ExportSettings, ApplyWritesOnlyExportFields) {
    CCorvaneDoc doc;
    doc.smtpServer = "kept";
    doc.textExportInterval = 42;
    ExportValues v;
    v.textCsv = true;
    v.textFolder = "/srv/export";
    v.dbLocal = true;
    v.dbInterval = 15;
    v.dbLocation = "DRIVER=SQLite3;DATABASE=/x.db;";
    CCorvaneDoc expected = doc;
    expected.exportCsv = 1;
    expected.textExportFolder = "/srv/export";
    expected.exportAccess = 1;
    expected.dbExportInterval = 15;
    expected.dbLocation = v.dbLocation;
    ApplyExport(v, doc);
    EXPECT_EQ(doc, expected);  // an empty interval box keeps the stored 42
}
