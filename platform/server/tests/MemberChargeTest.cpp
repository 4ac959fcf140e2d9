// A settlement charged to a stored-value member card: who may pay, the
// balance taken once and exactly, and given back by any later refusal.

#include <gtest/gtest.h>

#include "OrderTestSupport.h"

namespace qor::platform {
namespace {

using namespace testing;

constexpr const char* kSunLi = "80000001";     // gold, balance 5000, Orient ticket centre
constexpr const char* kWangFang = "80000002";  // silver, balance 350.5

class MemberChargeTest : public OrderTest {
protected:
    // The card's password hash as the card-swipe dialog hands it over.
    std::string PinHash(const std::string& card) {
        return Value("SELECT pay_password FROM QOR_MEMBER WHERE MEMBER_CARD_NO = '" + card + "'");
    }
    std::string Balance(const std::string& card) {
        return Value("SELECT balance FROM QOR_MEMBER WHERE MEMBER_CARD_NO = '" + card + "'");
    }
    std::string Balances() { return Dump(file_, "SELECT MEMBER_ID, balance FROM QOR_MEMBER ORDER BY MEMBER_ID"); }

    // An order of `seats` seats of level A (1280 each) locked by the clerk.
    std::string Order(const std::string& context, int seats) {
        const std::string code = Lock(context, "P0000001", "H1", FreeSeats("P0000001", "H1", seats, "N", "A"));
        if (code.empty()) throw std::runtime_error("no order");
        return code;
    }
    // The order paid with the member card alone, as the sale dialog sends it.
    int Charge(const std::string& context, const std::string& code, const std::string& card,
               const std::string& password) {
        DataPacket order = PricedOrder(code);
        order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("PayModeCode"))] = Variant("M");
        SettleText text{code, "1", "", "True"};
        text.cardNo = card;
        text.password = password;
        return server_->SaleAccount(context, SettleParams(text), order, DataPacket(),
                                    PayLines({{"M", ListTotal(code)}}));
    }
    std::string OrderRow(const std::string& code) {
        return Dump(file_, "SELECT ORDERSTATUS, PAYMODECODE, MEMBERID, MEMBERCARDNO FROM QOR_ORDER_SHOW "
                           "WHERE ORDERCODE = '" + code + "'");
    }
};

TEST_F(MemberChargeTest, TheCardPaysTheReceivablesOnceAndTheOrderNamesIt) {
    const std::string code = Order(clerk_, 1);
    ASSERT_EQ(Charge(clerk_, code, kSunLi, PinHash(kSunLi)), 1);
    EXPECT_EQ(Balance(kSunLi), "3720.0");
    EXPECT_EQ(OrderRow(code), "A|M|1001|80000001\n");
    EXPECT_EQ(Dump(file_, "SELECT PAYMODECODE, RELACCEPTABLES FROM QOR_ORDER_ACCOUNT_SHOW WHERE ORDERCODE = '" + code +
                              "'"),
              "M|1280.0\n");
    EXPECT_FALSE(server_->ISAccountFail(clerk_, code));

    // The same order again: refused as accounted, the card not touched.
    EXPECT_EQ(Charge(clerk_, code, kSunLi, PinHash(kSunLi)), 4);
    EXPECT_EQ(Balance(kSunLi), "3720.0");
}

TEST_F(MemberChargeTest, TheBalanceMustCoverTheWholeOrder) {
    // 350.5 does not pay 1280; the order stays open for another pay mode.
    const std::string code = Order(clerk_, 1);
    const std::string before = OrderRow(code);
    EXPECT_EQ(Charge(clerk_, code, kWangFang, PinHash(kWangFang)), 10);
    EXPECT_EQ(Balance(kWangFang), "350.5");
    EXPECT_EQ(OrderRow(code), before);
    EXPECT_TRUE(server_->ISAccountFail(clerk_, code));

    // One cent short is short; exactly the amount empties the card.
    DirectExec(file_, "UPDATE QOR_MEMBER SET balance = 1279.99 WHERE MEMBER_CARD_NO = '80000002'");
    EXPECT_EQ(Charge(clerk_, code, kWangFang, PinHash(kWangFang)), 10);
    EXPECT_EQ(Balance(kWangFang), "1279.99");
    DirectExec(file_, "UPDATE QOR_MEMBER SET balance = 1280 WHERE MEMBER_CARD_NO = '80000002'");
    EXPECT_EQ(Charge(clerk_, code, kWangFang, PinHash(kWangFang)), 1);
    EXPECT_EQ(Balance(kWangFang), "0.0");

    // Two orders on 2000: the first is paid, the second finds the rest short.
    DirectExec(file_, "UPDATE QOR_MEMBER SET balance = 2000 WHERE MEMBER_CARD_NO = '80000001'");
    const std::string first = Order(clerk_, 1), second = Order(clerk_, 1);
    EXPECT_EQ(Charge(clerk_, first, kSunLi, PinHash(kSunLi)), 1);
    EXPECT_EQ(Charge(clerk_, second, kSunLi, PinHash(kSunLi)), 10);
    EXPECT_EQ(Balance(kSunLi), "720.0");
}

