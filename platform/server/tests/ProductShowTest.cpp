// Product management's operations on the demo theatre: the lifecycle steps,
// storing performances and sponsors, copying, and the list's conditions.
// Every refusal is checked to leave the performance table as it was.

#include <sqlite3.h>

#include "PipeProxy.h"
#include "ClientDataSet.h"
#include "PacketShape.h"
#include "TestSupport.h"

namespace qor::platform::testing {
namespace {

// NULL becomes "~" so that it differs from an empty string. Other numbers go through AsNumber and
// std::to_string, which prints six decimals: a double 180 gives "180.000000", while an int gives
// "180".
std::string TextOf(const Variant& v) {
    if (v.IsNull()) return "~";
    if (v.IsString()) return v.GetString();
    if (v.IsInt()) return std::to_string(v.GetInt());
    if (v.IsDateTime()) return DateTimeToServerText(v.GetDateTime());
    return std::to_string(v.AsNumber());
}

class ProductShowTest : public DemoServerTest {
protected:
    // Every performance row, every column, as text: what "nothing changed" compares.
    std::string Dump(const std::string& table = "QOR_PRODUCT") {
        SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
        // Ordering by the first three columns keeps the text the same from one call to the next,
        // so two dumps compare equal unless the table changed.
        const DataPacket rows = QueryPacket(db, "SELECT * FROM " + table + " ORDER BY 1, 2, 3", {});
        std::string out;
        for (const PacketRow& row : rows.rows) {
            // Every cell is followed by "|", including the last one, and every row ends with "\n".
            for (const Variant& v : row.values) out += TextOf(v) + "|";
            out += "\n";
        }
        return out;
    }

    std::string Value(const std::string& sql, const std::vector<Variant>& params = {}) {
        SqliteDatabase db(file_, SQLITE_OPEN_READONLY);
        const DataPacket rows = QueryPacket(db, sql, params);
        // No row and a NULL first value both give "~". This is how a deleted performance shows up
        // in StatusOf.
        return rows.rows.empty() ? "~" : TextOf(rows.rows.front().values.front());
    }

    std::string StatusOf(const std::string& code) {
        return Value("SELECT STATUS FROM QOR_PRODUCT WHERE PRODUCTCODE = ?", {code});
    }

