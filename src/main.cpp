#include <signal.h>

#include <cstdio>

#include "host/run_mode.h"
#include "host/service_mode.h"
#include "host/unit_command.h"
#ifdef CORVANE_WITH_UI
#include "mainwnd/interface_main.h"
#endif

int main(int argc, char** argv) {
    int exitCode = 0;
    if (corvane::RunUnitCommand(argc, argv, &exitCode)) return exitCode;
    // A file size limit then fails the write (and the log store says so)
    // instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const corvane::RunMode mode = corvane::ParseRunMode(argc, argv);
    if (mode == corvane::RunMode::Service) return corvane::RunServiceMode();
#ifdef CORVANE_WITH_UI
    return corvane::RunInterface(argc, argv, mode);
#else
    std::fprintf(stderr, "corvane: built without the window; start it with /service\n");
    return 2;
#endif
}
