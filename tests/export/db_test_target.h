#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

#include "export/db_export.h"
#include "export/odbc.h"
#include "export_test_util.h"

namespace corvane::exporttest {

inline const char* kDefaultPgConnection =
    "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;Database=corvane_test;"
    "Uid=corvane_test;Pwd=corvane_test;";

using RowTuple = std::tuple<std::string, std::string, std::string, std::string>;

// A database the export writes to: a fresh SQLite file, or a uniquely named
// table in the test PostgreSQL database, so tests can run side by side.
class DbTarget {
public:
    explicit DbTarget(const std::string& kind) : kind_(kind) {
        static std::atomic<int> counter{0};
        if (kind == "SQLite") {
            location_ = "Driver=SQLite3;Database=" + (dir_ / "events.db").string() + ";";
            table_ = "Corvane";
        } else {
            const char* env = std::getenv("CORVANE_PG_CONNECTION");
            envSet_ = env && *env;
            location_ = envSet_ ? env : kDefaultPgConnection;
            table_ = "Corvane_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        }
    }
    ~DbTarget() {
        if (kind_ != "SQLite") Execute("DROP TABLE IF EXISTS \"" + table_ + "\"");
    }

    // Empty when usable; otherwise why not. PostgreSQL is skipped only when
    // nobody said where it is and the default server does not answer.
    std::string Unavailable(bool* mustFail) {
        odbc::Connection db;
        *mustFail = false;
        if (db.Open(location_, 5)) return {};
        *mustFail = kind_ == "SQLite" || envSet_;
        return kind_ + " unreachable (" + db.error() + ")";
    }

    bool Execute(const std::string& sql) {
        odbc::Connection db;
        if (!db.Open(location_, 5)) return false;
        odbc::Statement st(db);
        return st.ExecDirect(sql);
    }

    std::multiset<RowTuple> Rows() {
        std::multiset<RowTuple> rows;
        odbc::Connection db;
        EXPECT_TRUE(db.Open(location_, 5)) << db.error();
        odbc::Statement st(db);
        EXPECT_TRUE(
            st.ExecDirect("SELECT Occurrence, Priority, Host, Message FROM \"" + table_ + "\""))
            << st.error();
        std::string a, b, c, d;
        while (st.Fetch()) {
            st.GetText(1, a), st.GetText(2, b), st.GetText(3, c), st.GetText(4, d);
            rows.emplace(a, b, c, d);
        }
        return rows;
    }

    const std::string& location() const { return location_; }
    const std::string& table() const { return table_; }
    const std::string& kind() const { return kind_; }

private:
    std::string kind_;
    TempDir dir_;
    std::string location_;
    std::string table_;
    bool envSet_ = false;
};

}  // namespace corvane::exporttest
