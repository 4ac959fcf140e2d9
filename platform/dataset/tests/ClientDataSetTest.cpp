// Fields, cursor, editing, events, search, calculated and lookup fields,
// filters and change notification of TClientDataSet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "DataSetTestUtil.h"

namespace qor::platform {
namespace {

using testing::Column;
using testing::Def;
using testing::Row;

// A few seats: SEATCODE, STATUS, KIND, PRICELEVEL, ROWNO, SEATNO, PRICE.
DataPacket SeatPacket() {
    // Seven columns. SEATCODE is the required field: Post refuses a row without it (see
    // RequiredFieldRefusedAtPost). The single-character text fields matter in
    // LongTextIsCutToTheFieldSize.
    DataPacket p;
    p.fields = {Def("SEATCODE", FieldType::Integer, 0, true), Def("STATUS", FieldType::String, 1),
                Def("KIND", FieldType::String, 1),           Def("PRICELEVEL", FieldType::String, 1),
                Def("ROWNO", FieldType::SmallInt),           Def("SEATNO", FieldType::SmallInt),
                Def("PRICE", FieldType::Float)};
    // Seat 3 is the only booked ("B") seat. Seat 4 is the only one of kind "X", level "C" and
    // price below 100. Filter and lookup tests rely on these.
    p.rows = {Row({1, "F", "N", "A", 1, 1, 180.0}), Row({2, "F", "E", "B", 1, 2, 120.0}),
              Row({3, "B", "N", "A", 1, 3, 180.0}), Row({4, "F", "X", "C", 2, 1, 80.0}),
              Row({5, "F", "N", "B", 2, 2, 120.0})};
    return p;
}

// The dataset name is set so that error messages start with "cdsSeat: ", which some tests compare
// exactly.
class SeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds.SetName("cdsSeat");
        ds.SetData(SeatPacket());
    }
    TClientDataSet ds;
};

// Field lookup ignores case and yields the same field object. FindField returns nullptr for an
// unknown name, while FieldByName throws a DataSetError that names the dataset and the field.
TEST_F(SeatTest, FieldNamesIgnoreCase) {
    EXPECT_EQ(&ds.FieldByName("seatcode"), &ds.FieldByName("SEATCODE"));
    EXPECT_EQ(ds.FindField("PriceLevel")->FieldName(), "PRICELEVEL");
    EXPECT_EQ(ds.FindField("NOPE"), nullptr);
    try {
        ds.FieldByName("ORDERCODE");
        FAIL() << "unknown field accepted";
    } catch (const DataSetError& e) {
        EXPECT_STREQ(e.what(), "cdsSeat: Field 'ORDERCODE' not found");
    }
}

// Typed getters convert from the stored kind: the float 180.0 reads as integer 180, and Value
// keeps the Float kind. Text that is not a number throws DataSetError, not a standard library
// exception.
TEST_F(SeatTest, TypedAccessConverts) {
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsString(), "1");
    EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE").AsCurrency(), 180.0);
    EXPECT_EQ(ds.FieldByName("PRICE").AsInteger(), 180);
    EXPECT_EQ(ds.FieldByName("PRICE").Value(), Variant(180.0));
    EXPECT_THROW(ds.FieldByName("STATUS").AsInteger(), DataSetError);  // "F" is no number
}

