#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvane {

// "&", "<", ">", '"' and "'" as HTML entities, so event text stays text.
std::string HtmlEscape(std::string_view text);

// The printable report: title, report date, item count, then a table of the
// headers and rows. Every text is escaped; an empty cell shows "&nbsp;".
std::string ReportHtml(const std::string& reportName, const std::string& reportDate,
                       const std::vector<std::string>& headers,
                       const std::vector<std::vector<std::string>>& rows);

// A folder only this user can enter, for the report file: $XDG_RUNTIME_DIR
// when it is such a folder, else "<$TMPDIR or /tmp>/corvane-<uid>", made
// with mode 0700 when missing. A failure, with the reason, when neither is safe.
Result<std::string> PrivateReportFolder();

// PrivateReportFolder() + "/CorvaneReport.htm"; a failure when it has none.
Result<std::string> ReportHtmlPath();

// Writes the file with mode 0600, replacing an earlier one. A symbolic link
// or a file of another user at the path is refused.
Result<void> WriteReportHtml(const std::string& path, const std::string& html);

}  // namespace corvane
