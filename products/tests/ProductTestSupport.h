#pragma once
// What product management's tests share: a copy of the demo database set as
// the process's connection, demo operators' contexts, and a module
// initialised for one of them with the recording dialog service.

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "CDProductShow.h"
#include "KernelSettings.h"
#include "OperatorContext.h"
#include "RecordingDialogService.h"
#include "ServerProcess.h"
#include "TestFiles.h"

namespace qor::testing {

class ProductDemo {
public:
    ProductDemo() {
        platform::testing::CopyDemoDatabase(File());
        Open();
    }
    ~ProductDemo() {
        platform::SetServer(nullptr);
        server_.reset();
    }
    ProductDemo(const ProductDemo&) = delete;
    ProductDemo& operator=(const ProductDemo&) = delete;

    std::string File() const { return dir_.File("qor.db"); }
    // Writes past the server, as an administrator would; the rows changed.
    int Exec(const std::string& sql) { return platform::testing::WriteDirect(File(), sql); }
    // The context the kernel builds for a demo operator after a login; a
    // level other than the stored one for the rules that read it from the context.
    std::string ContextOf(const std::string& user, const std::string& level = {}) {
        const auto op = server_->Login(user, platform::testing::kDemoPassword);
        if (!op) throw std::runtime_error("demo login refused for " + user);
        TQORContext context = platform::BuildOperatorContext(*op, platform::TKernelSettings{});
        if (!level.empty()) context.SetLoginUserLevel(level);
        return context.AsString();
    }
    // The first value of a read through the pipe, as text ("~" for none).
    std::string Value(const std::string& context, const std::string& sql) {
        const platform::DataPacket p = server_->GetData(context, sql, {});
        if (p.rows.empty() || p.rows.front().values.front().IsNull()) return "~";
        const platform::Variant& v = p.rows.front().values.front();
        return v.IsString() ? v.GetString() : std::to_string(v.GetInt());
    }

private:
    void Open() {
        server_ = platform::testing::OpenTestServer(File(), process_);
        platform::SetServer(server_);
    }

    platform::testing::TempDir dir_;
    std::unique_ptr<platform::testing::ServerProcess> process_;  // where the tests run remote
    std::shared_ptr<platform::IServerConnection> server_;
};

// The product codes of the rows a dataset shows, in its order.
inline std::vector<std::string> ShownCodes(platform::TClientDataSet& ds) {
    std::vector<std::string> codes;
    for (int r = 1; r <= ds.RecordCount(); ++r)
        codes.push_back(ds.ValueAt(r, ds.FieldByName("PRODUCTCODE")).GetString());
    return codes;
}

inline std::set<std::string> ShownSet(platform::TClientDataSet& ds) {
    const auto codes = ShownCodes(ds);
    return {codes.begin(), codes.end()};
}

}  // namespace qor::testing
