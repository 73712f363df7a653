/*
 * Checks RowHasher. Row digests the four fields of an ExportRow with their boundaries, so moving
 * text between fields changes the digest. Event leaves the date out and differs from Row for the
 * same row.
 */
#include "export/row_digest.h"

#include <gtest/gtest.h>

#include <set>

using namespace corvane;

TEST(RowDigest, EveryFieldAndItsBoundariesCount) {
    RowHasher hasher;
    const ExportRow rows[] = {
        {"2023-11-14 22:13:20", "User.Notice", "h", "m"},
        {"2023-11-14 22:13:21", "User.Notice", "h", "m"},
        {"2023-11-14 22:13:20", "User.Notice", "h", "m "},
        {"2023-11-14 22:13:20", "User.Notic", "eh", "m"},  // a boundary moved
        {"2023-11-14 22:13:20", "User.Notice", "", "hm"},
        {"", "", "", ""},
    };
    std::set<RowDigest> digests;
    // Six distinct rows must give six distinct digests, since the set would merge any collision.
    for (const auto& row : rows) digests.insert(hasher.Row(row));
    EXPECT_EQ(digests.size(), std::size(rows));
    EXPECT_EQ(hasher.Row(rows[0]), hasher.Row(ExportRow(rows[0])));  // the hasher is reused

    // The event digest leaves the date text out.
    EXPECT_EQ(hasher.Event(rows[0]), hasher.Event(rows[1]));
    EXPECT_NE(hasher.Event(rows[0]), hasher.Event(rows[2]));
    EXPECT_NE(hasher.Event(rows[0]), hasher.Row(rows[0]));
}