// Bof and Eof are flags, not positions. Prior on row 1 keeps RecNo 1. Last sets Eof while on row
// 5, but moving onto row 5 with MoveBy does not. Only a Next past the end does, and the cursor
// stays on row 5.
TEST_F(SeatTest, CursorAtTheEdges) {
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_FALSE(ds.Bof());
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 2);
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 5);
    ds.First();
    ds.MoveBy(4);
    EXPECT_FALSE(ds.Eof());  // on the last row, not past it
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 5);
    // From record 5 only four steps back are possible. MoveBy returns the distance actually moved,
    // -4, and sets Bof.
    EXPECT_EQ(ds.MoveBy(-10), -4);
    EXPECT_TRUE(ds.Bof());

    std::vector<int> walked;
    for (ds.First(); !ds.Eof(); ds.Next()) walked.push_back(ds.FieldByName("SEATCODE").AsInteger());
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3, 4, 5}));

    ds.SetRecNo(3);
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 3);
    // An out-of-range SetRecNo throws with the valid range in the message and leaves the cursor on
    // record 3.
    try {
        ds.SetRecNo(6);
        FAIL() << "record 6 accepted";
    } catch (const DataSetError& e) {
        EXPECT_NE(std::string(e.what()).find("6 is out of range (1..5)"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ds.RecNo(), 3);
}

// Before CreateDataSet, navigation and field reads throw. After it, an empty dataset is at both
// Bof and Eof with RecNo 0, and fields read as null. Edit on an empty dataset switches to insert.
// Fields cannot be added once open, and they remain after Close.
TEST(DataSetBasics, EmptyAndClosedDatasets) {
    TClientDataSet ds;
    ds.AddField("A", FieldType::Integer);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.State(), dsInactive);
    EXPECT_THROW(ds.First(), DataSetError);
    EXPECT_THROW(ds.FieldByName("A").AsInteger(), DataSetError);
    ds.CreateDataSet();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.FieldByName("A").IsNull());
    EXPECT_THROW(ds.Delete(), DataSetError);
    EXPECT_THROW(ds.AddField("B", FieldType::Integer), DataSetError);  // open already
    ds.Edit();                                                          // an empty dataset inserts
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("A").SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_NE(ds.FindField("A"), nullptr);  // fields outlive the data
}

// Field order is the edited definition list, then AddField in call order, then calculated fields.
TEST(DataSetBasics, FieldsAddedAfterTheDefinitionListWasEdited) {
    TClientDataSet ds;
    ds.FieldDefs() = {Def("CODE", FieldType::String, 8), Def("NAME", FieldType::String, 32)};
    ds.AddField("PRICE", FieldType::Float);
    ds.AddCalcField("LABEL", FieldType::String, 40);
    ds.CreateDataSet();
    ASSERT_EQ(ds.FieldCount(), 4);
    EXPECT_EQ(ds.Fields(0).FieldName(), "CODE");
    EXPECT_EQ(ds.Fields(2).FieldName(), "PRICE");
    EXPECT_EQ(ds.Fields(3).FieldName(), "LABEL");
    ds.Append();
    ds.FieldByName("NAME").SetAsString("x");
    ds.FieldByName("PRICE").SetAsFloat(1.5);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("PRICE").AsFloat(), 1.5);
}

// Cancel restores the stored value and logs nothing. A Post outside edit state does nothing.
// Setting a field in browse state throws.
TEST_F(SeatTest, EditCancelAndPost) {
    ds.SetRecNo(2);
    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    ds.FieldByName("STATUS").SetAsString("B");
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "B");
    ds.Cancel();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "F");
    EXPECT_EQ(ds.ChangeCount(), 0);

    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("B");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "B");
    EXPECT_EQ(ds.ChangeCount(), 1);
    ds.Post();  // nothing to post
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.ChangeCount(), 1);

    EXPECT_THROW(ds.FieldByName("STATUS").SetAsString("F"), DataSetError);  // not editing
}

// Insert at record 2 puts the new row at RecNo 2 and pushes seat 2 to 3. Append goes after all
// five rows, to RecNo 7. Data keeps the same row order.
TEST_F(SeatTest, InsertGoesBeforeTheCurrentRowAppendAtTheEnd) {
    ds.SetRecNo(2);
    ds.Insert();
    ds.FieldByName("SEATCODE").SetAsInteger(10);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Append();
    ds.FieldByName("SEATCODE").SetAsInteger(11);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 7);
    EXPECT_EQ(Column(ds, "SEATCODE"), (std::vector<std::string>{"1", "10", "2", "3", "4", "5", "11"}));
    // Storage order of the data packet follows the same order.
    const DataPacket data = ds.Data();
    EXPECT_EQ(data.rows[1].values[0], Variant(10));
    EXPECT_EQ(data.rows[6].values[0], Variant(11));
}

// Moving the cursor in edit state posts the edit first. An appended row with no field set is
// discarded when the cursor moves, so the count stays 5.
TEST_F(SeatTest, MovingWhileEditingPostsFirst) {
    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("B");
    ds.Next();
    EXPECT_EQ(ds.State(), dsBrowse);
    ds.First();
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "B");

    // An untouched insert is dropped, not posted.
    ds.Append();
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 5);
}

