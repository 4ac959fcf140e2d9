// Indexes (field lists, descending fields, stable order, nulls first) and
// aggregates that follow edits.

#include <gtest/gtest.h>

#include "ClientDataSet.h"
#include "DataSetTestUtil.h"

namespace qor::platform {
namespace {

using testing::Column;
using testing::Def;
using testing::Row;

// The fixture's seven rows are chosen so index keys collide. Rows 1, 3 and 7 share PRICE 120.0,
// and rows 2 and 5 share 180.0. Row 4 has a null PRICELEVEL and a null PRICE. Row 6 uses a
// lowercase "a", and ROWNO 10 sits next to 9.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataPacket p;
        p.fields = {Def("ID", FieldType::Integer), Def("PRICELEVEL", FieldType::String, 1),
                    Def("ROWNO", FieldType::SmallInt), Def("SEATNO", FieldType::SmallInt),
                    Def("PRICE", FieldType::Float)};
        p.rows = {Row({1, "B", 2, 10, 120.0}), Row({2, "A", 10, 1, 180.0}),     Row({3, "B", 2, 9, 120.0}),
                  Row({4, Variant(), 1, 1, Variant()}), Row({5, "A", 9, 2, 180.0}), Row({6, "a", 1, 1, 50.5}),
                  Row({7, "B", 1, 3, 120.0})};
        ds.SetData(p);
    }
    // Ids returns the ID column in the dataset's current visible order, which is what every index
    // check compares.
    std::vector<std::string> Ids() { return Column(ds, "ID"); }
    TClientDataSet ds;
};

TEST_F(IndexTest, FieldListsSortAsTheFieldTypesSay) {
    struct Case {
        const char* fields;
        std::vector<std::string> ids;
    };
    // Trace of the first case: null row 4 comes first. Then come the "A" rows by ROWNO, 9 (row 5)
    // before 10 (row 2). Then the "B" rows: ROWNO 1 (row 7), then ROWNO 2 with SEATNO 9 (row 3)
    // before SEATNO 10 (row 1). Last is "a" (row 6). The second case shows that names match
    // without case and a trailing semicolon is ignored. For ROWNO alone, rows 4, 6 and 7 tie on 1
    // and keep storage order.
    const std::vector<Case> cases = {
        // Nulls first, then byte order ("A" < "B" < "a"); numbers numerically (9 before 10).
        {"PRICELEVEL;ROWNO;SEATNO", {"4", "5", "2", "7", "3", "1", "6"}},
        {"pricelevel;rowno;seatno;", {"4", "5", "2", "7", "3", "1", "6"}},
        // Stable: equal keys keep storage order.
        {"PRICE", {"4", "6", "1", "3", "7", "2", "5"}},
        {"ROWNO", {"4", "6", "7", "1", "3", "5", "2"}},
        {"", {"1", "2", "3", "4", "5", "6", "7"}},
    };
    // Every case reindexes the same dataset, so each expected order also shows that the previous
    // index leaves nothing behind.
    for (const Case& c : cases) {
        ds.SetIndexFieldNames(c.fields);
        EXPECT_EQ(Ids(), c.ids) << c.fields;
    }
}

TEST_F(IndexTest, NamedIndexWithDescendingFields) {
    // The third argument lists the fields sorted descending, here ROWNO only. Trace: null row 4
    // comes first. The "A" rows follow by ROWNO descending: row 2 (10), then row 5 (9). The "B"
    // rows with ROWNO 2 still go by SEATNO ascending: row 3 (9), then row 1 (10). Then row 7
    // (ROWNO 1), and row 6 last.
    ds.AddIndex("LevelDescRow", "PRICELEVEL;ROWNO;SEATNO", "ROWNO");
    ds.SetIndexName("LevelDescRow");
    EXPECT_EQ(ds.IndexName(), "LevelDescRow");
    EXPECT_EQ(Ids(), (std::vector<std::string>{"4", "2", "5", "3", "1", "7", "6"}));
    ds.AddIndex("PriceDesc", "PRICE", "PRICE");
    // Index names are looked up without case: "pricedesc" finds "PriceDesc".
    ds.SetIndexName("pricedesc");
    // Descending PRICE gives 180 (rows 2 and 5), 120 (rows 1, 3 and 7, still in storage order),
    // 50.5 (row 6), then the null row 4.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"2", "5", "1", "3", "7", "6", "4"}));  // nulls last when descending
    ds.SetIndexFieldNames("ID");
    EXPECT_EQ(ds.IndexName(), "");  // one or the other
    // The failed SetIndexName leaves the ID order from the line above in place, as the next check
    // shows.
    EXPECT_THROW(ds.SetIndexName("Nope"), DataSetError);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_THROW(ds.SetIndexFieldNames("ID;NOSUCH"), DataSetError);
    // The name clashes with "PriceDesc" when compared without case, so the second index is
    // rejected.
    EXPECT_THROW(ds.AddIndex("pricedesc", "ID"), DataSetError);
}

