// Any bytes from a RELP server, in any pieces: the reader either takes
// frames that keep to the syntax or reports an error, and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/relp_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) return 0;
    const size_t piece = static_cast<unsigned char>(input[0]) % 17 + 1;
    RelpFrameReader reader;
    auto check = [](const RelpFrame& f) {
        if (f.command.empty() || f.command.size() > 32 || f.txnr > 999999999) std::abort();
        for (char c : f.command) {
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) std::abort();
        }
        if (f.data.size() > RelpFrameReader::kMaxData) std::abort();
        (void)RelpStatus(f.data);
    };
    for (size_t at = 1; at < input.size(); at += piece) {
        if (!reader.Feed(input.substr(at, piece), check)) {
            if (reader.Error().empty()) std::abort();
            break;
        }
    }
    return 0;
}
