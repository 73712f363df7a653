// rsyslog's omrelp sends into the real program (build/corvane /service with
// a relp listener); Corvane is killed mid-stream and comes back, then
// rsyslog restarts too, and every event is in the log files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "engine/engine_test_util.h"
#include "forward/rsyslog_peer.h"
#include "forward/service_process.h"

namespace corvane::testing {
namespace {

constexpr int kEvents = 30000;

// How often each "relp-event-N" is stored.
std::map<int, int> StoredEvents(const std::string& folder) {
    static const std::regex token("relp-event-([0-9]+)");
    std::map<int, int> seen;
    const std::string logs = ReadAllLogs(folder);
    for (auto it = std::sregex_iterator(logs.begin(), logs.end(), token);
         it != std::sregex_iterator(); ++it) {
        ++seen[std::stoi((*it)[1].str())];
    }
    return seen;
}

// "a-b c-d": the events not stored, as ranges.
std::string Missing(const std::map<int, int>& stored) {
    std::string text;
    for (int i = 0; i < kEvents; ++i) {
        if (stored.count(i)) continue;
        int j = i;
        while (j + 1 < kEvents && !stored.count(j + 1)) ++j;
        text += std::to_string(i) + "-" + std::to_string(j) + " ";
        i = j;
    }
    return text;
}

// Appends events [from, to) to the file rsyslog reads, in slices, as a
// steady stream.
void Write(const std::string& file, int from, int to) {
    for (int i = from; i < to;) {
        std::ofstream out(file, std::ios::app);
        for (int end = std::min(to, i + 100); i < end; ++i) out << "relp-event-" << i << "\n";
        out.close();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(RelpIntakeService, NothingIsLostWhenCorvaneCrashesMidStreamOrRsyslogRestarts) {
    TempDir dir;
    const std::string folder = dir.path() + "/data";
    std::filesystem::create_directories(folder);
    const int udpPort = FreeUdpPort(), relpPort = FreeTcpPort();
    std::ofstream(folder + "/corvane.toml")
        << "[[listen]]\nprotocol = \"udp\"\naddress = \"127.0.0.1\"\nport = " << udpPort << "\n"
        << "[[listen]]\nprotocol = \"relp\"\naddress = \"127.0.0.1\"\nport = " << relpPort << "\n";
    Service service(folder, udpPort);
    ASSERT_TRUE(service.Start()) << service.Stderr();

    const std::string input = dir.path() + "/input.log";
    std::ofstream(input).close();
    Rsyslog sender = Rsyslog::RelpSender(dir.path() + "/sender", relpPort, input);
    ASSERT_TRUE(sender.Start()) << sender.Log();

    // Corvane crashes while the stream runs and comes back.
    const int third = kEvents / 3;
    std::thread first([&] { Write(input, 0, third); });
    ASSERT_TRUE(
        WaitFor([&] { return StoredEvents(folder).size() >= third / 4; }, std::chrono::seconds(60)))
        << service.Stderr() << sender.Log();
    const size_t atCrash = StoredEvents(folder).size();
    service.Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(service.Start()) << service.Stderr();
    first.join();
    EXPECT_LT(atCrash, static_cast<size_t>(third)) << "the crash came after the stream";
    ASSERT_TRUE(
        WaitFor([&] { return StoredEvents(folder).size() == third; }, std::chrono::seconds(60)))
        << Missing(StoredEvents(folder)) << sender.Log();

    // Then rsyslog stops, events come meanwhile, and it starts again. It
    // stops idle: a stop mid-stream loses what its RELP library holds, as
    // rsyslog itself counts those messages as sent.
    sender.Stop();
    Write(input, third, 2 * third);
    ASSERT_TRUE(sender.Start()) << sender.Log();
    Write(input, 2 * third, kEvents);

    ASSERT_TRUE(
        WaitFor([&] { return StoredEvents(folder).size() == kEvents; }, std::chrono::seconds(120)))
        << StoredEvents(folder).size() << " of " << kEvents << " events stored; missing "
        << Missing(StoredEvents(folder)) << "\n"
        << service.Stderr() << sender.Log();
    // Sent again are only those in flight at the crash: at most rsyslog's window.
    int twice = 0;
    for (const auto& [event, times] : StoredEvents(folder)) twice += times - 1;
    EXPECT_LE(twice, 1024) << "events stored twice";
    std::printf("%zu events stored at the crash; %d stored twice\n", atCrash, twice);
}

}  // namespace
}  // namespace corvane::testing
