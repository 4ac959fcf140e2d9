// Several connections at once on one database file: seat locks from threads
// and from processes, two settlements of one order, and many settlements
// against one small money ceiling.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <map>
#include <sstream>
#include <set>
#include <thread>

#include "FilePayProvider.h"
#include "OrderTestSupport.h"
#include "SeatLockRacer.h"

namespace qor::platform {
namespace {

using namespace testing;

// Runs lock and settlement races against one shared database file, either from many terminals in
// threads or from separate racer programs started as child processes. Each race releases its
// contenders together on a std::latch, or starts them back to back, and waits for all of them. It
// then judges only the end state: the attempts each contender reported, and what the seat, order,
// account and ceiling tables hold. SetUp records the order and taken-seat counts before any race,
// so ExpectConsistent can demand that every new row be explained by a winning attempt. Child
// racers get the clerk's context through a file, and the server's address and certificate through
// the environment when a server process is in use.
class OrderConcurrencyTest : public OrderTest {
protected:
    // 40 seats of the arena's section, all contended.
    void SetUp() override {
        OrderTest::SetUp();
        // All forty seats go to every contender, so each lock attempt competes with every other
        // one for the same pool.
        seats_ = FreeSeats("P0000009", "A1", 40);
        // Baselines are taken before any race, and ExpectConsistent compares its final counts
        // against these plus what the attempts won.
        ordersBefore_ = std::stoul(Value("SELECT count(*) FROM QOR_ORDER_SHOW"));
        // A seat counts as taken when its status is not 'F' or it still carries an order code, so
        // a seat left half released is still counted.
        takenBefore_ = std::stoul(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS <> 'F' OR ORDERCODE IS NOT NULL"));
    }

    // Every kept order holds exactly the seats it asked for, every released
    // one none, every refusal got no row, and no seat is held otherwise.
    void ExpectConsistent(const std::vector<LockAttempt>& attempts) {
        // Order codes seen so far, used to catch one code answered to two attempts.
        std::set<std::string> codes;
        // Seats held by kept orders across all attempts; a failed insert means two orders share a
        // seat.
        std::set<std::int64_t> held;
        std::size_t kept = 0, won = 0, lost = 0;
        for (const LockAttempt& a : attempts) {
            // An empty code is a refused attempt, which must have been answered with an empty
            // packet rather than an error.
            if (a.orderCode.empty()) {
                EXPECT_TRUE(a.answeredNoRow);
                ++lost;
                continue;
            }
            ++won;
            EXPECT_TRUE(codes.insert(a.orderCode).second) << "order code given twice: " << a.orderCode;
            const std::string where = " WHERE ORDERCODE = '" + a.orderCode + "'";
            // The asked seats are sorted so the expected dump lines up with the query's ORDER BY
            // SEATCODE.
            std::vector<std::int64_t> asked = a.seats;
            std::sort(asked.begin(), asked.end());
            std::string expected;
            // Only a kept order should hold seats, each in status 'B'. A released order keeps its
            // row but must hold none, so expected stays empty for it.
            if (!a.released) {
                ++kept;
                for (std::int64_t seat : asked) {
                    expected += std::to_string(seat) + "|B\n";
                    EXPECT_TRUE(held.insert(seat).second) << "seat " << seat << " held by two orders";
                }
            }
            // For example, a kept order for seats 5 and 3 expects the dump "3|B\n5|B\n".
            EXPECT_EQ(Dump(file_, "SELECT SEATCODE, STATUS FROM QOR_SEAT_SHOW" + where + " ORDER BY SEATCODE"), expected);
            // A released order must read 'C' and a kept one 'N'; either way SEATCOUNT equals the
            // number of seats it asked for.
            EXPECT_EQ(Dump(file_, "SELECT ORDERSTATUS, SEATCOUNT FROM QOR_ORDER_SHOW" + where),
                      std::string(a.released ? "C|" : "N|") + std::to_string(asked.size()) + "\n");
        }
        // Both outcomes must occur, otherwise the attempts never actually contended.
        EXPECT_GT(won, 0u);
        EXPECT_GT(lost, 0u);
        // Every winning attempt, kept or released, adds exactly one order row, and no refusal may
        // leave one behind.
        EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_SHOW"), std::to_string(ordersBefore_ + won));
        // Beyond the baseline, only seats of kept orders may be taken, which also catches a seat
        // left held by no kept order.
        EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS <> 'F' OR ORDERCODE IS NOT NULL"),
                  std::to_string(takenBefore_ + held.size()));
        // This runs over the whole table, demo orders included: no open order may disagree with
        // the number of seats pointing at it.
        EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_SHOW o WHERE ORDERSTATUS = 'N' AND SEATCOUNT <> "
                        "(SELECT count(*) FROM QOR_SEAT_SHOW s WHERE s.ORDERCODE = o.ORDERCODE)"),
                  "0");
        // At least one order must survive the race, so the per-seat checks above are not vacuous.
        EXPECT_GT(kept, 0u);
    }

