#pragma once

#include <QString>
#include <string>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollArea;
class QWidget;

namespace corvane {

// Shared look of the settings pages: a 24-pixel Arial title, dark-blue
// underlined links with a hand cursor, and the rounded page, in the colours
// of the light or dark scheme (common/ui/tones.h).
QLabel* PageTitle(const QString& text, const char* name, QWidget* parent);
QLabel* PageText(const QString& text, const char* name, QWidget* parent);
// Emits linkActivated when clicked.
QLabel* PageLink(const QString& text, const char* name, QWidget* parent);
void PaintPage(QWidget* page);

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
// An empty line edit found by `name`.
QLineEdit* Edit(const char* name, QWidget* parent);

// Makes `area` a frameless page that scrolls only vertically and returns its
// white content widget, which the caller fills and hands to setWidget.
QWidget* WhiteScrollContent(QScrollArea* area, const char* contentName);
// The program picture beside the page title over its intro line; the widgets
// are named <prefix>Picture, <prefix>Title and <prefix>Intro.
QHBoxLayout* PageHeading(const QString& title, const QString& intro, const QString& prefix,
                         QWidget* parent);
// A bold blue section heading and the thin rule drawn under it.
QLabel* SectionTitle(const QString& text, const QString& name, QWidget* parent);
QFrame* SectionRule(const QString& name, QWidget* parent);
// An "Add...", "Edit..." or "Remove" button beside a list, 100 pixels wide.
QPushButton* SideButton(const QString& text, const QString& name, QWidget* parent);

}  // namespace corvane