TEST_F(IndexTest, IndexKeptWhileEditingAndCursorKeepsTheRow) {
    ds.SetIndexFieldNames("PRICELEVEL;ROWNO;SEATNO");
    ASSERT_TRUE(ds.Locate("ID", 7));
    ds.Edit();
    // Row 7's key becomes A/1/3, which sorts before row 5's A/9/2, so it moves to second place
    // right after null row 4.
    ds.FieldByName("PRICELEVEL").SetAsString("A");
    ds.Post();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"4", "7", "5", "2", "3", "1", "6"}));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 7);  // the cursor followed the row
    // RecNo is 1-based and counts positions in the current index order, not storage order.
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(8);
    ds.FieldByName("PRICELEVEL").SetAsString("B");
    ds.FieldByName("ROWNO").SetAsInteger(2);
    ds.FieldByName("SEATNO").SetAsInteger(9);
    // Row 8's key B/2/9 equals row 3's. It is stored after every existing row, so the stable order
    // puts it right after row 3, at position 6.
    ds.Post();  // equal to row 3's key: after it, as in storage order
    EXPECT_EQ(Ids(), (std::vector<std::string>{"4", "7", "5", "2", "3", "8", "1", "6"}));
    EXPECT_EQ(ds.RecNo(), 6);
    // Changing the current index keeps the current row.
    ds.SetIndexFieldNames("ID");
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 8);
}

// Edits and inserts under an active index are placed one at a time. Dropping and reapplying the
// index sorts from scratch, and both orders must match, including every tie.
TEST_F(IndexTest, IncrementalOrderMatchesAFullSort) {
    ds.SetIndexFieldNames("PRICE;ROWNO");
    for (int i = 0; i < 40; ++i) {
        // (i*5) % RecordCount spreads the edited position over the rows. RecordCount grows as
        // inserts are posted, and a posted edit may move the row elsewhere.
        ds.SetRecNo(1 + (i * 5) % ds.RecordCount());
        ds.Edit();
        // (i*37) % 7 gives prices 0 to 60 in steps of 10, and (i*11) % 3 gives ROWNO 0 to 2, so
        // many rows end up with equal keys.
        ds.FieldByName("PRICE").SetAsFloat(static_cast<double>((i * 37) % 7) * 10.0);
        ds.FieldByName("ROWNO").SetAsInteger((i * 11) % 3);
        ds.Post();
        if (i % 3 == 0) {
            // Every third pass inserts at the cursor with only ID and PRICE set, adding rows whose
            // ROWNO was never assigned.
            ds.Insert();
            ds.FieldByName("ID").SetAsInteger(100 + i);
            ds.FieldByName("PRICE").SetAsFloat(static_cast<double>(i % 4) * 10.0);
            ds.Post();
        }
    }
    const std::vector<std::string> incremental = Ids();
    // Clearing first makes the following call set the index anew from the plain order, instead of
    // setting the names it already has.
    ds.SetIndexFieldNames("");
    ds.SetIndexFieldNames("PRICE;ROWNO");
    EXPECT_EQ(Ids(), incremental);
}

