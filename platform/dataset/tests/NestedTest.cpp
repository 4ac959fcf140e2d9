// Nested detail datasets: following the master, editing through the detail,
// the master's change log, three levels deep.

#include <gtest/gtest.h>

#include <memory>

#include "ClientDataSet.h"
#include "DataSetTestUtil.h"

namespace qor::platform {
namespace {

using testing::Column;
using testing::Def;
using testing::Row;

// This row layout is used both as the declared child layout in FloorFields and for the packets
// Rows builds, so the declared and actual nested layouts match.
std::vector<FieldDef> RowFields() { return {Def("ROWNO", FieldType::SmallInt), Def("NAME", FieldType::String, 16)}; }

std::vector<FieldDef> FloorFields() {
    return {Def("FLOORNO", FieldType::SmallInt), Def("NAME", FieldType::String, 16),
            Def("qryRow", FieldType::DataSet, 0, false, RowFields())};
}

// A DataSet cell holds its rows as a packet behind a shared_ptr, so the builders return shared
// packets to put into Row.
std::shared_ptr<DataPacket> Rows(std::vector<std::pair<int, const char*>> rows) {
    auto p = std::make_shared<DataPacket>();
    p->fields = RowFields();
    for (auto [no, name] : rows) p->rows.push_back(Row({no, name}));
    return p;
}

std::shared_ptr<DataPacket> Floors(std::vector<PacketRow> rows) {
    auto p = std::make_shared<DataPacket>();
    p->fields = FloorFields();
    p->rows = std::move(rows);
    return p;
}

// Two sections; the first with two floors (rows nested), the second with one.
DataPacket SectionPacket() {
    DataPacket p;
    p.fields = {Def("SECTIONCODE", FieldType::String, 8), Def("CNAME", FieldType::String, 20),
                Def("qryFloor", FieldType::DataSet, 0, false, FloorFields())};
    // Section S1 has floor 1 (rows 1排 and 2排) and floor 2 (row 楼1排). S2 has one floor whose rows
    // packet is empty.
    p.rows = {Row({"S1", "池座", Floors({Row({1, "一楼", Rows({{1, "1排"}, {2, "2排"}})}),
                                         Row({2, "二楼", Rows({{1, "楼1排"}})})})}),
              Row({"S2", "包厢", Floors({Row({1, "一楼", Rows({})})})})};
    return p;
}

class NestedTest : public ::testing::Test {
protected:
    void SetUp() override { sections.SetData(SectionPacket()); }
    TClientDataSet sections;
    // These helpers go through the master field on every call. They return a reference, and a
    // later test checks that the same detail object comes back.
    TClientDataSet& floors() { return sections.FieldByName("qryFloor").NestedDataSet(); }
    TClientDataSet& rows() { return floors().FieldByName("qryRow").NestedDataSet(); }
};

// Each detail level shows only the nested rows of its master's current row. Moving the master
// reloads the level below with the cursor on its first row, and the level below that follows.
TEST_F(NestedTest, DetailFollowsTheMaster) {
    TClientDataSet& f = floors();
    TClientDataSet& r = rows();
    EXPECT_EQ(f.Master(), &sections);
    EXPECT_EQ(Column(f, "NAME"), (std::vector<std::string>{"一楼", "二楼"}));
    EXPECT_EQ(Column(r, "NAME"), (std::vector<std::string>{"1排", "2排"}));
    f.Next();
    EXPECT_EQ(Column(r, "NAME"), (std::vector<std::string>{"楼1排"}));
    sections.Next();
    EXPECT_EQ(Column(f, "NAME"), (std::vector<std::string>{"一楼"}));
    EXPECT_EQ(f.RecNo(), 1);
    EXPECT_TRUE(r.IsEmpty());
    sections.First();
    EXPECT_EQ(f.RecordCount(), 2);
    // The nested field's value is the detail rows as a packet.
    const Variant v = sections.FieldByName("qryFloor").Value();
    ASSERT_TRUE(v.IsDataSet());
    EXPECT_EQ(v.GetDataSet()->rows.size(), 2u);
    // Closing the master deactivates both lower levels.
    sections.Close();
    EXPECT_FALSE(f.Active());
    EXPECT_FALSE(r.Active());
}

// The index is set on the third level, then that level is reloaded by moving the middle level away
// and back. The descending order must survive the reload.
TEST_F(NestedTest, DetailKeepsItsFilterAndIndexAcrossMasterRows) {
    TClientDataSet& r = rows();
    r.SetIndexFieldNames("ROWNO");
    r.AddIndex("byNoDesc", "ROWNO", "ROWNO");
    r.SetIndexName("byNoDesc");
    EXPECT_EQ(Column(r, "ROWNO"), (std::vector<std::string>{"2", "1"}));
    floors().Next();
    floors().First();
    EXPECT_EQ(Column(r, "ROWNO"), (std::vector<std::string>{"2", "1"}));
}

TEST_F(NestedTest, EditingTheDetailChangesTheMasterRow) {
    TClientDataSet& f = floors();
    f.Next();
    f.Edit();
    f.FieldByName("NAME").SetAsString("二层");
    f.Post();
    // The master's change count covers the change made through the detail: S1 counts as one
    // changed row.
    EXPECT_EQ(sections.ChangeCount(), 1);  // the master row carries the change
    EXPECT_EQ(f.ChangeCount(), 1);

    // Away and back: the edit is kept in the master.
    sections.Next();
    sections.First();
    EXPECT_EQ(Column(f, "NAME"), (std::vector<std::string>{"一楼", "二层"}));

    // The master delta shows S1 as Modified with its own fields unchanged. Its nested cell holds a
    // delta of just the edited floor, with original 二楼 and new value 二层.
    const DataPacket delta = sections.Delta();
    ASSERT_EQ(delta.rows.size(), 1u);
    const PacketRow& master = delta.rows[0];
    EXPECT_EQ(master.kind, RowKind::Modified);
    EXPECT_EQ(master.values[0], Variant("S1"));
    EXPECT_EQ(master.original[0], Variant("S1"));
    const auto& nested = master.values[2].GetDataSet();
    ASSERT_TRUE(nested);
    ASSERT_EQ(nested->rows.size(), 1u);  // only the changed floor
    EXPECT_EQ(nested->rows[0].kind, RowKind::Modified);
    EXPECT_EQ(nested->rows[0].values[1], Variant("二层"));
    EXPECT_EQ(nested->rows[0].original[1], Variant("二楼"));
}

// One row appended three levels down counts as one change on the floor level and one on the
// section level. The delta nests section S1, then floor 1, then the inserted row.
TEST_F(NestedTest, ThreeLevelsChangeUpTheChain) {
    TClientDataSet& r = rows();
    r.Append();
    r.FieldByName("ROWNO").SetAsInteger(3);
    r.FieldByName("NAME").SetAsString("3排");
    r.Post();
    EXPECT_EQ(floors().ChangeCount(), 1);
    EXPECT_EQ(sections.ChangeCount(), 1);
    const DataPacket delta = sections.Delta();
    const auto& floorDelta = delta.rows.at(0).values[2].GetDataSet();
    ASSERT_EQ(floorDelta->rows.size(), 1u);
    const auto& rowDelta = floorDelta->rows[0].values[2].GetDataSet();
    ASSERT_EQ(rowDelta->rows.size(), 1u);
    EXPECT_EQ(rowDelta->rows[0].kind, RowKind::Inserted);
    EXPECT_EQ(rowDelta->rows[0].values[1], Variant("3排"));

    // Data carries the rows as they are now, all levels.
    const DataPacket data = sections.Data();
    const auto& floorData = data.rows[0].values[2].GetDataSet();
    EXPECT_EQ(floorData->rows[0].values[2].GetDataSet()->rows.size(), 3u);
    // Data has no change kinds even for rows the delta marks. Floor 1 reports Unchanged while
    // holding three rows.
    EXPECT_EQ(floorData->rows[0].kind, RowKind::Unchanged);
}

// While the master row is still being appended, its detail is empty but already takes rows. The
// detail row is posted before the master, and the delta shows an inserted master row carrying its
// inserted floor.
TEST_F(NestedTest, DetailRowsOfANewMasterRow) {
    sections.Append();
    sections.FieldByName("SECTIONCODE").SetAsString("S3");
    TClientDataSet& f = floors();
    EXPECT_TRUE(f.IsEmpty());
    f.Append();
    f.FieldByName("FLOORNO").SetAsInteger(1);
    f.Post();
    sections.Post();
    EXPECT_EQ(sections.RecordCount(), 3);
    EXPECT_EQ(f.RecordCount(), 1);
    const DataPacket delta = sections.Delta();
    ASSERT_EQ(delta.rows.size(), 1u);
    EXPECT_EQ(delta.rows[0].kind, RowKind::Inserted);
    const auto& nested = delta.rows[0].values[2].GetDataSet();
    ASSERT_EQ(nested->rows.size(), 1u);
    EXPECT_EQ(nested->rows[0].kind, RowKind::Inserted);

    // Cancelling the master's insert drops its detail rows too.
    sections.Append();
    sections.FieldByName("SECTIONCODE").SetAsString("S4");
    f.Append();
    f.FieldByName("FLOORNO").SetAsInteger(9);
    // The master's Cancel discards its unposted S4 row and the detail's unposted FLOORNO 9 row
    // together.
    sections.Cancel();
    EXPECT_EQ(sections.RecordCount(), 3);
    EXPECT_EQ(f.FieldByName("FLOORNO").AsInteger(), 1);  // back on S3's floor
}

// Scrolling the master posts the detail's pending edit instead of dropping it. The detail is back
// in browse state, and the new name is there on return.
TEST_F(NestedTest, ScrollingTheMasterPostsThePendingDetailEdit) {
    TClientDataSet& f = floors();
    f.Edit();
    f.FieldByName("NAME").SetAsString("底层");
    sections.Next();
    EXPECT_EQ(f.State(), dsBrowse);
    sections.First();
    EXPECT_EQ(f.FieldByName("NAME").AsString(), "底层");
}

TEST_F(NestedTest, CancelUpdatesAndMergeReachTheDetails) {
    TClientDataSet& f = floors();
    // Deleting the first floor leaves one of the two floors visible.
    f.Delete();
    EXPECT_EQ(f.RecordCount(), 1);
    // The change log lives in the master, so CancelUpdates on the detail raises. The master's
    // CancelUpdates restores the deleted floor.
    EXPECT_THROW(f.CancelUpdates(), DataSetError);  // done through the master
    sections.CancelUpdates();
    EXPECT_EQ(Column(f, "NAME"), (std::vector<std::string>{"一楼", "二楼"}));
    EXPECT_EQ(sections.ChangeCount(), 0);

    f.Delete();
    // Merging makes the deletion permanent: both change counts go to zero, the delta is empty, and
    // only 二楼 remains.
    sections.MergeChangeLog();
    EXPECT_EQ(sections.ChangeCount(), 0);
    EXPECT_EQ(f.ChangeCount(), 0);
    EXPECT_EQ(Column(f, "NAME"), (std::vector<std::string>{"二楼"}));
    EXPECT_TRUE(sections.Delta().rows.empty());
}

TEST(NestedEdge, DetailOfAnEmptyMasterCannotBeEdited) {
    TClientDataSet master;
    master.AddField(Def("CODE", FieldType::String, 4));
    master.AddField(Def("LINES", FieldType::DataSet, 0, false, {Def("N", FieldType::Integer)}));
    master.CreateDataSet();
    TClientDataSet& lines = master.FieldByName("LINES").NestedDataSet();
    EXPECT_TRUE(lines.Active());
    EXPECT_TRUE(lines.IsEmpty());
    // CreateDataSet made a master with no rows, so the detail has no master row to store a new row
    // in and Append raises.
    EXPECT_THROW(lines.Append(), DataSetError);
    EXPECT_THROW(master.FieldByName("CODE").NestedDataSet(), DataSetError);  // not a dataset field
    EXPECT_THROW(lines.AddField("M", FieldType::Integer), DataSetError);   // fields come from the master
}

TEST(NestedEdge, DetailAggregatesFollowTheMaster) {
    auto lines = [](std::vector<std::pair<int, double>> values) {
        auto p = std::make_shared<DataPacket>();
        p->fields = {Def("SEATAMOUNT", FieldType::Integer), Def("TICKETPRICE", FieldType::Float)};
        for (auto [n, price] : values) p->rows.push_back(Row({n, price}));
        return p;
    };
    DataPacket orders;
    orders.fields = {Def("ORDERCODE", FieldType::String, 10),
                     Def("qryDiscount", FieldType::DataSet, 0, false,
                         {Def("SEATAMOUNT", FieldType::Integer), Def("TICKETPRICE", FieldType::Float)})};
    // O1's total is 2*180 + 1*120 = 480, and O2's is 4*80 = 320. Setting O2's line to 5 seats
    // gives 5*80 = 400.
    orders.rows = {Row({"O1", lines({{2, 180.0}, {1, 120.0}})}), Row({"O2", lines({{4, 80.0}})})};
    TClientDataSet ds;
    ds.SetData(orders);
    TClientDataSet& discount = ds.FieldByName("qryDiscount").NestedDataSet();
    // The aggregate is defined once on the detail and stays active across master rows. Its value
    // follows whichever master row's lines are shown.
    TAggregate& money = discount.AddAggregate("TOTALMONEY", "SUM(TICKETPRICE*SEATAMOUNT)");
    discount.SetAggregatesActive(true);
    EXPECT_EQ(money.Value(), Variant(480.0));
    ds.Next();
    EXPECT_EQ(money.Value(), Variant(320.0));
    discount.Edit();
    discount.FieldByName("SEATAMOUNT").SetAsInteger(5);
    discount.Post();
    EXPECT_EQ(money.Value(), Variant(400.0));
}

}  // namespace
}  // namespace qor::platform

