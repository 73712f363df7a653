#pragma once

#include <string>

#include "base/result.h"

namespace corvane::testing {

// Whether `result` worked; its reason goes to `error`, for the message of a
// check and for checks on the text.
template <typename T>
bool Worked(const Result<T>& result, std::string& error) {
    error = result.error();
    return result.ok();
}

}  // namespace corvane::testing
