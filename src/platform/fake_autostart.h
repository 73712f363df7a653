/*
 * Stands in for IAutostart in tests. present is the entry's state: WriteEntry and RemoveEntry set
 * it and append "write" or "remove" to calls, and neither ever fails.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/autostart.h"

namespace corvane::platform {

// Test double for the log-on entry.
class FakeAutostart : public IAutostart {
public:
    bool present = false;
    std::vector<std::string> calls;

    bool HasEntry() override { return present; }
    Result<void> WriteEntry() override {
        calls.push_back("write");
        present = true;
        return {};
    }
    Result<void> RemoveEntry() override {
        calls.push_back("remove");
        present = false;
        return {};
    }
};

}  // namespace corvane::platform