    // The product list of `user` opened as the module opens it, for deltas.
    void OpenList(TClientDataSet& ds, const std::string& user) {
        // A conditions dataset with only a ProductName column and no rows asks for the unfiltered
        // list.
        TClientDataSet conditions;
        conditions.AddField("ProductName", FieldType::String, 64);
        conditions.CreateDataSet();
        ds.SetData(server_->GetProductEx(ContextOf(user), conditions.Data()));
        // Every field is made not required, so any check for missing values is left to the server.
        for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).SetRequired(false);
    }
};

struct StepCase {
    const char* name;
    TProductStatusStep step;
    const char* user;
    const char* product;
    // The answer is the value ChangeProductStatus is expected to return for the step.
    int answer;
};

TEST_F(ProductShowTest, LifecycleStepsFollowTheStatusAndTheRoleAndRefusalsChangeNothing) {
    using S = TProductStatusStep;
    // The cases run in order on one database. Each depends on the demo data's status for its
    // performance, and each case that succeeds restores that status before the next case runs.
    const StepCase cases[] = {
        {"creator submits a draft", S::SubmitToAudit, "zhangw", "P0000101", kStatusChanged},
        {"another user submits it", S::SubmitToAudit, "wangjg", "P0000101", kStatusNotAllowed},
        {"submit a submitted one", S::SubmitToAudit, "zhangw", "P0000102", kStatusNotAccepted},
        {"auditor audits", S::Audit, "wangjg", "P0000102", kStatusChanged},
        {"creator audits own", S::Audit, "zhangw", "P0000102", kStatusNotAllowed},
        {"audit a draft", S::Audit, "wangjg", "P0000101", kStatusNotAccepted},
        {"issuer issues", S::Issue, "wangjg", "P0000103", kStatusChanged},
        {"an auditor who does not issue", S::Issue, "lina", "P0000103", kStatusNotAllowed},
        {"issue before the audit", S::Issue, "wangjg", "P0000102", kStatusNotAccepted},
        {"allow a change on sale", S::AllowModify, "lina", "P0000001", kStatusChanged},
        {"allow a change after a change", S::AllowModify, "wangjg", "P0000005", kStatusChanged},
        {"allow a change while held", S::AllowModify, "wangjg", "P0000007", kStatusNotAccepted},
        {"a sale point allows a change", S::AllowModify, "zhangw", "P0000001", kStatusNotAllowed},
        {"creator finishes the change", S::OverModify, "wangjg", "P0000007", kStatusChanged},
        {"another user finishes it", S::OverModify, "lina", "P0000007", kStatusNotAllowed},
        {"cancel a suspended one", S::Cancel, "wangjg", "P0000104", kStatusChanged},
        {"cancel a cancelled one", S::Cancel, "wangjg", "P0000107", kStatusNotAccepted},
        {"cancel a finished one", S::Cancel, "wangjg", "P0000010", kStatusNotAccepted},
        {"cancel a voided one", S::Cancel, "wangjg", "P0000105", kStatusNotAccepted},
        {"a sale point cancels", S::Cancel, "zhangw", "P0000101", kStatusNotAllowed},
        {"no such performance", S::Cancel, "wangjg", "PXXXXXXX", kStatusUnknownProduct},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string context = ContextOf(c.user);
        // The whole table is taken before the step, so a refusal can be shown to have changed
        // nothing at all, not only the status.
        const std::string before = Dump();
        const std::string statusBefore = StatusOf(c.product);
        EXPECT_EQ(server_->ChangeProductStatus(context, c.step, c.product), c.answer);
        if (c.answer != kStatusChanged) {
            EXPECT_EQ(Dump(), before);
            continue;
        }
        // The server is checked against the step table: the old status must be one the step
        // accepts, and the new status must be the step's target.
        EXPECT_TRUE(ProductStepAccepts(c.step, statusBefore));
        EXPECT_EQ(StatusOf(c.product), ProductStepTarget(c.step));
        if (c.step == S::Audit) {
            EXPECT_EQ(Value("SELECT CHECKUSER FROM QOR_PRODUCT WHERE PRODUCTCODE = ?", {c.product}), c.user);
        }
        if (c.step == S::Issue) {
            EXPECT_EQ(Value("SELECT ISSUEUSER FROM QOR_PRODUCT WHERE PRODUCTCODE = ?", {c.product}), c.user);
        }
        // Put back, so that each case starts from the demo's status.
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        // Only STATUS is put back. CHECKUSER and ISSUEUSER written by an audit or issue stay in
        // place, and later cases do not read them.
        db.Exec("UPDATE QOR_PRODUCT SET STATUS = '" + statusBefore + "' WHERE PRODUCTCODE = '" + c.product + "'");
    }
}

TEST_F(ProductShowTest, ANewPerformanceGetsItsCodeStatusCreatorAndVenueGroupFromTheServer) {
    TClientDataSet ds;
    OpenList(ds, "zhangw");
    ds.Append();
    ds.FieldByName("CNAME").SetAsString("新年音乐会");
    ds.FieldByName("HAPPENTIME").SetAsString("2030-01-01 19:30:00");
    ds.FieldByName("SALEBEGINTIME").SetAsString("2029-12-01 09:00:00");
    ds.FieldByName("SALEENDTIME").SetAsString("2030-01-01 19:30:00");
    ds.FieldByName("PRODUCTCLASSCODE").SetAsString("0003");
    ds.FieldByName("PLACECODE").SetAsString("DF002");
    ds.FieldByName("ISREGIE").SetAsString("N");
    ds.FieldByName("NODECODE").SetAsString("01");
    // The code "-1" and the STATUS, CREATEUSER and PLACEGROUP values below are sent on purpose.
    // The expected row shows that the server replaces all of them.
    ds.FieldByName("PRODUCTCODE").SetAsString("-1");
    // What a client may not decide is decided again on the server.
    ds.FieldByName("STATUS").SetAsString("5");
    ds.FieldByName("CREATEUSER").SetAsString("wangjg");
    ds.FieldByName("PLACEGROUP").SetAsString("BO001");
    ds.Post();

    const std::string answer = server_->SetProduct(ContextOf("zhangw"), ds.Delta());
    // The answer is the new 8-character code followed by that code's last four characters. For
    // example, code P0000101 gives P00001010101.
    ASSERT_EQ(answer.size(), 12u) << answer;
    const std::string code = answer.substr(0, 8);
    EXPECT_EQ(answer.substr(8), code.substr(4));
    // The concatenation reads: status 1, the context's user as creator, that user's group, the
    // venue's group, and then 1 because PRODUCTOWNERGROUP is NULL.
    EXPECT_EQ(Value("SELECT STATUS || CREATEUSER || CREATEGROUP || PLACEGROUP || (PRODUCTOWNERGROUP IS NULL) "
                    "FROM QOR_PRODUCT WHERE PRODUCTCODE = ?",
                    {code}),
              "1zhangwBO001DF0011");
}

TEST_F(ProductShowTest, StoresThatMayNotBeMadeAnswerEmptyAndChangeNothing) {
    struct Case {
        const char* name;
        const char* user;
        const char* product;
        const char* field;  // changed in the row; nullptr deletes it
        const char* value;
    };
    const Case cases[] = {
        {"edit another user's performance", "zhangw", "P0000001", "CNAME", "x"},
        {"edit a performance on sale", "wangjg", "P0000001", "CNAME", "x"},
        {"delete a performance held for a change", "wangjg", "P0000007", nullptr, nullptr},
        {"delete another user's draft", "liuy", "P0000101", nullptr, nullptr},
        {"move a submitted performance", "zhangw", "P0000102", "PLACECODE", "DF002"},
        {"sale ends before it begins", "zhangw", "P0000101", "SALEENDTIME", "2000-01-01 00:00:00"},
        {"an unknown venue", "zhangw", "P0000101", "PLACECODE", "ZZ999"},
        {"an empty name", "zhangw", "P0000101", "CNAME", ""},
    };
    // Each case opens a fresh list as its own user and makes one change, or one deletion when
    // field is nullptr. Each must get an empty answer and leave the table unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        OpenList(ds, c.user);
        // The performance must appear in that user's list; if it is missing, the whole test stops.
        ASSERT_TRUE(ds.Locate("PRODUCTCODE", Variant(c.product)));
        if (c.field) {
            ds.Edit();
            ds.FieldByName(c.field).SetAsString(c.value);
            ds.Post();
        } else {
            ds.Delete();
        }
        const std::string before = Dump();
        EXPECT_EQ(server_->SetProduct(ContextOf(c.user), ds.Delta()), "");
        EXPECT_EQ(Dump(), before);
    }
}

