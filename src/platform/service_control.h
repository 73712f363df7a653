#pragma once

#include <string>

#include "base/result.h"

namespace corvane::platform {

constexpr const char* kServiceUnitName = "corvane.service";
constexpr const char* kServiceDescription = "Monitors syslog events and notifications.";
constexpr const char* kDefaultUnitFolder = "/etc/systemd/system";

// Words of the privileged helper run of the program (through pkexec). Neither
// holds "service" or "autoRun", so the run-mode rule never sees them as modes.
constexpr const char* kInstallUnitWord = "/install-unit";
constexpr const char* kRemoveUnitWord = "/remove-unit";

// The system service that runs the engine. Failures come with their reason;
// nothing is reported as done that was not.
class IServiceControl {
public:
    virtual ~IServiceControl() = default;
    virtual bool IsServiceInstalled() = 0;  // the unit is loaded
    virtual bool IsServiceRunning() = 0;    // the unit is active
    virtual Result<void> StartService() = 0;
    // Writes the unit for <programFolder>/corvane /service, reloads systemd,
    // enables and starts it.
    virtual Result<void> InstallService() = 0;
    // Stops and disables the unit, deletes its file, reloads systemd.
    virtual Result<void> RemoveService() = 0;
    // Asks the running service to reload its settings (SIGHUP).
    virtual Result<void> RequestReload() = 0;
};

// The unit file that runs <programFolder>/corvane /service.
std::string UnitFileText(const std::string& programFolder);

// systemd: systemctl directly as root, through pkexec otherwise.
class SystemdServiceControl : public IServiceControl {
public:
    struct Options {
        std::string programFolder;  // empty: the running program's folder
        std::string unitFolder;     // empty: $CORVANE_UNIT_DIR, else /etc/systemd/system
        int asRoot = -1;            // -1: from the effective uid
    };
    SystemdServiceControl();
    explicit SystemdServiceControl(Options options);

    bool IsServiceInstalled() override;
    bool IsServiceRunning() override;
    Result<void> StartService() override;
    Result<void> InstallService() override;
    Result<void> RemoveService() override;
    Result<void> RequestReload() override;

    std::string UnitPath() const;

private:
    Result<void> Systemctl(const std::string& verb);
    Result<void> RunHelper(const char* word);
    Options options_;
};

}  // namespace corvane::platform
