// Settling an order: what it writes, every refusal the server can answer,
// and that a refusal or a failure at any write leaves everything as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "CountingPayProvider.h"
#include "OrderTestSupport.h"
#include "TestFiles.h"

namespace qor::platform {
namespace {

using namespace testing;

// Overwrites one column of the head row, found by name; the packet must have at least one row.
void SetHead(DataPacket& order, const std::string& field, Variant value) {
    order.rows[0].values[static_cast<std::size_t>(order.FieldIndex(field))] = std::move(value);
}
// The price levels travel as a nested packet in the head row's qryDiscount column; the returned
// reference lets callers edit them in place.
DataPacket& Levels(DataPacket& order) {
    return *order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("qryDiscount"))].GetDataSet();
}
// Sets the field on every level row whose PRICELEVEL matches; an unknown level changes nothing.
void SetLevel(DataPacket& order, const std::string& level, const std::string& field, Variant value) {
    DataPacket& levels = Levels(order);
    for (PacketRow& row : levels.rows)
        if (row.values[static_cast<std::size_t>(levels.FieldIndex("PRICELEVEL"))].GetString() == level)
            row.values[static_cast<std::size_t>(levels.FieldIndex(field))] = value;
}

// Level A's ticket price and total, the order's amount due and its one cash line.
void PriceLevelA(DataPacket& order, std::vector<Pay>& pay, double ticketPrice, double total) {
    SetLevel(order, "A", "TICKETPRICE", ticketPrice);
    SetLevel(order, "A", "TOTALPRICE", total);
    // Receivables and the single cash line follow the total, so the amounts agree and only the
    // price itself can make a settlement refuse.
    SetHead(order, "RECEIVABLES", total);
    pay = {{"X", total}};
}

// Extends OrderTest with a counting payment provider whose trades live in a temporary directory
// for the length of one test.
class SettlementTest : public OrderTest {
protected:
    // Everything a settlement of `code` may touch, as one text.
    std::string Snapshot(const std::string& code) {
        // Order-bound tables are filtered by the code; the ceiling and credit company tables are
        // dumped whole, since a settlement touches rows keyed by group or company, and the credit
        // log only by its count.
        const std::string where = " WHERE ORDERCODE = '" + code + "'";
        return Dump(file_, "SELECT * FROM QOR_ORDER_SHOW" + where) +
               Dump(file_, "SELECT SEATCODE, STATUS, ORDERCODE FROM QOR_SEAT_SHOW" + where + " ORDER BY SEATCODE") +
               Dump(file_, "SELECT * FROM QOR_ORDER_ACCOUNT_SHOW" + where) +
               Dump(file_, "SELECT * FROM QOR_ORDER_DISCOUNT_SHOW" + where) +
               Dump(file_, "SELECT * FROM QOR_ORDER_CLIENTINFO_SHOW" + where) +
               Dump(file_, "SELECT * FROM QOR_ORDER_CLIENT_SHOW" + where) +
               Dump(file_, "SELECT * FROM QOR_REPORT_SHOW" + where) +
               Dump(file_, "SELECT * FROM qor_report_paymode_show" + where) +
               Dump(file_, "SELECT * FROM QOR_GROUPMAXSALEMONY ORDER BY GroupCode") +
               Dump(file_, "SELECT * FROM QOR_CREDIT_COMPONY ORDER BY COMPONY_CODE") +
               Dump(file_, "SELECT count(*) FROM QOR_CREDIT_COMPONY_LOG");
    }

    // Passes an empty packet where a client could send its own ceiling rows;
    // TheSalePointsCeilingIsTheServersSum fills that place instead.
    int Settle(const std::string& context, const SettleText& text, const DataPacket& order, const DataPacket& pay) {
        return server_->SaleAccount(context, SettleParams(text), order, DataPacket(), pay);
    }

    // The provider takes the online payment of an order, as the collection dialogs do.
    void Collect(PayChannel channel, const std::string& code, double amount) {
        // The payer code follows the channel: WeChat takes kWeChatCode and any other channel
        // kAlipayCode.
        const char* payer = channel == PayChannel::WeChat ? testing::kWeChatCode : testing::kAlipayCode;
        ASSERT_TRUE(pay_->Collect(channel, code, Currency::FromDouble(amount), payer, "zhangw").Paid);
    }

    // Declared before pay_, because members are built in declaration order and the provider opens
    // its file in this directory.
    TempDir payDir_;
    std::shared_ptr<testing::CountingPayProvider> pay_ =
        std::make_shared<testing::CountingPayProvider>(payDir_.File("trades.db"));
    // Built after pay_ and, since members are destroyed in reverse order, destroyed before it.
    ScopedPayProvider scopedPay_{pay_};
};

