#pragma once
// The kernel's login dialog answered as a demo operator answers it: code and
// the demo password typed, 登录 clicked. Any other dialog fails the test.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>

#include "TestFiles.h"
#include "UILogin.h"

namespace qor::platform::testing {

inline std::function<int(QDialog&)> DemoLogin(std::string user) {
    return [user = std::move(user)](QDialog& d) {
        auto* login = qobject_cast<TUILogin*>(&d);
        if (!login) {
            ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        login->UserCodeEdit()->setText(QString::fromStdString(user));
        login->PasswordEdit()->setText(QString::fromUtf8(kDemoPassword));
        QTest::mouseClick(login->LoginButton(), Qt::LeftButton);
        return login->result();
    };
}

}  // namespace qor::platform::testing