// The screens' datasets cut a text to its field's size; a delta that brings a
// longer one anyway is refused by the server, which stores nothing.
TEST_F(ProductShowTest, ANameLongerThanItsColumnIsRefused) {
    TClientDataSet ds;
    OpenList(ds, "zhangw");
    ASSERT_TRUE(ds.Locate("PRODUCTCODE", Variant("P0000101")));
    ds.Edit();
    ds.FieldByName("CNAME").SetAsString("新名");
    ds.Post();
    DataPacket delta = ds.Delta();
    const int name = delta.FieldIndex("CNAME");
    ASSERT_GE(name, 0);
    std::string tooLong;  // one character more than the 128 of CNAME
    // Each "名" is three UTF-8 bytes, so the name is 129 characters long.
    for (int i = 0; i < 129; ++i) tooLong += "名";
    // Only rows of kind Modified get the long name. Any other rows in the delta stay as the
    // dataset produced them.
    for (PacketRow& row : delta.rows)
        if (row.kind == RowKind::Modified) row.values[std::size_t(name)] = Variant(tooLong);
    const std::string before = Dump();
    EXPECT_EQ(server_->SetProduct(ContextOf("zhangw"), delta), "");
    EXPECT_EQ(Dump(), before);
    // Removing three bytes removes exactly one character, leaving 128 characters (384 bytes). The
    // server accepts this, so the limit is not a limit of 128 bytes.
    tooLong.resize(tooLong.size() - 3);  // 128: fits
    for (PacketRow& row : delta.rows)
        if (row.kind == RowKind::Modified) row.values[std::size_t(name)] = Variant(tooLong);
    EXPECT_EQ(server_->SetProduct(ContextOf("zhangw"), delta), "P00001010101");
}

