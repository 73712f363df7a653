#pragma once

#include <array>
#include <string>

#include "config/settings.h"

namespace corvane {

class CCorvaneApp;

// What the home page shows, computed without a window.
struct HomeStatus {
    int level = 0;  // 0 Normal, 1 Moderate, 2 Severe: picks the banner
    std::array<int, kSeverityClassCount> counts{};
    std::string monitor;
    std::string actions;
    std::string exportText;
    std::string version;
};

// The highest level among the classes that have events (a counter below
// zero counts as having events); 0 when none has.
int HomeLevel(const std::array<int, kSeverityClassCount>& counts, const CCorvaneDoc& settings);

// `monitorProblem` is empty while the monitor works, otherwise why it does not.
// An engine of this process whose receive loop stopped by itself is named too.
HomeStatus ComputeHomeStatus(const CCorvaneApp& app, const std::string& monitorProblem);

extern const std::array<const char*, 3> kBannerTexts;
extern const std::array<const char*, kSeverityClassCount> kCountLabels;

}  // namespace corvane
