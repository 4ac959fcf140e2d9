// Settling a whole cart in one call: every refusal names its table and
// changes nothing, a failure at any write keeps nothing, a cart is settled
// once, a member card pays the whole cart, the cart's pay lines are spread
// over its orders exactly, and two clerks racing never sell a seat twice.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <set>
#include <thread>

#include "CountingPayProvider.h"
#include "OrderTestSupport.h"
#include "Sqlite.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

using namespace testing;

constexpr const char* kSunLi = "80000001";  // member 1001, stored value, the clerk's ticket centre

// A copy whose nested rows are its own (a plain copy shares them).
DataPacket DeepCopy(const DataPacket& packet) {
    DataPacket copy = packet;
    for (PacketRow& row : copy.rows)
        for (Variant& value : row.values)
            if (value.IsDataSet() && value.GetDataSet())
                value = Variant(std::make_shared<DataPacket>(DeepCopy(*value.GetDataSet())));
    return copy;
}

Variant& Head(DataPacket& list, std::size_t row, const std::string& field) {
    return list.rows.at(row).values.at(static_cast<std::size_t>(list.FieldIndex(field)));
}

// The level row of the order's seats (every test order is of one level).
PacketRow& SeatedLevel(DataPacket& list, std::size_t row) {
    DataPacket& levels = *Head(list, row, "qryDiscount").GetDataSet();
    for (PacketRow& level : levels.rows)
        if (level.values[static_cast<std::size_t>(levels.FieldIndex("SEATAMOUNT"))].GetInt() > 0) return level;
    throw std::runtime_error("no seated level");
}

// AddBuyer on the cart list's order `row`: a one-row view shares that
// order's nested buyer rows.
void AddBuyerTo(DataPacket& list, std::size_t row, const std::string& name, const std::string& idNumber,
                std::int64_t seatCode) {
    DataPacket one = list;
    one.rows = {list.rows.at(row)};
    AddBuyer(one, name, 1, idNumber, seatCode);
}

std::string CartParams(bool charge = false, const std::string& mode = "Y") {
    return std::string("IsNeedCharge=") + (charge ? "True" : "False") + "\r\nConnectJexByDB=" + mode;
}

// Pay lines with remarks (a credit line names its company there).
DataPacket CartPay(const std::vector<std::pair<Pay, std::string>>& lines) {
    std::vector<Pay> plain;
    for (const auto& line : lines) plain.push_back(line.first);
    DataPacket pay = PayLines(plain);
    for (std::size_t i = 0; i < lines.size(); ++i)
        pay.rows[i].values[static_cast<std::size_t>(pay.FieldIndex("Remark"))] = Variant(lines[i].second);
    return pay;
}

struct Seats {
    std::string product, section;
    int count;
    std::string level;
};

struct Cart {
    std::string code;
    DataPacket list;  // the cart list as the client sends it
    std::vector<std::string> orders;
};

class CartSettlementTest : public OrderTest {
protected:
    // A new cart of the clerk's with one order each, priced at list.
    Cart NewCart(const std::string& context, const std::vector<Seats>& orders) {
        Cart cart;
        for (const Seats& s : orders) {
            const auto seats = FreeSeats(s.product, s.section, s.count, "N", s.level);
            DataPacket order = Till().CreateOrderByBatch(cart.code, context, s.product, s.section, s.count,
                                                           SeatDelta(seats));
            if (order.rows.size() != 1) throw std::runtime_error("the cart order could not be created");
            if (cart.code.empty()) cart.code = Text(order, 0, "BATCHCODE");
            cart.orders.push_back(Text(order, 0, "ORDERCODE"));
            DataPacket priced = PricedAtList(file_, std::move(order));
            if (cart.list.fields.empty())
                cart.list = std::move(priced);
            else
                cart.list.rows.push_back(priced.rows.front());
        }
        return cart;
    }
    // Two orders of two performances: 2 x 1280 and 1 x 980.
    Cart TwoPerformances(const std::string& context) {
        return NewCart(context, {{"P0000001", "H1", 2, "A"}, {"P0000002", "H1", 1, "B"}});
    }

