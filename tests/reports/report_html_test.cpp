/*
 * Tests the HTML report. ReportHtml turns a title, a date, headers and rows into a fixed page;
 * WriteReportHtml writes a page to a path; ReportHtmlPath chooses the folder for the file. The
 * golden test pins the exact markup, with CRLF line ends. The file tests check that an existing
 * file is replaced, a symlink is refused and the mode ends up 0600. The path tests steer the
 * folder through XDG_RUNTIME_DIR and TMPDIR, which change the process environment and are unset
 * again at the end.
 */
#include "reports/report_html.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "report_test_util.h"
#include "support/result.h"

using namespace corvane;
using corvane::testing::Worked;

TEST(ReportHtml, GoldenSmallReport) {
    // A group row fills only its first cell and a child row leaves the first cell blank. Empty
    // cells become &nbsp;, and <, >, & and " are escaped.
    const std::string html = ReportHtml(
        "Host Correlation Report", "01/02/24 10:00:00", {"Host", "Date", "Priority", "Message"},
        {{"10.0.0.1", "", "", ""}, {"", "2024-01-01 10:00:00", "User.Debug", "a <b> & \"c\""}});
    const std::string td = "<td style=\"border:1px solid black\">";
    // "Displayed items" counts every row passed in, here 2, and the group row is included.
    const std::string expected =
        "<style "
        "type=\"text/"
        "css\">body{font-size:70%;font-family:tahoma;}h1{font-size:120%;font-family:tahoma;}"
        "</style>\r\n"
        "<body><h1>Corvane - Host Correlation Report</h1>\r\n"
        "<div><b>Report date: 01/02/24 "
        "10:00:00&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
        "Displayed items: 2</b></div>\r\n"
        "<table cellspacing=\"0\" style=\"border:2px solid black;font:normal normal normal 8pt "
        "tahoma;\">\r\n"
        "<tr>" +
        td + "<b>Host</b></td>" + td + "<b>Date</b></td>" + td + "<b>Priority</b></td>" + td +
        "<b>Message</b></td></tr>\r\n"
        "<tr>" +
        td + "10.0.0.1</td>" + td + "&nbsp;</td>" + td + "&nbsp;</td>" + td +
        "&nbsp;</td></tr>\r\n"
        "<tr>" +
        td + "&nbsp;</td>" + td + "2024-01-01 10:00:00</td>" + td + "User.Debug</td>" + td +
        "a &lt;b&gt; &amp; &quot;c&quot;</td></tr>\r\n"
        "</table>\r\n</body>\r\n";
    EXPECT_EQ(html, expected);
}

TEST(ReportHtml, EmptyListKeepsHeaderAndCountsZero) {
    const std::string html =
        ReportHtml("Message Correlation Report", "d", {"Message", "Date", "Priority", "Host"}, {});
    EXPECT_NE(html.find("Displayed items: 0</b>"), std::string::npos);
    EXPECT_NE(html.find("<b>Message</b></td>"), std::string::npos);
    // With no rows only the header row is written, so no cell holds &nbsp;. The &nbsp; run in the
    // date line is not followed by </td>, so it does not match.
    EXPECT_EQ(html.find("&nbsp;</td>"), std::string::npos);
}

TEST(ReportHtml, FileIsReplacedButALinkIsRefused) {
    corvane::testing::LogFolder dir;
    const std::string path = (dir.path / "CorvaneReport.htm").string();
    // The first text is longer than the second. Reading back exactly "second" shows the file is
    // replaced, not overwritten in place with the old tail left behind.
    ASSERT_TRUE(WriteReportHtml(path, "first and longer").ok());
    ASSERT_TRUE(WriteReportHtml(path, "second").ok());
    EXPECT_EQ(dir.Read("CorvaneReport.htm"), "second");

    const std::string target = dir.Write("victim", "keep me");
    const std::string link = (dir.path / "link.htm").string();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::string error;
    // The refusal carries a message, and the link's target keeps its bytes.
    EXPECT_FALSE(Worked(WriteReportHtml(link, "<html>"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.Read("victim"), "keep me");
}

// The report goes where only this user can read it, never into the shared
// temporary folder itself.
TEST(ReportHtml, PrivateFolderAndFileMode) {
    corvane::testing::LogFolder dir;
    const std::string runtime = (dir.path / "run").string(), tmp = (dir.path / "tmp").string();
    ::mkdir(runtime.c_str(), 0700);
    ::mkdir(tmp.c_str(), 01777);
    // tmp gets the sticky bit with mode 01777, the mode of a shared temporary folder.
    setenv("TMPDIR", tmp.c_str(), 1);

    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // A runtime folder with mode 0700 is used directly.
    EXPECT_EQ(ReportHtmlPath().value_or(""), runtime + "/CorvaneReport.htm");

    // A runtime folder others may enter is not used; a private one in TMPDIR is made.
    ::chmod(runtime.c_str(), 0755);
    // The fallback is a subfolder of TMPDIR named after the effective uid and created with mode
    // 0700.
    const std::string own = tmp + "/corvane-" + std::to_string(::geteuid());
    EXPECT_EQ(ReportHtmlPath().value_or(""), own + "/CorvaneReport.htm");
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    unsetenv("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR the same private folder in TMPDIR is used again.
    EXPECT_EQ(ReportHtmlPath().value_or(""), own + "/CorvaneReport.htm");

    // An old world-readable file becomes private when written again.
    const std::string path = own + "/CorvaneReport.htm";
    { std::ofstream(path) << "old"; }
    ::chmod(path.c_str(), 0644);
    // Rewriting an existing 0644 file leaves it at 0600.
    ASSERT_TRUE(WriteReportHtml(path, "<html>").ok());
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder of that name that others can enter, or a link, is refused.
    for (bool link : {false, true}) {
        // Each round starts from nothing. One round puts a symlink to the 0755 runtime folder in
        // place, the other a 0777 folder; chmod follows mkdir because the umask may have cleared
        // bits.
        std::filesystem::remove_all(own);
        if (link) {
            ASSERT_EQ(::symlink(runtime.c_str(), own.c_str()), 0);
        } else {
            ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
            ::chmod(own.c_str(), 0777);
        }
        const Result<std::string> refused = ReportHtmlPath();
        const std::string& error = refused.error();
        EXPECT_EQ(refused.value_or(""), "") << link;
        EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
    }
    unsetenv("TMPDIR");
}