// A buyer's certificate type that is no number is refused with the
// settlement, which changes nothing, and the buyers stay readable.
TEST_F(SettlementTest, ABuyersCertificateTypeThatIsNoNumberIsRefused) {
    const auto seats = FreeSeats("P0000001", "H1", 1);
    const std::string code = Lock(clerk_, "P0000001", "H1", seats);
    ASSERT_FALSE(code.empty());
    DataPacket order = PricedOrder(code);
    AddBuyer(order, "王小明", 1, "310101199001011234", seats[0]);
    {
        // The certificate type becomes a 100001-character text that starts with a letter, so it is
        // no number and far longer than any integer.
        DataPacket& buyers = *order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("qryOrderClientInfo"))].GetDataSet();
        buyers.rows.back().values[static_cast<std::size_t>(buyers.FieldIndex("IDENTTYPEID"))] =
            Variant("x" + std::string(100000, '9'));
    }
    const std::string before = Snapshot(code);
    // The server may answer a code other than 1 or throw a ServerError naming the column; either
    // outcome passes, and both must leave the snapshot unchanged.
    try {
        const int answer = Settle(clerk_, {code}, order, PayLines({{"X", ListTotal(code)}}));
        EXPECT_NE(answer, 1);
    } catch (const ServerError& e) {
        EXPECT_NE(std::string(e.what()).find("value does not fit: QOR_ORDER_CLIENTINFO_SHOW.IDENTTYPEID holds a whole number"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Snapshot(code), before);
    // Reading the whole buyer table must still work, so nothing unreadable was stored.
    EXPECT_NO_THROW(server_->GetData(clerk_, "SELECT * FROM QOR_ORDER_CLIENTINFO_SHOW", {}));
}

TEST_F(SettlementTest, AnAccountedOrderHasItsRowsWrittenOnce) {
    const auto seats = FreeSeats("P0000001", "H1", 3);
    const std::string code = Lock(clerk_, "P0000001", "H1", seats);
    ASSERT_FALSE(code.empty());
    DataPacket order = PricedOrder(code);
    const double total = ListTotal(code);
    // The buyer of the first seat and the customer row the dialog edited.
    {
        AddBuyer(order, "王小明", 1, "310101199001011234", seats[0]);
        DataPacket& customer = *order.rows[0].values[static_cast<std::size_t>(order.FieldIndex("SQLForeBookClient"))].GetDataSet();
        customer.rows[0].values[static_cast<std::size_t>(customer.FieldIndex("CNAME"))] = Variant("王小明");
        customer.rows[0].values[static_cast<std::size_t>(customer.FieldIndex("CELLPHONE"))] = Variant("13800000000");
    }
    // The used amount is read before settling, so the check afterwards tests the increase, not the
    // absolute value.
    const std::string ceilingBefore = Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'");
    // The provider must hold a paid 100 for this order before a W line of 100 is accepted.
    Collect(PayChannel::WeChat, code, 100);
    // Answer 1 means the order was accounted.
    ASSERT_EQ(Settle(clerk_, {code}, order, PayLines({{"X", total - 100}, {"W", 100}})), 1);

    const std::string where = " WHERE ORDERCODE = '" + code + "'";
    // RECEIVABLES = total is evaluated in SQL and dumps as 1, so no float text has to be compared.
    EXPECT_EQ(Dump(file_, "SELECT ORDERSTATUS, PAYEENODE, PAYEEGROUP, PAYEE, PAYMODECODE, SALECLASSCODE, ISGIFT, "
                          "RECEIVABLES = " + std::to_string(total) + " FROM QOR_ORDER_SHOW" + where),
              "A|01|BO001|zhangw|X|SC01|N|1\n");
    EXPECT_EQ(Value("SELECT GATHERINGTIME IS NOT NULL FROM QOR_ORDER_SHOW" + where), "1");
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_SEAT_SHOW WHERE STATUS = 'A' AND ORDERCODE = '" + code + "'"), "3");
    EXPECT_EQ(Dump(file_, "SELECT PKID, PAYMODECODE, RELACCEPTABLES = " + std::to_string(total - 100) +
                              " OR PAYMODECODE = 'W' AND RELACCEPTABLES = 100 FROM QOR_ORDER_ACCOUNT_SHOW" + where +
                              " ORDER BY PKID"),
              "1|X|1\n2|W|1\n");
    // The discount rows are written: 12 of them, whose seat counts add up to the 3 seats locked.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_ORDER_DISCOUNT_SHOW" + where), "12");
    EXPECT_EQ(Value("SELECT sum(SEATAMOUNT) FROM QOR_ORDER_DISCOUNT_SHOW" + where), "3");
    EXPECT_EQ(Dump(file_, "SELECT NAME, SEATCODE, PRODUCTCODE FROM QOR_ORDER_CLIENTINFO_SHOW" + where),
              "王小明|" + std::to_string(seats[0]) + "|P0000001\n");
    EXPECT_EQ(Dump(file_, "SELECT CNAME, CELLPHONE, CLIENTLEVEL FROM QOR_ORDER_CLIENT_SHOW" + where), "王小明|13800000000|3\n");
    EXPECT_EQ(Dump(file_, "SELECT AMOUNT, PAYMODECODE, AccountGroup, AccountUser, AccountTime IS NOT NULL FROM QOR_REPORT_SHOW" + where),
              "3|X|BO001|zhangw|1\n");
    EXPECT_EQ(Value("SELECT PRICE = " + std::to_string(total) + " FROM QOR_REPORT_SHOW" + where), "1");
    // Each report pay line mirrors the order's account line with the same key, mode and amount.
    EXPECT_EQ(Dump(file_, "SELECT PKID, PAYMODECODE, amount FROM qor_report_paymode_show" + where + " ORDER BY PKID"),
              Dump(file_, "SELECT PKID, PAYMODECODE, RELACCEPTABLES FROM QOR_ORDER_ACCOUNT_SHOW" + where + " ORDER BY PKID"));
    // The sale point's used ceiling grows by exactly the order total.
    EXPECT_EQ(Value("SELECT ActualSaleMoney - " + ceilingBefore + " = " + std::to_string(total) +
                    " FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'"),
              "1");
    EXPECT_FALSE(server_->ISAccountFail(clerk_, code));

    // A second settlement answers "order" and changes nothing at all.
    const std::string after = Snapshot(code);
    // 4 is the same answer the refusal cases expect for an unknown order or a packet of another
    // order.
    EXPECT_EQ(Settle(clerk_, {code}, order, PayLines({{"X", total - 100}, {"W", 100}})), 4);
    EXPECT_EQ(Snapshot(code), after);
}

// Each case changes one thing of an otherwise good settlement of two
// seats; the settlement answers `code` and changes nothing.
struct Refusal {
    // Labels the generated test, since the instantiation names each case by this field.
    const char* name;
    // Expected answer of SaleAccount for this case.
    int code;
    // Spoils one part of a good settlement: the order packet, its pay lines or the parameter text.
    std::function<void(DataPacket& order, std::vector<Pay>& pay, SettleText& text)> change;
    // Lets googletest print a case by its name rather than by its bytes.
    friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

class SettlementRefusalTest : public SettlementTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SettlementRefusalTest, AnswersItsCodeAndChangesNothing) {
    const Refusal& c = GetParam();
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"));
    ASSERT_FALSE(code.empty());
    DataPacket order = PricedOrder(code);
    std::vector<Pay> pay{{"X", ListTotal(code)}};
    SettleText text{code};
    // The change runs before the snapshot and edits only the client's packets, so the database
    // still holds the order exactly as it was locked.
    c.change(order, pay, text);
    const std::string before = Snapshot(code);
    EXPECT_EQ(server_->SaleAccount(clerk_, SettleParams(text), order, DataPacket(), PayLines(pay)), c.code);
    EXPECT_EQ(Snapshot(code), before);
    // After any refusal the order is still reported as not accounted.
    EXPECT_TRUE(server_->ISAccountFail(clerk_, code));
}

// Two seats of level A at 1280.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettlementRefusalTest,
    ::testing::Values(
        Refusal{"payLinesShortByOneCent", 5, [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay = {{"X", 2559.99}}; }},
        Refusal{"payLinesOver", 5, [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay = {{"X", 2000}, {"W", 600}}; }},
        Refusal{"noPayLine", 5, [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay.clear(); }},
        Refusal{"samePayModeTwice", 5, [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay = {{"X", 1280}, {"X", 1280}}; }},
        Refusal{"negativeLine", 5, [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay = {{"X", 2660}, {"W", -100}}; }},
        // Money that is no finite amount within range is refused where it enters.
        Refusal{"payLineNotANumber", 5, [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay = {{"X", std::nan("")}}; }},
        Refusal{"payLineInfinite", 5,
                [](DataPacket&, std::vector<Pay>& pay, SettleText&) {
                    // The cash line alone covers 2560, so only the infinite W line can cause this
                    // refusal.
                    pay = {{"X", 2560}, {"W", std::numeric_limits<double>::infinity()}};
                }},
        Refusal{"everyAmountNotANumber", 6,
                [](DataPacket& o, std::vector<Pay>& pay, SettleText&) {
                    // Every amount is NaN, so none can be compared with another; the order's own
                    // check refuses with 6, not the pay lines' 5.
                    SetLevel(o, "A", "TOTALPRICE", std::nan(""));
                    SetHead(o, "RECEIVABLES", std::nan(""));
                    pay = {{"X", std::nan("")}};
                }},
        Refusal{"everyAmountBeyondRange", 6,
                [](DataPacket& o, std::vector<Pay>& pay, SettleText&) {
                    // 1e300 is finite, so only a range check refuses it; the level, receivables
                    // and pay line all agree, so no sum differs.
                    SetLevel(o, "A", "TOTALPRICE", 1e300);
                    SetHead(o, "RECEIVABLES", 1e300);
                    pay = {{"X", 1e300}};
                }},
        Refusal{"ticketPriceNotANumber", 6,
                [](DataPacket& o, std::vector<Pay>&, SettleText&) { SetLevel(o, "A", "TICKETPRICE", std::nan("")); }},
        Refusal{"levelSeatsDiffer", 6,
                [](DataPacket& o, std::vector<Pay>&, SettleText&) { SetLevel(o, "A", "SEATAMOUNT", 1); }},
        Refusal{"seatsOnALevelNotHeld", 6,
                [](DataPacket& o, std::vector<Pay>&, SettleText&) { SetLevel(o, "B", "SEATAMOUNT", 1); }},
        Refusal{"priceNotTheListPrice", 6,
                [](DataPacket& o, std::vector<Pay>&, SettleText&) { SetLevel(o, "A", "PRICE", 1000.0); }},
        Refusal{"totalsDoNotMakeTheReceivables", 6,
                [](DataPacket& o, std::vector<Pay>&, SettleText&) { SetHead(o, "RECEIVABLES", 2000.0); }},
        // What the order costs is what its sale class gives: its policy, or a
        // free discount where the class lets the clerk give one.
        Refusal{"aPriceNeitherThePolicyNorAFreeDiscountGives", 6,
                [](DataPacket& o, std::vector<Pay>& pay, SettleText&) { PriceLevelA(o, pay, 1000, 2000); }},
        Refusal{"theStudentPriceOnALevelTheClassLeavesOut", 6,
                [](DataPacket& o, std::vector<Pay>& pay, SettleText&) {
                    // Half of level A's 1280 is the student rate, which studentHalf settles only
                    // for level H under SC04; on level A the class gives no such price.
                    SetHead(o, "SALECLASSCODE", "SC04");
                    PriceLevelA(o, pay, 640, 1280);
                }},
        Refusal{"aFreeDiscountTheClassDoesNotLetTheClerkGive", 6,
                [](DataPacket& o, std::vector<Pay>& pay, SettleText&) {
                    // 1024 a seat is the free discount SC01 allows in ordinaryAtAFreeDiscountOf80,
                    // but SC05 does not let the clerk give it.
                    SetHead(o, "SALECLASSCODE", "SC05");
                    PriceLevelA(o, pay, 1024, 2048);
                }},
        Refusal{"theGroupPolicyOneYuanShort", 6,
                [](DataPacket& o, std::vector<Pay>& pay, SettleText&) {
                    // groupAt85 settles at 1088 a seat, 2176 in all; 1087.5 a seat makes 2175, one
                    // yuan short.
                    SetHead(o, "SALECLASSCODE", "SC05");
                    PriceLevelA(o, pay, 1087.5, 2175);
                }},
        Refusal{"noLevelRows", 6, [](DataPacket& o, std::vector<Pay>&, SettleText&) { Levels(o).rows.clear(); }},
        Refusal{"packetOfAnotherOrder", 4,
                [](DataPacket& o, std::vector<Pay>&, SettleText&) { SetHead(o, "ORDERCODE", "01000999"); }},
        Refusal{"unknownOrder", 4, [](DataPacket&, std::vector<Pay>&, SettleText& t) { t.orderCode = "01ZZZZZZ"; }},
        Refusal{"emptyPacket", 4, [](DataPacket& o, std::vector<Pay>&, SettleText&) { o.rows.clear(); }},
        // A card charge pays the order as its one member-card line, and such a
        // line is never taken without the charge; a wrong password would answer 14.
        Refusal{"chargeBesideNoMemberCardLine", 10,
                [](DataPacket&, std::vector<Pay>&, SettleText& t) {
                    // Asks for a card charge with a card and a password, while the pay lines stay
                    // a single cash line, so no member-card line carries it.
                    t.needCharge = "True";
                    t.cardNo = "80000001";
                    t.password = "x";
                }},
        Refusal{"chargeBesideACashLine", 10,
                [](DataPacket&, std::vector<Pay>& pay, SettleText& t) {
                    // The member-card line M pays only part of the total, with cash beside it.
                    pay = {{"M", 2000}, {"X", 560}};
                    t.needCharge = "True";
                    t.cardNo = "80000001";
                    t.password = "x";
                }},
        Refusal{"memberCardLineWithoutCharge", 10,
                [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay = {{"M", 2560}}; }},
        Refusal{"memberCardLineBesideCashWithoutCharge", 10,
                [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay = {{"X", 2000}, {"M", 560}}; }},
        Refusal{"unreadableChargeFlag", 0, [](DataPacket&, std::vector<Pay>&, SettleText& t) { t.needCharge = "yes"; }},
        Refusal{"emptyOrderCode", 0, [](DataPacket&, std::vector<Pay>&, SettleText& t) { t.orderCode = ""; }},
        Refusal{"creditWithoutCompany", 8,
                [](DataPacket&, std::vector<Pay>& pay, SettleText&) { pay = {{"X", 2000}, {"G", 560}}; }},
        Refusal{"creditOverTheCompanysCeiling", 8,
                [](DataPacket&, std::vector<Pay>& pay, SettleText& t) {
                    // 500.01 on account is one cent over the 500 that CC002 has left; the cash
                    // line shrinks by the same cent, so the total still matches.
                    pay = {{"X", 2059.99}, {"G", 500.01}};  // 4500 used of 5000
                    t.creditCompany = "CC002";
                }},
        Refusal{"creditOfAnInvalidCompany", 8,
                [](DataPacket&, std::vector<Pay>& pay, SettleText& t) {
                    // A whole-order credit line is refused when it names CC003.
                    pay = {{"G", 2560}};
                    t.creditCompany = "CC003";
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettlementTest, ParameterTextMustHoldTheEightLines) {
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1));
    const DataPacket order = PricedOrder(code);
    const DataPacket pay = PayLines({{"X", ListTotal(code)}});
    const std::string good = SettleParams({code});
    // Seven of the eight lines, all but the card line; the loop also tries empty text, an extra
    // key, a repeated Action and free text.
    const std::string noCardLine = "Action=1\r\nSaleSort=01\r\nOrderCode=" + code +
                                   "\r\nCreditCompany=\r\nIsNeedCharge=False\r\nConnectJexByDB=N\r\nPassWord=\r\n";
    for (const std::string& text : {std::string(), noCardLine, good + "Extra=1\r\n", good + "Action=2\r\n",
                                    std::string("garbage")}) {
        SCOPED_TRACE(text);
        // Each malformed text is answered 0, and none of them accounts the order, so the good text
        // still settles it afterwards.
        EXPECT_EQ(server_->SaleAccount(clerk_, text, order, DataPacket(), pay), 0);
    }
    EXPECT_TRUE(server_->ISAccountFail(clerk_, code));
    EXPECT_EQ(server_->SaleAccount(clerk_, good, order, DataPacket(), pay), 1);
}

TEST_F(SettlementTest, TheSalePointsCeilingIsTheServersSum) {
    // BO002 may sell 3000: two seats of 1280, then a third of 1280 passes it.
    const std::string first = Lock(street_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"));
    // What the client claims of the ceiling is never written.
    DataPacket claimed;
    // A ceiling packet as a client could send it, claiming that BO002 has used nothing of 99999.
    claimed.fields = {{"NodeCode", FieldType::String, 2, false, {}}, {"GroupCode", FieldType::String, 5, false, {}},
                      {"ActualSaleMoney", FieldType::Float, 0, false, {}}, {"MaxSaleMoney", FieldType::Float, 0, false, {}}};
    claimed.rows.push_back({RowKind::Modified, {Variant("01"), Variant("BO002"), Variant(0.0), Variant(99999.0)}, {}});
    ASSERT_EQ(server_->SaleAccount(street_, SettleParams({first}), PricedOrder(first), claimed,
                                   PayLines({{"X", 2560}})),
              1);
    // Usage is the server's own sum of 2560, not the 0 the packet claimed.
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'"), "2560.0");
    // 3000 − 2560 leaves 440: exactly 440 more passes the check and 440.01 fails.
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "TC001", street_, 440));
    EXPECT_FALSE(server_->CheckGroupSaleMoney("01", "TC001", street_, 440.01));

    const std::string second = Lock(street_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1, "N", "A"));
    const std::string before = Snapshot(second);
    // One more seat would make 3840, over the 3000 ceiling, so the answer is 7.
    EXPECT_EQ(server_->SaleAccount(street_, SettleParams({second}), PricedOrder(second), claimed,
                                   PayLines({{"X", 1280}})),
              7);
    EXPECT_EQ(Snapshot(second), before);

    // Reaching the ceiling exactly is allowed.
    DirectExec(file_, "UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = 3840 WHERE GroupCode = 'BO002'");
    EXPECT_EQ(server_->SaleAccount(street_, SettleParams({second}), PricedOrder(second), claimed,
                                   PayLines({{"X", 1280}})),
              1);
    // With the ceiling raised to 3840, the retry reaches it exactly and settles.
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'"), "3840.0");
}