    // The contended seats of product P0000009, section A1, chosen in SetUp.
    std::vector<std::int64_t> seats_;
    // What the demo holds before the race.
    std::size_t ordersBefore_ = 0, takenBefore_ = 0;
};

TEST_F(OrderConcurrencyTest, ThreadsNeverShareASeat) {
    // Eight terminals making fifty attempts each gives 400 attempts, which is checked before
    // judging.
    constexpr int kThreads = 8;
    std::vector<std::vector<LockAttempt>> results(kThreads);
    // The terminals log in one after another: the race is the seats'.
    std::vector<std::shared_ptr<ITicketOfficeServer>> terminals;
    for (int t = 0; t < kThreads; ++t) terminals.push_back(Terminal({"zhangw"}));
    {
        // The latch lets the threads go only once all eight have arrived, so none races while
        // others are still being created.
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Capturing t by value gives each thread its own index, while the other variables are
            // shared by reference; each thread writes only its own slot of results.
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                const auto i = static_cast<std::size_t>(t);
                // Each thread passes its own number, 1000 plus its index, so no two racers get the
                // same value.
                results[i] = RaceForSeats(*terminals[i], clerk_, "P0000009", "A1", seats_, 50,
                                          1000u + static_cast<unsigned>(t));
            });
        }
        // Joining every thread before reading results makes their writes visible here.
        for (std::thread& thread : threads) thread.join();
    }
    std::vector<LockAttempt> all;
    for (auto& r : results) all.insert(all.end(), r.begin(), r.end());
    ASSERT_EQ(all.size(), 400u);
    ExpectConsistent(all);
}


TEST_F(OrderConcurrencyTest, ProcessesNeverShareASeat) {
    // The second argument picks the racer program that matches whether the tests run against a
    // server process.
    const std::string program = ContenderProgram("seat_lock_racer", process_ != nullptr);
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    const std::string contextFile = dir_.File("context.txt");
    // Child processes cannot share clerk_ in memory, so it is written to a file and its path is
    // passed to them.
    WriteBytes(contextFile, clerk_);
    // Where the tests run remote, the racers are tills of the server process.
    if (process_) {
        // This is set before any racer is launched, so it is already in place when they start.
        setenv("QOR_TEST_SERVER_ADDRESS", process_->Address().c_str(), 1);
        setenv("QOR_TEST_SERVER_CERT", process_->Certificate().c_str(), 1);
    }
    constexpr int kProcesses = 4;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Each racer gets the file, the context, product, section, 50 attempts and its own number
        // (2000 plus its index), then every contended seat.
        std::vector<std::string> args{program, file_, contextFile, "P0000009", "A1", "50", std::to_string(2000 + p)};
        for (std::int64_t seat : seats_) args.push_back(std::to_string(seat));
        // Each child's output goes to its own file, which is read back after the child exits.
        children.push_back(StartProgram(std::move(args), dir_.File("racer" + std::to_string(p) + ".txt")));
    }
    for (pid_t pid : children) {
        int status = 0;
        // Each child is reaped in turn; a failed wait aborts the test before output that may be
        // half written is read.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A racer that crashes or exits non-zero fails the test, but its output is still read
        // below.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "racer ended with " << status;
    }
    std::vector<LockAttempt> all;
    for (int p = 0; p < kProcesses; ++p) {
        // Each file must hold one attempt per line, 50 per racer.
        const auto attempts = ParseAttempts(ReadBytes(dir_.File("racer" + std::to_string(p) + ".txt")));
        EXPECT_EQ(attempts.size(), 50u);
        all.insert(all.end(), attempts.begin(), attempts.end());
    }
    ExpectConsistent(all);
}

