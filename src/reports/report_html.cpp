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
    html += "<div><b>Report date: " + HtmlEscape(reportDate) +
            "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Displayed items: " +
            std::to_string(rows.size()) + "</b></div>\r\n";
    html +=
        "<table cellspacing=\"0\" style=\"border:2px solid black;"
        "font:normal normal normal 8pt tahoma;\">\r\n";
    html += "<tr>";
    for (const auto& header : headers) {
        html += cell + "<b>" + HtmlEscape(std::string_view(header).substr(0, 255)) + "</b></td>";
    }
    html += "</tr>\r\n";
    for (const auto& row : rows) {
        html += "<tr>";
        for (const auto& text : row) {
            html += cell;
            html += text.empty() ? std::string("&nbsp;") : HtmlEscape(text);
            html += "</td>";
        }
        html += "</tr>\r\n";
    }
    html += "</table>\r\n</body>\r\n";
    return html;
}

std::string ReportHtmlPath() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/CorvaneReport.htm";
}

bool WriteReportHtml(const std::string& path, const std::string& html, std::string* error) {
    auto fail = [&](int err) {
        if (error) *error = std::strerror(err);
        return false;
    };
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return fail(EPERM);
    }
    if (::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    size_t done = 0;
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
    if (::close(fd) != 0) return fail(errno);
    return true;
}

}  // namespace corvane
