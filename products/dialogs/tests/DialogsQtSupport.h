#pragma once
// What the dialogs' Qt tests share: a click as the operator makes it, and the
// pictures of the forms, saved when QOR_SNAPSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "QtTestApp.h"

namespace qor::testing {

inline void Snapshot(QWidget& w, const std::string& name) {
    const char* folder = std::getenv("QOR_SNAPSHOT_DIR");
    if (!folder || !*folder) return;
    platform::testing::WithTitleBar(w).save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

inline void Click(QAbstractButton* button) {
    ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace qor::testing