TEST_F(SettlementTest, ExemptPerformanceAndMissingCeilingAddNothing) {
    // P0000008 has a product-set row of style "2" for BO001.
    const std::string staff = SoldOrder(clerk_, "P0000008", "H1", 2);
    // Usage stays 0 although two seats were sold, because the performance is exempt for BO001.
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO001'"), "0.0");
    // The same performance at BO002 is not exempt.
    SoldOrder(street_, "P0000008", "H1", 1);
    EXPECT_NE(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'"), "0.0");
    // A sale point without a ceiling row sells without one.
    DirectExec(file_, "DELETE FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'");
    EXPECT_NO_THROW(SoldOrder(street_, "P0000001", "H1", 4));
    // The exempt sale still produced an order.
    EXPECT_FALSE(staff.empty());
}

TEST_F(SettlementTest, CeilingSetForTheOwnerGroupServesWhenTheSalePointHasNone) {
    // The ceiling of BO002's row, now set by TC001, is 1000, below one A seat at 1280, so the
    // first try answers 7.
    DirectExec(file_, "UPDATE QOR_GROUPMAXSALEMONY SET CreateGroup = 'TC001', MaxSaleMoney = 1000 WHERE GroupCode = 'BO002'");
    const std::string code = Lock(street_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1, "N", "A"));
    EXPECT_EQ(Settle(street_, {code}, PricedOrder(code), PayLines({{"X", 1280}})), 7);
    // Raising it to exactly 1280 lets the same order settle on retry, and the usage is added to
    // that row.
    DirectExec(file_, "UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = 1280 WHERE GroupCode = 'BO002'");
    EXPECT_EQ(Settle(street_, {code}, PricedOrder(code), PayLines({{"X", 1280}})), 1);
    EXPECT_EQ(Value("SELECT ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002'"), "1280.0");
}

