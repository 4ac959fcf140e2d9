#pragma once
// Whether a window fits the box office's smallest till, 1366 x 768: the whole
// window (with room for its title bar) on the screen, centred on its owner,
// and every push button that is not inside a scrolling area within it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <string>

#include "QtTestApp.h"
#include "TestFiles.h"

namespace qor::testing {

inline constexpr int kTillWidth = 1366;
inline constexpr int kTillHeight = 768;
inline constexpr int kTitleBarHeight = 32;  // the window manager's, above the window

// One offscreen screen of the till's size, so that placement is the window
// system's as on the till. Called before the application starts.
inline void StartOnTheTillScreen() {
    static platform::testing::TempDir dir;
    const std::string config = dir.File("till.json");
    std::ofstream(config) << R"({"screens": [{"name": "till", "x": 0, "y": 0, "width": 1366, "height": 768,
                              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    platform::testing::EnsureApplication();
}

inline ::testing::AssertionResult FitsTheTill(const QWidget& window, const QWidget* owner) {
    const QRect g = window.geometry();
    if (g.width() > kTillWidth || g.height() + kTitleBarHeight > kTillHeight)
        return ::testing::AssertionFailure() << "size " << g.width() << "x" << g.height() << " (+" << kTitleBarHeight
                                             << " title) exceeds " << kTillWidth << "x" << kTillHeight;
    if (g.left() < 0 || g.top() < 0 || g.right() >= kTillWidth || g.bottom() >= kTillHeight)
        return ::testing::AssertionFailure() << "placed at " << g.left() << "," << g.top() << ", partly off the till";
    if (owner) {
        const QPoint off = g.center() - owner->window()->geometry().center();
        // Centred unless the screen's edge moved it.
        const bool clamped = g.top() == 0 || g.bottom() == kTillHeight - 1;
        if (std::abs(off.x()) > 2 || (std::abs(off.y()) > 2 && !clamped))
            return ::testing::AssertionFailure() << "not centred on its owner: off by " << off.x() << "," << off.y();
    }
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&window) || b->window() != &window) continue;
        bool scrolls = false;
        for (const QWidget* p = b->parentWidget(); p && p != &window; p = p->parentWidget())
            scrolls = scrolls || qobject_cast<const QAbstractScrollArea*>(p) != nullptr;
        if (scrolls) continue;
        const QRect r(b->mapTo(&window, QPoint(0, 0)), b->size());
        if (!window.rect().contains(r))
            return ::testing::AssertionFailure() << "button \"" << b->text().toStdString() << "\" ("
                                                 << b->objectName().toStdString() << ") lies outside the window";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qor::testing
