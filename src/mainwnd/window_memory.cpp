/*
 * Writes the main window's layout to QSettings and reads it back, finding each part by its object
 * name. A part that is not found is skipped both ways, and restoring checks the stored values
 * before using them, so missing or odd entries leave the current layout as it is.
 */
#include "mainwnd/window_memory.h"

#include <QHeaderView>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

namespace corvane {

void SaveWindowLayout(QWidget& frame, QSettings& settings) {
    settings.setValue("window/geometry", frame.saveGeometry());
    if (auto* list = frame.findChild<QTableView*>("eventsList")) {
        QList<QVariant> widths;
        // Widths are stored as a plain list of ints, one per column from left to right.
        for (int c = 0; c < list->horizontalHeader()->count(); ++c)
            widths << list->horizontalHeader()->sectionSize(c);
        settings.setValue("scan/columns", widths);
    }
    if (auto* hosts = frame.findChild<QTableView*>("hostsList"))
        settings.setValue("hosts/header", hosts->horizontalHeader()->saveState());
    if (auto* splitter = frame.findChild<QSplitter*>("statsSplitter"))
        settings.setValue("statistics/splitter", splitter->saveState());
    if (auto* tabs = frame.findChild<QTabWidget*>("scanTabs"))
        settings.setValue("scan/tab", tabs->currentIndex());
    // sync() writes to storage now instead of leaving it to QSettings to do later.
    settings.sync();
}

void RestoreWindowLayout(QWidget& frame, QSettings& settings) {
    if (settings.contains("window/geometry"))
        frame.restoreGeometry(settings.value("window/geometry").toByteArray());
    if (auto* list = frame.findChild<QTableView*>("eventsList")) {
        const QList<QVariant> widths = settings.value("scan/columns").toList();
        // The last column stretches to the edge; its width follows the others.
        for (int c = 0; c < widths.size() && c + 1 < list->horizontalHeader()->count(); ++c) {
            const int w = widths[c].toInt();
            // Widths outside 20..2000 px are ignored, including the 0 that a missing entry gives.
            if (w >= 20 && w <= 2000) list->horizontalHeader()->resizeSection(c, w);
        }
    }
    if (auto* hosts = frame.findChild<QTableView*>("hostsList")) {
        QHeaderView* header = hosts->horizontalHeader();
        // restoreState returns false for empty or unreadable data, and then the sort is left
        // alone; otherwise the saved sort indicator is applied to the rows.
        if (header->restoreState(settings.value("hosts/header").toByteArray()))
            hosts->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
    }
    if (auto* splitter = frame.findChild<QSplitter*>("statsSplitter"))
        splitter->restoreState(settings.value("statistics/splitter").toByteArray());
    if (auto* tabs = frame.findChild<QTabWidget*>("scanTabs")) {
        const int tab = settings.value("scan/tab", 0).toInt();
        // An index outside the current tabs, for example 3 when only 3 tabs exist, keeps the
        // current tab.
        if (tab >= 0 && tab < tabs->count()) tabs->setCurrentIndex(tab);
    }
}

}  // namespace corvane
