#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

class CCorvaneApp;
class EventRows;

struct StartupLoadResult {
    size_t files = 0;           // log files read
    size_t rows = 0;            // events put on the list
    size_t dropped = 0;         // expired lines erased
    size_t filesRewritten = 0;  // files that lost a line and kept some
    size_t filesDeleted = 0;    // files left with no line (empty ones too)
};

// Reads every stored event of the data folder onto the list, newest on top,
// and recounts the per-class counters from zero. Expired lines are erased
// through the log store's rewrite, so the engine goes on appending and its
// lines survive; only a file that lost a line is rewritten, and a file left
// empty is deleted.
// No "Delete:" goes out for the erased lines: nobody has shown them yet.
StartupLoadResult LoadStoredEvents(CCorvaneApp& app, EventRows& rows, int64_t now);

}  // namespace corvane
