#pragma once

namespace corvane {

enum class RunMode { Interactive, AutoRun, Service };

// The whole command line is searched for "service", then "autoRun",
// case-sensitively and anywhere, so "/service-test" is service mode.
RunMode ParseRunMode(int argc, const char* const* argv);

}  // namespace corvane
