/*
 * Stands in for IServiceControl in tests. The test sets installed and running, which the queries
 * read back, and every command appends its word to calls through Record. With fail set, each
 * command returns "<word>: refused" and leaves the state untouched. Otherwise start sets running,
 * install sets both flags, remove clears both, and reload only records.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/service_control.h"

namespace corvane::platform {

// Test double: records every call and plays a scripted state.
class FakeServiceControl : public IServiceControl {
public:
    bool installed = false;
    bool running = false;
    bool fail = false;  // every command fails with "refused"
    std::vector<std::string> calls;

    bool IsServiceInstalled() override { return installed; }
    bool IsServiceRunning() override { return running; }
    Result<void> StartService() override {
        Result<void> done = Record("start");
        if (done) running = true;
        return done;
    }
    Result<void> InstallService() override {
        Result<void> done = Record("install");
        if (done) installed = running = true;
        return done;
    }
    Result<void> RemoveService() override {
        Result<void> done = Record("remove");
        if (done) installed = running = false;
        return done;
    }
    Result<void> RequestReload() override { return Record("reload"); }

private:
    // The word is recorded before the fail check, so tests can see that a refused command was
    // tried.
    Result<void> Record(const char* what) {
        calls.push_back(what);
        if (fail) return Fail(std::string(what) + ": refused");
        return {};
    }
};

}  // namespace corvane::platform
