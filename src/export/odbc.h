#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>
#include <vector>

// A thin owner of unixODBC handles: each object frees what it allocated, and
// failures come back as false with the driver's diagnostic text.
namespace corvane::odbc {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // DSN-less connect that never shows a dialog.
    bool Open(const std::string& connectionText, int loginTimeoutSeconds = 20);
    bool IsOpen() const { return connected_; }
    // The connection text the driver reported after Open: every keyword it
    // used, defaults included.
    const std::string& CompletedText() const { return completed_; }

    // The driver's identifier quote, or empty when it has none.
    std::string IdentifierQuote();
    std::string DbmsName();

    bool SetAutoCommit(bool on);
    bool Commit();
    bool Rollback();

    SQLHDBC handle() const { return dbc_; }
    const std::string& error() const { return error_; }
    void SetError(std::string text) { error_ = std::move(text); }

private:
    std::string GetInfoText(SQLUSMALLINT type);
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    std::string error_;
    std::string completed_;
};

class Statement {
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ExecDirect(const std::string& sql);
    bool Prepare(const std::string& sql);
    // Room for `count` parameters; call before binding, it may move the
    // length slots that earlier binds point to.
    void ReserveParameters(size_t count);
    // Binds a text parameter (1-based). The text must stay alive and unmoved
    // until Execute.
    bool BindText(SQLUSMALLINT index, std::string_view text);
    bool Execute();
    // True when a row came; false at the end or on an error (see error()).
    bool Fetch();
    // Reads a column of the current row (1-based) as text of any length. A
    // NULL reads as empty.
    bool GetText(SQLUSMALLINT column, std::string& out);
    void CloseCursor();

    bool ok() const { return stmt_ != SQL_NULL_HSTMT; }
    const std::string& error() const { return error_; }

private:
    bool Check(SQLRETURN rc);
    Connection& connection_;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    std::string error_;
    std::vector<SQLLEN> indicators_ = std::vector<SQLLEN>(8);
};

// The driver's diagnostic records of a handle, joined into one line.
std::string Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

}  // namespace corvane::odbc
