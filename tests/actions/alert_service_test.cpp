// End to end with the real service and a real SMTP server: a sender that
// falls silent, a threshold of failed logins, and a storm against an action
// with flood control. A minute of the alert rules lasts a few seconds here,
// through the test-only CORVANE_TEST_MINUTE_SECONDS.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "config/settings_file.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine/process_test_util.h"
#include "smtp_test_peers.h"
#include "support/result.h"

using corvane::testing::Worked;

using namespace corvane;
using namespace corvane::mailtest;
using corvane::testing::FreeUdpPort;
using corvane::testing::UdpSender;

namespace {

struct Service {
    Service(const CCorvaneDoc& doc, const std::string& toml, int minuteSeconds,
            const AiosmtpdServer& smtp)
        : top(temp.path()), folder(top + "/data"), port(FreeUdpPort()) {
        CCorvaneDoc settings = doc;
        settings.smtpServer = "localhost";
        settings.smtpPort = std::to_string(smtp.port());
        settings.smtpSender = "corvane@example.com";
        std::string error;
        EXPECT_TRUE(Shell("mkdir -p " + folder));
        EXPECT_TRUE(Worked(WriteSettingsFileIn(folder, settings), error)) << error;
        std::ofstream(folder + "/corvane.toml") << toml;
        std::vector<std::string> env = {"CORVANE_DATA_DIR=" + folder,
                                        "CORVANE_SYSLOG_PORT=" + std::to_string(port)};
        if (minuteSeconds > 0) {
            env.push_back("CORVANE_TEST_MINUTE_SECONDS=" + std::to_string(minuteSeconds));
        }
        process = std::make_unique<PipedProcess>(
            std::vector<std::string>{CORVANE_BINARY, "/service"}, env, top + "/stderr.txt");
        EXPECT_TRUE(WaitFor([&] { return Stderr().find("receiving syslog") != std::string::npos; },
                            std::chrono::seconds(20)))
            << Stderr();
    }
    ~Service() { process.reset(); }
    std::string Stderr() const { return ReadFile(top + "/stderr.txt"); }
    std::vector<EventRecord> Stored() const {
        std::vector<EventRecord> out;
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            if (e.path().extension() == ".log") names.push_back(e.path());
        }
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            logstore::ForEachLine(
                ReadFile(name), [&](std::string_view line) { out.push_back(ParseLogLine(line)); });
        }
        return out;
    }
    bool Has(std::string_view message) const {
        const auto stored = Stored();
        return std::any_of(stored.begin(), stored.end(),
                           [&](const EventRecord& r) { return r.message == message; });
    }
    std::vector<EventRecord> Internal() const {
        std::vector<EventRecord> out;
        for (EventRecord& r : Stored()) {
            if (r.host == "corvane") out.push_back(std::move(r));
        }
        return out;
    }

    TempDir temp{"corvane-mail"};
    std::string top, folder;
    int port;
    std::unique_ptr<PipedProcess> process;
};

CActionItem MailAction(const char* facility, const char* message) {
    CActionItem action;
    action.facility = facility;
    action.message = message;
    action.mailRecipients = "admin@example.com;";
    return action;
}

}  // namespace

TEST(AlertService, ASilentHostRaisesAnEventThatMailsTheAdministrator) {
    AiosmtpdServer smtp({});
    CCorvaneDoc doc;
    // Selects Corvane's own events only: their host is no address.
    doc.actions["Silence"] = MailAction("Internal", "*no events from *");
    doc.actions["Silence"].host = "255.255.255.255";
    doc.actions["Silence"].maskBits = "32";
    Service service(doc, "[[silent_host]]\nhosts = \"127.0.0.0/8\"\nminutes = 1\n", 2, smtp);

    // A sender that forges an internal event is stored under its address and
    // fires nothing.
    UdpSender sender(service.port);
    ASSERT_TRUE(
        sender.Send("<44>Dec 13 00:00:00 corvane corvane: no events from 10.9.9.9 for 1 minutes"));
    ASSERT_TRUE(smtp.WaitForMails(1, 30000)) << service.Stderr();
    const auto stored = service.Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].host, "127.0.0.1");
    EXPECT_EQ(stored[0].priority, "Internal.Warning");
    EXPECT_NE(stored[0].message.find("corvane: no events from 10.9.9.9"), std::string::npos)
        << stored[0].message;
    const EventRecord& alert = stored[1];
    EXPECT_EQ(alert.host, "corvane");
    EXPECT_EQ(alert.priority, "Internal.Warning");
    EXPECT_EQ(alert.message, "no events from 127.0.0.1 for 1 minutes");
    // Not before the silence time (a minute is 2 seconds here).
    EXPECT_GE(ParseEventTime(alert.time) - ParseEventTime(stored[0].time), 2);
    const auto mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(HeaderFields(mails[0].content)["Subject"], "no events from 127.0.0.1 for 1 minutes");
    EXPECT_NE(BodyOf(mails[0].content).find("Host: corvane\r\n"), std::string::npos);

    // It speaks again: one Informational event, which this action ignores.
    ASSERT_TRUE(sender.Send("<13>router: back"));
    ASSERT_TRUE(WaitFor([&] { return service.Internal().size() >= 2; }, std::chrono::seconds(20)));
    const EventRecord back = service.Internal()[1];
    EXPECT_EQ(back.priority, "Internal.Informational");
    EXPECT_EQ(back.message.rfind("events from 127.0.0.1 again after ", 0), 0u) << back.message;
    // The heard senders are kept in the data folder.
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadFile(service.folder + "/heard-hosts.txt").find("127.0.0.1 ") !=
                   std::string::npos;
        },
        std::chrono::seconds(20)));
    // Silent again by now, perhaps: every mail is about a silence.
    for (const auto& mail : smtp.Mails()) {
        EXPECT_EQ(HeaderFields(mail.content)["Subject"], "no events from 127.0.0.1 for 1 minutes");
    }
}