// Eight programs sell at once, each order paid online: every trade the
// provider took is still there for its settlement, and every order stands
// accounted.
TEST_F(OrderConcurrencyTest, ProcessesPayingOnlineLoseNoTrade) {
    const std::string program = ContenderProgram("pay_racer", process_ != nullptr);
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    const std::string contextFile = dir_.File("context.txt");
    WriteBytes(contextFile, clerk_);
    // The provider keeps its trades in this file. All payers share it, and it is read back
    // afterwards through FilePayProvider.
    const std::string trades = dir_.File(kTradesFileName);
    if (process_) {
        setenv("QOR_TEST_SERVER_ADDRESS", process_->Address().c_str(), 1);
        setenv("QOR_TEST_SERVER_CERT", process_->Certificate().c_str(), 1);
    }
    constexpr int kProcesses = 8, kSales = 20;
    // 8 × 20 = 160 fresh seats, split so that payer p gets seats p*20 through p*20+19 and no two
    // payers ask for the same seat.
    const std::vector<std::int64_t> seats = FreeSeats("P0000009", "A1", kProcesses * kSales);
    // This baseline of orders already in status 'A' means only this race's settlements are counted
    // at the end.
    const int accountedBefore = std::stoi(Value("SELECT count(*) FROM QOR_ORDER_SHOW WHERE ORDERSTATUS = 'A'"));
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        std::vector<std::string> args{program, file_, trades, contextFile, "P0000009", "A1"};
        for (int i = 0; i < kSales; ++i) args.push_back(std::to_string(seats[static_cast<std::size_t>(p * kSales + i)]));
        children.push_back(StartProgram(std::move(args), dir_.File("payer" + std::to_string(p) + ".txt")));
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "payer ended with " << status;
    }
    std::map<std::string, std::string> tradeOfOrder;
    for (int p = 0; p < kProcesses; ++p) {
        std::istringstream lines(ReadBytes(dir_.File("payer" + std::to_string(p) + ".txt")));
        std::string code, tradeNo;
        int answer = 0, sales = 0;
        // Each output line holds an order code, a trade number and the settlement's answer;
        // reading stops at the first line that does not parse.
        while (lines >> code >> tradeNo >> answer) {
            ++sales;
            EXPECT_EQ(answer, 1) << code << " was paid and not accounted";
            // emplace fails on a code already seen, so an order reported by two sales fails here.
            EXPECT_TRUE(tradeOfOrder.emplace(code, tradeNo).second) << code;
        }
        EXPECT_EQ(sales, kSales) << "payer " << p;
    }
    FilePayProvider provider(trades);
    const std::vector<TPayTrade> kept = provider.Trades();
    // There must be one kept trade per settled order: a lost trade leaves the provider with fewer,
    // a duplicate with more.
    EXPECT_EQ(kept.size(), tradeOfOrder.size());
    std::set<std::string> numbers;
    for (const TPayTrade& t : kept) {
        // operator[] inserts an empty entry for an unknown code, so a trade whose order no payer
        // reported compares against an empty string and fails.
        EXPECT_EQ(tradeOfOrder[t.Info.OrderCode], t.Info.TradeNo);
        EXPECT_TRUE(numbers.insert(t.Info.TradeNo).second) << "trade number given twice: " << t.Info.TradeNo;
    }
    // All 160 sales must have moved their orders into 'A'.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_SHOW WHERE ORDERSTATUS = 'A'"),
              std::to_string(accountedBefore + kProcesses * kSales));
}