namespace qor::platform {
namespace {

TEST_F(NestedTest, SetDataOnADetailReplacesTheMasterRowsDetails) {
    TClientDataSet& f = floors();
    DataPacket replacement;
    replacement.fields = FloorFields();
    replacement.rows = {Row({5, "五楼", Rows({{1, "甲"}})})};
    // SetData on a detail replaces only the current master row's floors, and the master counts it
    // as one change. The new floor's nested row becomes the third level.
    f.SetData(replacement);
    EXPECT_EQ(Column(f, "NAME"), (std::vector<std::string>{"五楼"}));
    EXPECT_EQ(Column(rows(), "NAME"), (std::vector<std::string>{"甲"}));
    EXPECT_EQ(sections.ChangeCount(), 1);
    sections.Next();
    sections.First();
    EXPECT_EQ(Column(f, "NAME"), (std::vector<std::string>{"五楼"}));
    DataPacket wrong;
    wrong.fields = RowFields();  // not the floor layout
    // A packet with the row layout does not match the floor layout and is rejected, and the detail
    // keeps its one replacement row.
    EXPECT_THROW(f.SetData(wrong), DataSetError);
    EXPECT_EQ(f.RecordCount(), 1);
}

TEST_F(NestedTest, ReloadingTheMasterWithAnotherLayoutKeepsTheDetailObject) {
    TClientDataSet& f = floors();
    DataPacket p;
    p.fields = {Def("SECTIONCODE", FieldType::String, 8),
                Def("qryFloor", FieldType::DataSet, 0, false, {Def("FLOORNO", FieldType::SmallInt)})};
    auto nested = std::make_shared<DataPacket>();
    nested->fields = {Def("FLOORNO", FieldType::SmallInt)};
    nested->rows = {Row({7}), Row({8}), Row({9})};
    p.rows = {Row({"S9", Variant(nested)})};
    // Reloading the master with a narrower qryFloor layout rebuilds the same detail object's
    // fields: one field, with NAME gone.
    sections.SetData(p);
    EXPECT_EQ(&floors(), &f);
    EXPECT_EQ(f.FieldCount(), 1);
    EXPECT_EQ(Column(f, "FLOORNO"), (std::vector<std::string>{"7", "8", "9"}));
    EXPECT_EQ(f.FindField("NAME"), nullptr);
}

TEST(NestedEdge, ChildFieldsComeFromTheNestedPacketsWhenNotDeclared) {
    auto lines = std::make_shared<DataPacket>();
    lines->fields = {Def("N", FieldType::Integer)};
    lines->rows = {Row({1}), Row({2})};
    DataPacket p;
    // LINES declares no child fields, so the detail takes its fields (N) from the nested packets.
    // Row B's cell is null.
    p.fields = {Def("CODE", FieldType::String, 4), Def("LINES", FieldType::DataSet)};
    p.rows = {Row({"A", Variant(lines)}), Row({"B", Variant()})};
    TClientDataSet ds;
    ds.SetData(p);
    TClientDataSet& detail = ds.FieldByName("LINES").NestedDataSet();
    EXPECT_EQ(Column(detail, "N"), (std::vector<std::string>{"1", "2"}));
    // On row B the detail is empty but still has field N, and the rows appended there show in the
    // master's delta as Inserted.
    ds.Next();
    EXPECT_TRUE(detail.IsEmpty());
    EXPECT_EQ(detail.FieldCount(), 1);
    detail.Append();  // a master row without detail rows takes new ones
    detail.FieldByName("N").SetAsInteger(3);
    detail.Post();
    EXPECT_EQ(ds.Delta().rows.at(0).values[1].GetDataSet()->rows.at(0).kind, RowKind::Inserted);
}

TEST(NestedEdge, AHandedOverPacketLoadsAsACopyWouldAndLeavesSharedDetailsAlone) {
    // Values that need normalising: a text over its size, a number as text,
    // and a nested packet another owner still holds.
    auto shared = std::make_shared<DataPacket>();
    shared->fields = RowFields();
    shared->rows = {Row({"7", "七排"})};
    auto fresh = [&] {
        DataPacket p;
        p.fields = {Def("CODE", FieldType::String, 4), Def("NO", FieldType::Integer),
                    Def("qryRow", FieldType::DataSet, 0, false, RowFields())};
        // "ABCDEFG" exceeds size 4 and becomes "ABCD". "甲乙丙丁戊" becomes "甲乙丙丁", so the size counts
        // characters, not bytes. "42" is text loaded into an Integer field. The shared packet's
        // ROWNO is the text "7".
        p.rows = {Row({"ABCDEFG", "42", shared}), Row({"甲乙丙丁戊", Variant(), Rows({{2, "2排"}})})};
        return p;
    };
    TClientDataSet copied, moved;
    copied.SetData(fresh());
    const DataPacket expected = copied.Data();
    DataPacket handed = fresh();
    // The second load hands the packet over with std::move, and its Data must equal the Data of
    // the first load.
    moved.SetData(std::move(handed));
    EXPECT_TRUE(moved.Data() == expected);
    EXPECT_EQ(Column(moved, "CODE"), (std::vector<std::string>{"ABCD", "甲乙丙丁"}));
    EXPECT_EQ(moved.FieldByName("NO").AsInteger(), 42);
    // The other owner's packet keeps its text; the dataset holds the number.
    ASSERT_EQ(shared->rows.size(), 1u);
    // Normalising "7" to 7 happens in the dataset's own values, so the packet the outside
    // shared_ptr holds still has the text.
    EXPECT_TRUE(shared->rows[0].values[0] == Variant("7"));
    moved.First();
    EXPECT_EQ(moved.FieldByName("qryRow").NestedDataSet().FieldByName("ROWNO").AsInteger(), 7);
}

}  // namespace
}  // namespace qor::platform