// A refused Post keeps the insert state and the values entered so far, so the caller can fill in
// SEATCODE and post again.
TEST_F(SeatTest, RequiredFieldRefusedAtPost) {
    ds.Append();
    ds.FieldByName("STATUS").SetAsString("F");
    try {
        ds.Post();
        FAIL() << "posted without SEATCODE";
    } catch (const DataSetError& e) {
        EXPECT_STREQ(e.what(), "cdsSeat: Field 'SEATCODE' must have a value");
    }
    EXPECT_EQ(ds.State(), dsInsert);  // still editing, nothing lost
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "F");
    ds.FieldByName("SEATCODE").SetAsInteger(6);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 6);
}

// An empty text counts as no value for a required field. A non-ASCII one-character name is
// accepted and read back unchanged.
TEST(DataSetBasics, RequiredTextMustNotBeBlank) {
    TClientDataSet ds;
    ds.AddField("NAME", FieldType::String, 20, true);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("NAME").SetAsString("");
    EXPECT_THROW(ds.Post(), DataSetError);
    ds.FieldByName("NAME").SetAsString("王");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "王");
}

TEST_F(SeatTest, TypeMismatchesRaiseAndKeepTheValue) {
    struct Case {
        const char* field;
        Variant value;
    };
    // Each case is refused for a different reason: text that is not an integer, a fraction into an
    // integer, 70000 beyond what the SmallInt field takes, a comma decimal the strict float parser
    // rejects, a date-time into a float, and a boolean into an integer.
    const Case cases[] = {
        {"SEATCODE", Variant("twelve")}, {"SEATCODE", Variant(2.5)},     {"ROWNO", Variant(70000)},
        {"PRICE", Variant("12,5")},      {"PRICE", Variant(DateTime{})}, {"SEATCODE", Variant(true)},
    };
    ds.Edit();
    // Every refused set must throw a DataSetError whose message names the field in quotes, and
    // must leave the field value unchanged.
    for (const Case& c : cases) {
        const Variant before = ds.FieldByName(c.field).Value();
        try {
            ds.FieldByName(c.field).SetValue(c.value);
            ADD_FAILURE() << c.field << " accepted " << VariantToText(c.value);
        } catch (const DataSetError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("'") + c.field + "'"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ds.FieldByName(c.field).Value(), before) << c.field;
    }
    // Conversions that fit are taken.
    ds.FieldByName("SEATCODE").SetAsString("12");
    ds.FieldByName("PRICE").SetAsString("99.5");
    ds.FieldByName("ROWNO").SetAsFloat(3.0);
    EXPECT_EQ(ds.FieldByName("SEATCODE").Value(), Variant(12));
    EXPECT_EQ(ds.FieldByName("PRICE").Value(), Variant(99.5));
    EXPECT_EQ(ds.FieldByName("ROWNO").Value(), Variant(3));
}

// Both fields have size 1, counted in characters. "FREE" becomes "F", and the two-character UTF-8
// text keeps its whole first character rather than its first byte.
TEST_F(SeatTest, LongTextIsCutToTheFieldSize) {
    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("FREE");
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "F");
    ds.FieldByName("KIND").SetAsString("普通");
    EXPECT_EQ(ds.FieldByName("KIND").AsString(), "普");
}

// Expected order: Append fires OnNewRecord, then AfterScroll. Post fires BeforePost and AfterPost
// with no scroll. First and Next scroll once each. Delete fires BeforeDelete, AfterDelete and a
// final AfterScroll. A value set in OnNewRecord is visible at once.
TEST_F(SeatTest, EventsInOrder) {
    std::vector<std::string> log;
    ds.OnNewRecord = [&](TClientDataSet& d) {
        log.push_back("OnNewRecord");
        d.FieldByName("STATUS").SetAsString("F");
    };
    ds.BeforePost = [&](TClientDataSet&) { log.push_back("BeforePost"); };
    ds.AfterPost = [&](TClientDataSet&) { log.push_back("AfterPost"); };
    ds.AfterScroll = [&](TClientDataSet&) { log.push_back("AfterScroll"); };
    ds.BeforeDelete = [&](TClientDataSet&) { log.push_back("BeforeDelete"); };
    ds.AfterDelete = [&](TClientDataSet&) { log.push_back("AfterDelete"); };

    ds.Append();
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "F");  // default from OnNewRecord
    ds.FieldByName("SEATCODE").SetAsInteger(9);
    ds.Post();
    ds.First();
    ds.Next();
    ds.Delete();
    EXPECT_EQ(log, (std::vector<std::string>{"OnNewRecord", "AfterScroll", "BeforePost", "AfterPost", "AfterScroll",
                                             "AfterScroll", "BeforeDelete", "AfterDelete", "AfterScroll"}));
}

