#include "engine/record_spill.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine_test_util.h"

using namespace corvane;

// Records of any bytes, more than the memory part holds, come back whole and
// in order, by walking and by their place.
TEST(RecordSpill, RecordsComeBackWholeBeyondTheMemoryPart) {
    corvane::testing::TempDir dir;
    RecordSpill spill(dir.path());
    std::vector<std::string> records;
    std::vector<uint64_t> places;
    for (int i = 0; i < 20000; ++i) {
        std::string record = "record " + std::to_string(i);
        if (i % 7 == 0) record += std::string("\n\r\0,", 4);
        if (i % 1000 == 0) record += std::string(200000, 'x');  // longer than a read chunk's rest
        if (i == 5) record.clear();
        places.push_back(spill.Add(record));
        records.push_back(std::move(record));
    }
    EXPECT_EQ(spill.size(), records.size());
    std::vector<std::string> back;
    ASSERT_TRUE(spill.ForEach([&](std::string_view r) { back.emplace_back(r); }));
    EXPECT_EQ(back, records);
    std::string one;
    for (size_t i : {size_t{0}, size_t{5}, size_t{7}, size_t{12345}, records.size() - 1}) {
        ASSERT_TRUE(spill.Read(places[i], one));
        EXPECT_EQ(one, records[i]) << i;
    }

    spill.Clear();
    spill.Add("again");
    back.clear();
    ASSERT_TRUE(spill.ForEach([&](std::string_view r) { back.emplace_back(r); }));
    EXPECT_EQ(back, std::vector<std::string>{"again"});
    // Nothing of it is left in the folder: the file has no name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
