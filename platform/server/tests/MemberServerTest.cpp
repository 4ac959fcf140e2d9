// The member back end: member search within the operator's ticket centre,
// the member row's columns, the consumption posts of the box office and of
// order handling, and the member statements the clients send through the pipe.

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <map>

#include "Digest.h"
#include "OrderTestSupport.h"

namespace qor::platform {
namespace {

using namespace testing;

// --- member search ---------------------------------------------------------------

// The seven criteria of a search, in the order of the call; unnamed ones stay empty.
enum Criterion { kId, kCard, kName, kDocType, kDocNumber, kTel, kMobile, kCriteria };
using Search = std::map<Criterion, std::string>;

// Fixture for the member search: each test calls GetUserInfo through Find, naming only the
// criteria it needs and leaving the rest empty.
class MemberSearchTest : public DemoServerTest {
protected:
    // Spreads the map over a fixed array of seven strings, so any criterion not in the map is
    // passed as an empty string. The defaults search as operator zhangw within ticket centre
    // TC001.
    DataPacket Find(const Search& s, const std::string& subOwner = "TC001", const std::string& user = "zhangw") {
        // Sized by the closing enumerator, so there is one slot per criterion and each starts
        // empty.
        std::string c[kCriteria];
        // A std::map holds each key once, so each criterion is set at most once; the enum value is
        // the slot index.
        for (const auto& [criterion, value] : s) c[criterion] = value;
        // The argument order here must follow the enum order, because both describe the same call.
        return server_->GetUserInfo(ContextOf(user), c[kId], c[kCard], c[kName], c[kDocType], c[kDocNumber],
                                    c[kTel], c[kMobile], subOwner);
    }
};

// One row of the search table. The search map and the sub-owner go to Find, and the result is
// compared with found.
struct SearchCase {
    const char* label;
    Search search;
    const char* subOwner;
    // An empty string means nobody is found; several ids are separated by single spaces, e.g.
    // "1001 1002 1003".
    const char* found;  // MEMBER_IDs in order
};

// The cases check several rules. Matches are exact and compared as text, so "01003" misses 1003
// and a part of a name finds nobody. Criteria are joined by AND. A quote is taken literally.
// Members outside the sub-owner are hidden. An empty sub-owner, or no criterion at all, finds
// nobody.
TEST_F(MemberSearchTest, EveryGivenCriterionMustMatchExactly) {
    const SearchCase cases[] = {
        {"card number", {{kCard, "80000002"}}, "TC001", "1002"},
        {"member id", {{kId, "1003"}}, "TC001", "1003"},
        {"member id compared as text", {{kId, "01003"}}, "TC001", ""},
        {"member id that is no number", {{kId, "abc"}}, "TC001", ""},
        {"name", {{kName, "孙丽"}}, "TC001", "1001"},
        {"part of a name", {{kName, "孙"}}, "TC001", ""},
        {"document number", {{kDocNumber, "E12345678"}}, "TC001", "1003"},
        {"document type", {{kDocType, "02"}}, "TC001", "1003"},
        {"telephone shared by three", {{kTel, "01065550100"}}, "TC001", "1001 1002 1003"},
        {"mobile", {{kMobile, "13800000004"}}, "TC001", "1004"},
        {"criteria are joined by and", {{kTel, "01065550100"}, {kMobile, "13800000002"}}, "TC001", "1002"},
        {"and with a criterion that fails", {{kTel, "01065550100"}, {kMobile, "13800000004"}}, "TC001", ""},
        {"document type and number", {{kDocType, "01"}, {kDocNumber, "E12345678"}}, "TC001", ""},
        {"a quote in a criterion", {{kCard, "80000001' OR '1'='1"}}, "TC001", ""},
        {"a quote in the sub-owner", {{kCard, "80000001"}}, "TC001' OR '1'='1", ""},
        {"another centre's member is hidden", {{kMobile, "13800000005"}}, "TC001", ""},
        {"... and found by its own centre", {{kMobile, "13800000005"}}, "TC002", "1005"},
        {"no sub-owner finds nobody", {{kCard, "80000001"}}, "", ""},
        {"every criterion empty", {}, "TC001", ""},
    };
    // SCOPED_TRACE puts the case label on any failure, so the failing row of the table can be told
    // apart.
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The result's MEMBER_IDs are joined in row order and compared with the expected list.
        EXPECT_EQ(Column(Find(c.search, c.subOwner), "MEMBER_ID"), c.found);
    }
}

// Every call here must throw ServerError before any search runs: an unknown user, the disabled
// user chenj, zhangw under node "09", and a string that is no context at all.
TEST_F(MemberSearchTest, AnUnknownOrDisabledOperatorIsRefused) {
    EXPECT_THROW(Find({{kCard, "80000001"}}, "TC001", "nobody"), ServerError);
    EXPECT_THROW(Find({{kCard, "80000001"}}, "TC001", "chenj"), ServerError);  // disabled
    EXPECT_THROW(server_->GetUserInfo(ContextOf("zhangw", "09"), "", "80000001", "", "", "", "", "", "TC001"),
                 ServerError);
    EXPECT_THROW(server_->GetUserInfo("not a context", "", "80000001", "", "", "", "", "", "TC001"), ServerError);
}

TEST_F(MemberSearchTest, TheRowCarriesTheColumnsTheMemberSystemReads) {
    // Each entry gives a field name, its type and its size. Numeric fields carry size 0.
    const std::vector<FieldShape> shape = {
        {"MEMBER_ID", FieldType::Integer, 0},
        {"MEMBER_CARD_NO", FieldType::String, 32},
        {"STATUS", FieldType::String, 1},
        {"FULL_NAME", FieldType::String, 64},
        {"MEMBER_CLASS_ID", FieldType::String, 16},
        {"MEMBER_CLASS_NAME", FieldType::String, 64},
        {"MEMBER_CARD_CLASS_ID", FieldType::String, 16},
        {"MEMBER_CARD_CLASS_NAME", FieldType::String, 64},
        {"Certificate_Type", FieldType::String, 8},
        {"id_no", FieldType::String, 32},
        {"tel_no", FieldType::String, 24},
        {"mobile_no", FieldType::String, 24},
        {"contact_address", FieldType::String, 128},
        {"register_email", FieldType::String, 64},
        {"balance", FieldType::Float, 0},
        {"recharge_rate", FieldType::Float, 0},
        {"Points", FieldType::String, 16},
        {"group_code", FieldType::String, 5},
        {"pay_password", FieldType::String, 32},
        {"is_one_card", FieldType::String, 1},
        {"pointsrewardrate", FieldType::Float, 0},
        {"consume_money", FieldType::Float, 0},
        {"cardstatus", FieldType::String, 2},
    };
    // Three members share this telephone, and they come back in id order 1001, 1002, 1003. So row
    // 1 below is 1002 and row 2 is 1003.
    const DataPacket three = Find({{kTel, "01065550100"}});
    ExpectFields(three, shape);
    // An empty answer has the same fields, so a dataset can load it.
    ExpectFields(Find({}), shape);

    // ASSERT stops the test here, so the row indexes below never run past the end.
    ASSERT_EQ(three.rows.size(), 3u);
    EXPECT_EQ(Cell(three, 1, "MEMBER_ID"), Variant(std::int64_t{1002}));
    EXPECT_EQ(Text(three, 1, "MEMBER_CARD_NO"), "80000002");
    EXPECT_EQ(Text(three, 1, "STATUS"), "1");
    EXPECT_EQ(Text(three, 1, "FULL_NAME"), "王芳");
    EXPECT_EQ(Text(three, 1, "MEMBER_CLASS_ID"), "2");
    EXPECT_EQ(Text(three, 1, "MEMBER_CLASS_NAME"), "银卡会员");
    EXPECT_EQ(Text(three, 1, "MEMBER_CARD_CLASS_ID"), "01");
    EXPECT_EQ(Text(three, 1, "MEMBER_CARD_CLASS_NAME"), "储值卡");
    EXPECT_EQ(Text(three, 1, "Certificate_Type"), "01");
    EXPECT_EQ(Text(three, 1, "id_no"), "110101198502020022");
    EXPECT_EQ(Text(three, 1, "mobile_no"), "13800000002");
    // The balance is a floating value, not text. It is the 350.5 that the charge tests see for
    // card 80000002.
    EXPECT_EQ(Cell(three, 1, "balance"), Variant(350.5));
    // Compared through AsNumber, so any numeric Variant holding 1 passes.
    EXPECT_EQ(Cell(three, 1, "recharge_rate").AsNumber(), 1.0);
    // Points is a string field, so the expected value is the text "300".
    EXPECT_EQ(Cell(three, 1, "Points"), Variant("300"));
    EXPECT_EQ(Text(three, 1, "group_code"), "TC001");
    // The stored hash is the MD5 hex of the demo PIN for that card. This is the value the charge
    // tests read and send back as the password.
    EXPECT_EQ(Text(three, 1, "pay_password"), Md5Hex(testing::DemoCardPin("80000002")));
    EXPECT_EQ(Text(three, 1, "is_one_card"), "t");
    EXPECT_EQ(Text(three, 1, "cardstatus"), "2");

    // A points card: no stored value, no points yet.
    EXPECT_EQ(Text(three, 2, "MEMBER_CARD_CLASS_NAME"), "积分卡");
    // Row 2 is member 1003, a points card, whose recharge rate is 0.
    EXPECT_EQ(Cell(three, 2, "recharge_rate").AsNumber(), 0.0);
    EXPECT_EQ(Text(three, 2, "Points"), "");
    EXPECT_EQ(Text(three, 2, "is_one_card"), "f");

    // An invalid member with a card reported lost is still found.
    const DataPacket lost = Find({{kCard, "80000004"}});
    // A member with STATUS 0 and cardstatus 3 is still returned; the search itself does not filter
    // on either.
    ASSERT_EQ(lost.rows.size(), 1u);
    EXPECT_EQ(Text(lost, 0, "STATUS"), "0");
    EXPECT_EQ(Text(lost, 0, "cardstatus"), "3");
    EXPECT_EQ(Cell(lost, 0, "balance"), Variant(500.0));
}

// --- consumption posts ---------------------------------------------------------------

class ConsumptionTest : public OrderTest {
protected:
    // Locks and settles `seats` seats of La Traviata in cash, for `member` of
    // class `memberClass` under the member policy; the order code.
    std::string MemberSale(const std::string& context, std::int64_t member, const std::string& memberClass,
                           int seats = 1) {
        // Lock returns an empty code when the seats could not be locked. Throwing here stops the
        // caller from settling a missing order.
        const std::string code = Lock(context, "P0000001", "H1", FreeSeats("P0000001", "H1", seats));
        if (code.empty()) throw std::runtime_error("the seats could not be locked");
        DataPacket order = PricedOrder(code);
        // Sets MemberID, MEMBERCLASSID and sale class SC08 in the head row, so the order counts
        // under the member policy that the purchase-limit queries read.
        SetHead(order, "MemberID", member);
        SetHead(order, "MEMBERCLASSID", memberClass);
        SetHead(order, "SALECLASSCODE", "SC08");
        // The member policy takes 90 of the list price, to whole yuan.
        DataPacket& levels = *order.rows.at(0).values.at(static_cast<std::size_t>(order.FieldIndex("qryDiscount"))).GetDataSet();
        // Finds each column's index in the level rows by name. The result is cast to size_t so it
        // can be used with at().
        auto at = [&levels](const char* f) { return static_cast<std::size_t>(levels.FieldIndex(f)); };
        double due = 0;
        for (PacketRow& row : levels.rows) {
            // The unit price is kept unrounded here. For example, a PRICE of 1280 gives 1152, and
            // two seats give TOTALPRICE 2304.
            const double unit = row.values.at(at("PRICE")).AsNumber() * 0.9;
            // The total is rounded from the unrounded unit times the seat count. So TOTALPRICE can
            // differ from TICKETPRICE × SEATAMOUNT when the unit has a fraction.
            const double total = std::nearbyint(unit * static_cast<double>(row.values.at(at("SEATAMOUNT")).GetInt()));
            row.values.at(at("TICKETPRICE")) = Variant(std::nearbyint(unit));
            row.values.at(at("TOTALPRICE")) = Variant(total);
            due += total;
        }
        // RECEIVABLES must equal the sum of the level totals, because the single pay line below
        // pays exactly that sum.
        SetHead(order, "RECEIVABLES", due);
        // Settles with one pay line of mode "X" for the whole amount due.
        const int result =
            server_->SaleAccount(context, SettleParams({code}), order, DataPacket(), PayLines({{"X", due}}));
        // Any answer other than 1 throws. Callers may then treat the returned code as an accounted
        // member order.
        if (result != 1) throw std::runtime_error("settlement answered " + std::to_string(result));
        return code;
    }

