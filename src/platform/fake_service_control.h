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
    bool StartService(std::string* error) override {
        return Record("start", error) && (running = true);
    }
    bool InstallService(std::string* error) override {
        return Record("install", error) && (installed = running = true);
    }
    bool RemoveService(std::string* error) override {
        if (!Record("remove", error)) return false;
        installed = running = false;
        return true;
    }
    bool RequestReload(std::string* error) override { return Record("reload", error); }

private:
    bool Record(const char* what, std::string* error) {
        calls.push_back(what);
        if (fail && error) *error = std::string(what) + ": refused";
        return !fail;
    }
};

}  // namespace corvane::platform
