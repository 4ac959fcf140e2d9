// Tills on networks of their own (two network namespaces, each joined to
// the server's by a veth pair, each with an address of its own) sell the same
// seats from one server process over TLS, its certificate made for the
// addresses the tills reach it at. Needs root and `ip netns`; skipped without.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "OrderTestSupport.h"
#include "SeatLockRacer.h"
#include "ServerProcess.h"
#include "TempFiles.h"
#include "TestFiles.h"

namespace qor::platform::testing {
namespace {

// Runs a command line through the shell, quietly; true when it succeeded.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Network namespaces for tills, each joined to this one by a veth pair on a
// /30 of its own, named after this process; removed again whatever happens.
class TillNetworks {
public:
    explicit TillNetworks(int count) {
        const unsigned id = static_cast<unsigned>(getpid()) % 65536;
        const std::string net = "10." + std::to_string(100 + id / 256 % 100) + "." + std::to_string(id % 256) + ".";
        for (int i = 0; i < count; ++i) {
            Network n;
            n.space = "qor-till" + std::to_string(i) + "-" + std::to_string(getpid());
            n.outer = "qt" + std::to_string(i) + "o" + std::to_string(getpid());
            n.inner = "qt" + std::to_string(i) + "i" + std::to_string(getpid());
            n.serverAddress = net + std::to_string(4 * i + 1);
            n.tillAddress = net + std::to_string(4 * i + 2);
            networks_.push_back(n);
            if (!Shell("ip netns add " + n.space)) return;
            made_.push_back(n);
            if (!Shell("ip link add " + n.outer + " type veth peer name " + n.inner) ||
                !Shell("ip link set " + n.inner + " netns " + n.space) ||
                !Shell("ip addr add " + n.serverAddress + "/30 dev " + n.outer) ||
                !Shell("ip link set " + n.outer + " up") ||
                !Shell(Inside(n, "ip addr add " + n.tillAddress + "/30 dev " + n.inner)) ||
                !Shell(Inside(n, "ip link set " + n.inner + " up")) || !Shell(Inside(n, "ip link set lo up")))
                return;
        }
        ready_ = true;
    }
    ~TillNetworks() {
        for (const Network& n : made_) {
            Shell("ip netns del " + n.space);  // takes the veth pair with it
            Shell("ip link del " + n.outer);
        }
    }
    TillNetworks(const TillNetworks&) = delete;
    TillNetworks& operator=(const TillNetworks&) = delete;

    struct Network {
        std::string space, outer, inner, serverAddress, tillAddress;
    };
    bool Ready() const { return ready_; }
    std::size_t Count() const { return networks_.size(); }
    const Network& operator[](std::size_t i) const { return networks_.at(i); }
    static std::string Inside(const Network& n, const std::string& command) {
        return "ip netns exec " + n.space + " " + command;
    }

private:
    std::vector<Network> networks_;
    std::vector<Network> made_;
    bool ready_ = false;
};

// A server process on a copy of the demo file, on every address of this
// namespace, its certificate made for the addresses the tills reach it at.
struct ServerForTills {
    explicit ServerForTills(const TillNetworks& networks) {
        CopyDemoDatabase(file);
        std::vector<std::string> args{"--make-cert", cert, key};
        for (std::size_t i = 0; i < networks.Count(); ++i)
            args.insert(args.end(), {"--name", networks[i].serverAddress});
        if (RunServerProgram(args) != 0) throw std::runtime_error("QORAppServer --make-cert failed");
        process = std::make_unique<ServerProcess>(
            file, false, std::vector<std::string>{"--listen", "0.0.0.0:0", "--cert", cert, "--key", key});
        port = process->Address().substr(process->Address().rfind(':') + 1);
    }
    TempDir dir;
    const std::string file = dir.File("qor.db"), cert = dir.File("server.pem"), key = dir.File("server.key");
    std::unique_ptr<ServerProcess> process;
    std::string port;
};

TEST(TillsOnTwoNetworksTest, TwoTillsOnNetworksOfTheirOwnSellFromOneServerWithoutASeatSoldTwice) {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (!Shell("ip netns list")) GTEST_SKIP() << "no ip netns here";
    TillNetworks networks(2);
    if (!networks.Ready()) GTEST_SKIP() << "ip netns or a veth pair could not be set up";
    ServerForTills server(networks);
    const std::string &file = server.file, &cert = server.cert, &port = server.port;
    const TempDir& dir = server.dir;
    // A till reaches the server at its own network's address only: not at the
    // other's, nor at a loopback of its own.
    auto reaches = [&](const TillNetworks::Network& n, const std::string& address) {
        return Shell(TillNetworks::Inside(n, "timeout 3 bash -c 'exec 3<>/dev/tcp/" + address + "/" + port + "'"));
    };
    ASSERT_TRUE(reaches(networks[1], networks[1].serverAddress));
    EXPECT_FALSE(reaches(networks[1], networks[0].serverAddress));
    EXPECT_FALSE(reaches(networks[1], "127.0.0.1"));

    // Both tills go through the same 30 seats of the arena in the same order.
    std::vector<std::string> seats;
    std::istringstream free(Dump(file,
                                 "SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000009' AND "
                                 "SECTIONCODE = 'A1' AND KIND = 'N' AND STATUS = 'F' ORDER BY SEATCODE LIMIT 30"));
    for (std::string seat; std::getline(free, seat);) seats.push_back(seat);
    ASSERT_EQ(seats.size(), 30u);
    const std::string program = ContenderProgram("seat_seller", true);
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    // One clerk at both tills: her sale point's ceiling stays out of the way.
    const char* clerks[] = {"zhangw", "zhangw"};
    std::vector<pid_t> tills;
    for (std::size_t t = 0; t < 2; ++t) {
        const std::string contextFile = dir.File("till" + std::to_string(t) + ".ctx");
        WriteBytes(contextFile, testing::ContextOf(clerks[t]));
        std::vector<std::string> args{"ip",
                                      "netns",
                                      "exec",
                                      networks[t].space,
                                      "env",
                                      "QOR_TEST_SERVER_ADDRESS=" + networks[t].serverAddress + ":" + port,
                                      "QOR_TEST_SERVER_CERT=" + cert,
                                      program,
                                      file,
                                      contextFile,
                                      "P0000009",
                                      "A1"};
        args.insert(args.end(), seats.begin(), seats.end());
        tills.push_back(StartProgram(std::move(args), dir.File("till" + std::to_string(t) + ".txt")));
    }
    for (pid_t pid : tills) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "till ended with " << status;
    }

