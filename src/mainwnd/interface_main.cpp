#include "mainwnd/interface_main.h"

#include <QApplication>
#include <QMessageBox>

namespace corvane {

// Placeholder until the main frame lands.
int RunInterface(int argc, char** argv, RunMode) {
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, "Nostrelle Corvane", "The window is not built yet.");
    return 0;
}

}  // namespace corvane
