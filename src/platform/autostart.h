#pragma once

#include <string>

#include "base/result.h"

namespace corvane::platform {

// The per-user log-on start of the window (XDG autostart entry).
class IAutostart {
public:
    virtual ~IAutostart() = default;
    // The entry exists and starts <programFolder>/corvane /autoRun.
    virtual bool HasEntry() = 0;
    virtual Result<void> WriteEntry() = 0;
    virtual Result<void> RemoveEntry() = 0;
};

// $XDG_CONFIG_HOME/autostart/corvane.desktop ($HOME/.config when unset).
std::string AutostartEntryPath();

// The entry's text; Exec runs <programFolder>/corvane /autoRun.
std::string AutostartEntryText(const std::string& programFolder);

class XdgAutostart : public IAutostart {
public:
    explicit XdgAutostart(std::string programFolder = {}, std::string entryPath = {});
    bool HasEntry() override;
    Result<void> WriteEntry() override;
    Result<void> RemoveEntry() override;

private:
    std::string programFolder_;
    std::string path_;
};

}  // namespace corvane::platform
