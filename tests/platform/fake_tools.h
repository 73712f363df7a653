#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"

namespace corvane::testing {

// A folder of stand-in programs that append "<name> <args>" to calls.txt.
// PATH is set to that folder alone, so a program not made here is missing.
// Scripts use shell builtins only.
class FakeTools {
public:
    FakeTools() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::mkdir(bin().c_str(), 0755);
        ::setenv("PATH", bin().c_str(), 1);
    }
    ~FakeTools() { ::setenv("PATH", oldPath_.c_str(), 1); }

    std::string bin() const { return dir_.path() + "/bin"; }
    std::string folder() const { return dir_.path(); }
    std::string Flag(const std::string& name) const { return dir_.path() + "/" + name; }

    // `body` runs after the call is recorded; $0 is the program's name.
    void Add(const std::string& name, const std::string& body = "exit 0") {
        const std::string path = bin() + "/" + name;
        std::ofstream out(path);
        out << "#!/bin/sh\n"
            << "echo \"" << name << " $*\" >> '" << dir_.path() << "/calls.txt'\n"
            << body << "\n";
        out.close();
        ::chmod(path.c_str(), 0755);
    }

    // The flag file `name` exists while `on` is true; scripts test it with [ -e ].
    void SetFlag(const std::string& name, bool on) const {
        if (on) {
            std::ofstream(Flag(name)) << "";
        } else {
            ::unlink(Flag(name).c_str());
        }
    }

    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::ifstream in(dir_.path() + "/calls.txt");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TempDir dir_;
    std::string oldPath_;
};

// A systemctl that answers "show" from the flag "loaded", "is-active" from
// "active", and fails every other verb while the flag "fail" exists.
inline void AddFakeSystemctl(FakeTools& tools) {
    const std::string loaded = tools.Flag("loaded"), active = tools.Flag("active"),
                      fail = tools.Flag("fail"), noRule = tools.Flag("no-polkit-rule");
    tools.Add("systemctl",
              "if [ \"$1\" = --no-ask-password ] && [ -e '" + noRule +
                  "' ]; then echo 'Interactive authentication required.' >&2; exit 1; fi\n"
                  "case \"$1\" in\n"
                  "show) if [ -e '" +
                  loaded +
                  "' ]; then echo loaded; else echo not-found; fi; exit 0;;\n"
                  "is-active) [ -e '" +
                  active +
                  "' ]; exit $?;;\n"
                  "esac\n"
                  "if [ -e '" +
                  fail +
                  "' ]; then echo \"Failed to $1 corvane.service: Access denied\" >&2; exit 1; fi\n"
                  "exit 0");
}

}  // namespace corvane::testing