// SEATAMOUNT is 2, 0, 3 and null, and TICKETPRICE is 180, 120, 80.5 and 60. The fourth row's null
// seat count makes its product null as well.
class AggregateTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataPacket p;
        p.fields = {Def("PRICELEVEL", FieldType::String, 1), Def("SEATAMOUNT", FieldType::Integer),
                    Def("TICKETPRICE", FieldType::Float)};
        p.rows = {Row({"A", 2, 180.0}), Row({"B", 0, 120.0}), Row({"C", 3, 80.5}), Row({"D", Variant(), 60.0})};
        ds.SetData(p);
        ds.SetAggregatesActive(true);
    }
    TClientDataSet ds;
};

TEST_F(AggregateTest, FunctionsOverFieldsAndProducts) {
    struct Case {
        const char* expression;
        Variant expected;
    };
    // Worked sums: SUM(SEATAMOUNT) is 2+0+3 = 5, with the null skipped. SUM of the product is
    // 2*180 + 0*120 + 3*80.5 = 360 + 0 + 241.5 = 601.5. AVG is 5/3 over the three non-null values.
    // COUNT(*) counts all 4 rows. The cases also show lowercase function names, spaces, bracketed
    // field names and MAX over strings.
    const Case cases[] = {
        {"SUM(SEATAMOUNT)", Variant(5)},
        {"sum( TICKETPRICE * SEATAMOUNT )", Variant(601.5)},
        {"SUM(TICKETPRICE*SEATAMOUNT)", Variant(601.5)},
        {"COUNT(SEATAMOUNT)", Variant(3)},  // nulls are not counted
        {"COUNT(*)", Variant(4)},
        {"MIN(TICKETPRICE)", Variant(60.0)},
        {"MAX(SEATAMOUNT)", Variant(3)},
        {"MAX(PRICELEVEL)", Variant("D")},
        {"AVG(SEATAMOUNT)", Variant(5.0 / 3.0)},
        {"SUM([SEATAMOUNT])", Variant(5)},
        {"SUM(SEATAMOUNT*2)", Variant(10)},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each aggregate gets its own name ("A0", "A1", ...) because a second aggregate with the
        // same name raises.
        TAggregate& agg = ds.AddAggregate("A" + std::to_string(n++), c.expression);
        EXPECT_EQ(agg.Value(), c.expected) << c.expression;
    }
}

TEST_F(AggregateTest, ValuesFollowEditsFiltersAndFlags) {
    TAggregate& seats = ds.AddAggregate("TOTALSEAT", "SUM(SEATAMOUNT)");
    TAggregate& money = ds.AddAggregate("TOTALMONEY", "SUM(TICKETPRICE*SEATAMOUNT)");
    EXPECT_EQ(&ds.AggregateByName("totalmoney"), &money);
    // RecNo 2 is row B (0 seats at 120). Setting 4 seats gives 2+4+3 = 9 seats and 360 + 480 +
    // 241.5 = 1081.5 money.
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("SEATAMOUNT").SetAsInteger(4);
    EXPECT_EQ(seats.Value(), Variant(5));  // not until posted
    ds.Post();
    EXPECT_EQ(seats.Value(), Variant(9));
    EXPECT_EQ(money.Value(), Variant(1081.5));
    // Deleting row B drops its 4 seats, so the sum is 5 again.
    ds.Delete();
    EXPECT_EQ(seats.Value(), Variant(5));
    ds.Append();
    ds.FieldByName("SEATAMOUNT").SetAsInteger(1);
    ds.FieldByName("TICKETPRICE").SetAsFloat(100.0);
    // The appended row adds 1*100, so the money total is 360 + 241.5 + 100 = 701.5.
    ds.Post();
    EXPECT_EQ(money.Value(), Variant(701.5));
    ds.SetFilter("SEATAMOUNT>0");
    ds.SetFiltered(true);
    // Under SEATAMOUNT>0 only rows A, C and the appended row are visible; row D's null fails the
    // test. COUNT(*) over the visible rows is therefore 3.
    EXPECT_EQ(ds.AddAggregate("N", "COUNT(*)").Value(), Variant(3));
    // Undoing the edit, the delete and the append restores the original rows, so the money total
    // is 601.5 again.
    ds.CancelUpdates();
    EXPECT_EQ(money.Value(), Variant(601.5));

    money.SetActive(false);
    EXPECT_TRUE(money.Value().IsNull());
    money.SetActive(true);
    // Switching aggregates off for the whole dataset nulls the value even though the aggregate
    // itself is active again.
    ds.SetAggregatesActive(false);
    EXPECT_TRUE(seats.Value().IsNull());
    ds.SetAggregatesActive(true);
    ds.EmptyDataSet();
    EXPECT_TRUE(seats.Value().IsNull());  // a sum over no rows has no value
}

