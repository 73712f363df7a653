/*
 * Checks how stored ODBC connection text is turned into the text that is actually opened.
 * BuildConnectionText strips a leading ODBC prefix and any DSN key, drops empty segments and ends
 * every pair with a semicolon. WithStreamedResults then adds the options that make SQLite and
 * PostgreSQL drivers return rows one at a time. A last test opens real databases to confirm that
 * the drivers accept those options.
 */
#include "export/connection_text.h"

#include <gtest/gtest.h>

#include "db_test_target.h"
#include "export/odbc.h"

using namespace corvane;

// The prefix and the key are matched without regard to case. Semicolons inside braces, including
// the "}}" escape, do not split a value. Only a key that is exactly DSN, ignoring blanks, is
// dropped, so MYDSN stays.
TEST(BuildConnectionText, DropsDsnAndPrefixKeepsTheRest) {
    struct Case {
        const char* stored;
        const char* opened;
    } cases[] = {
        {"ODBC;DSN=CorvaneDB;DATABASE=logs;Trusted_Connection=Yes;SERVER=db1",
         "DATABASE=logs;Trusted_Connection=Yes;SERVER=db1;"},
        {"odbc;dsn=CorvaneDB;Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;",
         "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;"},
        {"Driver={SQLite3};Database=/var/lib/x;y.db;",
         "Driver={SQLite3};Database=/var/lib/x;y.db;"},
        {"DRIVER={Odd;Name}}x};PWD={a;b};DSN=z", "DRIVER={Odd;Name}}x};PWD={a;b};"},
        {"Driver=SQLite3;;  ;Database=/tmp/a.db", "Driver=SQLite3;Database=/tmp/a.db;"},
        {"ODBC;DSN=CorvaneDB", ""},
        {"", ""},
        {"Driver=X;MYDSN=keep;DSN =drop;", "Driver=X;MYDSN=keep;"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildConnectionText(c.stored), c.opened) << c.stored;
}

// Any existing StepAPI, Fetch or UseDeclareFetch pair is removed and the streaming values are
// appended at the end. A psqlodbc driver path counts as PostgreSQL. Other drivers are left as they
// are, and so is text with no driver key, even if a value reads StepAPI.
TEST(WithStreamedResults, SqliteAndPostgresReadRowByRowWhateverTheStoredDefault) {
    struct Case {
        const char* text;
        const char* opened;
    } cases[] = {
        {"Driver=SQLite3;Database=/tmp/a.db;", "Driver=SQLite3;Database=/tmp/a.db;StepAPI=1;"},
        {"DRIVER={SQLite3};Database=/tmp/a.db;StepAPI=;NoTXN=;",
         "DRIVER={SQLite3};Database=/tmp/a.db;NoTXN=;StepAPI=1;"},
        {"Driver=PostgreSQL Unicode;Server=db;Fetch=100;UseDeclareFetch=0;Debug=0;",
         "Driver=PostgreSQL Unicode;Server=db;Debug=0;UseDeclareFetch=1;Fetch=10000;"},
        {"Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=db;",
         "Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=db;UseDeclareFetch=1;"
         "Fetch=10000;"},
        {"Driver=MariaDB;Server=db;", "Driver=MariaDB;Server=db;"},
        {"Server=db;Database=StepAPI;", "Server=db;Database=StepAPI;"},
    };
    for (const Case& c : cases) EXPECT_EQ(WithStreamedResults(c.text), c.opened) << c.text;
}

// The drivers themselves report the options in use: both take them, even
// where the stored location names the default.
TEST(WithStreamedResults, TheDriversTakeTheOptions) {
    struct Target {
        const char* kind;
        const char* storedDefault;
        const char* used;
    } targets[] = {{"SQLite", "StepAPI=0;", "StepAPI=1"},
                   {"PostgreSQL", "UseDeclareFetch=0;", "UseDeclareFetch=1"}};
    for (const Target& t : targets) {
        exporttest::DbTarget target(t.kind);
        bool mustFail = false;
        // An empty reason means the database can be used. Otherwise the target is skipped, unless
        // mustFail says that its absence must fail the test.
        const std::string why = target.Unavailable(&mustFail);
        if (!why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            continue;
        }
        odbc::Connection db;
        // Appending the stored default, which turns streaming off, checks that the streaming
        // option still wins when the connection is opened.
        ASSERT_TRUE(db.Open(target.location() + t.storedDefault, 5)) << db.error();
        // CompletedText is the connection text as the driver completed it, so it shows the option
        // value that was actually used.
        EXPECT_NE(db.CompletedText().find(t.used), std::string::npos)
            << t.kind << ": " << db.CompletedText();
    }
}
