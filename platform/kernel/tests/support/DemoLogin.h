#pragma once
// The real kernel as the tests drive it: handed the embedded server as the
// program hands it, and its login dialog answered as a demo operator answers
// it (code and the demo password typed, 登录 clicked; any other dialog fails
// the test).

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>

#include "EmbeddedServer.h"
#include "KernelStartup.h"
#include "TestFiles.h"
#include "UILogin.h"

namespace qor::platform::testing {

// The embedded server, for TQORClientKernel::SetKernelServer.
inline TKernelServer EmbeddedKernelServer() { return {&EmbeddedServer::Open, &EmbeddedServer::CreateDemo, {}}; }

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
