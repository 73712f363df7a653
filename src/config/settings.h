#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "config/severity_class.h"
#include "config/toml_settings.h"

namespace corvane {

// One include or exclude filter; its name is its key in the map.
struct CFilterItem {
    std::string host = "0.0.0.0";
    std::string maskBits = "0";
    std::string facility = "*";
    std::string severity = "*";
    std::string message = "*";

    bool operator==(const CFilterItem&) const = default;
};

// One action: conditions and up to three commands; its name is its key.
struct CActionItem {
    int enabled = 1;
    std::string host = "0.0.0.0";
    std::string maskBits = "0";
    std::string facility = "*";
    std::string severity = "*";
    std::string message = "*";
    std::string runCommand;      // command;parameters;user;domain;password;
    std::string mailRecipients;  // a;b;
    std::string windowsEvent;    // type;source;description;

    bool operator==(const CActionItem&) const = default;
};

enum SeverityLevel : int { kLevelNormal = 0, kLevelModerate = 1, kLevelSevere = 2 };
extern const std::array<const char*, 3> SeverityLevelNames;

enum RemovalUnit : int { kUnitMinutes = 0, kUnitHours = 1, kUnitDays = 2 };

// Every setting of the program: the archive's items and corvane.toml. Maps are keyed
// case-sensitively by name.
struct CCorvaneDoc {
    std::string settingsVersion = CORVANE_VERSION;
    int hostsDisplay = 0;
    std::string dateTimeFormat;
    std::array<int, kSeverityClassCount> severityLevel = {2, 2, 2, 1, 1, 1, 0, 0, 0};
    std::array<int, kSeverityClassCount> removalAge = {30, 30, 30, 30, 30, 30, 30, 30, 30};
    std::array<int, kSeverityClassCount> removalUnit = {2, 2, 2, 2, 2, 2, 2, 2, 2};
    int popupSeconds = 0;
    std::string soundFile;
    std::vector<std::string> soundSeverities;
    std::vector<std::string> popupSeverities;
    std::map<std::string, CFilterItem> includeFilters;
    std::map<std::string, CFilterItem> excludeFilters;
    std::string smtpPort = "25";
    std::string smtpServer;
    std::string smtpSender;
    std::string smtpTimeout = "1";
    std::string smtpUser;
    std::string smtpPassword;
    std::string smtpSecurity;
    std::string mailBody =
        "Date: $date\r\nPriority: $priority\r\nHost: $host\r\nMessage: $message\r\n";
    std::string mailSubject = "$message";
    std::map<std::string, CActionItem> actions;
    int exportSql = 0;
    int exportCsv = 0;
    int exportText = 0;
    int exportAccess = 0;
    int dbExportInterval = 5;
    int textExportInterval = 5;
    std::string textExportFolder;
    std::string dbLocation;
    // What corvane.toml holds; never part of the archive.
    TomlSettings toml;

    bool operator==(const CCorvaneDoc&) const = default;

    // Display level of an event's priority text.
    int LevelOf(std::string_view priority) const {
        return severityLevel[static_cast<int>(ClassifySeverity(priority))];
    }
};

// Splits a stored command text ("a;b;c;") into `count` parts; a part with no
// ";" left is empty.
std::vector<std::string> SplitCommandParts(const std::string& text, int count);

}  // namespace corvane
