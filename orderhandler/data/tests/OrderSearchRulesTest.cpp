// The search form's rules without Qt: validation, the condition it builds,
// the statement the condition gives, captions, the seat hint, the permission
// cache and the enable rules.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Clock.h"
#include "FakeServer.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerSearch.h"
#include "PermissionOnlyCore.h"
#include "SPOrderHandler.h"
#include "SaleTicketCore.h"

namespace qor {
namespace {

using platform::TSPOrderHandler;
using platform::Variant;
using T = EodrSearchConditionType;

class OrderSearchRules : public ::testing::Test {
protected:
    // Clears the server and the ticket-core factory that a test installed, then finalizes the
    // order handler, so the global state set by one test does not carry into the next.
    void TearDown() override {
        platform::SetServer(nullptr);
        platform::SetSaleTicketCoreFactory(nullptr);
        FinalizeOrderHandler();
    }

    // Installs a FakeServer that grants exactly the named privileges, then loads them into a fresh
    // handler through a fake context. Each call replaces the installed server, so a loop can build
    // a new privilege set for every case.
    TSPOrderHandler Privileges(std::set<std::string> granted) {
        auto server = std::make_shared<testing::FakeServer>();
        server->Granted = std::move(granted);
        platform::SetServer(server);
        TSPOrderHandler privileges;
        privileges.InitialGetPrivileges(testing::FakeContext("zhangw"), "2");
        return privileges;
    }

