#pragma once

#include <array>
#include <string>

#include "config/settings.h"

namespace corvane {

class CCorvaneApp;
class HeardHostsReader;

// What the home page shows, computed without a window.
// What the monitor line offers to do about a stop in receiving.
enum class MonitorOffer { None, StartReceiving, StartService };

struct HomeStatus {
    int level = 0;  // 0 Normal, 1 Moderate, 2 Severe: picks the banner's colours
    std::string banner;
    std::array<int, kSeverityClassCount> counts{};
    bool receiving = true;
    std::string monitor;
    MonitorOffer offer = MonitorOffer::None;
    std::string filterWarning;  // an exclude filter drops every event; empty when none
    std::string firewall;       // ports the firewall blocks; empty when none
    // Events the exclude filters dropped today; shown while exclude filters
    // are set or the count is not zero.
    uint64_t excludedToday = 0;
    bool excludedShown = false;
    std::string actions;
    std::string exportText;
    std::string forwarding;
    std::string version;
    std::string silentHosts;         // empty without silent-host rules: no line
    std::string silentHostsDetails;  // the silent ones, a line each
    bool hostsSilent = false;
};

// The highest level among the classes that have events (a counter below
// zero counts as having events); 0 when none has.
int HomeLevel(const std::array<int, kSeverityClassCount>& counts, const CCorvaneDoc& settings);

// `monitorProblem` is empty while the monitor works, otherwise why it does not.
// An engine of this process whose receive loop stopped by itself is named too.
// `engineProblem`: why this window's own engine could not start, empty when
// it runs or none is wanted. Nothing received (any problem, or an installed
// service that is stopped) never shows the all-clear banner. With `heard`,
// the silent hosts come from the engine's heard-hosts file.
HomeStatus ComputeHomeStatus(const CCorvaneApp& app, const std::string& monitorProblem,
                             const std::string& engineProblem = {},
                             HeardHostsReader* heard = nullptr);

// 'Exclude filter "NAME" drops every event: its Facility is *.' for the first
// exclude filter that matches everything; empty when none does.
std::string ExcludeAllWarning(const CCorvaneDoc& settings);

extern const char* const kNotReceivingBanner;
extern const char* const kServiceStopped;

extern const std::array<const char*, 3> kBannerTexts;
extern const std::array<const char*, kSeverityClassCount> kCountLabels;

}  // namespace corvane
