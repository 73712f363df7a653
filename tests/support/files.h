#pragma once

// Temporary folders and whole-file reads and writes for tests.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace corvane::testing {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object ends. Its name starts with `prefix`, so a leftover
// tells which test made it.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "corvane-test", mode_t mode = 0700) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
        // mkdtemp makes it 0700; a run-as user may need to reach it.
        if (mode != 0700) ::chmod(path_.c_str(), mode);
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return std::filesystem::path(path_) / name;
    }

    // Creates or replaces a file in the folder; returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
};

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or replaces the file with these bytes.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    std::string path = (*this / name).string();
    WriteFile(path, bytes);
    return path;
}

}  // namespace corvane::testing
