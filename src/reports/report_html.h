#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// "&", "<", ">", '"' and "'" as HTML entities, so event text stays text.
std::string HtmlEscape(std::string_view text);

// The printable report: title, report date, item count, then a table of the
// headers and rows. Every text is escaped; an empty cell shows "&nbsp;".
std::string ReportHtml(const std::string& reportName, const std::string& reportDate,
                       const std::vector<std::string>& headers,
                       const std::vector<std::vector<std::string>>& rows);

// "<temporary folder>/CorvaneReport.htm": $TMPDIR, else /tmp.
std::string ReportHtmlPath();

// Writes the file, replacing an earlier one. A symbolic link or a file of
// another user at the path is refused, as the temporary folder is shared.
bool WriteReportHtml(const std::string& path, const std::string& html, std::string* error);

}  // namespace corvane