TEST_F(ProductShowTest, EditsAndDeletesAnswerTheRowsCodeAndOrderNumberAndAStoreIsAllOrNothing) {
    TClientDataSet ds;
    OpenList(ds, "zhangw");
    ASSERT_TRUE(ds.Locate("PRODUCTCODE", Variant("P0000101")));
    ds.Edit();
    ds.FieldByName("CNAME").SetAsString("新春音乐会");
    ds.Post();
    EXPECT_EQ(server_->SetProduct(ContextOf("zhangw"), ds.Delta()), "P00001010101");
    EXPECT_EQ(Value("SELECT CNAME FROM QOR_PRODUCT WHERE PRODUCTCODE = 'P0000101'"), "新春音乐会");
    // The accepted edit is merged so that the next delta carries only the changes made after it.
    ds.MergeChangeLog();

    // A good edit beside a refused one: neither is stored.
    ds.Edit();
    // The cursor is still on P0000101. The second rename below is an edit the earlier cases show
    // this user cannot store, so the server refuses the whole delta.
    ds.FieldByName("CNAME").SetAsString("改名");
    ds.Post();
    ASSERT_TRUE(ds.Locate("PRODUCTCODE", Variant("P0000001")));
    ds.Edit();
    ds.FieldByName("CNAME").SetAsString("改名");
    ds.Post();
    const std::string before = Dump();
    EXPECT_EQ(server_->SetProduct(ContextOf("zhangw"), ds.Delta()), "");
    EXPECT_EQ(Dump(), before);
    // Both pending renames are dropped, so the next delta carries only the deletion.
    ds.CancelUpdates();

    ASSERT_TRUE(ds.Locate("PRODUCTCODE", Variant("P0000102")));
    ds.Delete();
    EXPECT_EQ(server_->SetProduct(ContextOf("zhangw"), ds.Delta()), "P00001020102");
    // "~" shows that the row is gone.
    EXPECT_EQ(StatusOf("P0000102"), "~");
}

TEST_F(ProductShowTest, SponsorsChangeOnlyOnTheCreatorsEditablePerformances) {
    // Builds a one-row inserted sponsor dataset for the given performance and group, in the layout
    // the sponsor calls read.
    const auto delta = [](const char* product, const char* group) {
        TClientDataSet ds;
        ds.AddField("NODECODE", FieldType::String, 2);
        ds.AddField("PRODUCTCODE", FieldType::String, 8);
        ds.AddField("GROUPCODE", FieldType::String, 5);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("NODECODE").SetAsString("01");
        ds.FieldByName("PRODUCTCODE").SetAsString(product);
        ds.FieldByName("GROUPCODE").SetAsString(group);
        ds.Post();
        return ds.Delta();
    };
    struct Case {
        const char* name;
        const char* user;
        const char* product;
        const char* group;
        bool stored;
    };
    const Case cases[] = {
        {"own draft", "zhangw", "P0000101", "BO002", true},
        {"another user's draft", "liuy", "P0000101", "BO001", false},
        {"own performance on sale", "wangjg", "P0000001", "BO001", false},
        {"an unknown group", "zhangw", "P0000102", "ZZ999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Dump("QOR_PRODUCT_DESIGNATED_SPONSOR");
        const int answer = server_->SetDesignatedSponsor(ContextOf(c.user), delta(c.product, c.group));
        if (c.stored) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(Column(server_->GetDesignatedSponsor(ContextOf(c.user), c.product), "GROUPCODE"), c.group);
        } else {
            // A refusal answers more than 0 and must leave the sponsor table as it was.
            EXPECT_GT(answer, 0);
            EXPECT_EQ(Dump("QOR_PRODUCT_DESIGNATED_SPONSOR"), before);
        }
    }
}

