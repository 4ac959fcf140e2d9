#pragma once
// One QApplication for every Qt test of this binary (the offscreen platform
// comes from the test's environment).

#include <QApplication>

namespace qor::platform::testing {

inline void EnsureApplication() {
    static int argc = 1;
    static char arg0[] = "ui_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

}  // namespace qor::platform::testing