TEST_F(SettlementTest, CeilingCheckAndSettlementTakeTheSameRow) {
    // BO002 has its own row (3000) and one set for the performance's owner DF001 (100): its own decides both.
    DirectExec(file_,
               "INSERT INTO QOR_GROUPMAXSALEMONY (NodeCode, GroupCode, MaxSaleMoney, ActualSaleMoney, CreateGroup) "
               "VALUES ('01', 'BO002', 100, 0, 'DF001')");
    const std::string code = Lock(street_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1, "N", "A"));
    // The check for 1280 passes on BO002's own row of 3000, although the DF001 row allows only
    // 100.
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "DF001", street_, 1280));
    EXPECT_EQ(Settle(street_, {code}, PricedOrder(code), PayLines({{"X", 1280}})), 1);
    // Only the own row, with an empty CreateGroup, took the 1280; the DF001 row stays at 0.
    EXPECT_EQ(Dump(file_, "SELECT CreateGroup, ActualSaleMoney FROM QOR_GROUPMAXSALEMONY WHERE GroupCode = 'BO002' "
                          "ORDER BY CreateGroup"),
              "|1280.0\nDF001|0.0\n");
    // Near its own ceiling the check refuses what the settlement would refuse.
    EXPECT_FALSE(server_->CheckGroupSaleMoney("01", "DF001", street_, 1720.01));
    // 3000 − 1280 = 1720 is left, so 1720 passes and one cent more fails.
    EXPECT_TRUE(server_->CheckGroupSaleMoney("01", "DF001", street_, 1720));
}

