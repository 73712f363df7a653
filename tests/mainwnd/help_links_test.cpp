// Every page of the help is reachable: each local link names a page that
// exists and that the program carries in its resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/engine_test_util.h"

using corvane::testing::ReadFile;

TEST(HelpPages, EveryLocalLinkResolvesAndEveryPageIsBuiltIn) {
    const std::string source = CORVANE_SOURCE_DIR;
    const std::string qrc = ReadFile(source + "/src/mainwnd/help.qrc");
    const std::regex link(R"re((?:href|src)="([^"#:]+)(#[^"]*)?")re");
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source + "/docs/help")) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(qrc.find("alias=\"" + name + "\""), std::string::npos) << name;
        const std::string html = ReadFile(entry.path().string());
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            EXPECT_TRUE(std::filesystem::exists(source + "/docs/help/" + target))
                << name << " links to " << target;
        }
    }
    EXPECT_GE(pages, 9);
}
