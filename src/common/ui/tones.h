#pragma once

#include <QColor>
#include <QPalette>

#include "engine/event_record.h"

class QWidget;

// The program's own colours, one set for a light and one for a dark
// palette, so every page stays readable whichever scheme the desktop uses.
namespace corvane::tones {

enum class Tone {
    Title,    // page titles and section heads
    Text,     // texts on a page
    Link,     // links to other pages; the label's other words get Text
    Rule,     // thin lines under section heads
    Problem,  // a status that needs attention
};

// A palette is dark when its window text is lighter than its window.
bool IsDark(const QPalette& palette);
bool IsDark();  // the application's palette

QColor Color(Tone tone, bool dark);
// The rounded panel the pages sit on, and the grey band of their buttons.
QColor Page(const QPalette& palette);
QColor Band(const QPalette& palette);

// Severity classes in charts and counts: distinct hues that keep their
// contrast on the light and on the dark page.
QColor Severity(SeverityClass severity, bool dark);

// Gives the widget the tone's colour for its text (a link label its links)
// now and again whenever the application's palette changes.
void Apply(QWidget* widget, Tone tone);

}  // namespace corvane::tones
