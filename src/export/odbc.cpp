/*
 * Wraps unixODBC environment, connection and statement handles so that each object frees what it
 * allocated and keeps its last failure as diagnostic text. A Connection allocates its ODBC 3
 * environment and connection handle when built, connects in Open, and is then lent to Statements.
 * A Statement gets a handle only from an open connection. It runs either Prepare,
 * ReserveParameters, BindText, Execute, then Fetch and GetText for each row, or ExecDirect alone.
 */
#include "export/odbc.h"

#include <dlfcn.h>

#include <mutex>

#include "export/connection_text.h"

namespace corvane::odbc {
namespace {
// SQL_SUCCESS_WITH_INFO counts as success; SQL_NO_DATA does not, so callers that accept it test
// for it themselves.
bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Drivers such as the SQLite one load the ODBC installer library for each
// connection to a data source name and unload it afterwards, which loses the
// settings it has cached (about 1.7 KB a time, for as long as the engine
// runs). Held loaded once for the life of the process, it keeps its cache.
void KeepInstallerLibraryLoaded() {
    static std::once_flag once;
    // RTLD_NODELETE keeps the library mapped even after a later dlclose drops its count; a failed
    // dlopen is ignored.
    std::call_once(once, [] { ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE); });
}
}  // namespace

std::string Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::string text;
    // At most eight records are read, stopping at the first number the driver does not return, so
    // a handle with no diagnostics gives an empty string.
    for (SQLSMALLINT record = 1; record <= 8; ++record) {
        SQLCHAR state[6] = {};
        SQLCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, message,
                                     sizeof message, &length);
        if (!Succeeded(rc)) break;
        if (!text.empty()) text += "; ";
        text += reinterpret_cast<const char*>(state);
        text += ": ";
        text += reinterpret_cast<const char*>(message);
    }
    return text;
}

Connection::Connection() {
    KeepInstallerLibraryLoaded();
    // On failure both handles stay null, and Open then reports that no driver manager is present.
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        env_ = SQL_NULL_HENV;
        return;
    }
    // ODBC 3 behaviour has to be set on the environment before a connection handle can be
    // allocated from it.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) dbc_ = SQL_NULL_HDBC;
}

Connection::~Connection() {
    if (connected_) {
        // An open transaction is rolled back, never half committed.
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        SQLDisconnect(dbc_);
    }
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

bool Connection::Open(const std::string& connectionText, int loginTimeoutSeconds) {
    if (dbc_ == SQL_NULL_HDBC) {
        error_ = "no ODBC driver manager";
        return false;
    }
    // The timeout travels as an integer packed into the pointer argument, the ODBC convention for
    // numeric attributes.
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(loginTimeoutSeconds)), 0);
    SQLCHAR out[4096];
    SQLSMALLINT outLength = 0;
    const std::string text = WithStreamedResults(connectionText);
    SQLRETURN rc =
        SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                         SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!Succeeded(rc)) {
        error_ = Diagnostics(SQL_HANDLE_DBC, dbc_);
        return false;
    }
    connected_ = true;
    // The driver's completed text is kept only when it fit in the 4096-byte buffer; a zero or
    // oversized length falls back to the caller's text.
    completed_ =
        outLength > 0 && static_cast<size_t>(outLength) < sizeof out
            ? std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(outLength))
            : connectionText;
    return true;
}

std::string Connection::GetInfoText(SQLUSMALLINT type) {
    char buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(dbc_, type, buffer, sizeof buffer, &length))) return {};
    return buffer;
}

std::string Connection::IdentifierQuote() {
    std::string quote = GetInfoText(SQL_IDENTIFIER_QUOTE_CHAR);
    return quote == " " ? std::string() : quote;  // a blank means the driver has none
}

std::string Connection::DbmsName() {
    return GetInfoText(SQL_DBMS_NAME);
}

bool Connection::SetAutoCommit(bool on) {
    SQLRETURN rc = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                         on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                     0);
    if (!Succeeded(rc)) error_ = Diagnostics(SQL_HANDLE_DBC, dbc_);
    return Succeeded(rc);
}