TEST(AlertService, TwentyFiveFailedLoginsInAMinuteRaiseOneThresholdEvent) {
    AiosmtpdServer smtp({});
    CCorvaneDoc doc;
    CFilterItem failed;
    failed.message = "*Failed password*";
    doc.includeFilters["Failed logins"] = failed;
    doc.includeFilters["Everything"] = CFilterItem{};  // the rest is kept as well
    Service service(doc, "[[threshold]]\nfilter = \"Failed logins\"\ncount = 25\nminutes = 1\n", 0,
                    smtp);

    UdpSender sender(service.port);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(sender.Send("<38>sshd[811]: Failed password for root from 203.0.113.9 port " +
                                std::to_string(40000 + i)));
        if (i % 10 == 0) {
            ASSERT_TRUE(sender.Send("<38>sshd[811]: Accepted publickey for ops"));
        }
    }
    // What the logins raise is stored by the time a later datagram is: a
    // marker sent once the first one is stored comes in a later batch.
    for (const char* marker : {"marker one", "marker two"}) {
        ASSERT_TRUE(sender.Send(std::string("<38>") + marker));
        ASSERT_TRUE(WaitFor([&] { return service.Has(marker); }, std::chrono::seconds(20)))
            << service.Stderr();
    }
    const auto internal = service.Internal();
    ASSERT_EQ(internal.size(), 1u);
    EXPECT_EQ(internal[0].priority, "Internal.Warning");
    EXPECT_EQ(internal[0].message, "Failed logins: 25 events in 1 minutes");
    EXPECT_EQ(service.Stored().size(), 44u + 1 + 2);
}

TEST(AlertService, AStormAgainstALimitedActionSendsOneMailAndOneDigest) {
    AiosmtpdServer smtp({});
    CCorvaneDoc doc;
    doc.actions["Disk"] = MailAction("*", "*disk full*");
    doc.actions["Marker"] = MailAction("*", "marker");
    // A minute of 10 seconds holds the whole storm, even on a busy machine.
    Service service(doc, "[[action_limit]]\naction = \"Disk\"\nruns = 1\nminutes = 1\n", 10, smtp);

    UdpSender sender(service.port);
    for (int i = 0; i < 10000; ++i) {
        ASSERT_TRUE(sender.Send("<11>storage: disk full on /var, try " + std::to_string(i)));
        // Paced a little, so the kernel's buffer never overflows.
        if (i % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(smtp.WaitForMails(2, 60000)) << service.Stderr();
    const auto storm = service.Stored();
    ASSERT_GT(storm.size(),
              9000u);  // whatever the kernel may have dropped, the digest tells the rest
    ASSERT_LT(ParseEventTime(storm.back().time) - ParseEventTime(storm.front().time), 10)
        << "the storm outlasted one window";

    // Anything the storm still had to send goes before the marker's mail.
    ASSERT_TRUE(sender.Send("<11>marker"));
    ASSERT_TRUE(smtp.WaitForMails(3, 30000)) << service.Stderr();
    const auto mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 3u);
    std::vector<std::string> subjects;
    for (const auto& mail : mails) subjects.push_back(HeaderFields(mail.content)["Subject"]);
    EXPECT_EQ(subjects[2], "marker");
    const auto digest = std::find_if(subjects.begin(), subjects.end(), [](const std::string& s) {
        return s.rfind("Action \"Disk\" held back ", 0) == 0;
    });
    ASSERT_NE(digest, subjects.end()) << subjects[0] << " / " << subjects[1];
    const std::string& first = subjects[digest == subjects.begin() ? 1 : 0];
    EXPECT_EQ(first, storm[0].message);
    EXPECT_NE(digest->find(" held back " + std::to_string(storm.size() - 1) + " events "),
              std::string::npos)
        << *digest;
    EXPECT_NE(digest->find("(limit: 1 run per 1 minute)"), std::string::npos) << *digest;
    const std::string body = BodyOf(mails[static_cast<size_t>(digest - subjects.begin())].content);
    EXPECT_NE(body.find("The first 50 of them:\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("  User.Error  127.0.0.1  " + storm[1].message + "\r\n"), std::string::npos)
        << body;
    EXPECT_NE(body.find("and " + std::to_string(storm.size() - 51) + " more."), std::string::npos)
        << body;
}