    int Account(const std::string& context, const Cart& cart, const DataPacket& pay,
                const std::string& params = CartParams()) {
        return Till().BatchAccount(context, params, cart.code, cart.list, DataPacket(), pay);
    }

    // Everything a settlement of the cart may touch, as one text.
    std::string Snapshot(const Cart& cart) {
        std::string out = Dump(file_, "SELECT * FROM QOR_ORDER_BATCH WHERE BATCHCODE = '" + cart.code + "'");
        for (const std::string& code : cart.orders) {
            const std::string where = " WHERE ORDERCODE = '" + code + "'";
            out += Dump(file_, "SELECT * FROM QOR_ORDER_SHOW" + where) +
                   Dump(file_, "SELECT SEATCODE, STATUS, ORDERCODE FROM QOR_SEAT_SHOW" + where + " ORDER BY SEATCODE") +
                   Dump(file_, "SELECT * FROM QOR_ORDER_ACCOUNT_SHOW" + where) +
                   Dump(file_, "SELECT * FROM QOR_ORDER_DISCOUNT_SHOW" + where) +
                   Dump(file_, "SELECT * FROM QOR_ORDER_CLIENTINFO_SHOW" + where) +
                   Dump(file_, "SELECT * FROM QOR_ORDER_CLIENT_SHOW" + where) +
                   Dump(file_, "SELECT * FROM QOR_REPORT_SHOW" + where) +
                   Dump(file_, "SELECT * FROM qor_report_paymode_show" + where);
        }
        return out + Dump(file_, "SELECT * FROM QOR_GROUPMAXSALEMONY ORDER BY GroupCode, CreateGroup") +
               Dump(file_, "SELECT * FROM QOR_CREDIT_COMPONY ORDER BY COMPONY_CODE") +
               Dump(file_, "SELECT count(*) FROM QOR_CREDIT_COMPONY_LOG") +
               Dump(file_, "SELECT MEMBER_ID, balance FROM QOR_MEMBER ORDER BY MEMBER_ID");
    }

    std::string AccountRows(const Cart& cart) {
        std::string out;
        for (const std::string& code : cart.orders)
            out += Dump(file_, "SELECT ORDERCODE, PAYMODECODE, RELACCEPTABLES, CREDITCARDSTYLECODE "
                               "FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = '" + code + "' ORDER BY PKID");
        return out;
    }

    TempDir payDir_;
    std::shared_ptr<testing::CountingPayProvider> pay_ =
        std::make_shared<testing::CountingPayProvider>(payDir_.File("trades.db"));
    ScopedPayProvider scopedPay_{pay_};
};

