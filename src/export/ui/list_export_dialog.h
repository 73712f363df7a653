#pragma once

#include <QString>

class QWidget;

namespace corvane {

// The save dialog of a list export: "CSV (Comma delimited)" or "Text (Tab
// delimited)", the extension following the chosen type. Empty on Cancel.
QString AskListExportPath(QWidget* parent, const QString& title, const QString& objectName);

}  // namespace corvane
