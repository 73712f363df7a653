/*
 * Tests DeleteListedEvents, which removes the stored lines matching a list of records from the day
 * files in a data folder. For each listed record it reports in dropRow whether that row should
 * leave the list. The file also checks that the datagram from SendTestSyslog reaches a local UDP
 * receiver.
 */
#include "monitor/list_deletion.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "monitor/test_syslog.h"
#include "support/files.h"
#include "support/net.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

using corvane::testing::ReadFile;
using corvane::testing::TempDir;
using corvane::testing::WriteFile;

}  // namespace

TEST(ListDeletion, OneOfTwoIdenticalSelectedRemovesOneLine) {
    TempDir dir;
    // Stored lines end in CR CR LF, and the two same lines are byte for byte identical.
    const std::string same = "1700000000,Kernel.Error,10.0.0.1,same\r\r\n";
    WriteFile(dir / "2023-11-14.log", same + "1700000001,Kernel.Error,10.0.0.1,other\r\r\n" + same);
    EventRecord ev{"1700000000", "Kernel.Error", "10.0.0.1", "same"};
    // One listed record removes only the first of the two identical lines; the second one stays at
    // the end.
    ListDeletion r = DeleteListedEvents(dir.path(), {ev});
    ASSERT_EQ(r.stored.removed.size(), 1u);
    EXPECT_EQ(r.dropRow, std::vector<bool>{true});
    EXPECT_EQ(ReadFile(dir / "2023-11-14.log"),
              "1700000001,Kernel.Error,10.0.0.1,other\r\r\n" + same);

    // Both selected: both lines go, the file with nothing left goes too.
    WriteFile(dir / "2023-11-14.log", same + same);
    r = DeleteListedEvents(dir.path(), {ev, ev});
    EXPECT_EQ(r.stored.removed.size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "2023-11-14.log"));
}

TEST(ListDeletion, RowWhoseLineIsAlreadyGoneStillLeavesTheList) {
    TempDir dir;
    WriteFile(dir / "2023-11-14.log", "1700000001,Kernel.Error,h,kept\r\r\n");
    // No line matches, so nothing is removed, yet dropRow is still true.
    ListDeletion r = DeleteListedEvents(dir.path(), {{"1700000000", "Kernel.Error", "h", "gone"}});
    EXPECT_TRUE(r.stored.removed.empty());
    EXPECT_EQ(r.dropRow, std::vector<bool>{true});
    EXPECT_EQ(ReadFile(dir / "2023-11-14.log"), "1700000001,Kernel.Error,h,kept\r\r\n");
}

TEST(TestSyslog, SendsTheDatagramToLoopback) {
    corvane::testing::UdpReceiver receiver;
    ASSERT_NE(receiver.port(), 0);
    // SendTestSyslog sends to loopback on the given port, so the fixed text arrives at this
    // receiver.
    ASSERT_TRUE(SendTestSyslog(receiver.port()));
    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(*datagram, "<191>Nostrelle Corvane - Test message");
}