TEST_F(CartSettlementTest, EveryOrderIsAccountedAtOnceAndTheCartTwiceNever) {
    Cart cart = TwoPerformances(clerk_);
    AddBuyer(cart.list, "王小明", 1, "310101199001011234",
             std::stoll(Value("SELECT min(SEATCODE) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + cart.orders[0] + "'")));
    const DataPacket pay = CartPay({{{"X", 3000}, ""}, {{"G", 540}, "CC001"}});
    EXPECT_TRUE(server_->ISAccountFail(clerk_, cart.orders.back()));

    ASSERT_EQ(Account(clerk_, cart, pay), 1);
    EXPECT_EQ(Value("SELECT BATCHSTATUS FROM QOR_ORDER_BATCH WHERE BATCHCODE = '" + cart.code + "'"), "A");
    for (const std::string& code : cart.orders) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(server_->ISAccountFail(clerk_, code));
        EXPECT_EQ(Value("SELECT group_concat(DISTINCT STATUS) FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code + "'"),
                  "A");
    }
    // Cash fills the first order and part of the second; the company's line the rest.
    EXPECT_EQ(AccountRows(cart), cart.orders[0] + "|X|2560.0|<null>\n" + cart.orders[1] + "|X|440.0|<null>\n" +
                                     cart.orders[1] + "|G|540.0|CC001\n");
    EXPECT_EQ(Dump(file_, "SELECT ORDERCODE, MONEY FROM QOR_CREDIT_COMPONY_LOG"), cart.orders[1] + "|540.0\n");
    EXPECT_EQ(Value("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'"), "12540.0");
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'"), "3540.0");
    EXPECT_EQ(Value("SELECT NAME FROM QOR_ORDER_CLIENTINFO_SHOW WHERE ORDERCODE = '" + cart.orders[0] + "'"),
              "王小明");
    EXPECT_EQ(Dump(file_, "SELECT ORDERCODE, AMOUNT, PRICE FROM QOR_REPORT_SHOW WHERE ORDERCODE IN ('" +
                              cart.orders[0] + "', '" + cart.orders[1] + "') ORDER BY ORDERCODE"),
              cart.orders[0] + "|2|2560.0\n" + cart.orders[1] + "|1|980.0\n");

    // Settled: the same call again, or the cart's release, changes nothing.
    const std::string settled = Snapshot(cart);
    EXPECT_EQ(Account(clerk_, cart, pay), 4);
    EXPECT_FALSE(server_->ReleaseBatch(clerk_, cart.code));
    EXPECT_EQ(Snapshot(cart), settled);
}

TEST_F(CartSettlementTest, EachRefusalAnswersItsTableAndChangesNothing) {
    const Cart cart = TwoPerformances(clerk_);  // 2560 + 980
    const Cart other = NewCart(clerk_, {{"P0000001", "H1", 1, "A"}});
    struct Attempt {
        std::string context, params, cartCode;
        DataPacket list;
        std::vector<std::pair<Pay, std::string>> pay;
        std::string undo;  // SQL that puts back what the case set up on the file
    };
    const struct {
        const char* name;
        int code;
        std::function<void(Attempt&)> change;
    } cases[] = {
        {"unreadableChargeFlag", 0, [](Attempt& a) { a.params = "IsNeedCharge=yes\r\nConnectJexByDB=Y"; }},
        {"singleSettlementsParameters", 0, [&](Attempt& a) { a.params = SettleParams({cart.orders[0]}); }},
        {"unknownCart", 4, [](Attempt& a) { a.cartCode = "01B9999999"; }},
        {"noCartCode", 4, [](Attempt& a) { a.cartCode = ""; }},
        {"anotherClerksCart", 4, [&](Attempt& a) { a.context = street_; }},
        {"listMissesAnOrder", 4, [](Attempt& a) { a.list.rows.pop_back(); a.pay = {{{"X", 2560}, ""}}; }},
        {"orderListedTwice", 4,
         [](Attempt& a) { a.list.rows.push_back(a.list.rows.front()); a.pay = {{{"X", 6100}, ""}}; }},
        {"orderOfAnotherCart", 4,
         [&](Attempt& a) { a.list.rows.back() = other.list.rows.front(); a.pay = {{{"X", 3840}, ""}}; }},
        {"levelOffListPrice", 6,
         [](Attempt& a) {
             DataPacket& levels = *Head(a.list, 1, "qryDiscount").GetDataSet();
             SeatedLevel(a.list, 1).values[static_cast<std::size_t>(levels.FieldIndex("PRICE"))] = Variant(979.99);
         }},
        {"receivablesNotTheLevels", 6, [](Attempt& a) { Head(a.list, 0, "RECEIVABLES") = Variant(2559.99); }},
        {"paidOneCentShort", 5, [](Attempt& a) { a.pay = {{{"X", 3000}, ""}, {{"W", 539.99}, ""}}; }},
        {"paidOneCentOver", 5, [](Attempt& a) { a.pay = {{{"X", 3540.01}, ""}}; }},
        {"twoLinesOfOneMode", 5, [](Attempt& a) { a.pay = {{{"X", 3000}, ""}, {{"X", 540}, ""}}; }},
        {"negativeLine", 5, [](Attempt& a) { a.pay = {{{"X", 3640}, ""}, {{"G", -100}, "CC001"}}; }},
        {"onlineLineNotCollected", 5, [](Attempt& a) { a.pay = {{{"X", 3000}, ""}, {{"W", 540}, ""}}; }},
        {"overTheSalePointsCeiling", 7,
         [&](Attempt& a) {
             a.undo = "UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = " +
                      Value("SELECT MaxSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'") +
                      " WHERE GroupCode = 'BO001'";
             DirectExec(file_, "UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = 3539.99 WHERE GroupCode = 'BO001'");
         }},
        {"creditWithoutCompany", 8, [](Attempt& a) { a.pay = {{{"X", 3000}, ""}, {{"G", 540}, ""}}; }},
        {"creditOfAnInvalidCompany", 8, [](Attempt& a) { a.pay = {{{"X", 3000}, ""}, {{"G", 540}, "CC003"}}; }},
        {"creditOverTheCompanysCeiling", 8,
         [](Attempt& a) { a.pay = {{{"X", 3039.99}, ""}, {{"G", 500.01}, "CC002"}}; }},  // 4500 of 5000 used
        {"memberLineWithoutCharge", 10, [](Attempt& a) { a.pay = {{{"M", 3540}, ""}}; }},
        {"chargeBesideCash", 10,
         [](Attempt& a) {
             a.params = CartParams(true);
             Head(a.list, 1, "MemberID") = Variant(std::int64_t{1001});
             a.pay = {{{"X", 40}, ""}, {{"M", 3500}, ""}};
         }},
        {"chargeWithoutMember", 10,
         [](Attempt& a) {
             a.params = CartParams(true);
             a.pay = {{{"M", 3540}, ""}};
         }},
        {"chargeOfAnUnknownMember", 10,
         [](Attempt& a) {
             a.params = CartParams(true);
             Head(a.list, 1, "MemberID") = Variant(std::int64_t{999999});
             a.pay = {{{"M", 3540}, ""}};
         }},
        {"chargeOfAMembersWrongCard", 10,
         [](Attempt& a) {
             a.params = CartParams(true);
             Head(a.list, 1, "MemberID") = Variant(std::int64_t{1001});
             Head(a.list, 1, "MEMBERCARDNO") = Variant("80000002");
             a.pay = {{{"M", 3540}, ""}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attempt a{clerk_, CartParams(), cart.code, DeepCopy(cart.list), {{{"X", 3000}, ""}, {{"G", 540}, "CC001"}}, {}};
        c.change(a);
        const std::string before = Snapshot(cart) + Snapshot(other);
        EXPECT_EQ(server_->BatchAccount(a.context, a.params, a.cartCode, a.list, DataPacket(), CartPay(a.pay)), c.code);
        EXPECT_EQ(Snapshot(cart) + Snapshot(other), before);
        EXPECT_TRUE(server_->ISAccountFail(clerk_, cart.orders.back()));
        if (!a.undo.empty()) DirectExec(file_, a.undo);
    }
    // Nothing refused left a trace: the cart still settles.
    EXPECT_EQ(Account(clerk_, cart, CartPay({{{"X", 3000}, ""}, {{"G", 540}, "CC001"}})), 1);
}

// A failure at a write, on the cart's last order where the table is the
// order's: the table's code, and nothing of the first order kept either.
struct FailingWrite {
    const char* table;
    const char* event;
    // "$LAST" stands for the last order's code, "$SOLD" for what the sale
    // point sold so far and "$CREDIT" for what the company owes.
    const char* when;
    int code;
};

TEST_F(CartSettlementTest, AFailureAtAnyWriteKeepsNothing) {
    const FailingWrite cases[] = {
        {"QOR_ORDER_DISCOUNT_SHOW", "INSERT", "NEW.ORDERCODE = '$LAST'", 6},
        {"QOR_ORDER_ACCOUNT_SHOW", "INSERT", "NEW.ORDERCODE = '$LAST'", 5},
        {"QOR_ORDER_CLIENTINFO_SHOW", "INSERT", "NEW.ORDERCODE = '$LAST'", 3},
        {"QOR_REPORT_SHOW", "INSERT", "NEW.ORDERCODE = '$LAST'", 2},
        {"qor_report_paymode_show", "INSERT", "NEW.ORDERCODE = '$LAST'", 16},
        {"QOR_ORDER_SHOW", "UPDATE", "OLD.ORDERCODE = '$LAST'", 4},
        {"QOR_SEAT_SHOW", "UPDATE", "OLD.ORDERCODE = '$LAST'", 4},
        {"QOR_GROUPMAXSALEMONY", "UPDATE", "OLD.ActualSaleMoney > $SOLD", 7},  // the second order's add
        {"QOR_CREDIT_COMPONY", "UPDATE", "OLD.CREDIT_MONEY > $CREDIT", 8},  // the second order's part
        {"QOR_CREDIT_COMPONY_LOG", "INSERT", "NEW.ORDERCODE = '$LAST'", 9},
        {"QOR_ORDER_BATCH", "UPDATE", "1", 4},
    };
    for (const FailingWrite& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.event);
        Cart cart = TwoPerformances(clerk_);
        AddBuyerTo(cart.list, 1, "李四", "110101198001010000",
                 std::stoll(Value("SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + cart.orders[1] + "'")));
        // Cash and credit on both orders.
        const DataPacket pay = CartPay({{{"X", 2000}, ""}, {{"G", 1540}, "CC001"}});
        std::string when = c.when;
        const std::pair<std::string, std::string> tokens[] = {
            {"$LAST", cart.orders.back()},
            {"$SOLD", Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'")},
            {"$CREDIT", Value("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'")}};
        for (const auto& [token, value] : tokens)
            if (const auto at = when.find(token); at != std::string::npos) when.replace(at, token.size(), value);
        DirectExec(file_, std::string("CREATE TRIGGER fail_write BEFORE ") + c.event + " ON " + c.table + " WHEN " +
                              when + " BEGIN SELECT RAISE(ABORT, 'x'); END");
        const std::string before = Snapshot(cart);
        EXPECT_EQ(Account(clerk_, cart, pay), c.code);
        EXPECT_EQ(Snapshot(cart), before);
        EXPECT_TRUE(server_->ISAccountFail(clerk_, cart.orders.back()));

        // With the fault gone the same call goes through.
        DirectExec(file_, "DROP TRIGGER fail_write");
        EXPECT_EQ(Account(clerk_, cart, pay), 1);
    }
}

TEST_F(CartSettlementTest, AMemberCardPaysTheWholeCartToTheCent) {
    const struct {
        const char* name;
        const char* balance;
        int code;
        const char* after;
    } cases[] = {{"exactlyTheTotal", "3540", 1, "0.0"}, {"oneCentShort", "3539.99", 10, "3539.99"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cart cart = TwoPerformances(clerk_);
        for (std::size_t row = 0; row < cart.list.rows.size(); ++row)
            Head(cart.list, row, "MemberID") = Variant(std::int64_t{1001});
        DirectExec(file_, std::string("UPDATE QOR_MEMBER SET balance = ") + c.balance +
                              " WHERE MEMBER_CARD_NO = '" + kSunLi + "'");
        const std::string before = Snapshot(cart);
        EXPECT_EQ(Account(clerk_, cart, CartPay({{{"M", 3540}, ""}}), CartParams(true)), c.code);
        EXPECT_EQ(Value(std::string("SELECT balance FROM QOR_MEMBER WHERE MEMBER_CARD_NO = '") + kSunLi + "'"),
                  c.after);
        if (c.code != 1) {
            EXPECT_EQ(Snapshot(cart), before);
            continue;
        }
        // Each order names the member and its card, and is paid by the card alone.
        for (const std::string& code : cart.orders)
            EXPECT_EQ(Dump(file_, "SELECT ORDERSTATUS, MEMBERID, MEMBERCARDNO FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" +
                                      code + "'"),
                      std::string("A|1001|") + kSunLi + "\n");
        EXPECT_EQ(AccountRows(cart),
                  cart.orders[0] + "|M|2560.0|<null>\n" + cart.orders[1] + "|M|980.0|<null>\n");
    }
}

TEST_F(CartSettlementTest, ALineCollectedOnlineIsTheCarts) {
    const Cart cart = TwoPerformances(clerk_);
    ASSERT_TRUE(pay_->Collect(PayChannel::WeChat, cart.code, Currency::FromDouble(540), testing::kWeChatCode,
                              "zhangw").Paid);
    EXPECT_EQ(Account(clerk_, cart, CartPay({{{"X", 3000}, ""}, {{"W", 540}, ""}})), 1);
    EXPECT_EQ(AccountRows(cart), cart.orders[0] + "|X|2560.0|<null>\n" + cart.orders[1] + "|X|440.0|<null>\n" +
                                     cart.orders[1] + "|W|540.0|<null>\n");
}

// The cart's lines spread over its orders: each order's rows add up to its
// receivables and each line's parts to the line, in whole hundredths.
TEST_F(CartSettlementTest, PayLinesSpreadOverTheOrdersExactly) {
    const struct {
        const char* name;
        std::vector<double> orders;
        // Parts per order, as "mode amount" in the account rows' order.
        std::vector<std::string> parts;
    } cases[] = {
        {"thirds", {33.33, 33.33, 33.34}, {"X|33.33", "G|33.33", "G|33.34"}},
        {"lineAcrossAnOrder", {40.00, 25.55, 34.45}, {"X|33.33 G|6.67", "G|25.55", "G|34.45"}},
        {"freeOrderBetween", {0.01, 0.0, 99.99}, {"X|0.01", "", "X|33.32 G|66.67"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each order's one seat is listed at its amount, which the order costs
        // with prices rounded to the cent.
        DirectExec(file_, "UPDATE QOR_SYSINFO_SHOW SET ISVALID = '0' WHERE CUSTOMMODULE = 'POSTTICKETPRICE_SORT'");
        const char* listed[][2] = {{"P0000001", "A"}, {"P0000002", "A"}, {"P0000001", "B"}};
        for (std::size_t i = 0; i < c.orders.size(); ++i)
            DirectExec(file_, "UPDATE QOR_PRICE_SHOW SET PRICE = " + std::to_string(c.orders[i]) +
                                  " WHERE PRODUCTCODE = '" + listed[i][0] + "' AND PRICELEVEL = '" + listed[i][1] + "'");
        Cart cart = NewCart(clerk_, {{"P0000001", "H1", 1, "A"}, {"P0000002", "H1", 1, "A"},
                                     {"P0000001", "H1", 1, "B"}});
        const double credit = std::stod(Value("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'"));
        ASSERT_EQ(Account(clerk_, cart, CartPay({{{"X", 33.33}, ""}, {{"G", 66.67}, "CC001"}})), 1);
        for (std::size_t i = 0; i < cart.orders.size(); ++i) {
            const std::string where = " WHERE ORDERCODE = '" + cart.orders[i] + "'";
            const std::string parts =
                Value("SELECT coalesce(group_concat(part, ' '), '') FROM (SELECT PAYMODECODE || '|' || RELACCEPTABLES "
                      "AS part FROM QOR_ORDER_ACCOUNT_SHOW" + where + " ORDER BY PKID)");
            EXPECT_EQ(parts, c.parts[i]) << cart.orders[i];
            // The report's pay-mode rows are the same parts.
            EXPECT_EQ(Dump(file_, "SELECT PAYMODECODE, amount FROM qor_report_paymode_show" + where + " ORDER BY PKID"),
                      Dump(file_, "SELECT PAYMODECODE, RELACCEPTABLES FROM QOR_ORDER_ACCOUNT_SHOW" + where +
                                      " ORDER BY PKID"));
            EXPECT_EQ(Value("SELECT coalesce(sum(CAST(round(RELACCEPTABLES * 100) AS INTEGER)), 0) "
                            "FROM QOR_ORDER_ACCOUNT_SHOW" + where),
                      Value("SELECT CAST(round(RECEIVABLES * 100) AS INTEGER) FROM QOR_ORDER_SHOW" + where));
        }
        EXPECT_EQ(Value("SELECT CAST(round((CREDIT_MONEY - " + std::to_string(credit) +
                        ") * 100) AS INTEGER) FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'"),
                  "6667");
    }
}

TEST_F(CartSettlementTest, TwoClerksRacingNeverSellASeatTwice) {
    // The clerk's cart is settled from two terminals at once, while another
    // clerk settles his own cart and, racing, a list that holds one of the
    // first cart's orders.
    const Cart first = TwoPerformances(clerk_);
    const Cart second = NewCart(street_, {{"P0000001", "H1", 1, "A"}});
    Cart overlapping = second;
    overlapping.list.rows.push_back(first.list.rows.front());
    struct Contender {
        const char* user;
        const std::string* context;
        const Cart* cart;
        double paid;
    };
    const Contender contenders[] = {{"zhangw", &clerk_, &first, 3540},
                                    {"zhangw", &clerk_, &first, 3540},
                                    {"liuy", &street_, &second, 1280},
                                    {"liuy", &street_, &overlapping, 3840}};
    constexpr int kContenders = 4;
    int answers[kContenders] = {-1, -1, -1, -1};
    const int soldBefore = std::stoi(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS = 'A'"));
    const int reportsBefore = std::stoi(Value("SELECT count(*) FROM QOR_REPORT_SHOW"));
    std::vector<std::shared_ptr<ITicketOfficeServer>> terminals;
    for (int t = 0; t < kContenders; ++t) terminals.push_back(t % 2 == 0 ? till_ : Terminal({contenders[t].user}));
    {
        std::latch start(kContenders);
        std::vector<std::thread> threads;
        for (int t = 0; t < kContenders; ++t) {
            threads.emplace_back([&, t] {
                const Contender& c = contenders[t];
                // The carts were made on server_: the first and third settle
                // on the till that holds them, the others on terminals of their own.
                const auto& server = terminals[static_cast<std::size_t>(t)];
                start.arrive_and_wait();
                try {
                    answers[t] = server->BatchAccount(*c.context, CartParams(), c.cart->code, c.cart->list,
                                                      DataPacket(), PayLines({{"X", c.paid}}));
                } catch (const std::exception&) {
                    answers[t] = -2;  // shows as neither 1 nor 4
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    EXPECT_EQ((std::multiset<int>{answers[0], answers[1]}), (std::multiset<int>{1, 4}));
    EXPECT_EQ(answers[2], 1);
    EXPECT_EQ(answers[3], 4);
    // Each seat sold is sold by one accounted order, and each order accounted once.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW s JOIN QOR_ORDER_SHOW o ON o.ORDERCODE = s.ORDERCODE "
                    "WHERE s.STATUS = 'A' AND o.ORDERSTATUS = 'A'"),
              "4");
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS = 'A'"), std::to_string(soldBefore + 4));
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_REPORT_SHOW"), std::to_string(reportsBefore + 3));
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'"), "3540.0");
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'"), "1280.0");
}

}  // namespace
TEST_F(CartSettlementTest, AServerKilledInACartsSettlementLeavesItSettledOnceOrUntouched) {
    // The server process dies at a moment of the cart's settlement: while it
    // waits for another program's write lock, a few milliseconds into it, or
    // once it has answered; then it starts again and the till logs in anew.
    if (!UseServerProcess()) GTEST_SKIP() << "run through a server process by server_remote_tests";
    struct Round {
        const char* when;
        bool lockHeld;
        int delayMs;
    };
    const Round rounds[] = {{"waiting for the write lock", true, 300}, {"at once", false, 0},
                            {"2 ms in", false, 2},  {"8 ms in", false, 8},
                            {"30 ms in", false, 30}, {"after the answer", false, 2000}};
    int settled = 0, untouched = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.when);
        const Cart cart = TwoPerformances(clerk_);
        const std::string before = Snapshot(cart);
        const double ceilingBefore =
            std::stod(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'"));
        std::optional<SqliteDatabase> other;
        if (r.lockHeld) {
            other.emplace(file_, SQLITE_OPEN_READWRITE);
            other->Exec("BEGIN IMMEDIATE");
        }
        auto call = std::async(std::launch::async, [&] { return Account(clerk_, cart, PayLines({{"X", 3540}})); });
        std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
        process_->Kill();
        std::string answer;
        try {
            answer = std::to_string(call.get());
        } catch (const ServerError& e) {
            answer = e.what();
        }
        if (other) other->Exec("ROLLBACK");

        const std::string batch = Value("SELECT BATCHSTATUS FROM QOR_ORDER_BATCH WHERE BATCHCODE = '" + cart.code + "'");
        const bool wasSettled = Snapshot(cart) != before;
        if (wasSettled) {
            ++settled;
            // Settled once: the cart and each order accounted, each once, the ceiling counted once.
            EXPECT_EQ(batch, "A");
            for (const std::string& code : cart.orders) {
                const std::string where = " WHERE ORDERCODE = '" + code + "'";
                EXPECT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW" + where), "A") << code;
                EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW" + where + " AND STATUS <> 'A'"), "0") << code;
                EXPECT_EQ(Value("SELECT count(*) FROM QOR_REPORT_SHOW" + where), "1") << code;
            }
            EXPECT_EQ(AccountRows(cart), Dump(file_, "SELECT '" + cart.orders[0] + "', 'X', 2560.0, NULL UNION ALL "
                                                     "SELECT '" + cart.orders[1] + "', 'X', 980.0, NULL"));
            EXPECT_DOUBLE_EQ(
                std::stod(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'")),
                ceilingBefore + 3540);
        } else {
            ++untouched;
            EXPECT_EQ(answer, process_->UnreachableText());
        }
        EXPECT_TRUE(r.lockHeld ? !wasSettled : r.delayMs < 1000 || wasSettled);

        process_->Start();
        // The till's next call is told the server restarted; after a login
        // again, the settlement's retry says what became of the cart.
        EXPECT_EQ(Refusal([&] { Account(clerk_, cart, PayLines({{"X", 3540}})); }),
                  "应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录");
        ASSERT_TRUE(tillConnection_->Login("zhangw", kDemoPassword));
        for (const std::string& code : cart.orders) EXPECT_EQ(Till().ISAccountFail(clerk_, code), !wasSettled) << code;
        // Settled or held by the till's session that died with the server,
        // the orders are refused a second settlement and nothing changes.
        const std::string after = Snapshot(cart);
        EXPECT_EQ(Account(clerk_, cart, PayLines({{"X", 3540}})), 4);
        EXPECT_EQ(Snapshot(cart), after);
    }
    EXPECT_GT(settled, 0);
    EXPECT_GT(untouched, 0);
}

}  // namespace qor::platform
