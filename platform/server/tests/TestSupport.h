#pragma once
// Fresh temporary databases for the server tests.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppServer.h"
#include "TestFiles.h"
#include "TicketOfficeProtocol.h"

namespace qor::platform::testing {

// A server process over a test's file. The binary of the remote tests
// provides one (makeTestServerProcess); these tests then run through it.
class TestServerProcess {
public:
    virtual ~TestServerProcess() = default;
    // A new till of the process; nothing logged in yet.
    virtual std::shared_ptr<IServerConnection> OpenTill() = 0;
    // Dies at once (SIGKILL); starts again on the same port.
    virtual void Kill() = 0;
    virtual void Start() = 0;
    // host:port, and the certificate a till trusts to reach it.
    virtual std::string Address() const = 0;
    virtual std::string Certificate() const = 0;
    // What a till says when the process does not answer.
    virtual std::string UnreachableText() const = 0;
};
// Opens a process on the database file, its simulated payment provider's trades in `tradesFile`.
inline std::unique_ptr<TestServerProcess> (*makeTestServerProcess)(const std::string& file,
                                                                   const std::string& tradesFile) = nullptr;

// Starts a program (looked up on the path when `args[0]` names no folder)
// with its arguments, its standard output into `outputFile` when one is
// named; its process id. Only the new program runs in the child.
pid_t StartProgram(std::vector<std::string> args, const std::string& outputFile = "");

// --- reading packets -------------------------------------------------------------

inline const Variant& Cell(const DataPacket& p, std::size_t row, const std::string& field) {
    const int index = p.FieldIndex(field);
    if (index < 0) throw std::runtime_error("no field " + field);
    return p.rows.at(row).values[static_cast<std::size_t>(index)];
}

inline std::string Text(const DataPacket& p, std::size_t row, const std::string& field) {
    const Variant& v = Cell(p, row, field);
    return v.IsNull() ? std::string() : v.IsInt() ? std::to_string(v.GetInt()) : v.GetString();
}

inline const DataPacket& Nested(const DataPacket& p, std::size_t row, const std::string& field) {
    const Variant& v = Cell(p, row, field);
    if (!v.IsDataSet() || !v.GetDataSet()) throw std::runtime_error(field + " holds no nested rows");
    return *v.GetDataSet();
}

// The values of one field, row by row, joined by blanks.
inline std::string Column(const DataPacket& p, const std::string& field) {
    std::string out;
    for (std::size_t r = 0; r < p.rows.size(); ++r) out += (r ? " " : "") + Text(p, r, field);
    return out;
}

struct FieldShape {
    const char* name;
    FieldType type;
    int size;
    bool required = false;
};

inline void ExpectFields(const DataPacket& p, const std::vector<FieldShape>& expected) {
    ASSERT_EQ(p.fields.size(), expected.size());
    for (std::size_t f = 0; f < expected.size(); ++f) {
        SCOPED_TRACE(expected[f].name);
        EXPECT_EQ(p.fields[f].name, expected[f].name);
        EXPECT_EQ(p.fields[f].type, expected[f].type);
        if (expected[f].type != FieldType::DataSet) {
            EXPECT_EQ(p.fields[f].size, expected[f].size);
        }
        EXPECT_EQ(p.fields[f].required, expected[f].required);
    }
}

// Opens the file and logs the demo operators named in with the demo password.
inline std::shared_ptr<AppServer> OpenLoggedIn(const std::string& file, const std::vector<std::string>& userCodes) {
    auto server = AppServer::Open(file);
    for (const std::string& user : userCodes)
        if (!server->Login(user, kDemoPassword)) throw std::runtime_error("demo login refused for " + user);
    return server;
}

// A server on a fresh copy of the demo database, one per test; opened at
// construction, so that the fixtures' members may log in.
// Where the tests run remote (QOR_TEST_SERVER=remote), a server process on
// the same file serves the test's till and its other terminals.
class DemoServerTest : public ::testing::Test {
protected:
    DemoServerTest();
    ~DemoServerTest() override;

    // The context of a demo operator after a login with the demo password on
    // the test's till (tried once a test); a user who cannot log in stays unknown there.
    std::string ContextOf(const std::string& userCode, const std::string& nodeCode = "01");

    // From here on the test's till and terminals are tills of a server
    // process on the file (as they are from the start where the tests run
    // remote); the operators logged in so far log in there. False where no
    // process is to be had (the server's own tests).
    bool UseServerProcess();

    // The test's till: server_ itself, or a till of the server process.
    ITicketOfficeServer& Till() { return *till_; }
    // Another terminal with the operators logged in: a connection of its own
    // to the file, or another till of the server process.
    std::shared_ptr<ITicketOfficeServer> Terminal(const std::vector<std::string>& userCodes);

    TempDir dir_;
    std::string file_;
    std::shared_ptr<AppServer> server_;
    std::unique_ptr<TestServerProcess> process_;
    std::shared_ptr<IServerConnection> tillConnection_;
    std::shared_ptr<ITicketOfficeServer> till_;
    std::set<std::string> tried_;
};

}  // namespace qor::platform::testing
