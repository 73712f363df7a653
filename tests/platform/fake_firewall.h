#pragma once

#include <string>

#include "platform/fake_tools.h"

namespace corvane::testing {

// A running firewalld that remembers opened ports as flag files, and a
// pkexec that runs its command (as the root the tests run as) unless the
// flag "deny" is set, as when the administrator cancels the password dialog.
inline void AddFakeFirewall(FakeTools& tools) {
    const std::string open = tools.Flag("open-");
    tools.Add("firewall-cmd",
              "case \"$1\" in\n"
              "--state) exit 0;;\n"
              "--query-port=*) p=${1#--query-port=}; [ -e '" +
                  open +
                  "'\"${p%/*}-${p#*/}\" ]; exit $?;;\n"
                  "--permanent) exit 0;;\n"
                  "--add-port=*) p=${1#--add-port=}; : > '" +
                  open +
                  "'\"${p%/*}-${p#*/}\"; exit 0;;\n"
                  "esac\nexit 2");
    tools.Add("pkexec", "[ -e '" + tools.Flag("deny") + "' ] && exit 126\nexec \"$@\"");
}

// Opens port "514/udp" in that firewall as someone else did.
inline void OpenFakePort(FakeTools& tools, const std::string& port) {
    const size_t slash = port.find('/');
    tools.SetFlag("open-" + port.substr(0, slash) + "-" + port.substr(slash + 1), true);
}

}  // namespace corvane::testing
