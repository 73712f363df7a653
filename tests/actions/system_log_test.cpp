/*
 * Checks how an event's type becomes a numeric priority and how its source becomes a tag. It also
 * checks that an event is formatted as one line with a header. Last, it checks that the action
 * workers send each event as one datagram to the socket named by CORVANE_EVENTLOG_SOCKET.
 */
#include "actions/system_log.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <regex>

#include "action_test_util.h"
#include "actions/action_workers.h"
#include "support/local_socket.h"

using namespace corvane;
using namespace corvane::testing;

// Only the five listed types get their own values. The match is case-sensitive, so "warning" gets
// the same 14 as an empty or unknown type such as "Critical".
TEST(SystemLog, PriorityFollowsTheType) {
    struct Case {
        const char* type;
        int priority;
    } cases[] = {
        {"Information", 14},   {"Warning", 12}, {"Error", 11}, {"Success audit", 85},
        {"Failure audit", 84}, {"warning", 14}, {"", 14},      {"Critical", 14},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemLogPriority(c.type), c.priority) << c.type;
}

TEST(SystemLog, TagIsTheSourceMadeSafe) {
    EXPECT_EQ(SystemLogTag("Disk-watch_1.0"), "Disk-watch_1.0");
    // Space, colon and brackets are each replaced one for one by an underscore, so the tag keeps
    // the source's length.
    EXPECT_EQ(SystemLogTag("My Source: [x]"), "My_Source___x_");
    // An empty source falls back to the tag "corvane".
    EXPECT_EQ(SystemLogTag(""), "corvane");
    // A 40-character source is cut to its first 32 bytes.
    EXPECT_EQ(SystemLogTag(std::string(40, 'a')), std::string(32, 'a'));
    // Each byte of the two-byte character is replaced on its own, giving two underscores rather
    // than one.
    EXPECT_EQ(SystemLogTag("h\xc3\xa9"), "h__");
}

TEST(SystemLog, EntryIsOneLineInTheLocalSocketFormat) {
    // The time and process id are passed in, so the header's pid is fixed at 42. The pattern fixes
    // only the shape of the timestamp, not its value.
    std::string entry = FormatSystemLogEntry({"Error", "src",
                                              "line1\nline2\r\tx\x7f"
                                              "\xc3\xa9"},
                                             1700000000, 42);
    std::regex form(
        R"(<11>[A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] src\[42\]: )");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(entry, m, form)) << entry;
    EXPECT_EQ(m.position(0), 0);
    // The newline, carriage return, tab and DEL each become one space, so "\r\t" gives two spaces.
    // The UTF-8 bytes of the last character pass through unchanged.
    EXPECT_EQ(entry.substr(m.length(0)), "line1 line2  x \xc3\xa9");
    // Empty description: an entry all the same.
    std::string empty = FormatSystemLogEntry({"Information", "s", ""}, 1700000000, 1);
    // With an empty description the entry ends right after the header's "[pid]: ".
    EXPECT_EQ(empty.substr(empty.size() - 5), "[1]: ");
}

TEST(SystemLog, WorkersWriteOneDatagramPerEntryToTheLogSocket) {
    TempDir dir("corvane-act", 0755);
    const std::string path = (dir / "log.sock").string();
    // A datagram socket bound in a temporary folder stands as the log socket. The 20-second
    // receive timeout keeps recv from blocking for ever if no entry arrives.
    const int fd = BindUnix(path, SOCK_DGRAM | SOCK_CLOEXEC);
    ASSERT_GE(fd, 0);
    timeval timeout{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // The workers find the socket through this variable; it is unset once both datagrams are read.
    setenv("CORVANE_EVENTLOG_SOCKET", path.c_str(), 1);

    CActionWorkers workers;
    workers.SetEvent({"Failure audit", "Corvane Watch", "su failed\nfor root"});
    workers.SetEvent({"Warning", "w", ""});
    std::vector<std::string> got;
    char buffer[4096];
    // Each recv takes exactly one datagram, so two reads must yield the two entries in the order
    // the events were set.
    for (int i = 0; i < 2; ++i) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        got.emplace_back(buffer, n);
    }
    close(fd);
    unsetenv("CORVANE_EVENTLOG_SOCKET");
    const std::string pid = std::to_string(getpid());
    // The tag uses this process's own pid. The space in "Corvane Watch" becomes an underscore and
    // the description's newline a space.
    std::regex first("<84>[A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d Corvane_Watch\\[" + pid +
                     "\\]: su failed for root");
    std::regex second("<12>[A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d w\\[" + pid + "\\]: ");
    EXPECT_TRUE(std::regex_match(got[0], first)) << got[0];
    EXPECT_TRUE(std::regex_match(got[1], second)) << got[1];
}
