#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures, drawn for it as SVG and kept as a resource.
namespace corvane::pictures {

// Shield of a severity level: 0 green check, 1 orange exclamation, 2 red cross.
QPixmap Shield(int level, int size = 32);
QIcon LevelIcon(int level);
// Toolbar images: "home", "scan", "reports", "tools", "help".
QIcon Toolbar(const QString& name);
QIcon AppIcon();
// Tree expander boxes.
QIcon PlusBox();
QIcon MinusBox();

}  // namespace corvane::pictures
