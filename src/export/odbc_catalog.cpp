/*
 * Lists the drivers and data sources unixODBC knows, and converts ODBC connection texts to and
 * from the fields of a connection dialog. Texts are split and keyed by SplitConnectionAttributes
 * and ConnectionAttributeKey. ValueOf reads a value back with its braces removed, and Quote adds
 * braces where a value needs them. CheckOdbcConnection merges the typed text with the driver's
 * completed text. The mask pair hides PWD or PASSWORD values for display and restores them from
 * the stored text after editing.
 */
#include "export/odbc_catalog.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "export/connection_text.h"
#include "export/odbc.h"

namespace corvane {
namespace {

constexpr const char* kMask = "********";

bool Ok(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Calls `each` with an ODBC 3 environment.
template <typename F>
void WithEnvironment(F each) {
    SQLHENV env = SQL_NULL_HENV;
    // When no environment can be allocated, `each` is never called and the lists come back empty.
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    each(env);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string ValueOf(const std::string& attribute) {
    size_t eq = attribute.find('=');
    std::string value = eq == std::string::npos ? std::string() : attribute.substr(eq + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    // A braced value loses its braces, and each doubled '}' becomes one; e.g. "{a}}b}" reads as
    // "a}b".
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
        value = value.substr(1, value.size() - 2);
        for (size_t at = value.find("}}"); at != std::string::npos; at = value.find("}}", at + 1))
            value.erase(at, 1);
    }
    return value;
}

// A value in braces when it holds a character that would end or open one.
std::string Quote(const std::string& value) {
    // A plain value passes unchanged. A value holding ';', '{', '}' or '=', or one that starts or
    // ends with a space, is braced with each '}' doubled, so "p;w}" becomes "{p;w}}}".
    if (value.find_first_of(";{}=") == std::string::npos &&
        (value.empty() || (value.front() != ' ' && value.back() != ' '))) {
        return value;
    }
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

bool IsPasswordKey(const std::string& key) {
    return key == "PWD" || key == "PASSWORD";
}

}  // namespace

std::vector<std::string> ListOdbcDrivers() {
    std::vector<std::string> drivers;
    WithEnvironment([&](SQLHENV env) {
        SQLCHAR name[512], attributes[2048];
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        // Each call after SQL_FETCH_FIRST asks for the next entry; the loop ends when the driver
        // manager has no more entries or fails.
        while (Ok(SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes,
                             sizeof attributes, &attributesLength))) {
            drivers.emplace_back(reinterpret_cast<const char*>(name));
            direction = SQL_FETCH_NEXT;
        }
    });
    return drivers;
}

std::vector<OdbcDataSource> ListOdbcDataSources() {
    std::vector<OdbcDataSource> sources;
    WithEnvironment([&](SQLHENV env) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1], description[512];
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (Ok(SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                 sizeof description, &descriptionLength))) {
            sources.push_back(
                {reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(description)});
            direction = SQL_FETCH_NEXT;
        }
    });
    return sources;
}

bool IsLocalFileDriver(const std::string& driver) {
    return Upper(driver).find("SQLITE") != std::string::npos;
}

std::string BuildConnectionFields(const ConnectionFields& f) {
    // When a data source name is set it displaces the driver, which is then not written at all.
    std::string text = f.dataSource.empty() ? "DRIVER=" + Quote(f.driver) + ";"
                                            : "DSN=" + Quote(f.dataSource) + ";";
    const std::pair<const char*, const std::string*> keys[] = {{"SERVER", &f.server},
                                                               {"PORT", &f.port},
                                                               {"DATABASE", &f.database},
                                                               {"UID", &f.user},
                                                               {"PWD", &f.password}};
    for (const auto& [key, value] : keys) {
        if (!value->empty()) text += std::string(key) + "=" + Quote(*value) + ";";
    }
    return text;
}

ConnectionFields ParseConnectionFields(const std::string& text) {
    ConnectionFields f;
    // Keys are compared as ConnectionAttributeKey returns them; when a key repeats, its last
    // occurrence wins, and keywords not listed here are dropped.
    for (const std::string& attribute : SplitConnectionAttributes(text)) {
        const std::string key = ConnectionAttributeKey(attribute);
        const std::string value = ValueOf(attribute);
        if (key == "DRIVER")
            f.driver = value;
        else if (key == "DSN")
            f.dataSource = value;
        else if (key == "SERVER" || key == "SERVERNAME")
            f.server = value;
        else if (key == "PORT")
            f.port = value;
        else if (key == "DATABASE" || key == "DBQ")
            f.database = value;
        else if (key == "UID" || key == "USER" || key == "USERNAME")
            f.user = value;
        else if (IsPasswordKey(key))
            f.password = value;
    }
    return f;
}

Result<std::string> CheckOdbcConnection(const std::string& text, const std::string& driver,
                                        int timeoutSeconds) {
    odbc::Connection db;
    if (!db.Open(text, timeoutSeconds)) return Fail(db.error());
    // Ours first, so what the user typed wins; the driver adds what it used.
    std::vector<std::string> attributes;
    std::map<std::string, bool> seen;
    bool hasDriver = false;
    // The user's text is read first, and the map marks each key once it is taken, so a key the
    // driver also reports keeps the user's value; DSN is left out of both texts.
    for (const std::string& source : {text, db.CompletedText()}) {
        for (const std::string& attribute : SplitConnectionAttributes(source)) {
            const std::string key = ConnectionAttributeKey(attribute);
            if (key == "DSN" || seen[key]) continue;
            seen[key] = true;
            hasDriver = hasDriver || key == "DRIVER";
            attributes.push_back(attribute);
        }
    }
    std::string location;
    // DRIVER is put first only when neither text named one and the caller passed a driver; every
    // attribute is then written back with a trailing semicolon.
    if (!hasDriver && !driver.empty()) location = "DRIVER=" + Quote(driver) + ";";
    for (const std::string& attribute : attributes) location += attribute + ";";
    return location;
}

std::string MaskConnectionPassword(const std::string& text) {
    std::string out;
    for (const std::string& attribute : SplitConnectionAttributes(text)) {
        const std::string key = ConnectionAttributeKey(attribute);
        if (IsPasswordKey(key)) {
            // Only the value is replaced; the key keeps its own spelling, and every attribute, the
            // last included, ends with ';'.
            out += attribute.substr(0, attribute.find('=')) + "=" + kMask + ";";
        } else {
            out += attribute + ";";
        }
    }
    return out;
}

std::string UnmaskConnectionPassword(const std::string& edited, const std::string& original) {
    std::map<std::string, std::string> originals;
    for (const std::string& attribute : SplitConnectionAttributes(original)) {
        const std::string key = ConnectionAttributeKey(attribute);
        // The raw text after '=' is kept, braces included, so it can be written back exactly; a
        // repeated password key keeps its last value.
        if (IsPasswordKey(key)) originals[key] = attribute.substr(attribute.find('=') + 1);
    }
    std::string out;
    for (const std::string& attribute : SplitConnectionAttributes(edited)) {
        const std::string key = ConnectionAttributeKey(attribute);
        // A value is restored only when it is still exactly the mask and the original had the same
        // key; a password that was changed or added while editing stays as typed.
        if (IsPasswordKey(key) && ValueOf(attribute) == kMask && originals.count(key)) {
            out += attribute.substr(0, attribute.find('=')) + "=" + originals[key] + ";";
        } else {
            out += attribute + ";";
        }
    }
    return out;
}

}  // namespace corvane
