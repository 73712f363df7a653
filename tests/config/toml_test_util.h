#pragma once

// corvane.toml in tests: a refused text and its reason, what Corvane writes
// read back, and Save on a real file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/toml_file.h"
#include "support/files.h"
#include "support/result.h"

namespace corvane::testing {

// `text` is refused with a message that holds `reason`, and the settings it
// was read into stay as they were.
inline void ExpectRefused(std::string_view text, std::string_view reason,
                          TomlSettings settings = {}) {
    SCOPED_TRACE(text);
    const TomlSettings before = settings;
    std::string error;
    EXPECT_FALSE(Worked(ParseTomlSettings(text, settings), error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(settings, before);
}

// What Corvane writes for `settings` means the same when read back.
inline void ExpectReadsBack(const TomlSettings& settings) {
    TomlSettings back;
    std::string error;
    ASSERT_TRUE(Worked(ParseTomlSettings(FormatTomlSettings(settings), back), error)) << error;
    EXPECT_EQ(back, settings);
}

// corvane.toml in a folder of its own.
class TomlFile {
public:
    std::string Path() const { return dir.path() + "/corvane.toml"; }
    void Write(const std::string& text) const {
        std::ofstream(Path(), std::ios::binary | std::ios::trunc) << text;
    }
    std::string Text() const { return ReadFile(Path()); }
    TomlSettings Read(std::vector<std::string>* notes = nullptr) const {
        TomlSettings settings;
        std::string error;
        EXPECT_TRUE(Worked(ReadTomlFile(Path(), settings, notes), error)) << error;
        return settings;
    }
    // Without `error`, a refusal fails the test.
    bool Save(const TomlSettings& before, const TomlSettings& after, TomlSettings* onDisk = nullptr,
              std::string* error = nullptr) const {
        const Result<void> saved = WriteTomlChanges(Path(), before, after, onDisk);
        if (error) *error = saved.error();
        if (!saved && !error) ADD_FAILURE() << saved.error();
        return saved.ok();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(e.path().filename());
        }
        return names;
    }

    TempDir dir;
};

}  // namespace corvane::testing