// An exception from BeforePost aborts the post: the state stays dsEdit, AfterPost does not run and
// nothing is logged. A change the handler makes to the row is posted with it.
TEST_F(SeatTest, BeforePostExceptionAbortsAndKeepsTheEdit) {
    int afterPost = 0;
    ds.BeforePost = [](TClientDataSet& d) {
        if (d.FieldByName("STATUS").AsString() == "X") throw DataSetError("no X");
        // A handler may still change the row, as seat selection does.
        if (d.FieldByName("STATUS").AsString() == "S") d.FieldByName("STATUS").SetAsString("B");
    };
    ds.AfterPost = [&](TClientDataSet&) { ++afterPost; };
    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("X");
    EXPECT_THROW(ds.Post(), DataSetError);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(afterPost, 0);
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.FieldByName("STATUS").SetAsString("S");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "B");
    EXPECT_EQ(afterPost, 1);
}

// After Delete the cursor is on the row that followed, or on the new last row when the last was
// deleted. Deleting a row being inserted only drops it, and the count stays 3.
TEST_F(SeatTest, DeleteKeepsThePosition) {
    ds.SetRecNo(2);
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 3);
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 4);  // the new last row
    ds.Insert();
    ds.Delete();  // deleting a row being inserted just drops it
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.State(), dsBrowse);
}

// A text key is converted to the field's type, so "5" finds seat 5. A key that cannot convert, or
// a missing row, returns false and leaves the cursor. Several fields take a semicolon list and one
// value each. A count mismatch or an unknown field throws.
TEST_F(SeatTest, LocateOnOneOrMoreFields) {
    EXPECT_TRUE(ds.Locate("SEATCODE", 4));
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_TRUE(ds.Locate("seatcode", "5"));  // the text converts to the field's type
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_FALSE(ds.Locate("SEATCODE", 42));
    EXPECT_EQ(ds.RecNo(), 5);  // not found: the cursor stays
    EXPECT_FALSE(ds.Locate("SEATCODE", "abc"));
    EXPECT_TRUE(ds.Locate("PRICELEVEL;ROWNO", {Variant("B"), Variant(2)}));
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 5);
    EXPECT_FALSE(ds.Locate("KIND", "e"));
    EXPECT_TRUE(ds.Locate("KIND", "e", loCaseInsensitive));
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 2);
    EXPECT_THROW(ds.Locate("PRICELEVEL;ROWNO", Variant("B")), DataSetError);  // one value for two fields
    EXPECT_THROW(ds.Locate("NOSUCH", 1), DataSetError);
}

TEST(DataSetLocate, PartialKeyAndCase) {
    TClientDataSet ds;
    ds.AddField("NAME", FieldType::String, 30);
    ds.CreateDataSet();
    for (const char* name : {"Alpha", "alphabet", "Beta", "BETAMAX"}) {
        ds.Append();
        ds.FieldByName("NAME").SetAsString(name);
        ds.Post();
    }
    struct Case {
        const char* key;
        TLocateOptions options;
        const char* found;  // nullptr: not found
    };
    // Case-sensitive "alph" skips "Alpha" (capital A) and matches "alphabet". Case-insensitive
    // matching finds the first row, "Alpha". A key longer than every value matches nothing. An
    // empty partial key matches the first row.
    const Case cases[] = {
        {"alpha", 0, nullptr},
        {"alpha", loCaseInsensitive, "Alpha"},
        {"alph", loPartialKey, "alphabet"},
        {"ALPH", loPartialKey | loCaseInsensitive, "Alpha"},
        {"betam", loPartialKey | loCaseInsensitive, "BETAMAX"},
        {"Betamaxx", loPartialKey | loCaseInsensitive, nullptr},
        {"", loPartialKey, "Alpha"},
    };
    for (const Case& c : cases) {
        ds.First();
        const bool found = ds.Locate("NAME", c.key, c.options);
        EXPECT_EQ(found, c.found != nullptr) << c.key;
        if (found && c.found) {
            EXPECT_EQ(ds.FieldByName("NAME").AsString(), c.found) << c.key;
        }
    }
}