TEST_F(ProductShowTest, ACopyIsANewDraftWithThePricesAndSponsorsOfItsModel) {
    const auto copy = [](const char* name, const char* happen, const char* saleBegin) {
        TClientDataSet ds;
        ds.AddField("NAME", FieldType::String, 255);
        ds.AddField("HAPPENTIME", FieldType::DateTime);
        ds.AddField("SALEBEGINTIME", FieldType::DateTime);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("NAME").SetAsString(name);
        ds.FieldByName("HAPPENTIME").SetAsString(happen);
        ds.FieldByName("SALEBEGINTIME").SetAsString(saleBegin);
        ds.Post();
        // Data() sends the whole one-row packet, not a delta.
        return ds.Data();
    };
    const std::string context = ContextOf("zhangw");
    const std::string before = Dump();
    // Two copies are refused and must leave the table unchanged. The first copies a model whose
    // sale begins at the performance time; the second copies a different model.
    EXPECT_FALSE(server_->CopyProduct(context, "P0000103", copy("猫", "2030-05-01 19:30:00", "2030-05-01 19:30:00")));
    EXPECT_FALSE(server_->CopyProduct(context, "P0000101", copy("草稿", "2030-05-01 19:30:00", "2030-04-01 00:00:00")));
    EXPECT_EQ(Dump(), before);

    ASSERT_TRUE(server_->CopyProduct(context, "P0000103", copy("音乐剧《猫》加演", "2030-05-02 19:30:00",
                                                               "2030-04-01 00:00:00")));
    const std::string code = Value("SELECT PRODUCTCODE FROM QOR_PRODUCT WHERE CNAME = '音乐剧《猫》加演'");
    // The copy is a status-1 draft of the context's user. Its HAPPENTIME comes from the request,
    // and its SALEENDTIME is set to that same time.
    EXPECT_EQ(Value("SELECT STATUS || CREATEUSER || HAPPENTIME || SALEENDTIME FROM QOR_PRODUCT WHERE PRODUCTCODE = ?",
                    {code}),
              "1zhangw2030-05-02 19:30:002030-05-02 19:30:00");
    // Twelve price rows must be carried over to the new code, and the sponsor group must be BO001.
    EXPECT_EQ(Value("SELECT count(*) FROM QOR_PRICE_SHOW WHERE PRODUCTCODE = ?", {code}), "12");
    EXPECT_EQ(Column(server_->GetDesignatedSponsor(context, code), "GROUPCODE"), "BO001");
}

TEST_F(ProductShowTest, TheListComesByTimeThenCode) {
    // Two performances at one time, so the code decides between them.
    {
        SqliteDatabase db(file_, SQLITE_OPEN_READWRITE);
        RegisterServerFunctions(db);  // the column guards call them
        // P0000009 gets the same time as P0000001, so only the code can order the two.
        db.Exec("UPDATE QOR_PRODUCT SET HAPPENTIME = (SELECT HAPPENTIME FROM QOR_PRODUCT WHERE PRODUCTCODE = "
                "'P0000001') WHERE PRODUCTCODE = 'P0000009'");
    }
    TClientDataSet conditions;
    conditions.AddField("ProductName", FieldType::String, 64);
    conditions.CreateDataSet();
    const std::string codes = Column(server_->GetProductEx(ContextOf("wangjg"), conditions.Data()), "PRODUCTCODE");
    // The server's list must match an SQL order by time and then by code. Column joins the codes
    // with spaces, the same way group_concat does here.
    EXPECT_EQ(codes, Value("SELECT group_concat(PRODUCTCODE, ' ') FROM (SELECT PRODUCTCODE FROM QOR_PRODUCT "
                           "ORDER BY HAPPENTIME, PRODUCTCODE)"));
    // The two tied codes must also appear next to each other in code order.
    EXPECT_NE(codes.find("P0000001 P0000009"), std::string::npos) << codes;
}

