#pragma once

class QSettings;
class QWidget;

namespace corvane {

// The window as the user left it: size and position, the events list's
// column widths, the hosts list's columns and sort order, the statistics
// splitter and the Scan page's tab. Kept per user with QSettings
// (~/.config/Nostrelle/Corvane.conf), never in Corvane.ini. The events
// list's own sort is not kept: it starts in arrival order every time.
void SaveWindowLayout(QWidget& frame, QSettings& settings);
void RestoreWindowLayout(QWidget& frame, QSettings& settings);

}  // namespace corvane
