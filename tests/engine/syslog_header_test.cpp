// Header decoding with the text real senders put after the PRI: logger in both
// formats, rsyslog's forward templates, the examples of RFC 5424 and network
// devices.
#include "engine/syslog_header.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SyslogHeader, RealSenders) {
    // The UTF-8 byte order mark that RFC 5424 allows before MSG; both cases that include it expect
    // the stored text without it.
    const std::string bom = "\xEF\xBB\xBF";
    // Each case pairs a sender label with the text that follows the PRI and the line expected back
    // from DecodeSyslogHeader.
    struct Case {
        const char* sender;
        std::string text;
        // The expected form is "host app[pid]: message", then any MSGID in brackets, then the kept
        // structured data. Nil fields are left out, so "1 - - - - - - hello" gives just "hello".
        // The pid appears only when it is not nil.
        std::string stored;
    };
    // The RFC 5424 cases drop timeQuality, origin and meta elements and keep the rest in order. If
    // the structured data is malformed (unterminated, an unquoted value, or no blank after the
    // closing bracket), the brackets stay inside the message. Text that is not a full header is
    // returned unchanged, as in the Cisco, FortiGate, "1 apple pie" and too-few-fields cases. A
    // leading RFC 3339 stamp is removed, even in lower case, only when more text follows it. A
    // space instead of T, or a stamp standing alone, leaves the text as it was.
    const Case cases[] = {
        {"logger -d (RFC 5424)",
         "1 2026-12-12T20:32:37.808986+00:00 vm root - - [timeQuality tzKnown=\"1\" "
         "isSynced=\"0\"] hello",
         "vm root: hello"},
        {"logger -i",
         "1 2026-12-12T20:32:37.808986+00:00 vm root 4242 - [timeQuality tzKnown=\"1\" "
         "isSynced=\"1\" syncAccuracy=\"44000\"] hello",
         "vm root[4242]: hello"},
        {"logger --rfc3164", "Dec 12 20:32:37 vm root: hello", "vm root: hello"},
        {"logger --msgid",
         "1 2026-12-12T20:32:37.808986+00:00 vm root - ID47 [timeQuality tzKnown=\"1\" "
         "isSynced=\"0\"] hello",
         "vm root: hello [ID47]"},
        {"logger --sd-id",
         "1 2026-12-12T20:32:37.808986+00:00 vm root - - [timeQuality tzKnown=\"1\" "
         "isSynced=\"0\"][exampleSDID@32473 iut=\"3\" eventSource=\"Application\"] hello",
         "vm root: hello [exampleSDID@32473 iut=\"3\" eventSource=\"Application\"]"},
        {"RSYSLOG_SyslogProtocol23Format",
         "1 2026-12-12T20:32:37.808986+00:00 web1 sshd 811 - - Accepted publickey for alice",
         "web1 sshd[811]: Accepted publickey for alice"},
        {"RSYSLOG_ForwardFormat",
         "2026-12-12T20:32:37.808986+00:00 web1 sshd[811]: Accepted publickey for alice",
         "web1 sshd[811]: Accepted publickey for alice"},
        {"RSYSLOG_TraditionalForwardFormat", "Dec 12 20:32:37 web1 sshd[811]: Accepted publickey",
         "web1 sshd[811]: Accepted publickey"},
        {"RFC 5424 example 1",
         "1 2003-10-11T22:14:15.003Z mymachine.example.com su - ID47 - " + bom +
             "'su root' failed for lonvick on /dev/pts/8",
         "mymachine.example.com su: 'su root' failed for lonvick on /dev/pts/8 [ID47]"},
        {"RFC 5424 example 2",
         "1 2003-08-24T05:14:15.000003-07:00 192.0.2.1 myproc 8710 - - %% It's time to make "
         "the do-nuts.",
         "192.0.2.1 myproc[8710]: %% It's time to make the do-nuts."},
        {"RFC 5424 example 3",
         "1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog - ID47 [exampleSDID@32473 "
         "iut=\"3\" eventSource=\"Application\" eventID=\"1011\"] " +
             bom + "An application event log entry...",
         "mymachine.example.com evntslog: An application event log entry... [ID47] "
         "[exampleSDID@32473 iut=\"3\" eventSource=\"Application\" eventID=\"1011\"]"},
        {"RFC 5424 example 4, no MSG",
         "1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog - ID47 [exampleSDID@32473 "
         "iut=\"3\" eventSource=\"Application\" eventID=\"1011\"][examplePriority@32473 "
         "class=\"high\"]",
         "mymachine.example.com evntslog: [ID47] [exampleSDID@32473 iut=\"3\" "
         "eventSource=\"Application\" eventID=\"1011\"][examplePriority@32473 class=\"high\"]"},
        {"every field nil", "1 - - - - - - hello", "hello"},
        {"only timeQuality and no MSG",
         "1 2026-12-12T20:32:37Z vm root - - [timeQuality tzKnown=\"1\"]", "vm root:"},
        {"origin and meta are dropped, the others kept in order",
         "1 2026-12-12T20:32:37Z h a - - [origin ip=\"10.0.0.1\"][x@1 k=\"v\"][meta "
         "sequenceId=\"7\"][y@1 k=\"w\"] m",
         "h a: m [x@1 k=\"v\"][y@1 k=\"w\"]"},
        {"Junos structured log",
         "1 2026-12-12T20:32:37.123Z fw1 RT_FLOW - RT_FLOW_SESSION_CREATE "
         "[junos@2636.1.1.1.2.40 source-address=\"10.0.0.1\" destination-address=\"8.8.8.8\"] "
         "session created",
         "fw1 RT_FLOW: session created [RT_FLOW_SESSION_CREATE] [junos@2636.1.1.1.2.40 "
         "source-address=\"10.0.0.1\" destination-address=\"8.8.8.8\"]"},
        {"escapes inside a value", "1 - h a - - [a@1 v=\"x\\\"y\\]z\\\\\"] msg",
         "h a: msg [a@1 v=\"x\\\"y\\]z\\\\\"]"},
        {"unterminated structured data stays in the message",
         "1 2026-12-12T20:32:37Z host app - - [broken sd=\"x\" hello",
         "host app: [broken sd=\"x\" hello"},
        {"a value without its quote", "1 - host app - - [a@1 v=x] hello",
         "host app: [a@1 v=x] hello"},
        {"elements not followed by a blank", "1 - host app - - [a@1]trailing",
         "host app: [a@1]trailing"},
        {"Cisco IOS", "123: *Mar  1 00:00:00.123: %SYS-5-CONFIG_I: Configured from console",
         "123: *Mar  1 00:00:00.123: %SYS-5-CONFIG_I: Configured from console"},
        {"FortiGate", "date=2026-12-12 time=20:32:37 devname=\"FG100\" type=\"traffic\"",
         "date=2026-12-12 time=20:32:37 devname=\"FG100\" type=\"traffic\""},
        {"not a version 1 header", "1 apple pie", "1 apple pie"},
        {"too few fields", "1 2026-12-12T20:32:37Z host", "1 2026-12-12T20:32:37Z host"},
        {"lower-case RFC 3339", "2026-12-12t20:32:37z host x", "host x"},
        {"date and time without T", "2026-12-12 20:32:37 host msg", "2026-12-12 20:32:37 host msg"},
        {"an RFC 3339 stamp alone", "2026-12-12T20:32:37Z", "2026-12-12T20:32:37Z"},
        {"15 characters like a stamp", "Oct 11 22:14:15", "Oct 11 22:14:15"},
    };
    for (const Case& c : cases) {
        // Each case gets its own empty scratch buffer, so no case depends on what an earlier one
        // left in it.
        std::string scratch;
        // The sender label is streamed so that a failure names the case that broke.
        EXPECT_EQ(DecodeSyslogHeader(c.text, scratch), c.stored) << c.sender;
    }
}

// Rfc3339Length gives the length of a complete RFC 3339 stamp at the start of the text, or 0 when
// there is none.
TEST(SyslogHeader, Rfc3339Lengths) {
    // 10 date characters, T, 8 time characters and Z make 20, and the following blank is not
    // counted.
    EXPECT_EQ(Rfc3339Length("2026-12-12T20:32:37Z rest"), 20u);
    // 19 characters up to the seconds, plus ".1" and "+01:00", make 27.
    EXPECT_EQ(Rfc3339Length("2026-12-12T20:32:37.1+01:00"), 27u);
    // A fraction needs at least one digit after its dot.
    EXPECT_EQ(Rfc3339Length("2026-12-12T20:32:37.+01:00"), 0u);
    // The offset must contain its colon.
    EXPECT_EQ(Rfc3339Length("2026-12-12T20:32:37+0100"), 0u);
    // A time with no zone at all is not a full stamp.
    EXPECT_EQ(Rfc3339Length("2026-12-12T20:32:37"), 0u);
    // The year must have four digits.
    EXPECT_EQ(Rfc3339Length("26-12-12T20:32:37Z"), 0u);
}

}  // namespace
}  // namespace corvane
