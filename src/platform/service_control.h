#pragma once

#include <string>

namespace corvane::platform {

constexpr const char* kServiceUnitName = "corvane.service";
constexpr const char* kServiceDescription = "Monitors syslog events and notifications.";
constexpr const char* kDefaultUnitFolder = "/etc/systemd/system";

// Words of the privileged helper run of the program (through pkexec). Neither
// holds "service" or "autoRun", so the run-mode rule never sees them as modes.
constexpr const char* kInstallUnitWord = "/install-unit";
constexpr const char* kRemoveUnitWord = "/remove-unit";

// The system service that runs the engine. Failures return false with the
// reason in `error`; nothing is reported as done that was not.
class IServiceControl {
public:
    virtual ~IServiceControl() = default;
    virtual bool IsServiceInstalled() = 0;  // the unit is loaded
    virtual bool IsServiceRunning() = 0;    // the unit is active
    virtual bool StartService(std::string* error) = 0;
    // Writes the unit for <programFolder>/corvane /service, reloads systemd,
    // enables and starts it.
    virtual bool InstallService(std::string* error) = 0;
    // Stops and disables the unit, deletes its file, reloads systemd.
    virtual bool RemoveService(std::string* error) = 0;
    // Asks the running service to reload its settings (SIGHUP).
    virtual bool RequestReload(std::string* error) = 0;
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
    bool StartService(std::string* error) override;
    bool InstallService(std::string* error) override;
    bool RemoveService(std::string* error) override;
    bool RequestReload(std::string* error) override;

    std::string UnitPath() const;

private:
    bool Systemctl(const std::string& verb, std::string* error);
    bool RunHelper(const char* word, std::string* error);
    Options options_;
};

}  // namespace corvane::platform
