/*
 * Parses and rewrites ODBC connection texts. SplitConnectionAttributes breaks a text into trimmed
 * "key=value" attributes, keeping braced values whole, and ConnectionAttributeKey gives each one's
 * key in upper case. BuildConnectionText and WithStreamedResults both split a text, drop or add
 * attributes, and join them again, each ended by ";".
 */
#include "export/connection_text.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace corvane {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (EqualsNoCase(text.substr(i, part.size()), part)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> SplitConnectionAttributes(const std::string& text) {
    std::string_view rest = Trim(text);
    // The prefix is matched in any case and removed once.
    if (rest.size() >= 5 && EqualsNoCase(rest.substr(0, 5), "ODBC;")) rest.remove_prefix(5);

    std::vector<std::string> attributes;
    while (!rest.empty()) {
        // One attribute: key=value up to ";", where a value in braces may hold ";"
        // and "}}" stands for "}".
        size_t end = 0;
        size_t equals = rest.find('=');
        size_t semicolon = rest.find(';');
        // Braces count only when '=' comes before the first ';'. In "A;B={x;y}", "A" ends at its
        // own ';', and then "B={x;y}" is taken whole.
        if (equals != std::string_view::npos && equals < semicolon) {
            size_t valueStart = equals + 1;
            while (valueStart < rest.size() && rest[valueStart] == ' ') ++valueStart;
            if (valueStart < rest.size() && rest[valueStart] == '{') {
                size_t i = valueStart + 1;
                while (i < rest.size()) {
                    if (rest[i] == '}') {
                        // "}}" is skipped as a pair so it does not end the braced value; the
                        // braces stay in the attribute as written.
                        if (i + 1 < rest.size() && rest[i + 1] == '}') {
                            i += 2;
                            continue;
                        }
                        break;
                    }
                    ++i;
                }
                // The attribute ends at the first ';' after the closing brace. With no closing
                // brace, i is the text's size and the rest of the text is one attribute.
                semicolon = rest.find(';', i);
            }
        }
        end = semicolon == std::string_view::npos ? rest.size() : semicolon;
        std::string_view attribute = Trim(rest.substr(0, end));
        // The ';' is skipped as well, unless the attribute ran to the end.
        rest.remove_prefix(end == rest.size() ? end : end + 1);
        // Empty attributes, as from ";;" or a trailing ';', are dropped.
        if (!attribute.empty()) attributes.emplace_back(attribute);
    }
    return attributes;
}

std::string ConnectionAttributeKey(std::string_view attribute) {
    // Without '=', find gives npos, and the whole trimmed attribute is the key.
    std::string key(Trim(attribute.substr(0, attribute.find('='))));
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::string BuildConnectionText(const std::string& dbLocation) {
    std::string result;
    for (const std::string& attribute : SplitConnectionAttributes(dbLocation)) {
        // DSN is left out whatever the case of its key; the other attributes keep their order and
        // text.
        if (ConnectionAttributeKey(attribute) == "DSN") continue;
        result.append(attribute);
        result += ';';
    }
    return result;
}

std::string WithStreamedResults(const std::string& text) {
    const std::vector<std::string> attributes = SplitConnectionAttributes(text);
    std::vector<std::pair<std::string, std::string>> streamed;
    for (const std::string& attribute : attributes) {
        if (ConnectionAttributeKey(attribute) != "DRIVER") continue;
        // The driver value is everything after the first '='. Braces, if any, stay in it and do
        // not hinder the substring checks.
        const std::string_view driver = std::string_view(attribute).substr(attribute.find('=') + 1);
        // Each DRIVER attribute that names SQLite or PostgreSQL replaces the choice, so the last
        // such one decides. A driver that names neither leaves an earlier choice in place.
        if (ContainsNoCase(driver, "sqlite")) {
            streamed = {{"STEPAPI", "StepAPI=1"}};
        } else if (ContainsNoCase(driver, "postgres") || ContainsNoCase(driver, "psqlodbc")) {
            streamed = {{"USEDECLAREFETCH", "UseDeclareFetch=1"}, {"FETCH", "Fetch=10000"}};
        }
    }
    // A text for another driver is returned as given, not joined again, so it keeps its own
    // separators and spacing.
    if (streamed.empty()) return text;
    std::string result;
    for (const std::string& attribute : attributes) {
        const std::string key = ConnectionAttributeKey(attribute);
        bool replaced = false;
        // Keys are compared in upper case, so a stored "stepapi=0" or "Fetch=50" is dropped here
        // and the streamed value is appended at the end.
        for (const auto& [streamedKey, value] : streamed) replaced = replaced || key == streamedKey;
        if (replaced) continue;
        result.append(attribute);
        result += ';';
    }
    for (const auto& option : streamed) result += option.second + ";";
    return result;
}

}  // namespace corvane
