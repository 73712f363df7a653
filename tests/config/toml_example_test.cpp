// The commented corvane.toml the package ships: as shipped it changes
// nothing, and every entry it shows parses once uncommented.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "config/toml_file.h"
#include "engine/engine_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

// Parsed exactly as shipped, the file must equal a default-constructed TomlSettings, so every
// entry it shows has to stay behind a "# ".
TEST(TomlExample, ShippedFileIsDefaultsAndEveryEntryParses) {
    const std::string text = ReadFile(std::string(CORVANE_SOURCE_DIR) + "/packaging/corvane.toml");
    ASSERT_FALSE(text.empty());
    TomlSettings settings;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(Worked(ParseTomlSettings(text, settings, &notes), error)) << error;
    EXPECT_EQ(settings, TomlSettings{});

    // "# key = value" and "# [[table]]" are the entries; other comments stay.
    const std::regex entry(R"(^# (\[\[\w+\]\]|\w+ = .*)$)");
    // The regex matches only "# " followed by a [[table]] header or a "key = ..." line. substr(2)
    // drops just those two characters, so prose comments such as "# my listeners" stay comments.
    std::istringstream lines(text);
    std::string uncommented;
    for (std::string line; std::getline(lines, line);) {
        uncommented += (std::regex_match(line, entry) ? line.substr(2) : line) + "\n";
    }
    ASSERT_TRUE(Worked(ParseTomlSettings(uncommented, settings, &notes), error))
        << error << uncommented;
    // Any key the parser does not know among the uncommented entries would land in notes. This
    // makes each example in the file a key the parser accepts.
    EXPECT_TRUE(notes.empty()) << notes.front();
    // These counts are how many examples of each table the shipped file shows; adding or removing
    // an example in the file means updating them.
    ASSERT_EQ(settings.listen.size(), 4u);
    EXPECT_EQ(settings.listen[2].clientCertificates, ClientCertificates::Required);
    EXPECT_EQ(settings.listen[3].protocol, ListenProtocol::Relp);
    EXPECT_EQ(settings.listen[3].port, 2514);
    EXPECT_EQ(settings.forward.size(), 1u);
    EXPECT_EQ(settings.silentHosts.size(), 1u);
    EXPECT_EQ(settings.thresholds.size(), 1u);
    EXPECT_EQ(settings.actionLimits.size(), 1u);
}
