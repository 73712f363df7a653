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
    return quote ? "\"" + escaped + "\"" : escaped;
}

bool Run(const std::vector<std::string>& argv, std::string* error) {
    CommandResult result = RunCommand(argv);
    if (result.Succeeded()) return true;
    if (error) *error = DescribeFailure(argv, result);
    return false;
}

}  // namespace

std::string UnitFileText(const std::string& programFolder) {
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
    if (options_.programFolder.empty()) options_.programFolder = ProgramFolder();
    if (options_.unitFolder.empty()) {
        const char* env = std::getenv("CORVANE_UNIT_DIR");
        options_.unitFolder = env && *env ? env : kDefaultUnitFolder;
    }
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
    return RunCommand({"systemctl", "is-active", "--quiet", kServiceUnitName}, 30000).Succeeded();
}

bool SystemdServiceControl::Systemctl(const std::string& verb, std::string* error) {
    std::vector<std::string> argv = {"systemctl", verb};
    if (verb != "daemon-reload") argv.push_back(kServiceUnitName);
    if (options_.asRoot) return Run(argv, error);
    // The package's polkit rule lets the corvane group start, stop and reload
    // the unit; without it (or outside the group) pkexec asks for a password.
    std::vector<std::string> direct = argv;
    direct.insert(direct.begin() + 1, "--no-ask-password");
    if (Run(direct, nullptr)) return true;
    argv.insert(argv.begin(), "pkexec");
    return Run(argv, error);
}

// Unprivileged: the whole install or removal runs as one elevated run of this
// program, so the administrator authenticates once.
bool SystemdServiceControl::RunHelper(const char* word, std::string* error) {
    return Run({"pkexec", JoinPath(options_.programFolder, "corvane"), word}, error);
}

bool SystemdServiceControl::StartService(std::string* error) {
    return Systemctl("start", error);
}

bool SystemdServiceControl::RequestReload(std::string* error) {
    return Systemctl("reload", error);
}

bool SystemdServiceControl::InstallService(std::string* error) {
    if (!options_.asRoot) return RunHelper(kInstallUnitWord, error);
    if (!PublishFile(UnitPath(), UnitFileText(options_.programFolder), true, nullptr, error,
                     {.mode = 0644}))
        return false;
    if (!Systemctl("daemon-reload", error) || !Systemctl("enable", error)) {
        // Half an install would leave a unit systemd may load later.
        ::unlink(UnitPath().c_str());
        return false;
    }
    // Enabled but not started (the port is taken, say) is installed all the same.
    return Systemctl("start", error);
}

bool SystemdServiceControl::RemoveService(std::string* error) {
    if (!options_.asRoot) return RunHelper(kRemoveUnitWord, error);
    if (!Systemctl("stop", error) || !Systemctl("disable", error)) return false;
    if (::unlink(UnitPath().c_str()) != 0 && errno != ENOENT) {
        if (error) *error = "cannot delete " + UnitPath() + ": " + std::strerror(errno);
        return false;
    }
    return Systemctl("daemon-reload", error);
}

}  // namespace corvane::platform
