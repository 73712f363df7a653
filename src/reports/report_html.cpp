/*
 * Builds the printable HTML report and writes it into a folder that only this user can enter.
 * ReportHtml passes every caller text through HtmlEscape. PrivateReportFolder picks and checks the
 * folder, ReportHtmlPath adds the fixed file name, and WriteReportHtml writes the page.
 * WriteReportHtml checks only the file at the path it is given, so all checks on the folder are in
 * PrivateReportFolder.
 */
#include "reports/report_html.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane {

std::string HtmlEscape(std::string_view text) {
    std::string out;
    // Escaping never shortens text, so the input size is a lower bound and covers text with
    // nothing to escape.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ReportHtml(const std::string& reportName, const std::string& reportDate,
                       const std::vector<std::string>& headers,
                       const std::vector<std::vector<std::string>>& rows) {
    const std::string cell = "<td style=\"border:1px solid black\">";
    std::string html;
    html +=
        "<style type=\"text/css\">body{font-size:70%;font-family:tahoma;}"
        "h1{font-size:120%;font-family:tahoma;}</style>\r\n";
    html += "<body><h1>Corvane - " + HtmlEscape(reportName) + "</h1>\r\n";
    // The count is the number of data rows; the header row is not counted.
    html += "<div><b>Report date: " + HtmlEscape(reportDate) +
            "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Displayed items: " +
            std::to_string(rows.size()) + "</b></div>\r\n";
    html +=
        "<table cellspacing=\"0\" style=\"border:2px solid black;"
        "font:normal normal normal 8pt tahoma;\">\r\n";
    html += "<tr>";
    for (const auto& header : headers) {
        // Headers are cut to 255 bytes before escaping, so the escaped text may still be longer.
        html += cell + "<b>" + HtmlEscape(std::string_view(header).substr(0, 255)) + "</b></td>";
    }
    html += "</tr>\r\n";
    for (const auto& row : rows) {
        html += "<tr>";
        for (const auto& text : row) {
            html += cell;
            // An empty cell gets "&nbsp;" so the cell is not left empty.
            html += text.empty() ? std::string("&nbsp;") : HtmlEscape(text);
            html += "</td>";
        }
        html += "</tr>\r\n";
    }
    html += "</table>\r\n</body>\r\n";
    return html;
}

namespace {

// A folder that is ours alone: a real folder (no link), owned by us, that
// nobody else may enter.
bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR; the 077 mask requires
    // every group and other permission bit to be clear.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

Result<std::string> PrivateReportFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty XDG_RUNTIME_DIR counts as unset, and a runtime folder that fails the check is
    // passed over rather than reported.
    if (runtime && *runtime && IsPrivateFolder(runtime)) return WithoutTrailingSlash(runtime);
    const char* tmp = std::getenv("TMPDIR");
    // Example: TMPDIR unset and euid 1000 give "/tmp/corvane-1000".
    const std::string folder = WithoutTrailingSlash(tmp && *tmp ? tmp : "/tmp") + "/corvane-" +
                               std::to_string(::geteuid());
    // EEXIST is accepted so that a folder left by an earlier run is reused; the check below still
    // rejects one that is a link, owned by someone else or open to others.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Fail("cannot create " + folder + ": " + std::strerror(errno));
    }
    if (!IsPrivateFolder(folder)) {
        return Fail(folder + " is not a private folder of this user");
    }
    return folder;
}

Result<std::string> ReportHtmlPath() {
    Result<std::string> folder = PrivateReportFolder();
    if (!folder) return folder;
    return *folder + "/CorvaneReport.htm";
}

Result<void> WriteReportHtml(const std::string& path, const std::string& html) {
    auto fail = [](int err) -> Result<void> { return Fail(std::strerror(err)); };
    // O_NOFOLLOW makes open fail when the last path part is a symbolic link. Without O_TRUNC,
    // nothing is emptied until the checks below pass.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(errno);
    struct stat st {};
    // fstat checks the file actually opened, so a later change to what the path names cannot
    // affect the result.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return fail(EPERM);
    }
    // A file left by an older version may be readable by others.
    if (::fchmod(fd, 0600) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    // Truncating after the checks lets a shorter report replace a longer one without leaving old
    // bytes at the end.
    if (::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes at done; EINTR is retried rather
    // than reported.
    while (done < html.size()) {
        ssize_t n = ::write(fd, html.data() + done, html.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return fail(err);
        }
        done += static_cast<size_t>(n);
    }
    // Errors from close are returned too, since a failed write can surface only there.
    if (::close(fd) != 0) return fail(errno);
    return {};
}

}  // namespace corvane
