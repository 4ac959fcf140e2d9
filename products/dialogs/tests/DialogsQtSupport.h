#pragma once
// What the dialogs' Qt tests share: a click as the operator makes it, and the
// pictures of the forms, saved when QOR_SNAPSHOT_DIR names a folder, and
// the modal dialog a click opens acted on.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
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

// A list entry chosen as the operator picks it.
inline void Choose(QComboBox* box, const QString& key) {
    const int index = box->findData(key);
    ASSERT_GE(index, 0) << key.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Acts on the modal dialog of type T the next modal call opens. The act must
// close it; one left open is failed and closed, so a broken test cannot hang.
template <class T>
void OnNextDialog(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " open";
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
            return;
        }
        act(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
}

}  // namespace qor::testing
