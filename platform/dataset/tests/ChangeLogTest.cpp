// The change log: ChangeCount, Delta with original values, merge and cancel.

#include <gtest/gtest.h>

#include "ClientDataSet.h"
#include "DataSetTestUtil.h"

namespace qor::platform {
namespace {

using testing::Column;
using testing::Def;
using testing::Row;

// Four seats are loaded through SetData, so every test starts with an empty change log. Seat 4 is
// the only row with status "A" and an order code.
class ChangeLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataPacket p;
        p.fields = {Def("SEATCODE", FieldType::Integer), Def("STATUS", FieldType::String, 1),
                    Def("ORDERCODE", FieldType::String, 16)};
        p.rows = {Row({1, "F", Variant()}), Row({2, "F", Variant()}), Row({3, "F", Variant()}),
                  Row({4, "A", "T0001"})};
        ds.SetData(p);
    }
    // Marks a seat as selected: STATUS becomes "B" and ORDERCODE becomes "TempCode", then the row
    // is posted. A failed Locate ends only this helper, through ASSERT, and the test then goes on.
    void Select(int seat) {
        ASSERT_TRUE(ds.Locate("SEATCODE", seat));
        ds.Edit();
        ds.FieldByName("STATUS").SetAsString("B");
        ds.FieldByName("ORDERCODE").SetAsString("TempCode");
        ds.Post();
    }
    // Appends a free seat at the end. ORDERCODE is never set, so it stays null.
    void AppendSeat(int seat) {
        ds.Append();
        ds.FieldByName("SEATCODE").SetAsInteger(seat);
        ds.FieldByName("STATUS").SetAsString("F");
        ds.Post();
    }
    TClientDataSet ds;
};

// The expected count is 3: two posts to seat 2 count once, the append counts once and the delete
// counts once.
TEST_F(ChangeLogTest, DeltaHoldsEachKindWithOriginalValues) {
    Select(2);
    Select(2);  // a second change of the same row is still one change
    AppendSeat(5);
    ASSERT_TRUE(ds.Locate("SEATCODE", 4));
    ds.Delete();
    EXPECT_EQ(ds.ChangeCount(), 3);

    // Delta lists changed rows in storage order, not in the order of the changes. Modified rows
    // carry the values as first read in `original`. Deleted rows carry their values as read.
    // Inserted rows have no original.
    const DataPacket delta = ds.Delta();
    ASSERT_EQ(delta.rows.size(), 3u);
    EXPECT_EQ(delta.fields, ds.Data().fields);
    // In storage order: seat 2, seat 4, seat 5.
    EXPECT_EQ(delta.rows[0].kind, RowKind::Modified);
    EXPECT_EQ(delta.rows[0].values, (std::vector<Variant>{2, "B", "TempCode"}));
    EXPECT_EQ(delta.rows[0].original, (std::vector<Variant>{2, "F", Variant()}));
    EXPECT_EQ(delta.rows[1].kind, RowKind::Deleted);
    EXPECT_EQ(delta.rows[1].values, (std::vector<Variant>{4, "A", "T0001"}));
    EXPECT_EQ(delta.rows[2].kind, RowKind::Inserted);
    EXPECT_EQ(delta.rows[2].values, (std::vector<Variant>{5, "F", Variant()}));
    EXPECT_TRUE(delta.rows[2].original.empty());

    // Data is the current rows only, without change kinds.
    const DataPacket data = ds.Data();
    // Four rows: the four loaded, less seat 4 which was deleted, plus seat 5. Seat 5 now sits at
    // index 3.
    ASSERT_EQ(data.rows.size(), 4u);
    for (const PacketRow& row : data.rows) EXPECT_EQ(row.kind, RowKind::Unchanged);
    EXPECT_EQ(data.rows[1].values[1], Variant("B"));
    EXPECT_EQ(data.rows[3].values[0], Variant(5));
}

// Editing an appended row keeps it Inserted, with the new value. Deleting it removes it from the
// log altogether, so the count drops to 0.
TEST_F(ChangeLogTest, InsertedThenDeletedLeavesNoTrace) {
    AppendSeat(5);
    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("B");
    ds.Post();
    EXPECT_EQ(ds.Delta().rows.at(0).kind, RowKind::Inserted);  // edited insert stays an insert
    EXPECT_EQ(ds.Delta().rows.at(0).values[1], Variant("B"));
    ds.Delete();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_TRUE(ds.Delta().rows.empty());
}