// Large views are searched through a hash; it must follow edits, filters and
// order, and always give the first matching row of the view.
TEST(DataSetLocate, HashedSearchFollowsChanges) {
    // Codes 0..499 put code n at RecNo n+1, so 321 is at 322. The first odd code, 1, is at RecNo
    // 2. After 1 becomes 9999, sorting by GRP;CODE puts the 250 "even" rows first, so 9999 is
    // last, at 500. After its deletion, filter CODE >= 400 leaves 400..499, 100 rows.
    TClientDataSet ds;
    ds.AddField("CODE", FieldType::Integer);
    ds.AddField("GRP", FieldType::String, 4);
    ds.CreateDataSet();
    for (int i = 0; i < 500; ++i) {
        ds.Append();
        ds.FieldByName("CODE").SetAsInteger(i);
        ds.FieldByName("GRP").SetAsString(i % 2 ? "odd" : "even");
        ds.Post();
    }
    ASSERT_TRUE(ds.Locate("CODE", 321));
    EXPECT_EQ(ds.RecNo(), 322);
    ASSERT_TRUE(ds.Locate("GRP", "ODD", loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 2);  // the first of many
    ds.Edit();
    ds.FieldByName("CODE").SetAsInteger(9999);
    ds.Post();
    EXPECT_FALSE(ds.Locate("CODE", 1));
    EXPECT_TRUE(ds.Locate("CODE", 9999));
    EXPECT_EQ(ds.RecNo(), 2);
    ds.SetIndexFieldNames("GRP;CODE");
    ASSERT_TRUE(ds.Locate("CODE", 9999));
    EXPECT_EQ(ds.RecNo(), 500);  // last of the "odd" block
    ds.Delete();
    EXPECT_FALSE(ds.Locate("CODE", 9999));
    ds.SetFilter("CODE >= 400");
    ds.SetFiltered(true);
    EXPECT_FALSE(ds.Locate("CODE", 100));
    EXPECT_TRUE(ds.Locate("CODE", 450));
    EXPECT_EQ(ds.RecordCount(), 100);
}

// Lookup returns the result field of the first match, or null when nothing matches, without moving
// the cursor.
TEST_F(SeatTest, LookupDoesNotMoveTheCursor) {
    ds.SetRecNo(2);
    EXPECT_EQ(ds.Lookup("SEATCODE", {Variant(4)}, "KIND"), Variant("X"));
    EXPECT_EQ(ds.Lookup("SEATCODE", {Variant(42)}, "KIND"), Variant());
    EXPECT_EQ(ds.RecNo(), 2);
}

// A bookmark finds its row after the index order changes. Once the row is deleted, the bookmark is
// invalid and GotoBookmark throws.
TEST_F(SeatTest, BookmarksSurviveReordering) {
    ds.SetRecNo(4);
    const TBookmark mark = ds.GetBookmark();
    ds.SetIndexFieldNames("PRICE");
    ds.First();
    ds.GotoBookmark(mark);
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 4);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(mark));
    EXPECT_THROW(ds.GotoBookmark(mark), DataSetError);
}

