#pragma once

// The one QApplication of a window test program, made on first use; the
// tests run it on the offscreen platform.
#include <QApplication>

namespace corvane::testing {

inline QApplication* EnsureApp() {
    static int argc = 1;
    static char name[] = "corvane-test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return qApp;
}

}  // namespace corvane::testing