TEST_F(ProductShowTest, TheListTakesEveryConditionAsAValue) {
    struct Case {
        const char* name;
        const char* field;
        const char* value;
        const char* codes;
    };
    // The field names are used exactly as written. "%" and the quoted text must match nothing,
    // which shows they are compared as literal text rather than as patterns or SQL.
    const Case cases[] = {
        {"part of the name", "ProductName", "雷雨", "P0000004 P0000005"},
        {"a wild card is a plain character", "ProductName", "%", ""},
        {"a quote is a plain character", "ProductName", "' OR 1=1 --", ""},
        {"status", "StatusCode", "4", "P0000104"},
        {"venue", "PlaceCODE", "TY001", "P0000009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet conditions;
        conditions.AddField(c.field, FieldType::String, 64);
        conditions.CreateDataSet();
        conditions.Append();
        conditions.FieldByName(c.field).SetAsString(c.value);
        conditions.Post();
        // Each case sends a one-row conditions dataset with a single field set.
        EXPECT_EQ(Column(server_->GetProductEx(ContextOf("wangjg"), conditions.Data()), "PRODUCTCODE"), c.codes);
    }
}

TEST_F(ProductShowTest, EachListedPerformanceCarriesItsOwnPriceLevels) {
    // The whole list (prices read by node) and a narrowed one (prices joined to the conditions).
    const std::pair<const char*, const char*> cases[] = {{"no condition", ""}, {"venue", "DF001"}};
    for (const auto& [name, place] : cases) {
        SCOPED_TRACE(name);
        TClientDataSet conditions;
        conditions.AddField("PlaceCODE", FieldType::String, 16);
        conditions.CreateDataSet();
        conditions.Append();
        // With no venue given, the appended row leaves PlaceCODE unset, so that case asks for the
        // whole list.
        if (*place) conditions.FieldByName("PlaceCODE").SetAsString(place);
        conditions.Post();
        const DataPacket list = server_->GetProductEx(ContextOf("wangjg"), conditions.Data());
        ASSERT_FALSE(list.rows.empty());
        int priced = 0;
        for (std::size_t r = 0; r < list.rows.size(); ++r) {
            const std::string code = Text(list, r, "PRODUCTCODE");
            const DataPacket& prices = Nested(list, r, "SQLPrice");
            std::string levels;
            // Builds "code:level=price" for each nested price row, separated by spaces. The
            // expected SQL sorts by PRICELEVEL and formats prices with %f, which matches TextOf's
            // six-decimal text for double prices. Coalesce gives "" when a performance has no
            // prices.
            for (std::size_t p = 0; p < prices.rows.size(); ++p)
                levels += (p ? " " : "") + Text(prices, p, "PRODUCTCODE") + ":" + Text(prices, p, "PRICELEVEL") + "=" +
                          TextOf(Cell(prices, p, "PRICE"));
            EXPECT_EQ(levels, Value("SELECT coalesce(group_concat(PRODUCTCODE || ':' || PRICELEVEL || '=' || "
                                    "printf('%f', PRICE), ' '), '') FROM (SELECT * FROM QOR_PRICE_SHOW "
                                    "WHERE PRODUCTCODE = ? ORDER BY PRICELEVEL)",
                                    {code}))
                << code;
            // Counts the performances that have at least one price row; at least two are required.
            priced += !prices.rows.empty();
        }
        EXPECT_GT(priced, 1) << "the demo's performances have prices";
    }
}

TEST_F(ProductShowTest, PreDataAnswersTheNineListsInTheirOrder) {
    const std::vector<DataPacket> pre = server_->GetPreData(ContextOf("lina"));
    const char* keys[] = {"PRODUCTCLASSCODE", "PLACECODE", "GROUPCODE", "GROUPCODE", "UserCode",
                          "CODE",             "CODE",      "PRODUCTPROPERTYCODE", "CHILDCODE"};
    // Nine packets are expected. Each is checked for its key field and for having rows; some key
    // names repeat across packets.
    ASSERT_EQ(pre.size(), std::size(keys));
    for (std::size_t i = 0; i < pre.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(pre[i].FieldIndex(keys[i]), 0);
        EXPECT_FALSE(pre[i].rows.empty());
    }
    // The owner groups are the ticket centres only.
    EXPECT_EQ(Column(pre[3], "GROUPCODE"), "TC001");
}

}  // namespace
}  // namespace qor::platform::testing