    // Writes a head field of the first row. The at() calls check the bounds of both the row and
    // the value index.
    static void SetHead(DataPacket& order, const std::string& field, Variant value) {
        order.rows.at(0).values.at(static_cast<std::size_t>(order.FieldIndex(field))) = std::move(value);
    }

    // The box office posts the order packet it holds.
    int PostFromBoxOffice(const std::string& context, const std::string& code, const std::string& text) {
        // Uses the packet kept in created_ for this code when there is one. Otherwise it builds a
        // bare packet that only carries the order code.
        DataPacket order = created_.count(code) ? created_.at(code) : EmptyOrder(code);
        return server_->ComsumeInfoPost(order, text, context);
    }

    // Builds the smallest packet the post accepts: one ORDERCODE string field and one Unchanged
    // row holding the code.
    DataPacket EmptyOrder(const std::string& code) {
        DataPacket order;
        order.fields.push_back(FieldDef{"ORDERCODE", FieldType::String, 10, false, {}});
        order.rows.push_back({RowKind::Unchanged, {Variant(code)}, {}});
        return order;
    }

    // Dump prints one line per row, with the columns separated by "|", which is the format the
    // expected strings use.
    std::string Consumption(const std::string& code) {
        return Dump(file_,
                    "SELECT NODECODE, MEMBER_ID, CONSUMESOURCE, POSTGROUP, POSTUSER, CONSUMEINFO FROM "
                    "QOR_MEMBER_CONSUME WHERE ORDERCODE = '" + code + "'");
    }