// Seat 3 was selected and then deleted. The delta reports it with its loaded values ("F", null),
// not with the edited ones.
TEST_F(ChangeLogTest, DeletingAModifiedRowReportsItAsRead) {
    Select(3);
    ds.Delete();
    const DataPacket delta = ds.Delta();
    ASSERT_EQ(delta.rows.size(), 1u);
    EXPECT_EQ(delta.rows[0].kind, RowKind::Deleted);
    EXPECT_EQ(delta.rows[0].values, (std::vector<Variant>{3, "F", Variant()}));
}

// Post compares the edited row with the stored one. Setting a field to the value it already had
// leaves the log empty.
TEST_F(ChangeLogTest, PostingUnchangedValuesLogsNothing) {
    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("F");  // the value it had
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 0);
}

// After MergeChangeLog, seat 1's "B", seat 5 and the loss of seat 4 are the baseline. A later
// CancelUpdates reverts only seat 2's new edit, so seat 1 stays "B".
TEST_F(ChangeLogTest, MergeMakesChangesFinal) {
    Select(1);
    AppendSeat(5);
    ASSERT_TRUE(ds.Locate("SEATCODE", 4));
    ds.Delete();
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_TRUE(ds.Delta().rows.empty());
    EXPECT_EQ(Column(ds, "SEATCODE"), (std::vector<std::string>{"1", "2", "3", "5"}));
    // Cancelling now goes back to the merged state, not further.
    Select(2);
    ds.CancelUpdates();
    EXPECT_EQ(Column(ds, "STATUS"), (std::vector<std::string>{"B", "F", "F", "F"}));
}

// CancelUpdates puts deleted seat 2 back in its old place and drops appended seat 6. It undoes
// both selections and also discards the open edit on record 1, leaving browse state.
TEST_F(ChangeLogTest, CancelUpdatesRestoresRowsInPlace) {
    Select(1);
    Select(3);
    ASSERT_TRUE(ds.Locate("SEATCODE", 2));
    ds.Delete();
    AppendSeat(6);
    ds.SetRecNo(1);
    ds.Edit();
    ds.FieldByName("STATUS").SetAsString("O");  // pending edit, cancelled too
    ds.CancelUpdates();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(Column(ds, "SEATCODE"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(ds, "STATUS"), (std::vector<std::string>{"F", "F", "F", "A"}));
    EXPECT_EQ(Column(ds, "ORDERCODE"), (std::vector<std::string>{"", "", "", "T0001"}));
}

// SetData on a delta takes its rows as plain data: the single modified row with its new values,
// change kinds ignored, no log.
TEST_F(ChangeLogTest, LoadedPacketsStartWithAnEmptyLog) {
    Select(1);
    DataPacket withKinds = ds.Delta();
    TClientDataSet copy;
    copy.SetData(withKinds);  // a delta read as data: its rows, no log
    EXPECT_EQ(copy.ChangeCount(), 0);
    EXPECT_EQ(copy.RecordCount(), 1);
    EXPECT_EQ(copy.FieldByName("ORDERCODE").AsString(), "TempCode");
}

// EmptyDataSet clears both rows and log. The dataset stays open, so a later append is logged as
// the first change.
TEST_F(ChangeLogTest, EmptyDataSetDropsRowsAndLog) {
    Select(1);
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_TRUE(ds.Data().rows.empty());
    AppendSeat(9);
    EXPECT_EQ(ds.ChangeCount(), 1);
}

// Columns are matched by name in any order. EXTRA has no matching field and is ignored, and the
// text "8" converts to SEATCODE 8. The `bad` row cannot convert "not a number" to an integer. The
// whole AppendData is then refused, and no row of it is kept.
TEST_F(ChangeLogTest, AppendDataMatchesFieldsByName) {
    DataPacket more;
    more.fields = {Def("ORDERCODE", FieldType::String, 16), Def("SEATCODE", FieldType::Integer),
                   Def("EXTRA", FieldType::String, 5)};
    more.rows = {Row({"X1", 7, "zz"}), Row({Variant(), "8", Variant()})};
    ds.AppendData(more);
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(ds.ChangeCount(), 0);  // appended as read
    EXPECT_EQ(Column(ds, "SEATCODE"), (std::vector<std::string>{"1", "2", "3", "4", "7", "8"}));
    EXPECT_EQ(Column(ds, "ORDERCODE").at(4), "X1");
    DataPacket bad = more;
    bad.rows = {Row({"X", "not a number", "z"})};
    EXPECT_THROW(ds.AppendData(bad), DataSetError);
    EXPECT_EQ(ds.RecordCount(), 6);  // nothing appended
}

}  // namespace
}  // namespace qor::platform