TEST_F(MemberChargeTest, OutsideMemberSystemsKeepTheirOwnStoredValue) {
    // Under the loyalty connection a stored-value member paying cash still
    // sends the charge flag; that member system charges, not this server.
    const std::string code = Order(clerk_, 1);
    const std::string before = Balances();
    SettleText text{code, "1", "", "True"};
    text.cardNo = kSunLi;
    text.connectMode = "H";
    EXPECT_EQ(server_->SaleAccount(clerk_, SettleParams(text), PricedOrder(code), DataPacket(),
                                   PayLines({{"X", ListTotal(code)}})),
              1);
    EXPECT_EQ(Balances(), before);
}

// Each case offers a card and password the server must not charge.
struct Refused14 {
    const char* name;
    std::string card;
    std::string hashOf;  // the card whose stored hash is sent; "" sends none
    const char* setup;   // run on the file first; may be empty
    friend void PrintTo(const Refused14& c, std::ostream* os) { *os << c.name; }
};

class MemberChargeRefusalTest : public MemberChargeTest, public ::testing::WithParamInterface<Refused14> {};

TEST_P(MemberChargeRefusalTest, AnswersWrongPasswordAndChargesNobody) {
    const Refused14& c = GetParam();
    if (*c.setup) DirectExec(file_, c.setup);
    const std::string code = Order(clerk_, 1);
    const std::string balances = Balances(), before = OrderRow(code);
    EXPECT_EQ(Charge(clerk_, code, c.card, c.hashOf.empty() ? "" : PinHash(c.hashOf)), 14);
    EXPECT_EQ(Balances(), balances);
    EXPECT_EQ(OrderRow(code), before);
    EXPECT_TRUE(server_->ISAccountFail(clerk_, code));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemberChargeRefusalTest,
    ::testing::Values(
        Refused14{"anotherMembersPassword", kSunLi, kWangFang, ""},
        Refused14{"noPassword", kSunLi, "", ""},
        Refused14{"noCard", "", kSunLi, ""},
        Refused14{"unknownCard", "89999999", kSunLi, ""},
        // 80000005 belongs to another ticket centre, 80000003 holds points only,
        // 80000004 is no longer valid.
        Refused14{"memberOfAnotherTicketCentre", "80000005", "80000005", ""},
        Refused14{"notAStoredValueCard", "80000003", "80000003", ""},
        Refused14{"invalidMember", "80000004", "80000004", ""},
        Refused14{"cardReportedLost", kSunLi, kSunLi, "UPDATE QOR_MEMBER SET cardstatus = '3' WHERE MEMBER_ID = 1001"},
        // A member without a password is matched by no password at all.
        Refused14{"memberWithoutPassword", kSunLi, kSunLi,
                  "UPDATE QOR_MEMBER SET pay_password = '' WHERE MEMBER_ID = 1001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemberChargeTest, ThePasswordHashIsComparedExactly) {
    // Stored in upper case, the dialog's lower-case hash of the same PIN does not pass.
    DirectExec(file_, "UPDATE QOR_MEMBER SET pay_password = upper(pay_password) WHERE MEMBER_ID = 1001");
    const std::string code = Order(clerk_, 1);
    const std::string lower = Value("SELECT lower(pay_password) FROM QOR_MEMBER WHERE MEMBER_ID = 1001");
    EXPECT_EQ(Charge(clerk_, code, kSunLi, lower), 14);
    EXPECT_EQ(Balance(kSunLi), "5000.0");
}

// A refusal or a failed write after the charge gives the whole balance back.
TEST_F(MemberChargeTest, ALaterRefusalLeavesTheBalanceUntouched) {
    // The Nanjing Road sale point (same ticket centre) is 100 short of its ceiling.
    DirectExec(file_, "UPDATE QOR_GROUPMAXSALEMONY SET ActualSaleMoney = 2900 WHERE GroupCode = 'BO002'");
    const std::string code = Order(street_, 1);
    EXPECT_EQ(Charge(street_, code, kSunLi, PinHash(kSunLi)), 7);
    EXPECT_EQ(Balance(kSunLi), "5000.0");

    DirectExec(file_, "UPDATE QOR_GROUPMAXSALEMONY SET ActualSaleMoney = 0 WHERE GroupCode = 'BO002'");
    const struct {
        const char* table;
        const char* event;
        int code;
    } writes[] = {{"QOR_MEMBER", "UPDATE", 10},
                  {"QOR_ORDER_ACCOUNT_SHOW", "INSERT", 5},
                  {"qor_report_paymode_show", "INSERT", 2},
                  {"QOR_ORDER_SHOW", "UPDATE", 4},
                  {"QOR_SEAT_SHOW", "UPDATE", 4}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.table);
        DirectExec(file_, std::string("CREATE TRIGGER fail_write BEFORE ") + w.event + " ON " + w.table +
                              " BEGIN SELECT RAISE(ABORT, 'x'); END");
        EXPECT_EQ(Charge(street_, code, kSunLi, PinHash(kSunLi)), w.code);
        EXPECT_EQ(Balance(kSunLi), "5000.0");
        EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'"), "0.0");
        DirectExec(file_, "DROP TRIGGER fail_write");
    }
    EXPECT_TRUE(server_->ISAccountFail(street_, code));
    EXPECT_EQ(Charge(street_, code, kSunLi, PinHash(kSunLi)), 1);
    EXPECT_EQ(Balance(kSunLi), "3720.0");
}

}  // namespace
}  // namespace qor::platform
