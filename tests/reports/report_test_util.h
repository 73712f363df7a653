#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvane::testing {

struct LogFolder {
    std::filesystem::path path;
    LogFolder() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "corvane-reports-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~LogFolder() { std::filesystem::remove_all(path); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        auto p = path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// A stored line as the engine writes it.
inline std::string Line(long t, const std::string& priority, const std::string& host,
                        const std::string& message) {
    return std::to_string(t) + "," + priority + "," + host + "," + message + "\r\r\n";
}

}  // namespace corvane::testing