// Aggregates read before each append are carried forward by the append; each
// must still equal the value that a fresh aggregate counts from the rows.
TEST_F(AggregateTest, AppendsKeepTheValuesOfARecount) {
    const char* expressions[] = {"SUM(SEATAMOUNT)", "SUM(TICKETPRICE*SEATAMOUNT)", "SUM(TICKETPRICE)",
                                 "COUNT(SEATAMOUNT)", "COUNT(*)", "MAX(TICKETPRICE)"};
    // view says whether to turn on the filter or the index before this append. Nothing turns
    // either off again, so later appends run with both on.
    struct Append {
        const char* level;
        Variant seats, price;
        const char* view;  // "" plain, "filtered", "indexed"
    };
    // The appends include a null seat count, a null price and 0 seats. Row H's 0 seats fails
    // SEATAMOUNT>0, so H is hidden right after it is posted. Levels "0" and "1" sort before "A"
    // and "Z" after the rest, so indexed appends land at different positions. The 1e16 price sits
    // next to small fractions such as 0.1, so float sums must round the same way in the carried
    // value and in the recount.
    const Append appends[] = {
        {"E", Variant(2), Variant(0.1), ""},          {"F", Variant(), Variant(0.2), ""},
        {"G", Variant(1), Variant(), ""},             {"H", Variant(0), Variant(99.0), "filtered"},
        {"I", Variant(5), Variant(0.3), "filtered"},  {"0", Variant(7), Variant(0.7), "indexed"},
        {"Z", Variant(1), Variant(1e16), "indexed"},  {"1", Variant(1), Variant(1.0), "indexed"},
    };
    std::vector<TAggregate*> kept;
    int n = 0;
    for (const char* e : expressions) kept.push_back(&ds.AddAggregate("K" + std::to_string(n++), e));
    for (const Append& a : appends) {
        SCOPED_TRACE(a.level);
        if (std::string(a.view) == "filtered" && !ds.Filtered()) {
            ds.SetFilter("SEATAMOUNT>0");
            ds.SetFiltered(true);
        }
        if (std::string(a.view) == "indexed" && ds.IndexFieldNames().empty()) ds.SetIndexFieldNames("PRICELEVEL");
        // The returned values are discarded. The calls only make sure each kept aggregate holds a
        // value when the append is posted.
        for (TAggregate* agg : kept) agg->Value();
        ds.Append();
        ds.FieldByName("PRICELEVEL").SetAsString(a.level);
        ds.FieldByName("SEATAMOUNT").SetValue(a.seats);
        ds.FieldByName("TICKETPRICE").SetValue(a.price);
        ds.Post();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // The recount names reuse the counter n, which continues after the "K" names, so no
            // name repeats across passes.
            TAggregate& recount = ds.AddAggregate("R" + std::to_string(n++), expressions[i]);
            EXPECT_EQ(kept[i]->Value(), recount.Value()) << expressions[i];
        }
    }
}

TEST_F(AggregateTest, BadExpressionsRaise) {
    for (const char* e : {"TOTAL(SEATAMOUNT)", "SUM(SEATAMOUNT", "SUM(NOSUCH)", "SUM()", "SUM(A B)",
                          "SUM(SEATAMOUNT)x", "SUM(PRICELEVEL)"}) {
        // Each aggregate is named after its own text. Adding it succeeds, and the parse or type
        // error surfaces only when Value is read.
        TAggregate& agg = ds.AddAggregate(e, e);
        EXPECT_THROW(agg.Value(), DataSetError) << e;
    }
    // The name matches the earlier aggregate "SUM(NOSUCH)" without case, so AddAggregate raises
    // even though this expression is valid.
    EXPECT_THROW(ds.AddAggregate("sum(nosuch)", "SUM(SEATAMOUNT)"), DataSetError);  // duplicate name
}

}  // namespace
}  // namespace qor::platform
