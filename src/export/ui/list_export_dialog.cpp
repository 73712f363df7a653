/*
 * Asks for the path of a list export with a save dialog offering comma-delimited CSV and
 * tab-delimited text; the default suffix follows the chosen filter, so a name typed without an
 * extension gets .csv or .txt. Returns an empty string on Cancel or when nothing was picked.
 */
#include "export/ui/list_export_dialog.h"

#include <QFileDialog>

namespace corvane {

QString AskListExportPath(QWidget* parent, const QString& title, const QString& objectName) {
    QFileDialog dialog(parent, title);
    dialog.setObjectName(objectName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"CSV (Comma delimited) (*.csv)", "Text (Tab delimited) (*.txt)"});
    dialog.setDefaultSuffix("csv");
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         dialog.setDefaultSuffix(filter.contains("*.txt") ? "txt" : "csv");
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace corvane
