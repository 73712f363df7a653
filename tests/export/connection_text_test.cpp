#include "export/connection_text.h"

#include <gtest/gtest.h>

using namespace corvane;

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
