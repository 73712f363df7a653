#pragma once

#include <QPalette>

class QApplication;

namespace corvane {

enum class ColorScheme { NoPreference, Light, Dark };

// What the desktop asks for: CORVANE_COLOR_SCHEME ("dark" or "light") when
// set, otherwise the desktop portal's appearance setting; NoPreference when
// neither answers (within half a second).
ColorScheme DesktopColorScheme();

// Complete palettes for the Fusion style.
QPalette DarkPalette();
QPalette LightPalette();

// Qt 6.4 takes its palette from a desktop theme plug-in, which many desktops
// lack: a dark desktop would still get a light window. When the desktop's
// wish and the palette disagree, this switches to Fusion with the wished
// palette, now and whenever the portal setting changes.
void FollowDesktopColorScheme(QApplication& app);

}  // namespace corvane