TEST(DataSetCalc, CalculatedFieldsPerRowAndReadOnly) {
    TClientDataSet prices;
    prices.AddField("PRICELEVEL", FieldType::String, 1);
    prices.AddField("PRICE", FieldType::Float);
    prices.CreateDataSet();
    for (auto [level, price] : {std::pair{"A", 180.0}, std::pair{"B", 120.0}}) {
        prices.Append();
        prices.FieldByName("PRICELEVEL").SetAsString(level);
        prices.FieldByName("PRICE").SetAsFloat(price);
        prices.Post();
    }
    // The price list is left on record 2, so the later check shows the lookup did not move it.
    prices.Last();

    TClientDataSet seats;
    seats.SetData(SeatPacket());
    int calcRuns = 0;
    seats.AddCalcField("LABEL", FieldType::String, 20);
    // LEVELPRICE matches seats.PRICELEVEL against prices.PRICELEVEL and returns prices.PRICE.
    // Level "C" has no entry, so it gives null.
    seats.AddLookupField("LEVELPRICE", FieldType::Float, 0, prices, "PRICELEVEL", "PRICELEVEL", "PRICE");
    seats.OnCalcFields = [&](TClientDataSet& d) {
        ++calcRuns;
        EXPECT_EQ(d.State(), dsCalcFields);
        d.FieldByName("LABEL").SetAsString(d.FieldByName("ROWNO").AsString() + "排" + d.FieldByName("SEATNO").AsString() + "座");
    };
    EXPECT_EQ(seats.FieldByName("LABEL").AsString(), "1排1座");
    EXPECT_EQ(seats.FieldByName("LEVELPRICE").AsFloat(), 180.0);
    EXPECT_EQ(seats.FieldByName("LEVELPRICE").FieldKind(), fkLookup);
    seats.Next();
    EXPECT_EQ(seats.FieldByName("LABEL").AsString(), "1排2座");
    EXPECT_EQ(seats.FieldByName("LEVELPRICE").AsFloat(), 120.0);
    EXPECT_EQ(prices.RecNo(), 2);  // the lookup left the price list alone
    // ValueAt computes calculated and lookup values for record 4 (seat 4: row 2, seat 1) without
    // moving the cursor.
    EXPECT_EQ(seats.ValueAt(4, seats.FieldByName("LABEL")), Variant("2排1座"));
    EXPECT_EQ(seats.ValueAt(4, seats.FieldByName("LEVELPRICE")), Variant());  // level C has no price

    // Read-only outside OnCalcFields, also while editing.
    seats.Edit();
    EXPECT_THROW(seats.FieldByName("LABEL").SetAsString("x"), DataSetError);
    EXPECT_THROW(seats.FieldByName("LEVELPRICE").SetAsFloat(1), DataSetError);
    // Recomputed from the row being edited and after the post.
    seats.FieldByName("SEATNO").SetAsInteger(7);
    EXPECT_EQ(seats.FieldByName("LABEL").AsString(), "1排7座");
    seats.FieldByName("PRICELEVEL").SetAsString("A");
    EXPECT_EQ(seats.FieldByName("LEVELPRICE").AsFloat(), 180.0);
    seats.Post();
    EXPECT_EQ(seats.FieldByName("LABEL").AsString(), "1排7座");
    const int runs = calcRuns;
    seats.FieldByName("LABEL").AsString();
    EXPECT_EQ(calcRuns, runs);  // not computed again for the same row
    // Calculated values are not data: no packet carries them.
    EXPECT_EQ(seats.Data().FieldIndex("LABEL"), -1);
}

TEST_F(SeatTest, FilterFollowsEdits) {
    // Field names in the filter ignore case ("kind"). It keeps seats 1, 2 and 5: seat 3 is booked
    // and seat 4 is of kind X.
    ds.SetFilter("STATUS = 'F' and KIND <> 'X' and (KIND = 'N' or kind ='E')");
    ds.SetFiltered(true);
    EXPECT_EQ(Column(ds, "SEATCODE"), (std::vector<std::string>{"1", "2", "5"}));
    EXPECT_TRUE(ds.Bof());
    ds.Next();
    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("B");
    // Seat 2 stops matching once posted. It leaves the view and the cursor moves to the next
    // visible row, seat 5.
    ds.Post();  // no longer matches: leaves the view
    EXPECT_EQ(Column(ds, "SEATCODE"), (std::vector<std::string>{"1", "5"}));
    EXPECT_EQ(ds.FieldByName("SEATCODE").AsInteger(), 5);  // the cursor moved to the next row
    ds.Append();
    ds.FieldByName("SEATCODE").SetAsInteger(7);
    ds.FieldByName("STATUS").SetAsString("F");
    ds.FieldByName("KIND").SetAsString("X");
    // The appended seat 7 is of kind X, so it is stored but hidden. Unfiltered, the count is 6.
    ds.Post();  // does not match: not shown, but kept
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_TRUE(ds.Locate("SEATCODE", 2));
    EXPECT_EQ(ds.FieldByName("STATUS").AsString(), "B");
}

