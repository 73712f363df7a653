/*
 * Installs, removes and drives the systemd unit by running systemctl, directly when running as
 * root and through pkexec otherwise. UnitFileText builds the unit text, escaping the program path
 * with UnitWord. InstallService writes that text, reloads systemd, enables and starts the unit,
 * and RemoveService undoes those steps in reverse. Unprivileged install and removal rerun this
 * program under pkexec with a helper word.
 */
#include "platform/service_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/command_runner.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace corvane::platform {

namespace {

// One ExecStart word: "%" and "$" would be expanded by systemd; blanks,
// quotes and backslashes need a quoted word.
std::string UnitWord(const std::string& word) {
    std::string escaped;
    // An empty word must still appear as "" so systemd sees an argument.
    bool quote = word.empty();
    for (char c : word) {
        if (c == '%') {
            escaped += "%%";
        } else if (c == '$') {
            escaped += "$$";
        } else if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
            quote = true;
        } else {
            if (c == ' ' || c == '\t' || c == '\'' || c == ';') quote = true;
            escaped += c;
        }
    }
    // Examples: "/opt/my app/corvane" comes back inside double quotes; "/a%b" becomes "/a%%b"
    // without quotes.
    return quote ? "\"" + escaped + "\"" : escaped;
}

Result<void> Run(const std::vector<std::string>& argv) {
    CommandResult result = RunCommand(argv);
    if (result.Succeeded()) return {};
    return Fail(DescribeFailure(argv, result));
}

}  // namespace

std::string UnitFileText(const std::string& programFolder) {
    // Type=notify makes systemd count the service as started only once it reports READY=1 on its
    // notify socket. $MAINPID in ExecReload is left unescaped for systemd to expand, unlike the
    // program path.
    return "[Unit]\n"
           "Description=" +
           std::string(kServiceDescription) +
           "\n"
           "After=network.target\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" +
           UnitWord(JoinPath(programFolder, "corvane")) +
           " /service\n"
           "ExecReload=/bin/kill -HUP $MAINPID\n"
           "Restart=on-failure\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

SystemdServiceControl::SystemdServiceControl() : SystemdServiceControl(Options{}) {}

SystemdServiceControl::SystemdServiceControl(Options options) : options_(std::move(options)) {
    // Defaults are filled once here, so the other methods read options_ without checks.
    if (options_.programFolder.empty()) options_.programFolder = ProgramFolder();
    if (options_.unitFolder.empty()) {
        const char* env = std::getenv("CORVANE_UNIT_DIR");
        options_.unitFolder = env && *env ? env : kDefaultUnitFolder;
    }
    // asRoot is settled to 0 or 1 here; each method then picks the direct or the pkexec path from
    // it.
    if (options_.asRoot < 0) options_.asRoot = ::geteuid() == 0 ? 1 : 0;
}

std::string SystemdServiceControl::UnitPath() const {
    return JoinPath(options_.unitFolder, kServiceUnitName);
}

bool SystemdServiceControl::IsServiceInstalled() {
    CommandResult result = RunCommand(
        {"systemctl", "show", "--property=LoadState", "--value", kServiceUnitName}, 30000);
    if (!result.Succeeded()) return false;
    std::string state = result.output;
    while (!state.empty() && (state.back() == '\n' || state.back() == ' ')) state.pop_back();
    return state == "loaded";
}

bool SystemdServiceControl::IsServiceRunning() {
    // With --quiet the answer comes only from the exit status.
    return RunCommand({"systemctl", "is-active", "--quiet", kServiceUnitName}, 30000).Succeeded();
}

Result<void> SystemdServiceControl::Systemctl(const std::string& verb) {
    std::vector<std::string> argv = {"systemctl", verb};
    // daemon-reload takes no unit name.
    if (verb != "daemon-reload") argv.push_back(kServiceUnitName);
    if (options_.asRoot) return Run(argv);
    // The package's polkit rule lets the corvane group start, stop and reload
    // the unit; without it (or outside the group) pkexec asks for a password.
    std::vector<std::string> direct = argv;
    // --no-ask-password makes systemctl fail instead of prompting, so the polkit rule is tried
    // first and pkexec only after that. Example: start runs "systemctl --no-ask-password start
    // corvane.service", then "pkexec systemctl start corvane.service".
    direct.insert(direct.begin() + 1, "--no-ask-password");
    if (Run(direct)) return {};
    argv.insert(argv.begin(), "pkexec");
    return Run(argv);
}

// Unprivileged: the whole install or removal runs as one elevated run of this
// program, so the administrator authenticates once.
Result<void> SystemdServiceControl::RunHelper(const char* word) {
    return Run({"pkexec", JoinPath(options_.programFolder, "corvane"), word});
}

Result<void> SystemdServiceControl::StartService() {
    return Systemctl("start");
}

Result<void> SystemdServiceControl::RequestReload() {
    return Systemctl("reload");
}

Result<void> SystemdServiceControl::InstallService() {
    if (!options_.asRoot) return RunHelper(kInstallUnitWord);
    // Writes the unit file with mode 0644, so systemd and other users can read it.
    if (auto written = PublishFile(UnitPath(), UnitFileText(options_.programFolder), true, nullptr,
                                   {.mode = 0644});
        !written)
        return written;
    Result<void> enabled = Systemctl("daemon-reload");
    if (enabled) enabled = Systemctl("enable");
    // When daemon-reload fails, enable is skipped, and the file is removed all the same.
    if (!enabled) {
        // Half an install would leave a unit systemd may load later.
        ::unlink(UnitPath().c_str());
        return enabled;
    }
    // Enabled but not started (the port is taken, say) is installed all the same.
    return Systemctl("start");
}

Result<void> SystemdServiceControl::RemoveService() {
    if (!options_.asRoot) return RunHelper(kRemoveUnitWord);
    Result<void> stopped = Systemctl("stop");
    if (stopped) stopped = Systemctl("disable");
    // A failed stop or disable leaves the unit file in place.
    if (!stopped) return stopped;
    // A file that is already missing counts as deleted.
    if (::unlink(UnitPath().c_str()) != 0 && errno != ENOENT) {
        return Fail("cannot delete " + UnitPath() + ": " + std::strerror(errno));
    }
    // The reload makes systemd drop the deleted unit.
    return Systemctl("daemon-reload");
}

}  // namespace corvane::platform