    // A search that passes every rule: a source, a creation window.
    static TOrderSearchFields Searchable() {
        // Sets a source text and code, marks source items as present, sets status B, and gives a
        // limited creation window of exactly one day; each case then changes only what it tests.
        TOrderSearchFields f;
        f.OrderFromText = "呼叫中心订单";
        f.OrderFromCode = "2";
        f.HasOrderFromItems = true;
        f.OrderStatusCode = "B";
        // The first member is the unlimited flag; false means the window is checked for order and
        // used in the condition.
        f.CreateTime = {false, EncodeDateTime(2026, 6, 14, 10, 0, 0), EncodeDateTime(2026, 6, 15, 10, 0, 0)};
        return f;
    }
};

// The source and performance rules stop at the first; a reversed window is
// refused as the reports refuse it; the operator's own rules come all at once.
TEST_F(OrderSearchRules, ValidationStopsAtTheFirstFailingRule) {
    // Each case holds the privileges to grant, a change applied to the passing search, and the
    // expected refusal type and message; an empty type means the search must pass.
    struct Case {
        const char* name;
        std::set<std::string> granted;
        void (*change)(TOrderSearchFields&);
        std::optional<T> type;
        const char* message;
    };
    const std::set<std::string> all{"MustHaveNameInSearch", "MustHavePhoneOrCellPhoneInSearch",
                                    "MustHaveIDNumberInSearch"};
    // The rules run in order: source, then performance, then reversed windows, then the operator's
    // rules. So the first case, with every rule granted and nothing typed, reports only the source
    // message.
    const Case cases[] = {
        {"no source text, everything else missing too", all,
         [](TOrderSearchFields& f) { f.OrderFromText.clear(), f.CreateTime.Unlimited = true; }, T::EOrderFromRequired,
         "订单来源为空，无法查询相关的订单信息，请于管理员联系！"},
        {"both windows unlimited, no performance", all,
         [](TOrderSearchFields& f) { f.CreateTime.Unlimited = true; }, T::EProductRequired, "演出信息为空，请选择演出！"},
        {"both windows unlimited, a performance chosen", {},
         [](TOrderSearchFields& f) { f.CreateTime.Unlimited = true, f.ProductCodes = {"P0000001"}; }, std::nullopt, ""},
        {"only the handling window set", {},
         [](TOrderSearchFields& f) { f.CreateTime.Unlimited = true, f.HandlerTime.Unlimited = false; }, std::nullopt, ""},
        {"creation window ending before it starts", {},
         [](TOrderSearchFields& f) { std::swap(f.CreateTime.From, f.CreateTime.To); }, T::ERangeReversed,
         "创建时间：起始时间不可以晚于结束时间!"},
        {"handling window ending before it starts", all,
         [](TOrderSearchFields& f) {
             // The handling window ends one second before it starts, and that is enough to be
             // refused; equal ends, as in the one-instant case, pass.
             f.HandlerTime = {false, EncodeDateTime(2026, 6, 15, 10, 0, 0), EncodeDateTime(2026, 6, 15, 9, 59, 59)};
         },
         T::ERangeReversed, "处理时间：起始时间不可以晚于结束时间!"},
        {"expiry window ending before it starts", {},
         [](TOrderSearchFields& f) { f.ExpiryDate = {false, EncodeDate(2026, 6, 16), EncodeDate(2026, 6, 15)}; },
         T::ERangeReversed, "到期日期：起始时间不可以晚于结束时间!"},
        {"a reversed window left unlimited", {},
         [](TOrderSearchFields& f) { f.HandlerTime = {true, EncodeDate(2026, 6, 16), EncodeDate(2026, 6, 15)}; },
         std::nullopt, ""},
        {"a window of one instant", {},
         [](TOrderSearchFields& f) { f.CreateTime.To = f.CreateTime.From; }, std::nullopt, ""},
        {"a name required, blanks typed", {"MustHaveNameInSearch"}, [](TOrderSearchFields& f) { f.Name = "  "; },
         T::ECustomerNameRequired, "订单详细查询检索条件必须包含顾客姓名！"},
        {"everything required, nothing given: told at once", all, [](TOrderSearchFields&) {},
         T::ECustomerNameRequired,
         "订单详细查询检索条件必须包含顾客姓名！\n订单详细查询检索条件必须包含顾客电话或手机！\n"
         "订单详细查询检索条件必须包含顾客证件信息！"},
        {"a name not required", {}, [](TOrderSearchFields&) {}, std::nullopt, ""},
        {"a phone required, blanks in both", all,
         [](TOrderSearchFields& f) { f.Name = "王小明", f.Telephone = " ", f.CellPhone = ""; },
         T::EPhoneOrCellPhoneRequired, "订单详细查询检索条件必须包含顾客电话或手机！\n订单详细查询检索条件必须包含顾客证件信息！"},
        {"a phone required, a cellphone given", {"MustHavePhoneOrCellPhoneInSearch"},
         [](TOrderSearchFields& f) { f.CellPhone = "13812345678"; }, std::nullopt, ""},
        {"a certificate required, number without type: the type is named", all,
         [](TOrderSearchFields& f) { f.Name = "王小明", f.Telephone = "1", f.CertificateNo = "E1"; }, T::EIDRequired,
         "订单详细查询检索条件必须包含顾客证件类型！"},
        {"a certificate required, number without type, a name missing too", all,
         [](TOrderSearchFields& f) { f.Telephone = "1", f.CertificateNo = "E1"; }, T::ECustomerNameRequired,
         "订单详细查询检索条件必须包含顾客姓名！\n订单详细查询检索条件必须包含顾客证件类型！"},
        {"a certificate required, type without number", {"MustHaveIDNumberInSearch"},
         [](TOrderSearchFields& f) { f.CertificateTypeCode = "02"; }, T::EIDRequired,
         "订单详细查询检索条件必须包含顾客证件信息！"},
        {"everything required and given", all,
         [](TOrderSearchFields& f) {
             // A type code and a number together satisfy the certificate rule, and a telephone
             // alone satisfies the phone-or-cellphone rule.
             f.Name = "王小明", f.Telephone = "1", f.CertificateTypeCode = "02", f.CertificateNo = "E1";
         },
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSPOrderHandler privileges = Privileges(c.granted);
        TOrderSearchFields f = Searchable();
        c.change(f);
        try {
            // Returning normally means the search passed; a refusal arrives as an
            // EodrSearchCondition.
            ValidateOrderSearch(f, privileges);
            EXPECT_FALSE(c.type) << "passed";
        } catch (const EodrSearchCondition& e) {
            // ASSERT ends the whole test on an unexpected refusal, so the remaining cases are
            // skipped. Type holds the first failing rule, while what() joins the messages of all
            // failing operator rules with newlines.
            ASSERT_TRUE(c.type) << "refused: " << e.what();
            EXPECT_EQ(e.Type, *c.type);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(OrderSearchRules, TheConditionFromTheFields) {
    // The first value becomes LoginUserLevel. The second becomes ScopeGroupCode for own-group and
    // every-group searches, and the third becomes ScopeGroupCode for the sub-owner scope.
    const TOrderSearchLogin login{"G", "BO001", "TC001"};
    struct Case {
        const char* name;
        std::set<std::string> granted;
        void (*change)(TOrderSearchFields&);
        void (*check)(const TOrderHandlerSearchCondition&);
    };
    // Only web orders (source 3) have their status translated: B becomes N, C becomes U, and R is
    // kept. Call-centre statuses are sent unchanged.
    const Case cases[] = {
        {"web 未处理 is sent as N", {},
         [](TOrderSearchFields& f) { f.OrderFromCode = "3", f.OrderStatusCode = "B"; },
         [](const TOrderHandlerSearchCondition& c) { EXPECT_EQ(c.OrderFrom + c.OrderStatus, "3N"); }},
        {"web 已取消 is sent as U", {},
         [](TOrderSearchFields& f) { f.OrderFromCode = "3", f.OrderStatusCode = "C"; },
         [](const TOrderHandlerSearchCondition& c) { EXPECT_EQ(c.OrderStatus, "U"); }},
        {"web 已支付 stays R", {},
         [](TOrderSearchFields& f) { f.OrderFromCode = "3", f.OrderStatusCode = "R"; },
         [](const TOrderHandlerSearchCondition& c) { EXPECT_EQ(c.OrderStatus, "R"); }},
        {"call-centre 未处理 stays B", {}, [](TOrderSearchFields&) {},
         [](const TOrderHandlerSearchCondition& c) { EXPECT_EQ(c.OrderFrom + c.OrderStatus, "2B"); }},
        {"no source to choose", {}, [](TOrderSearchFields& f) { f.HasOrderFromItems = false, f.OrderFromCode = ""; },
         [](const TOrderHandlerSearchCondition& c) {
             // With no source items the code becomes -1, but the source still counts as given, so
             // the statement still emits its ORDERFROM clause.
             EXPECT_EQ(c.OrderFrom, "-1");
             EXPECT_FALSE(c.NoOrderFrom);
         }},
        {"nothing typed", {}, [](TOrderSearchFields&) {},
         [](const TOrderHandlerSearchCondition& c) {
             // Fields left blank in the passing search set their No flag, which drops their
             // clauses. Status, source and creation window are always constrained.
             EXPECT_TRUE(c.NoProducts && c.NoCustomerType && c.NoName && c.NoTelephone && c.NoCellPhone &&
                         c.NoCertificate && c.NoEMail && c.NoMemberCard && c.NoHandlerTime && c.NoExpiryDate);
             EXPECT_FALSE(c.NoStatus || c.NoOrderFrom || c.NoCreateTime);
         }},
        {"everything typed", {},
         [](TOrderSearchFields& f) {
             // Two performances, every customer key, and limited handling and expiry windows; all
             // No flags must then be false.
             f.ProductCodes = {"P0000001", "P0000002"}, f.CustomerTypeCode = "3", f.Name = "王小明",
             f.Telephone = "021", f.CellPhone = "138", f.CertificateNo = "E1", f.MemberCardNo = "80000001",
             f.EMail = "a@x", f.HandlerTime = {false, EncodeDateTime(2026, 6, 1, 8, 30), EncodeDateTime(2026, 6, 2, 9)},
             f.ExpiryDate = {false, EncodeDateTime(2026, 6, 20, 13, 0), EncodeDateTime(2026, 6, 21, 14, 0)};
         },
         [](const TOrderHandlerSearchCondition& c) {
             EXPECT_FALSE(c.NoProducts || c.NoCustomerType || c.NoName || c.NoTelephone || c.NoCellPhone ||
                          c.NoCertificate || c.NoEMail || c.NoMemberCard || c.NoHandlerTime || c.NoExpiryDate);
             EXPECT_EQ(c.ProductCodes, (std::vector<std::string>{"P0000001", "P0000002"}));
             EXPECT_EQ(c.CustomerName + c.Telephone + c.CellPhone + c.CertificateNo + c.MemberCardNo + c.EMail,
                       "王小明021138E180000001a@x");
             // The creation window is copied with its time of day, unlike the expiry window.
             EXPECT_EQ(c.CreateTimeFrom, EncodeDateTime(2026, 6, 14, 10, 0, 0));
             EXPECT_EQ(c.HandlerTimeTo, EncodeDateTime(2026, 6, 2, 9));
             EXPECT_EQ(c.ExpiryDateFrom, EncodeDateTime(2026, 6, 20));  // dates alone
             EXPECT_EQ(c.ExpiryDateTo, EncodeDateTime(2026, 6, 21));
         }},
        {"member card -1 is no card", {}, [](TOrderSearchFields& f) { f.MemberCardNo = "-1"; },
         [](const TOrderHandlerSearchCondition& c) { EXPECT_TRUE(c.NoMemberCard); }},
        {"a certificate type alone is a certificate", {}, [](TOrderSearchFields& f) { f.CertificateTypeCode = "01"; },
         [](const TOrderHandlerSearchCondition& c) { EXPECT_FALSE(c.NoCertificate); }},
        {"own group", {}, [](TOrderSearchFields&) {},
         [](const TOrderHandlerSearchCondition& c) {
             // Scope 0 limits results to the login's own group, taken from the second login code;
             // without the edit right MayEditOthers stays false.
             EXPECT_EQ(c.GroupScope, 0);
             EXPECT_EQ(c.ScopeGroupCode, "BO001");
             EXPECT_EQ(c.LoginUserLevel, "G");
             EXPECT_FALSE(c.MayEditOthers);
         }},
        {"the sub-owner's groups", {"CanSeachSubOwnerGroupOrders", "CanEditOtherUserOrdersInfo"},
         [](TOrderSearchFields&) {},
         [](const TOrderHandlerSearchCondition& c) {
             // A negative scope selects the sub-owner's groups through the third login code. The
             // separate edit right alone sets MayEditOthers.
             EXPECT_LT(c.GroupScope, 0);
             EXPECT_EQ(c.ScopeGroupCode, "TC001");
             EXPECT_TRUE(c.MayEditOthers);
         }},
        {"every group", {"CanSeachOtherGroupOrders"}, [](TOrderSearchFields&) {},
         [](const TOrderHandlerSearchCondition& c) {
             // A positive scope means every group; ScopeGroupCode still carries the own group.
             EXPECT_GT(c.GroupScope, 0);
             EXPECT_EQ(c.ScopeGroupCode, "BO001");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSPOrderHandler privileges = Privileges(c.granted);
        TOrderSearchFields f = Searchable();
        c.change(f);
        c.check(BuildOrderSearchCondition(f, privileges, login));
    }
}

// --- the statements -----------------------------------------------------------------

std::string Tail(const TOrderSql& sql) {
    // Every search statement is the master statement followed by appended clauses. EXPECT rather
    // than ASSERT lets substr still run, so a mismatch is reported together with the tail.
    const std::string master = OrderMasterSql().Sql;
    EXPECT_EQ(sql.Sql.compare(0, master.size(), master), 0) << "the search does not start with the master statement";
    return sql.Sql.substr(master.size());
}

// Renders bound parameters for comparison. Strings appear as they are, date-times as '@' plus
// their days field only, and anything else as '?', all joined by '|'. An empty string leaves an
// empty slot: parameters '' and 'E1' give '|E1'. Because only days are shown, time of day is not
// compared through this text.
std::string Texts(const std::vector<Variant>& params) {
    std::string out;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Variant& v = params[i];
        out += i ? "|" : "";
        out += v.IsString() ? v.GetString() : v.IsDateTime() ? "@" + std::to_string(v.GetDateTime().days) : "?";
    }
    return out;
}

TEST(OrderSearchStatements, TheMasterStatementNeverReadsThePassword) {
    const std::string sql = OrderMasterSql().Sql;
    // The password column is replaced by an empty literal, and the client data come from the
    // masked table.
    EXPECT_NE(sql.find("'' AS ORDERPASSWORD"), std::string::npos);
    EXPECT_EQ(sql.find("o.ORDERPASSWORD"), std::string::npos);
    EXPECT_NE(sql.find("LEFT JOIN QOR_ORDER_CLIENT_MASKED c "), std::string::npos);
    // Without an ORDER BY, the searches can append their ' AND ...' clauses directly to the end of
    // the master text.
    EXPECT_EQ(sql.find("ORDER BY"), std::string::npos);
    EXPECT_TRUE(OrderMasterSql().Params.empty());
}

TEST(OrderSearchStatements, ByCodeAndByPasswordWithItsWindow) {
    const TOrderSql byCode = OrderSearchByCodeSql("C0000002");
    // The code is bound as the single parameter and never spliced into the text.
    EXPECT_EQ(Tail(byCode), " AND o.ORDERCODE = ?");
    EXPECT_EQ(Texts(byCode.Params), "C0000002");

    // With the clock fixed near midnight, the window runs from midnight 360 days before the
    // clock's day to the midnight that follows it. A later time on the same day therefore still
    // falls inside.
    ScopedClock clock(EncodeDateTime(2026, 6, 15, 23, 59, 30));
    // The quotes in the password reach only the first bound parameter; the statement text stays
    // the same.
    const TOrderSql byPassword = OrderSearchByPasswordSql("x' OR '1'='1");
    EXPECT_EQ(Tail(byPassword), " AND o.ORDERCODE IN (SELECT value FROM json_each(QOR_ORDERS_WHERE('ORDERPASSWORD', ?))) AND o.CREATETIME BETWEEN ? AND ?");
    ASSERT_EQ(byPassword.Params.size(), 3u);
    EXPECT_EQ(byPassword.Params[0], Variant("x' OR '1'='1"));
    EXPECT_EQ(byPassword.Params[1], Variant(EncodeDateTime(2025, 6, 20)));
    EXPECT_EQ(byPassword.Params[2], Variant(EncodeDateTime(2026, 6, 16)));
}

TEST(OrderSearchStatements, DetailedClausesInTheirFixedOrder) {
    // Every flag is false, so every clause is emitted, which shows their fixed order and the order
    // of their parameters.
    TOrderHandlerSearchCondition c;
    c.ProductCodes = {"P0000001", "P0000002"};
    c.CustomerType = "3", c.OrderStatus = "B", c.OrderFrom = "2", c.CustomerName = "王小明", c.Telephone = "021";
    c.CellPhone = "138", c.CertificateType = "02", c.CertificateNo = "E1", c.MemberCardNo = "80000001";
    // Level C with scope -1 gives the sub-owner clause, which binds its group code twice.
    c.EMail = "a_b", c.LoginUserLevel = "C", c.ScopeGroupCode = "TC001", c.GroupScope = -1;
    // The milliseconds and the noon expiry start go into the condition, but Texts shows only the
    // day of each bound date-time.
    c.CreateTimeFrom = EncodeDateTime(2026, 6, 1, 8, 0, 0, 400), c.CreateTimeTo = EncodeDateTime(2026, 6, 2);
    c.HandlerTimeFrom = EncodeDateTime(2026, 6, 3), c.HandlerTimeTo = EncodeDateTime(2026, 6, 4);
    c.ExpiryDateFrom = EncodeDateTime(2026, 6, 5, 12, 0), c.ExpiryDateTo = EncodeDateTime(2026, 6, 6);
    c.NoProducts = c.NoCustomerType = c.NoStatus = c.NoOrderFrom = c.NoName = c.NoTelephone = c.NoCellPhone =
        c.NoCertificate = c.NoCreateTime = c.NoEMail = c.NoHandlerTime = c.NoExpiryDate = c.NoMemberCard = false;

    // Clauses follow a fixed field order regardless of the order they were set. Source 2 adds the
    // constant not-1 and system-booking checks, and the e-mail becomes a LIKE with backslash
    // escapes.
    const TOrderSql sql = OrderSearchByConditionSql(c);
    EXPECT_EQ(Tail(sql),
              // With a customer key given, source, status, performances and window use no index ("+").
              " AND o.CLIENTTYPE = ? AND +o.ORDERSTATUS = ? AND +o.PRODUCTCODE IN (?, ?) AND +o.ORDERFROM = ?"
              " AND o.ORDERFROM <> '1' AND o.SYSTEMBOOKING = 'Y' AND o.ORDERCODE IN (SELECT value FROM json_each(QOR_ORDERS_WHERE('CNAME', ?)))"
              " AND o.ORDERCODE IN (SELECT value FROM json_each(QOR_ORDERS_WHERE('TEL', ?))) AND o.ORDERCODE IN (SELECT value FROM json_each(QOR_ORDERS_WHERE('CELLPHONE', ?)))"
              " AND it.CERTIFICATETYPE = ? AND o.ORDERCODE IN (SELECT value FROM json_each(QOR_ORDERS_WHERE('IDENTCODE', ?))) AND +o.CREATETIME BETWEEN ? AND ?"
              " AND o.ORDERHANDLERTIME BETWEEN ? AND ? AND o.FAILTIME BETWEEN ? AND ? AND o.MEMBERCARDNO = ?"
              " AND (g.OwnerCode = ? OR g.GroupCode = ?) AND c.EMAIL LIKE ? ESCAPE '\\'");
    const auto at = [](DateTime t) { return "@" + std::to_string(t.days); };
    // Parameters follow clause order: customer type, status, each performance, source, name,
    // telephone, cellphone, certificate type and number, then the three windows, member card, the
    // scope code twice, and last the e-mail pattern.
    EXPECT_EQ(Texts(sql.Params), "3|B|P0000001|P0000002|2|王小明|021|138|02|E1|" +
                                     at(EncodeDateTime(2026, 6, 1, 8, 0, 0)) + "|" + at(EncodeDateTime(2026, 6, 2)) +
                                     "|" + at(EncodeDateTime(2026, 6, 3)) + "|" + at(EncodeDateTime(2026, 6, 4)) + "|" +
                                     at(EncodeDateTime(2026, 6, 5)) + "|" + at(EncodeDateTime(2026, 6, 6, 23, 59, 59)) +
                                     "|80000001|TC001|TC001|%a\\_b%");
}

TEST(OrderSearchStatements, FlagsSourceAndGroupScope) {
    struct Case {
        const char* name;
        void (*change)(TOrderHandlerSearchCondition&);
        const char* tail;
        const char* params;
    };
    // A condition with only level and own group set yields just the own-group clause, so its other
    // No flags start true. Asking for performances with an empty list gives '1 = 0', which matches
    // nothing. A web source drops the group clause. A certificate number alone still binds the
    // empty type.
    const Case cases[] = {
        {"nothing given, own group", [](TOrderHandlerSearchCondition&) {}, " AND o.CREATEGROUP = ?", "BO001"},
        {"products asked for, none chosen", [](TOrderHandlerSearchCondition& c) { c.NoProducts = false; },
         " AND 1 = 0 AND o.CREATEGROUP = ?", "BO001"},
        {"web orders reach every group",
         [](TOrderHandlerSearchCondition& c) { c.NoOrderFrom = false, c.OrderFrom = "3"; }, " AND o.ORDERFROM = ? AND o.ORDERFROM <> '1'", "3"},
        {"a call-centre order is one the system booked",
         [](TOrderHandlerSearchCondition& c) { c.NoOrderFrom = false, c.OrderFrom = "2"; },
         " AND o.ORDERFROM = ? AND o.ORDERFROM <> '1' AND o.SYSTEMBOOKING = 'Y' AND o.CREATEGROUP = ?", "2|BO001"},
        {"level A reaches every group", [](TOrderHandlerSearchCondition& c) { c.LoginUserLevel = "A"; }, "", ""},
        {"scope above 0 reaches every group", [](TOrderHandlerSearchCondition& c) { c.GroupScope = 1; }, "", ""},
        {"scope below 0: the sub-owner's groups",
         [](TOrderHandlerSearchCondition& c) { c.GroupScope = -1, c.ScopeGroupCode = "TC001"; },
         " AND (g.OwnerCode = ? OR g.GroupCode = ?)", "TC001|TC001"},
        {"a certificate number alone still compares both",
         [](TOrderHandlerSearchCondition& c) { c.NoCertificate = false, c.CertificateNo = "E1", c.GroupScope = 1; },
         " AND it.CERTIFICATETYPE = ? AND o.ORDERCODE IN (SELECT value FROM json_each(QOR_ORDERS_WHERE('IDENTCODE', ?)))", "|E1"},
    };
    // Each case starts from level G and group BO001, so only its change differs.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TOrderHandlerSearchCondition c;
        c.LoginUserLevel = "G";
        c.ScopeGroupCode = "BO001";
        k.change(c);
        const TOrderSql sql = OrderSearchByConditionSql(c);
        EXPECT_EQ(Tail(sql), k.tail);
        EXPECT_EQ(Texts(sql.Params), k.params);
    }
}

TEST(OrderSearchStatements, ContainsPatternsMatchTheirTextLiterally) {
    // Each %, _ and backslash gets a backslash before it, and the result is wrapped in %, which
    // matches the clause's ESCAPE '\\'. Empty text gives '%%', which LIKE matches against any
    // text.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "%abc%"}, {"100%", "%100\\%%"}, {"a_b", "%a\\_b%"}, {"c:\\x", "%c:\\\\x%"}, {"", "%%"},
        {"王_%", "%王\\_\\%%"},
    };
    for (const auto& [text, pattern] : cases) EXPECT_EQ(ContainsPattern(text), pattern) << text;
}

// --- captions and hints ----------------------------------------------------------

TEST(OrderSearchCaptions, ResultAndSelection) {
    // A count of zero replaces all totals with the not-found message.
    EXPECT_EQ(OrderResultCaption(0, 0, 0), "查询结果：未找到订单记录，请确认查询条件是否正确！");
    // The count and seat total appear as integers, and the amount always has two decimals: 1234.5
    // becomes 1234.50.
    EXPECT_EQ(OrderResultCaption(3, 7, 1234.5),
              "查询结果：共找到3条订单记录！-----查询的订单座位总数  7  个！,查询的订单总金额  1234.50  元！");

    TodrHOrderInfoRecord o;
    o.ProductName = "歌剧《茶花女》";
    o.PlaceName = "东方大剧院歌剧厅";
    o.ProductHappenTime = EncodeDateTime(2026, 6, 17, 19, 30, 0);
    // The performance name, place and start time (year-month-day hours:minutes) are joined by
    // single spaces ahead of the totals.
    EXPECT_EQ(OrderSelectionCaption(&o, 2, 360),
              "演出：歌剧《茶花女》 东方大剧院歌剧厅 2026-06-17 19:30-----查询的订单座位总数  2  个！,"
              "查询的订单总金额  360.00  元！");
    o.PlaceName.clear();
    o.ProductHappenTime = {};
    // An empty place and a zero time are left out entirely, including their separating spaces.
    EXPECT_EQ(OrderSelectionCaption(&o, 2, 360),
              "演出：歌剧《茶花女》-----查询的订单座位总数  2  个！,查询的订单总金额  360.00  元！");
    // Without a selected record the performance part is empty, but the totals still appear.
    EXPECT_EQ(OrderSelectionCaption(nullptr, 0, 0),
              "演出：-----查询的订单座位总数  0  个！,查询的订单总金额  0.00  元！");
}

TEST(OrderSearchCaptions, TheSeatHint) {
    TodrHOrderInfoRecord o;
    o.OrderCode = "C0000002";
    // An order with no seat list attached gets the instruction text instead of seats.
    EXPECT_EQ(OrderSeatHint(o),
              "当前订单没有座位信息，如果您想要查看当前订单的座位信息，但又不想通过订单取票窗口查看的话，"
              "请单击舅标右键“获取座位信息”！");

    // Two seats that differ only in seat number.
    auto seats = std::make_unique<TodrHSeatInfoList>();
    for (const char* no : {"7", "8"}) {
        auto s = std::make_unique<TodrHSeatInfoRecord>();
        s->SectionName = "池座", s->FloorName = "一层", s->RowName = "1排", s->SeatNo = no, s->PriceLevel = "A";
        seats->Add(std::move(s));
    }
    o.SetSeats(std::move(seats));
    // A header with the order code and a dash line come first, then one line per seat (section,
    // floor, row, seat, then level with 级 appended), joined by CRLF with none after the last.
    EXPECT_EQ(OrderSeatHint(o),
              "订单号'C0000002', 座位信息如下：\r\n－－－－－－－－－－－－－－－－－\r\n"
              "池座 一层 1排 7 A级\r\n池座 一层 1排 8 A级");
    // An empty list gives only the header, unlike an order with no list at all.
    o.SetSeats(std::make_unique<TodrHSeatInfoList>());
    EXPECT_EQ(OrderSeatHint(o), "订单号'C0000002', 座位信息如下：\r\n－－－－－－－－－－－－－－－－－");
}

// --- permissions and enable rules -------------------------------------------------

class FakeCore : public TPermissionOnlyCore {
public:
    // Keeps a pointer to the caller's list of questions, which must outlive the core.
    explicit FakeCore(std::vector<std::string>* asked) : asked_(asked) {}
    // Records each handle question and notes an empty context; only P0000002 is refused.
    bool CanHandleOrder(const std::string& context, const std::string& product) override {
        asked_->push_back("handle " + product + (context.empty() ? " without context" : ""));
        return product != "P0000002";
    }
    // Records each cancel question; only P0000001 may be cancelled.
    bool CanCancelOrder(const std::string&, const std::string& product) override {
        asked_->push_back("cancel " + product);
        return product == "P0000001";
    }
    int CancelForeBook(const std::string&, const std::string&) override { return 0; }

private:
    std::vector<std::string>* asked_;
};

TEST_F(OrderSearchRules, PermissionsAreAskedOncePerPerformance) {
    std::vector<std::string> asked;
    int fetched = 0;
    // Counts every core the code fetches, so the test can see how often it asks for one.
    platform::SetSaleTicketCoreFactory([&] {
        ++fetched;
        return std::make_shared<FakeCore>(&asked);
    });
    // A context is set so that the recorded handle questions carry no "without context" note.
    SetOrderHandlerContext(testing::FakeContext("lina"));
    TCanOrderHandlerList cache;
    // Get asks through the callback only for a performance not yet cached.
    const TCanOrderHandlerRecord& first = cache.Get("P0000001", AskSaleTicketCore);
    EXPECT_TRUE(first.CanHandle && first.CanCancel);
    const TCanOrderHandlerRecord& second = cache.Get("P0000002", AskSaleTicketCore);
    EXPECT_FALSE(second.CanHandle || second.CanCancel);
    // The second Get for P0000001 is served from the cache and adds no question.
    EXPECT_TRUE(cache.Get("P0000001", AskSaleTicketCore).CanCancel);
    // The reference taken before the second insertion must stay valid, so the cache must not move
    // its records as it grows.
    EXPECT_EQ(first.ProductCode, "P0000001");  // still where it was
    EXPECT_EQ(asked, (std::vector<std::string>{"handle P0000001", "cancel P0000001", "handle P0000002",
                                               "cancel P0000002"}));
    EXPECT_EQ(fetched, 4);  // the core is fetched afresh for every question

    platform::SetSaleTicketCoreFactory(nullptr);
    // With no factory, both rights come back false.
    const TCanOrderHandlerRecord none = AskSaleTicketCore("P0000001");
    EXPECT_FALSE(none.CanHandle || none.CanCancel);
}

TEST(OrderEnableRules, TakeAndCancel) {
    struct Case {
        const char* status;
        const char* printed;
        bool mayTake, mayCancel;
        bool take, cancel;
    };
    // Taking needs status B, N or R, no print, and the take right. Cancelling needs status B, N or
    // R and the cancel right, whether printed or not. C, U and A allow neither.
    const Case cases[] = {
        {"B", "N", true, true, true, true},   {"N", "N", true, true, true, true},
        {"R", "N", true, true, true, true},   {"R", "Y", true, true, false, true},
        {"C", "N", true, true, false, false}, {"U", "N", true, true, false, false},
        {"A", "N", true, true, false, false}, {"B", "N", false, true, false, true},
        {"B", "N", true, false, true, false},
    };
    for (const Case& c : cases) {
        TodrHOrderInfoRecord o;
        // The status carries its display name next to its code, as loaded records do.
        o.OrderStatus = {c.status, GetOrderStatusDisplayname(c.status)};
        o.IsPrint = c.printed;
        // Holds the performance code, then the take right, then the cancel right.
        const TCanOrderHandlerRecord p{"P0000001", c.mayTake, c.mayCancel};
        EXPECT_EQ(CanTakeOrder(&o, p), c.take) << c.status << c.printed << c.mayTake << c.mayCancel;
        EXPECT_EQ(CanCancelOrder(&o, p), c.cancel) << c.status << c.printed << c.mayTake << c.mayCancel;
    }
    const TCanOrderHandlerRecord all{"P0000001", true, true};
    // No selected order enables neither action.
    EXPECT_FALSE(CanTakeOrder(nullptr, all));
    EXPECT_FALSE(CanCancelOrder(nullptr, all));
}

TEST(OrderEnableRules, EditingTheCustomer) {
    struct Case {
        const char* name;
        const char* source;
        const char* creator;
        const char* groupType;
        bool mayEditOthers;
        bool expected;
    };
    // Login zhangw of sub-owner TC001; the order's group BO001 (owner TC001) or TC001 (owner DF001).
    const Case cases[] = {
        {"web orders always", "3", "web", "S", false, true},
        {"own call-centre order", "2", "zhangw", "S", false, true},
        {"another's order, no right", "2", "liuy", "S", false, false},
        {"another's order of a sale point of the sub-owner", "2", "liuy", "S", true, true},
        {"another's order of the ticket centre itself", "2", "lina", "C", true, true},
        {"another's order of a group outside the sub-owner", "2", "wangjg", "A", true, false},
    };
    for (const Case& c : cases) {
        TodrHOrderInfoRecord o;
        o.OrderFrom.Code = c.source;
        o.CreateUser = c.creator;
        o.GroupType = c.groupType;
        // Sale-point orders belong to a group owned by the login's sub-owner, C orders to the
        // sub-owner's own group, and A orders to a group and owner both outside it.
        o.CreateGroup = c.groupType == std::string("S") ? "BO002" : c.groupType == std::string("C") ? "TC001" : "DF001";
        o.OwnerCode = c.groupType == std::string("S") ? "TC001" : "DF001";
        // Web orders and the login's own orders are always editable. Another user's order also
        // needs mayEditOthers and a group that is the sub-owner or owned by it.
        EXPECT_EQ(CanEditOrderCustomer(&o, c.mayEditOthers, "zhangw", "TC001"), c.expected) << c.name;
    }
    EXPECT_FALSE(CanEditOrderCustomer(nullptr, true, "zhangw", "TC001"));
}

TEST(OrderEnableRules, LoadingSeats) {
    TodrHOrderInfoRecord o;
    EXPECT_FALSE(CanLoadOrderSeats(nullptr));
    // Seats can be loaded only while no seat list is attached.
    EXPECT_TRUE(CanLoadOrderSeats(&o));
    o.SetSeats(std::make_unique<TodrHSeatInfoList>());
    // An attached empty list counts as already loaded.
    EXPECT_FALSE(CanLoadOrderSeats(&o));
}

TEST_F(OrderSearchRules, CustomerUpdateStopsWhenTheFirstWriteFails) {
    auto server = std::make_shared<testing::FakeServer>();
    platform::SetServer(server);
    SetOrderHandlerContext(testing::FakeContext("lina", "TC001", "C"));

    // ExecAnswers are the row counts the fake returns for successive writes. A 0 from the first
    // write ends the update before the order table is touched.
    server->ExecAnswers = {0};
    EXPECT_FALSE(UpdateCustomerClientInfo("C0000002", "王", "addr", "021", "138", "E1", "note", "head", "2", 2));
    ASSERT_EQ(server->Writes.size(), 1u);
    EXPECT_NE(server->Writes[0].Sql.find("UPDATE QOR_ORDER_CLIENT_SHOW"), std::string::npos);

    server->Writes.clear();
    // The client table is written first and the order table second; a failure of either returns
    // false.
    server->ExecAnswers = {1, 0};
    EXPECT_FALSE(UpdateCustomerClientInfo("C0000002", "王", "addr", "021", "138", "E1", "note", "head", "2", 2));
    ASSERT_EQ(server->Writes.size(), 2u);
    EXPECT_NE(server->Writes[1].Sql.find("UPDATE QOR_ORDER_SHOW"), std::string::npos);
}

TEST(OrderSaleTicketCore, AMessageForEveryResult) {
    // Distinct codes give distinct messages, and code 97 still yields text that contains the
    // number.
    EXPECT_NE(platform::_ResultSaleTicketCoreMsg(1), platform::_ResultSaleTicketCoreMsg(2));
    EXPECT_NE(platform::_ResultSaleTicketCoreMsg(97).find("97"), std::string::npos);
}

}  // namespace
}  // namespace qor
