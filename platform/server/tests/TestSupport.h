#pragma once
// Fresh temporary databases for the server tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppServer.h"
#include "TestFiles.h"

namespace qor::platform::testing {

// The context text of an operator of the demo node.
std::string ContextOf(const std::string& userCode, const std::string& nodeCode = "01");

// A server on a fresh copy of the demo database, one per test.
class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.File("qor.db");
        CopyDemoDatabase(file_);
        server_ = AppServer::Open(file_);
    }

    TempDir dir_;
    std::string file_;
    std::shared_ptr<AppServer> server_;
};

}  // namespace qor::platform::testing