TEST_F(SettlementTest, CreditPartIsAddedToTheCompanyAndLogged) {
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"));
    // 4500 of 5000 used: exactly the rest may go on account.
    ASSERT_EQ(Settle(clerk_, {code, "1", "CC002"}, PricedOrder(code), PayLines({{"X", 2060}, {"G", 500}})), 1);
    // The 500 on account raises CC002's used credit from 4500 to exactly 5000.
    EXPECT_EQ(Value("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC002'"), "5000.0");
    // One log row holds the company, the order, the amount, the new used total and the clerk.
    EXPECT_EQ(Dump(file_, "SELECT COMPONY_CODE, ORDERCODE, MONEY, CREDIT_MONEY, LOGUSER FROM QOR_CREDIT_COMPONY_LOG"),
              "CC002|" + code + "|500.0|5000.0|zhangw\n");
    // The credit account line carries the company's code.
    EXPECT_EQ(Value("SELECT CREDITCARDSTYLECODE FROM QOR_ORDER_ACCOUNT_SHOW WHERE PAYMODECODE = 'G' AND ORDERCODE = '" +
                    code + "'"),
              "CC002");
    // A company named without a credit line is left alone.
    const std::string cash = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1, "N", "A"));
    ASSERT_EQ(Settle(clerk_, {cash, "1", "CC001"}, PricedOrder(cash), PayLines({{"X", 1280}})), 1);
    // CC001's credit stays at 12000, since no G line was paid.
    EXPECT_EQ(Value("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'"), "12000.0");
}

