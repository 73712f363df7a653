#pragma once

#include <QString>

class QLabel;
class QPainter;
class QWidget;

namespace corvane {

// Shared look of the settings pages: a 24-pixel Arial title, dark-blue
// underlined links with a hand cursor, and the rounded white page.
QLabel* PageTitle(const QString& text, const char* name, QWidget* parent);
QLabel* PageText(const QString& text, const char* name, QWidget* parent);
// Emits linkActivated when clicked.
QLabel* PageLink(const QString& text, const char* name, QWidget* parent);
void PaintPage(QWidget* page);

}  // namespace corvane