    // CRLF-separated key=value lines. The post stores them unchanged in CONSUMEINFO.
    const std::string text_ = "MC_MemberID=1001\r\nMC_Creater=zhangw\r\nMC_OrderSource=O\r\nMC_ProductGroup=DF001\r\n";
};

TEST_F(ConsumptionTest, APostIsStoredOnceAndARepeatedPostReplacesIt) {
    // A member sale of two seats for member 1001 of class 1, made by the clerk.
    const std::string code = MemberSale(clerk_, 1001, "1", 2);
    EXPECT_EQ(PostFromBoxOffice(clerk_, code, text_), 1);
    // The stored row reads node 01, member 1001, source B (box office), group BO001, user zhangw,
    // and the text exactly as sent.
    EXPECT_EQ(Consumption(code), "01|1001|B|BO001|zhangw|" + text_ + "\n");
    // Dump shows NULL as "<null>", so this checks that the post time was filled in.
    EXPECT_NE(Value("SELECT POSTTIME FROM QOR_MEMBER_CONSUME WHERE ORDERCODE = '" + code + "'"), "<null>");

    // Order handling posts the same order again: one row, the later text.
    const std::string again = "MC_MemberID=1001\r\nMC_Creater=liuy\r\nMC_bPost=1\r\n";
    // The order-handling route, called from the street context, stores source H and group BO002.
    EXPECT_EQ(server_->ComsumeInfoPost_OrderHandle(street_, code, again), 1);
    EXPECT_EQ(Consumption(code), "01|1001|H|BO002|liuy|" + again + "\n");
    // The count covers the whole table, so the second post replaced the first row and did not add
    // another.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_MEMBER_CONSUME"), "1");
}

TEST_F(ConsumptionTest, AnIssuedOrderTakesAPostAndTheOrderCodeComesFromThePacket) {
    const std::string code = MemberSale(clerk_, 1002, "2");
    // The order's only seat code, needed to issue its ticket.
    const std::int64_t seat = std::stoll(Value("SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE ORDERCODE = '" + code + "'"));
    ASSERT_EQ(server_->OutputTicket(clerk_, seat, "1", "N", "SC08", "P0000001").rows.size(), 1u);
    ASSERT_TRUE(server_->TicketPrinted(clerk_, code, seat));
    // Once the ticket is issued the order has status O. The post below must still accept it.
    ASSERT_EQ(Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = '" + code + "'"), "O");

    // The packet's ORDERCODE names the order, whatever the consumption text says.
    EXPECT_EQ(server_->ComsumeInfoPost(EmptyOrder(code), "MC_OrderCode=X0000000\r\n", clerk_), 1);
    // The doubled newline is the text's own trailing CRLF followed by Dump's row end.
    EXPECT_EQ(Consumption(code), "01|1002|B|BO001|zhangw|MC_OrderCode=X0000000\r\n\n");
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_MEMBER_CONSUME WHERE ORDERCODE = 'X0000000'"), "0");
}

// Declared ahead because RefusedPost's std::function takes a reference to this class before the
// class is defined.
class ConsumptionRefusalTest;

// One refused post: a label, a maker that returns the order code, and which node posts it.
struct RefusedPost {
    const char* label;
    // Makes the order; its code.
    std::function<std::string(ConsumptionRefusalTest&)> make;
    // When true, the test adds node 02 with its own user and posts from there.
    bool otherNode = false;  // posted by an operator of node "02"
};

// The using declarations make the protected helpers public, so the lambdas in kRefusedPosts, which
// are not members, can call them.
class ConsumptionRefusalTest : public ConsumptionTest, public ::testing::WithParamInterface<RefusedPost> {
public:
    using ConsumptionTest::Lock;
    using ConsumptionTest::MemberSale;
    using ConsumptionTest::clerk_;
    using ConsumptionTest::FreeSeats;
    using ConsumptionTest::server_;
    using ConsumptionTest::SoldOrder;

    // Gives the lambdas the test file, so they can run SQL directly.
    const std::string& File() const { return file_; }
    // Names member 1001 in the order, past the server; the code.
    std::string OfMember(const std::string& code) {
        // Writes member 1001 of class 1 straight into the order row, skipping settlement. The
        // order's status is then the only reason for a refusal. Returns the code so calls can be
        // chained.
        DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET MEMBERID = 1001, MEMBERCLASSID = '1' WHERE ORDERCODE = '" +
                              code + "'");
        return code;
    }
};

// Lets gtest print a parameter by its label.
std::ostream& operator<<(std::ostream& os, const RefusedPost& c) { return os << c.label; }

const RefusedPost kRefusedPosts[] = {
    // Orders not accounted, given a member so that only their state refuses them.
    {"held order", [](ConsumptionRefusalTest& r) {
         // Locked but never settled.
         return r.OfMember(r.Lock(r.clerk_, "P0000001", "H1", r.FreeSeats("P0000001", "H1", 1)));
     }},
    {"booked order", [](ConsumptionRefusalTest& r) {
         // The final true makes Lock book the order rather than hold it.
         return r.OfMember(r.Lock(r.clerk_, "P0000001", "H1", r.FreeSeats("P0000001", "H1", 1), true));
     }},
    {"order being paid", [](ConsumptionRefusalTest& r) {
         const std::string code = r.OfMember(r.Lock(r.clerk_, "P0000001", "H1", r.FreeSeats("P0000001", "H1", 1)));
         // Forces status P, standing for an order being paid, directly in the table.
         DirectExec(r.File(), "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'P' WHERE ORDERCODE = '" + code + "'");
         return code;
     }},
    {"cancelled order", [](ConsumptionRefusalTest& r) {
         const std::string code = r.Lock(r.clerk_, "P0000001", "H1", r.FreeSeats("P0000001", "H1", 1));
         // The seats are released before the member is attached. Otherwise the order would not be
         // cancelled when the post arrives.
         if (!r.server_->ReleaseSeat(r.clerk_, code)) throw std::runtime_error("not released");
         return r.OfMember(code);
     }},
    {"accounted order without member", [](ConsumptionRefusalTest& r) {
         // Accounted normally, but it names no member, so the missing member is what refuses it.
         return r.SoldOrder(r.clerk_, "P0000001", "H1", 1);
     }},
    {"member id 0", [](ConsumptionRefusalTest& r) {
         // Settled under the member policy, but with member id 0.
         return r.MemberSale(r.clerk_, 0, "1");
     }},
    {"unknown order", [](ConsumptionRefusalTest&) { return std::string("01ZZZZZZ"); }},
    {"no order code", [](ConsumptionRefusalTest&) { return std::string(); }},
    {"order of another node", [](ConsumptionRefusalTest& r) {
         // A valid accounted member order of node 01. Only the node of the poster makes it
         // refused.
         return r.MemberSale(r.clerk_, 1001, "1");
     }, true},
};

TEST_P(ConsumptionRefusalTest, AnswersZeroAndStoresNothing) {
    const RefusedPost& c = GetParam();
    // The maker runs on this fixture, so it uses the file and contexts prepared for the test.
    const std::string code = c.make(*this);
    std::string poster = clerk_;
    if (c.otherNode) {
        // A node of its own with a box office of the same group code.
        DirectExec(file_,
                   "INSERT INTO QOR_NODE (NodeCode, CName) VALUES ('02', '西城剧场');"
                   "INSERT INTO QOR_GROUP (NodeCode, GroupCode, CName, GroupType, OwnerCode, ISVALID) "
                   "VALUES ('02', 'BO001', '西城售票处', 'S', 'BO001', 'Y');"
                   "INSERT INTO QOR_USER (UserCode, UserId, NodeCode, GroupCode, CName, UserLevel, ISVALID) "
                   "VALUES ('qianx', 2001, '02', 'BO001', '钱晓', 'G', 'Y');");
        // Gives the new user the demo password before a context is made for it under node 02.
        server_->SetPassword("qianx", kDemoPassword);
        poster = ContextOf("qianx", "02");
    }
    // Both posting routes must answer 0 for every case.
    EXPECT_EQ(PostFromBoxOffice(poster, code, text_), 0);
    EXPECT_EQ(server_->ComsumeInfoPost_OrderHandle(poster, code, text_), 0);
    // Neither refused call may leave a row in the table.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_MEMBER_CONSUME"), "0");
}

INSTANTIATE_TEST_SUITE_P(Orders, ConsumptionRefusalTest, ::testing::ValuesIn(kRefusedPosts));

TEST_F(ConsumptionTest, APacketWithoutAnOrderAndAnUnknownOperatorStoreNothing) {
    const std::string code = MemberSale(clerk_, 1001, "1");
    DataPacket deleted = EmptyOrder(code);
    // A Deleted row does not count as naming an order, even though it carries the code.
    deleted.rows[0].kind = RowKind::Deleted;  // a deleted row names no order
    EXPECT_EQ(server_->ComsumeInfoPost(deleted, text_, clerk_), 0);
    // A packet with no rows names no order either.
    EXPECT_EQ(server_->ComsumeInfoPost(DataPacket(), text_, clerk_), 0);
    // An unknown operator throws rather than answering 0. The same holds for the disabled operator
    // below.
    EXPECT_THROW(server_->ComsumeInfoPost(EmptyOrder(code), text_, ContextOf("nobody")), ServerError);
    EXPECT_THROW(server_->ComsumeInfoPost_OrderHandle(ContextOf("chenj"), code, text_), ServerError);
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_MEMBER_CONSUME"), "0");
}

// --- member statements through the pipe -------------------------------------------------

TEST_F(ConsumptionTest, TheMemberSettingsAndIdentityTypesAreReadableThroughThePipe) {
    // The query text ends in "AND " so each call appends its own last condition.
    const std::string settings =
        "SELECT WSDL_ADDR, SOAP_ADDR, COMMERCIAL, PASSWORDKEY, CONNECTJEXBYDB FROM QOR_SOAPSERVER_ADDRESS "
        "WHERE NODECODE = ? AND ADDRESSTYPE = ? AND ";
    // No row for the ticket centre itself, so the default row serves.
    EXPECT_TRUE(server_->GetData(clerk_, settings + "GROUPCODE = ?", {"01", "G", "TC001"}).rows.empty());
    // The ISDEFAULT row is the one that serves when a ticket centre has no row of its own.
    const DataPacket row = server_->GetData(clerk_, settings + "ISDEFAULT = ?", {"01", "G", "Y"});
    ASSERT_EQ(row.rows.size(), 1u);
    EXPECT_EQ(Text(row, 0, "WSDL_ADDR"), "http://127.0.0.1:8089/services/TicketManage?wsdl");
    EXPECT_EQ(Text(row, 0, "SOAP_ADDR"), "http://127.0.0.1:8089/services/TicketManage");
    EXPECT_EQ(Text(row, 0, "COMMERCIAL"), "");
    EXPECT_EQ(Text(row, 0, "PASSWORDKEY"), "");
    EXPECT_EQ(Text(row, 0, "CONNECTJEXBYDB"), "Y");
    // Address type W has no default row on node 01.
    EXPECT_TRUE(server_->GetData(clerk_, settings + "ISDEFAULT = ?", {"01", "W", "Y"}).rows.empty());

    const DataPacket types = server_->GetData(
        clerk_,
        "SELECT IDENTTYPEID, IDENTTYPENAME, CERTIFICATETYPE FROM QOR_MEMBER_IDENTTYPE WHERE NODECODE = ? "
        "ORDER BY IDENTTYPEID",
        {"01"});
    // Six identity types, returned in id order.
    EXPECT_EQ(Column(types, "IDENTTYPEID"), "1 2 3 4 5 6");
    const DataPacket passport =
        server_->GetData(clerk_, "SELECT IDENTTYPEID FROM QOR_MEMBER_IDENTTYPE WHERE CERTIFICATETYPE = ?", {"02"});
    EXPECT_EQ(Column(passport, "IDENTTYPEID"), "2");
}

TEST_F(ConsumptionTest, PurchaseLimitsAndBoughtCountsAreReadableThroughThePipe) {
    const std::string limit =
        "SELECT MAX_NUM FROM qor_product_member_limit WHERE nodecode = ? AND productcode = ? AND saleclasscode = ? "
        "AND member_class_id = ?";
    // Class 1 may buy 4 seats of P0000001 under SC08, and class 2 may buy 2. Class 3 and product
    // P0000002 have no limit row.
    EXPECT_EQ(Column(server_->GetData(clerk_, limit, {"01", "P0000001", "SC08", "1"}), "MAX_NUM"), "4");
    EXPECT_EQ(Column(server_->GetData(clerk_, limit, {"01", "P0000001", "SC08", "2"}), "MAX_NUM"), "2");
    EXPECT_TRUE(server_->GetData(clerk_, limit, {"01", "P0000001", "SC08", "3"}).rows.empty());
    EXPECT_TRUE(server_->GetData(clerk_, limit, {"01", "P0000002", "SC08", "1"}).rows.empty());

    // SUM over no matching rows still gives one row with NULL, which Text shows as "".
    const std::string sold = "SELECT SUM(o.SEATCOUNT) AS SEATCOUNT FROM QOR_ORDER_SHOW o ";
    const std::string member =
        "WHERE o.NodeCode = ? AND o.MEMBERCLASSID = ? AND o.MEMBERID = ? AND o.productcode = ? "
        "AND o.saleclasscode = ? ";
    // Only orders in these statuses count as bought, so a cancelled order is left out.
    const std::string statuses = "AND o.OrderStatus IN ('A', 'B', 'O', 'N', 'R')";
    // Orders not created by RVJAX, counted when their creating group is the centre or is owned by
    // it.
    const std::string viaCentre = sold +
                                  "LEFT JOIN QOR_GROUP g ON g.NodeCode = o.NodeCode AND o.CreateGroup = g.GroupCode " +
                                  member + "AND o.CreateGroup <> 'RVJAX' AND (g.OwnerCode = ? OR g.GroupCode = ?) " +
                                  statuses;
    // Orders created by RVJAX, counted when the product's place group or creating group matches
    // the centre.
    const std::string viaPartner = sold +
                                   "LEFT JOIN QOR_PRODUCT p ON p.NodeCode = o.NodeCode AND p.ProductCode = o.ProductCode " +
                                   member + "AND o.CreateGroup = 'RVJAX' AND (p.PlaceGroup = ? OR p.CreateGroup = ?) " +
                                   statuses;
    // The values follow the placeholders in order: node, member class, member, product, sale
    // class, then the centre code twice.
    const std::vector<Variant> gold{"01", "1", 1001, "P0000001", "SC08", "TC001", "TC001"};

    // Nothing bought yet: the sum is empty.
    EXPECT_EQ(Text(server_->GetData(clerk_, viaCentre, gold), 0, "SEATCOUNT"), "");

    // Two seats for member 1001 from the clerk and one from the street point make 3. Member 1002's
    // seat is not counted.
    MemberSale(clerk_, 1001, "1", 2);
    MemberSale(street_, 1001, "1", 1);
    MemberSale(clerk_, 1002, "2", 1);  // another member
    // A cancelled order of the member does not count.
    const std::string cancelled = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 3));
    // Released first, then made to look like a member order of 1001. Its status alone keeps it out
    // of the sum.
    ASSERT_TRUE(server_->ReleaseSeat(clerk_, cancelled));
    DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET MEMBERID = 1001, MEMBERCLASSID = '1', SALECLASSCODE = 'SC08' "
                      "WHERE ORDERCODE = '" + cancelled + "'");

    const DataPacket centre = server_->GetData(clerk_, viaCentre, gold);
    ASSERT_EQ(centre.rows.size(), 1u);
    // The sum is 2 + 1 = 3, so the street point's sale counts under TC001 too.
    EXPECT_EQ(Cell(centre, 0, "SEATCOUNT").AsNumber(), 3.0);
    // None of these orders was created by RVJAX, so the partner query finds none.
    EXPECT_EQ(Text(server_->GetData(clerk_, viaPartner, gold), 0, "SEATCOUNT"), "");

    // The booked amount of call-centre bookings.
    const std::string booked =
        "SELECT SUM(o.RECEIVABLES) AS TotalMoney FROM QOR_ORDER_SHOW o "
        "LEFT JOIN QOR_GROUP g ON g.NodeCode = o.NodeCode AND o.CreateGroup = g.GroupCode "
        "WHERE o.NodeCode = ? AND o.MemberID = ? AND (g.OwnerCode = ? OR g.GroupCode = ?) "
        "AND o.OrderStatus = 'B' AND o.OrderFrom = '2'";
    // Booked through Lock, then forced below to status B, source 2, member 1001 and a receivable
    // of 380.
    const std::string booking = Lock(clerk_, "P0000001", "H1", FreeSeats("P0000001", "H1", 1), true);
    DirectExec(file_, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'B', ORDERFROM = '2', MEMBERID = 1001, "
                      "RECEIVABLES = 380 WHERE ORDERCODE = '" + booking + "'");
    const DataPacket amount = server_->GetData(clerk_, booked, {"01", 1001, "TC001", "TC001"});
    ASSERT_EQ(amount.rows.size(), 1u);
    // Only this booking has status B and OrderFrom 2, so the total is its 380.
    EXPECT_EQ(Cell(amount, 0, "TotalMoney").AsNumber(), 380.0);
}

}  // namespace
}  // namespace qor::platform