// A filter that fails to parse, or names an unknown field, throws DataSetError. The previous
// filter text and view stay in force.
TEST_F(SeatTest, FilterErrorsAreDataSetErrorsAndKeepTheOldFilter) {
    ds.SetFilter("KIND = 'N'");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_THROW(ds.SetFilter("KIND = "), DataSetError);
    EXPECT_THROW(ds.SetFilter("NOSUCH = 1"), DataSetError);
    EXPECT_EQ(ds.Filter(), "KIND = 'N'");
    EXPECT_EQ(ds.RecordCount(), 3);
}

// OnFilterRecord runs in dsFilter state and is combined with the filter text by AND. It applies
// only while Filtered. Clearing the text leaves the handler alone: prices above 100 keep seats 1,
// 2, 3 and 5.
TEST_F(SeatTest, OnFilterRecordJoinsTheFilterText) {
    ds.SetFilter("STATUS = 'F'");
    ds.SetOnFilterRecord([](TClientDataSet& d) {
        EXPECT_EQ(d.State(), dsFilter);
        return d.FieldByName("PRICE").AsFloat() > 100;
    });
    EXPECT_EQ(ds.RecordCount(), 5);  // only while Filtered
    ds.SetFiltered(true);
    EXPECT_EQ(Column(ds, "SEATCODE"), (std::vector<std::string>{"1", "2", "5"}));
    ds.SetFilter("");
    EXPECT_EQ(Column(ds, "SEATCODE"), (std::vector<std::string>{"1", "2", "3", "5"}));
}

// Records every notification as text so a test can compare the exact sequence.
struct Recorder : IDataSetObserver {
    std::vector<std::string> calls;
    void DataChanged(TClientDataSet&) override { calls.push_back("data"); }
    void RecordChanged(TClientDataSet&, int recNo) override { calls.push_back("record " + std::to_string(recNo)); }
    void Scrolled(TClientDataSet&, int recNo) override { calls.push_back("scroll " + std::to_string(recNo)); }
    void LayoutChanged(TClientDataSet&) override { calls.push_back("layout"); }
};

// Next scrolls to 2. The edit cycle then reports record 2 three times. Delete reports a data
// change and a scroll to the row now at 2. SetData first reports a layout change. A removed
// observer hears nothing more.
TEST_F(SeatTest, ObserversHearChanges) {
    Recorder rec;
    ds.AddObserver(&rec);
    ds.Next();
    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("B");
    ds.Post();
    ds.Delete();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"scroll 2", "record 2", "record 2", "record 2", "data", "scroll 2"}));
    rec.calls.clear();
    ds.SetData(SeatPacket());
    EXPECT_EQ(rec.calls.front(), "layout");
    ds.RemoveObserver(&rec);
    rec.calls.clear();
    ds.Next();
    EXPECT_TRUE(rec.calls.empty());
}

// DisableControls nests, so only the second EnableControls sends anything. All the edits are then
// reported as a single data call.
TEST_F(SeatTest, NotificationsHeldWhileControlsDisabled) {
    Recorder rec;
    ds.AddObserver(&rec);
    ds.DisableControls();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        ds.FieldByName("STATUS").SetAsString("B");
        ds.Post();
    }
    ds.EnableControls();
    EXPECT_TRUE(rec.calls.empty());  // still disabled once
    ds.EnableControls();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"data"}));  // one call for all of it

    rec.calls.clear();
    // Scrolls alone, while disabled, are sent as one scroll with the final RecNo. A disable/enable
    // pair with nothing in between sends nothing.
    ds.DisableControls();
    ds.Next();
    ds.Prior();
    ds.EnableControls();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"scroll " + std::to_string(ds.RecNo())}));

    rec.calls.clear();
    ds.DisableControls();
    ds.EnableControls();
    EXPECT_TRUE(rec.calls.empty());  // nothing happened, nothing sent
}

}  // namespace
}  // namespace qor::platform