    // Every seat sold once, by one of the two, each in an order of its own settled once.
    std::map<std::string, std::string> orderOfSeat;
    std::set<std::string> orders;
    for (int t = 0; t < 2; ++t) {
        std::istringstream lines(ReadBytes(dir.File("till" + std::to_string(t) + ".txt")));
        std::string order, seat;
        int answer = 0;
        int sold = 0;
        for (; lines >> order >> seat >> answer; ++sold) {
            EXPECT_EQ(answer, 1) << order << " not accounted";
            EXPECT_TRUE(orderOfSeat.emplace(seat, order).second) << "seat " << seat << " sold twice";
            EXPECT_TRUE(orders.insert(order).second) << order;
        }
        RecordProperty("soldByTill" + std::to_string(t), sold);
    }
    EXPECT_EQ(orderOfSeat.size(), seats.size());
    for (const std::string& seat : seats) {
        SCOPED_TRACE("seat " + seat);
        EXPECT_EQ(DirectValue(file, "SELECT STATUS || ' ' || ORDERCODE FROM QOR_SEAT_SHOW WHERE SEATCODE = " + seat),
                  "A " + orderOfSeat[seat]);
    }
    for (const std::string& order : orders) {
        SCOPED_TRACE("order " + order);
        const std::string where = " WHERE ORDERCODE = '" + order + "'";
        EXPECT_EQ(DirectValue(file, "SELECT ORDERSTATUS || ' ' || SEATCOUNT FROM QOR_ORDER_SHOW" + where), "A 1");
        EXPECT_EQ(DirectValue(file, "SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW" + where), "1");
        EXPECT_EQ(DirectValue(file, "SELECT count(*) FROM QOR_REPORT_SHOW" + where), "1");
        EXPECT_EQ(DirectValue(file, "SELECT (SELECT sum(RELACCEPTABLES) FROM QOR_ORDER_ACCOUNT_SHOW" + where +
                                        ") = RECEIVABLES FROM QOR_ORDER_SHOW" + where),
                  "1");
    }
}

// The real program on a network of its own, under a virtual X display: its
// QORKernel.ini names the server's address there and the certificate to
// trust. A clerk types her login into the login window; the main window opens
// with no error box (a server it cannot reach shows "无法连接应用服务器 …" in
// one). Needs root, ip netns, xvfb-run, xdotool and xwininfo.
TEST(TillsOnTwoNetworksTest, TheProgramOnANetworkOfItsOwnLogsInThroughTheServer) {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    for (const char* tool : {"ip", "xvfb-run", "xdotool", "xwininfo"})
        if (!Shell(std::string("command -v ") + tool)) GTEST_SKIP() << "no " << tool << " here";
    const std::filesystem::path bin = QOR_BIN_DIR;
    if (!std::filesystem::exists(bin / "QORClient2")) GTEST_SKIP() << "QORClient2 not built";
    TillNetworks networks(1);
    if (!networks.Ready()) GTEST_SKIP() << "ip netns or a veth pair could not be set up";

    ServerForTills server(networks);
    const std::string &cert = server.cert, &port = server.port;
    const TempDir& dir = server.dir;

    // A program folder of the till's own, with its own settings.
    const std::filesystem::path prog = dir.File("prog");
    MakeProgramFolder(
        bin.string(), prog.string(),
        "[Server]\r\nAddress=" + networks[0].serverAddress + ":" + port + "\r\nTrustedCertificate=" + cert + "\r\n");
    // The program started, the login typed in once its window shows, the windows listed once the main one shows.
    const std::string script = dir.File("drive.sh"), windows = dir.File("windows.txt");
    WriteBytes(script, R"(export QT_QPA_PLATFORM=xcb
"$1" & program=$!
timeout 20 xdotool search --sync --onlyvisible --name '^用户登录$' >/dev/null || { kill $program; exit 3; }
xdotool type --delay 20 zhangw; xdotool key Tab; xdotool type --delay 20 "$2"; xdotool key Return
timeout 20 xdotool search --sync --onlyvisible --name '^QOR 票务客户端' >/dev/null; found=$?
xwininfo -root -tree > "$3"
kill $program; wait $program
exit $found
)");
    const std::string run = XvfbRun() + " bash " + script + " '" +
                            (prog / "QORClient2").string() + "' '" + kDemoPassword + "' " + windows;
    const int status = std::system((TillNetworks::Inside(networks[0], run) + " >/dev/null 2>&1").c_str());
    const std::string shown = ReadBytes(windows);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("\"QOR 票务客户端 - 张伟 [大剧院售票处]\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\"错误\""), std::string::npos) << shown;
}

}  // namespace
}  // namespace qor::platform::testing