TEST_F(SettlementTest, GiftActionMarksTheOrder) {
    // One seat of level H, whose prices are set to zero below.
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1, "N", "H"));
    DataPacket order = PricedOrder(code);
    SetLevel(order, "H", "TICKETPRICE", 0.0);
    SetLevel(order, "H", "TOTALPRICE", 0.0);
    SetHead(order, "RECEIVABLES", 0.0);
    // The pricing of a gift leaves a cash line of 0.
    ASSERT_EQ(Settle(clerk_, {code, "8"}, order, PayLines({{"X", 0.0}})), 1);
    // Action "8" in the parameter text marks the order as a gift with nothing receivable.
    EXPECT_EQ(Dump(file_, "SELECT ISGIFT, RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "Y|0.0\n");
}

// Every policy kind of the demo, and a free discount where the class allows
// one, settles at the price the box office's dialog gives it (rounded to
// whole yuan, as the demo's switch says).
struct PolicyPrice {
    const char* name;
    const char* saleClass;
    const char* level;
    // Number of seats locked, all of the case's level.
    int seats;
    // Price per seat and order total, already rounded to whole yuan.
    double ticketPrice, total;
    friend void PrintTo(const PolicyPrice& c, std::ostream* os) { *os << c.name; }
};

class PolicyPriceTest : public SettlementTest, public ::testing::WithParamInterface<PolicyPrice> {};

TEST_P(PolicyPriceTest, SettlesAtItsPrice) {
    const PolicyPrice& c = GetParam();
    // Each case locks seats of its own level, so the level it prices is the one the order holds.
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", c.seats, "N", c.level));
    ASSERT_FALSE(code.empty());
    DataPacket order = PricedOrder(code);
    SetHead(order, "SALECLASSCODE", c.saleClass);
    SetLevel(order, c.level, "TICKETPRICE", c.ticketPrice);
    SetLevel(order, c.level, "TOTALPRICE", c.total);
    SetHead(order, "RECEIVABLES", c.total);
    ASSERT_EQ(Settle(clerk_, {code}, order, PayLines({{"X", c.total}})), 1);
    // The expected text is the whole-yuan total followed by ".0", e.g. 2048 gives "A|SC01|2048.0".
    EXPECT_EQ(Dump(file_, "SELECT ORDERSTATUS, SALECLASSCODE, RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" +
                              code + "'"),
              std::string("A|") + c.saleClass + "|" + std::to_string(static_cast<int>(c.total)) + ".0\n");
}

// La Traviata: A 1280, C 780, H 280.
INSTANTIATE_TEST_SUITE_P(
    Demo, PolicyPriceTest,
    ::testing::Values(PolicyPrice{"ordinaryAtListPrice", "SC01", "A", 2, 1280, 2560},
                      PolicyPrice{"ordinaryAtAFreeDiscountOf80", "SC01", "A", 2, 1024, 2048},
                      PolicyPrice{"ordinaryAtAFreeDiscountOf33", "SC01", "H", 3, 92, 276},  // 92.4
                      PolicyPrice{"packageOfThree", "SC02", "A", 3, 1024, 3072},
                      PolicyPrice{"buyTwoGetOne", "SC03", "C", 3, 780, 1560},
                      PolicyPrice{"studentHalf", "SC04", "H", 2, 140, 280},
                      PolicyPrice{"groupAt85", "SC05", "A", 2, 1088, 2176},
                      PolicyPrice{"giftAtNothing", "SC07", "A", 1, 0, 0},
                      PolicyPrice{"memberAt90", "SC08", "C", 2, 702, 1404}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines the dialog's checks stand for: an online line needs the provider's
// trade for the order in its channel and of its amount, a credit line a
// company that may take it, also for 0.
struct UncoveredLine {
    const char* name;
    std::vector<Pay> pay;
    // Credit company for the parameter text; empty names none.
    const char* company;
    // What the provider did before the settlement, for the order's code.
    std::function<void(testing::CountingPayProvider&, const std::string& code)> before;
    // Expected answer, where 1 means accounted.
    int code;
    friend void PrintTo(const UncoveredLine& c, std::ostream* os) { *os << c.name; }
};

// The provider took `amount` in `channel` for the order (or for `order` when given).
auto Collected(PayChannel channel, double amount, std::string order = {}) {
    // Captures channel, amount and order by value, so the returned callable outlives its
    // arguments.
    return [=](testing::CountingPayProvider& provider, const std::string& code) {
        const char* payer = channel == PayChannel::WeChat ? testing::kWeChatCode : testing::kAlipayCode;
        // An empty order means the trade is for the settled order's own code.
        ASSERT_TRUE(provider.Collect(channel, order.empty() ? code : order, Currency::FromDouble(amount), payer,
                                     "zhangw").Paid);
    };
}

class SettlementLineTest : public SettlementTest, public ::testing::WithParamInterface<UncoveredLine> {};

TEST_P(SettlementLineTest, AnswersItsCode) {
    const UncoveredLine& c = GetParam();
    const std::string code = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 2, "N", "A"));
    ASSERT_FALSE(code.empty());
    // before is null in cases where the provider did nothing.
    if (c.before) c.before(*pay_, code);
    const std::string before = Snapshot(code);
    EXPECT_EQ(Settle(clerk_, {code, "1", c.company}, PricedOrder(code), PayLines(c.pay)), c.code);
    // A refusal must change nothing and leave the order unaccounted.
    if (c.code != 1) {
        EXPECT_EQ(Snapshot(code), before);
        // Clears the failure set by providerUnreachable before ISAccountFail is asked.
        pay_->failQuery = false;
        EXPECT_TRUE(server_->ISAccountFail(clerk_, code));
        return;
    }
    // Accounted: nothing was put on any company's account.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_CREDIT_COMPONY_LOG"), "0");
    EXPECT_EQ(Value("SELECT CREDIT_MONEY FROM QOR_CREDIT_COMPONY WHERE COMPONY_CODE = 'CC001'"), "12000.0");
}

// Two seats of level A at 1280.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettlementLineTest,
    ::testing::Values(
        UncoveredLine{"weChatNotCollected", {{"X", 2000}, {"W", 560}}, "", nullptr, 5},
        UncoveredLine{"alipayNotCollected", {{"Z", 2560}}, "", nullptr, 5},
        UncoveredLine{"weChatCollected", {{"X", 2000}, {"W", 560}}, "", Collected(PayChannel::WeChat, 560), 1},
        UncoveredLine{"alipayCollected", {{"Z", 2560}}, "", Collected(PayChannel::Alipay, 2560), 1},
        UncoveredLine{"collectedLessThanTheLine", {{"X", 2000}, {"W", 560}}, "",
                      Collected(PayChannel::WeChat, 559.99), 5},
        UncoveredLine{"collectedInTheOtherChannel", {{"X", 2000}, {"W", 560}}, "",
                      Collected(PayChannel::Alipay, 560), 5},
        UncoveredLine{"collectedForAnotherOrder", {{"X", 2000}, {"W", 560}}, "",
                      Collected(PayChannel::WeChat, 560, "01000999"), 5},
        UncoveredLine{"providerUnreachable", {{"X", 2000}, {"W", 560}}, "",
                      [](testing::CountingPayProvider& provider, const std::string& code) {
                          // Collects the full 560 first and then makes queries fail, so the answer
                          // 15 comes from the unreachable provider, not from a missing trade.
                          Collected(PayChannel::WeChat, 560)(provider, code);
                          provider.failQuery = true;
                      },
                      15},
        UncoveredLine{"creditOfNothingWithoutCompany", {{"X", 2560}, {"G", 0}}, "", nullptr, 8},
        UncoveredLine{"creditOfNothingOfAnInvalidCompany", {{"X", 2560}, {"G", 0}}, "CC003", nullptr, 8},
        UncoveredLine{"creditOfNothingOfAValidCompany", {{"X", 2560}, {"G", 0}}, "CC001", nullptr, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure at any write of the settlement: the step's code, nothing kept.
struct FailingWrite {
    // Table whose writes the trigger aborts.
    const char* table;
    const char* event;  // INSERT or UPDATE
    // Answer expected when that write fails; several tables share a code.
    int code;
    bool credit;        // pays a part on account of CC001
    // Prints table and event, e.g. "QOR_SEAT_SHOW UPDATE".
    friend void PrintTo(const FailingWrite& c, std::ostream* os) { *os << c.table << " " << c.event; }
};

class SettlementFailureTest : public SettlementTest, public ::testing::WithParamInterface<FailingWrite> {};

TEST_P(SettlementFailureTest, LeavesEveryRowAsItWas) {
    const FailingWrite& c = GetParam();
    const auto seats = FreeSeats("P0000001", "H1", 2, "N", "A");
    const std::string code = Lock(clerk_, "P0000001", "H1", seats);
    ASSERT_FALSE(code.empty());
    DataPacket order = PricedOrder(code);
    // A buyer is added so the buyer tables are written and their triggers can fire.
    AddBuyer(order, "李四", 1, "110101198001010000", seats[1]);
    const SettleText text{code, "1", c.credit ? "CC001" : ""};
    // Credit cases pay 560 on account of CC001 and the others 560 by a collected WeChat line, so
    // the credit tables are written only in credit cases.
    const DataPacket pay = c.credit ? PayLines({{"X", 2000}, {"G", 560}}) : PayLines({{"X", 2000}, {"W", 560}});
    if (!c.credit) Collect(PayChannel::WeChat, code, 560);
    // In SQLite, a BEFORE trigger that raises ABORT makes the statement fail and undoes only that
    // statement, so the earlier writes must be rolled back by the server.
    DirectExec(file_, std::string("CREATE TRIGGER fail_write BEFORE ") + c.event + " ON " + c.table +
                          " BEGIN SELECT RAISE(ABORT, 'x'); END");
    const std::string before = Snapshot(code);
    // The answer is the code of the step whose write failed.
    EXPECT_EQ(server_->SaleAccount(clerk_, SettleParams(text), order, DataPacket(), pay), c.code);
    // Writes made before the failing one must be undone as well.
    EXPECT_EQ(Snapshot(code), before);
    EXPECT_TRUE(server_->ISAccountFail(clerk_, code));

    // With the fault gone the same settlement goes through.
    DirectExec(file_, "DROP TRIGGER fail_write");
    // Settling again shows the failed try left nothing behind that would block the order.
    EXPECT_EQ(server_->SaleAccount(clerk_, SettleParams(text), order, DataPacket(), pay), 1);
}

// Test names join table and event with an underscore, e.g. QOR_SEAT_SHOW_UPDATE.
INSTANTIATE_TEST_SUITE_P(
    Writes, SettlementFailureTest,
    ::testing::Values(FailingWrite{"QOR_ORDER_DISCOUNT_SHOW", "INSERT", 6, false},
                      FailingWrite{"QOR_ORDER_ACCOUNT_SHOW", "INSERT", 5, false},
                      FailingWrite{"QOR_ORDER_CLIENTINFO_SHOW", "INSERT", 3, false},
                      FailingWrite{"QOR_ORDER_CLIENT_SHOW", "INSERT", 3, false},
                      FailingWrite{"QOR_REPORT_SHOW", "INSERT", 2, false},
                      FailingWrite{"qor_report_paymode_show", "INSERT", 2, false},
                      FailingWrite{"QOR_ORDER_SHOW", "UPDATE", 4, false},
                      FailingWrite{"QOR_SEAT_SHOW", "UPDATE", 4, false},
                      FailingWrite{"QOR_GROUPMAXSALEMONY", "UPDATE", 7, false},
                      FailingWrite{"QOR_CREDIT_COMPONY", "UPDATE", 8, true},
                      FailingWrite{"QOR_CREDIT_COMPONY_LOG", "INSERT", 9, true}),
    [](const auto& info) { return std::string(info.param.table) + "_" + info.param.event; });

}  // namespace
}  // namespace qor::platform
