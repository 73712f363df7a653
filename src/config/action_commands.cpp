/*
 * Converts the texts an action stores for its commands to and from their parts, builds the mail
 * recipient list, and writes an edited action into a working set. Each stored text ends every
 * part, the last one included, with a semicolon.
 */
#include "config/action_commands.h"

#include <algorithm>
#include <cctype>

namespace corvane {

const std::array<const char*, 5> EventTypeNames = {"Information", "Warning", "Error",
                                                   "Success audit", "Failure audit"};

RunCommandParts ParseRunCommand(const std::string& text) {
    auto p = SplitCommandParts(text, 5);
    // Reads the first five parts from SplitCommandParts, in field order.
    return {p[0], p[1], p[2], p[3], p[4]};
}

std::string FormatRunCommand(const RunCommandParts& p) {
    // Empty parts still get their semicolon: an empty struct gives ";;;;;".
    return p.command + ";" + p.parameters + ";" + p.user + ";" + p.domain + ";" + p.password + ";";
}

EventCommandParts ParseEventCommand(const std::string& text) {
    auto p = SplitCommandParts(text, 3);
    return {p[0], p[1], p[2]};
}

std::string FormatEventCommand(const EventCommandParts& p) {
    return p.type + ";" + p.source + ";" + p.description + ";";
}

std::string JoinRecipients(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + ";";
    return text;
}

namespace {
bool EqualNoCase(const std::string& a, const std::string& b) {
    // Lengths are compared first so std::equal never reads past b; each char goes through unsigned
    // char because std::tolower is undefined for negative values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

bool AddRecipientFirst(std::vector<std::string>& rows, const std::string& address,
                       bool ignoreCase) {
    for (const std::string& row : rows) {
        if (ignoreCase ? EqualNoCase(row, address) : row == address) return false;
    }
    rows.insert(rows.begin(), address);
    return true;
}

bool StoreActionEdit(WorkingSet<CActionItem>& set, const ActionEdit& edit) {
    if (edit.isNew && set.Has(edit.name)) return false;
    CActionItem item;
    // Starting from the stored item keeps the fields the editor does not set, such as enabled.
    if (const CActionItem* old = set.Find(edit.name)) item = *old;
    item.host = edit.conditions.host;
    item.maskBits = edit.conditions.maskBits;
    item.facility = edit.conditions.facility;
    item.severity = edit.conditions.severity;
    item.message = edit.conditions.message;
    // An unticked command is stored as an empty text.
    item.runCommand = edit.ticked[0] ? edit.commands[0] : std::string();
    item.mailRecipients = edit.ticked[1] ? edit.commands[1] : std::string();
    item.windowsEvent = edit.ticked[2] ? edit.commands[2] : std::string();
    // An edit not marked new whose name is missing from the set is also added as a new, enabled
    // action.
    if (!set.Has(edit.name)) {
        item.enabled = 1;  // a new action is active
        return set.AddNew(edit.name, item);
    }
    return set.Update(edit.name, item);
}

}  // namespace corvane