bool Connection::Commit() {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
    if (!Succeeded(rc)) error_ = Diagnostics(SQL_HANDLE_DBC, dbc_);
    return Succeeded(rc);
}

bool Connection::Rollback() {
    return Succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK));
}

Statement::Statement(Connection& connection) : connection_(connection) {
    // A statement on a closed connection gets no handle, so every later call fails through ok()
    // and error() shows this message.
    if (!connection.IsOpen() ||
        !Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &stmt_))) {
        stmt_ = SQL_NULL_HSTMT;
        error_ = "no statement handle";
    }
}

Statement::~Statement() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

bool Statement::Check(SQLRETURN rc) {
    if (Succeeded(rc)) return true;
    error_ = rc == SQL_INVALID_HANDLE ? "invalid handle" : Diagnostics(SQL_HANDLE_STMT, stmt_);
    return false;
}

bool Statement::ExecDirect(const std::string& sql) {
    if (!ok()) return false;
    SQLRETURN rc =
        SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // A searched DELETE or UPDATE that touched no row reports SQL_NO_DATA.
    return rc == SQL_NO_DATA || Check(rc);
}

bool Statement::Prepare(const std::string& sql) {
    if (!ok()) return false;
    return Check(
        SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS));
}

void Statement::ReserveParameters(size_t count) {
    if (count > indicators_.size()) indicators_.resize(count);
}

bool Statement::BindText(SQLUSMALLINT index, std::string_view text) {
    // Index 0 and indices past the reserved slots are refused before any driver call, because the
    // indicator slot is index minus one.
    if (!ok() || index == 0 || index > indicators_.size()) return false;
    SQLLEN& indicator = indicators_[index - 1];
    indicator = static_cast<SQLLEN>(text.size());
    // Long texts go as long varchar, which every driver takes beyond its
    // varchar limit.
    SQLSMALLINT sqlType = text.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
    // An empty text is bound with column size 1 and a static zero byte as data, while its
    // indicator of 0 still sends a zero-length value.
    SQLULEN columnSize = text.empty() ? 1 : text.size();
    static char empty[1] = {0};
    SQLPOINTER data = text.empty() ? static_cast<SQLPOINTER>(empty)
                                   : static_cast<SQLPOINTER>(const_cast<char*>(text.data()));
    return Check(SQLBindParameter(stmt_, index, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, columnSize, 0,
                                  data, static_cast<SQLLEN>(text.size()), &indicator));
}

bool Statement::Execute() {
    if (!ok()) return false;
    SQLRETURN rc = SQLExecute(stmt_);
    return rc == SQL_NO_DATA || Check(rc);
}

bool Statement::Fetch() {
    if (!ok()) return false;
    SQLRETURN rc = SQLFetch(stmt_);
    // The end of the result set clears any earlier error, so callers tell the end from a failure
    // by an empty error().
    if (rc == SQL_NO_DATA) {
        error_.clear();
        return false;
    }
    return Check(rc);
}

bool Statement::GetText(SQLUSMALLINT column, std::string& out) {
    out.clear();
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(stmt_, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        // SQL_NO_DATA comes after the last part of a long value, so what has been appended so far
        // is the whole text.
        if (rc == SQL_NO_DATA) return true;
        if (!Check(rc)) return false;
        if (indicator == SQL_NULL_DATA) return true;
        // With info: the buffer was filled up to its last byte (the terminator).
        bool truncated =
            rc == SQL_SUCCESS_WITH_INFO &&
            (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer));
        if (truncated) {
            // A full part is 4095 bytes plus the terminator; e.g. a 10000-byte value arrives as
            // 4095, 4095, then a last call with indicator 1810 that ends the loop.
            out.append(buffer, sizeof buffer - 1);
            continue;
        }
        out.append(buffer, static_cast<size_t>(indicator));
        return true;
    }
}

void Statement::CloseCursor() {
    if (ok()) SQLFreeStmt(stmt_, SQL_CLOSE);
}

}  // namespace corvane::odbc
