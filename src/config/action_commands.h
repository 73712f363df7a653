#pragma once

#include <array>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/working_set.h"

namespace corvane {

// The run-command text "command;parameters;user;domain;password;", part by part.
struct RunCommandParts {
    std::string command, parameters, user, domain, password;
};
RunCommandParts ParseRunCommand(const std::string& text);
std::string FormatRunCommand(const RunCommandParts& parts);

// The system-log text "type;source;description;".
struct EventCommandParts {
    std::string type, source, description;
};
EventCommandParts ParseEventCommand(const std::string& text);
std::string FormatEventCommand(const EventCommandParts& parts);
extern const std::array<const char*, 5> EventTypeNames;

// Every address followed by ";", in row order.
std::string JoinRecipients(const std::vector<std::string>& rows);
// Puts `address` first unless a row already equals it (exactly, or ignoring
// letter case); false when it was there.
bool AddRecipientFirst(std::vector<std::string>& rows, const std::string& address, bool ignoreCase);

// What the action editor holds when OK is pressed.
struct ActionEdit {
    std::string name;
    bool isNew = true;
    CFilterItem conditions;
    std::array<std::string, 3> commands;  // run, mail, system log
    std::array<bool, 3> ticked{};         // a command is stored only while ticked
};
// Stores the edit in the working set; a new action goes first and is
// enabled. False, changing nothing, when a new action's name is taken
// (case-sensitive).
bool StoreActionEdit(WorkingSet<CActionItem>& set, const ActionEdit& edit);

}  // namespace corvane
