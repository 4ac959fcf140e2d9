#pragma once
// Fresh temporary databases for the server tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppServer.h"

namespace qor::platform::testing {

inline constexpr const char* kDemoPassword = "Demo-Pass-7";

// A folder of its own, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadBytes(const std::string& file);
void WriteBytes(const std::string& file, const std::string& bytes);

// A copy of a demo database made once per test run (making one hashes every
// operator's password, which takes a while).
void CopyDemoDatabase(const std::string& file);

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