TEST_F(OrderConcurrencyTest, TwoSettlementsOfOneOrderAccountItOnce) {
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"));
    const DataPacket order = PricedOrder(code);
    // A single pay line of 2560, which the ceiling table must show exactly once at the end.
    const DataPacket pay = PayLines({{"X", 2560}});
    // -1 marks a thread that never stored an answer.
    int answers[2] = {-1, -1};
    const std::shared_ptr<ITicketOfficeServer> terminals[2] = {till_, Terminal({"zhangw"})};
    {
        std::latch start(2);
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                // The till that holds the order, and another terminal of the same clerk.
                const auto& server = terminals[t];
                start.arrive_and_wait();
                try {
                    // Both threads send the same order code, priced packet and pay lines; only the
                    // terminal differs.
                    answers[t] = server->SaleAccount(clerk_, SettleParams({code}), order, DataPacket(), pay);
                } catch (const std::exception&) {
                    answers[t] = -2;  // shows as neither 1 nor 4
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    // A multiset ignores which thread won, so it demands exactly one 1 and one 4 in either order.
    std::multiset<int> got{answers[0], answers[1]};
    EXPECT_EQ(got, (std::multiset<int>{1, 4}));
    // The group's actual sale money must read exactly the one payment of 2560.
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'"), "2560.0");
    // There must be one account row and one report row, so the losing settlement wrote neither.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = '" + code + "'"), "1");
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_REPORT_SHOW WHERE ORDERCODE = '" + code + "'"), "1");
}

TEST_F(OrderConcurrencyTest, SettlementsNeverPassTheSalePointsCeiling) {
    // Six orders of one 780 seat each against BO002's 3000: three fit.
    constexpr int kOrders = 6;
    const std::vector<std::int64_t> seats = FreeSeats("P0000001", "H1", kOrders, "N", "C");
    std::vector<std::string> codes(kOrders);
    std::vector<int> answers(kOrders, -1);
    std::vector<std::shared_ptr<ITicketOfficeServer>> terminals;
    // Six terminals, one per order, so each settlement runs on its own connection.
    for (int t = 0; t < kOrders; ++t) terminals.push_back(Terminal({"liuy"}));
    {
        std::latch start(kOrders);
        std::vector<std::thread> threads;
        for (int t = 0; t < kOrders; ++t) {
            threads.emplace_back([&, t] {
                // Each terminal settles the order it locked.
                const auto& server = terminals[static_cast<std::size_t>(t)];
                const auto i = static_cast<std::size_t>(t);
                DataPacket order =
                    server->CreateOrderAndBooking(false, street_, "P0000001", "H1", 1, testing::SeatDelta({seats[i]}));
                // A one-row packet means the lock succeeded; otherwise codes[i] stays empty and
                // that order's settlement is sent with an empty code.
                const bool locked = order.rows.size() == 1;
                if (locked) codes[i] = testing::Text(order, 0, "ORDERCODE");
                // Only a locked order is priced at list; a refused one is passed on as the packet
                // it was answered.
                const DataPacket priced = locked ? testing::PricedAtList(file_, std::move(order)) : order;
                start.arrive_and_wait();
                try {
                    answers[i] = server->SaleAccount(street_, SettleParams({codes[i]}), priced, DataPacket(),
                                                     PayLines({{"X", 780}}));
                } catch (const std::exception&) {
                    answers[i] = -2;  // shows as neither 1 nor 7
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    // 3 × 780 = 2340 fits under 3000, while a fourth order would make 3120, so exactly three must
    // answer 1 and three must answer 7.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), 3);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 7), 3);
    std::string mine;
    // Builds a quoted SQL list of all six codes, such as 'a', 'b', 'c'.
    for (const std::string& code : codes) mine += (mine.empty() ? "'" : ", '") + code + "'";
    const std::string sum =
        Value("SELECT sum(RECEIVABLES) FROM QOR_ORDER_SHOW WHERE ORDERSTATUS = 'A' AND ORDERCODE IN (" + mine + ")");
    // Only the three accounted orders count, and 3 × 780 gives 2340.0.
    EXPECT_EQ(sum, "2340.0");
    // BO002's actual sale money must equal that same sum, so no refused settlement added to it.
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'"), sum);
}

}  // namespace
}  // namespace qor::platform
