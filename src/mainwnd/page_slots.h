#pragma once

namespace corvane {

class CMainFrame;

// Puts the real pages into the view's slots; the frame calls it once, right
// after it has built the view and the Home page. Every page that a later
// part of the window brings adds its one SetPage/SetFooter call here, so the
// frame itself needs no edit.
void InstallPages(CMainFrame& frame);

}  // namespace corvane
