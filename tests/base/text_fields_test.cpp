/*
 * Checks SplitFields, which cuts a line at each separator character and returns every part as a
 * string_view. n separators give n+1 fields, so empty text gives one empty field. The views point
 * into line, which each case owns.
 */
#include "base/text_fields.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvane;

TEST(TextFields, EveryPartBetweenSeparatorsEmptyOnesIncluded) {
    using Fields = std::vector<std::string_view>;
    struct Case {
        std::string line;
        char separator;
        Fields fields;
    };
    const Case cases[] = {
        {"full 1700000000", ' ', {"full", "1700000000"}},
        {"strays", ' ', {"strays"}},
        {"", ' ', {""}},
        {"a  b", ' ', {"a", "", "b"}},
        {" a ", ' ', {"", "a", ""}},
        {"tcp\t\t5\t", '\t', {"tcp", "", "5", ""}},
        {"one two", '\t', {"one two"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitFields(c.line, c.separator), c.fields) << c.line;
}
