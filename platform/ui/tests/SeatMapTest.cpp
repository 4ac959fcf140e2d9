// The seat map over the small section: what may be selected, the selection
// queries, gathering into the seat rows, locking, refreshing, and the view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <set>

#include "ClientDataSet.h"
#include "QtTestApp.h"
#include "FilterExpression.h"
#include "QORSeatMapCompositeShow.h"
#include "SeatMapSamples.h"
#include "ValueConvert.h"

namespace qor::platform {
namespace {

using samples::SmallSection;
using samples::TSeatMapData;

// What the sale module sets for a group that is neither owner nor venue.
constexpr const char* kOrdinaryOnly = "STATUS = 'F' and KIND <> 'X' and (KIND = 'N')";

// Collects the codes into a set so a check ignores the order and any repeats in what the map
// returns.
std::set<std::int64_t> Codes(const std::vector<std::int64_t>& v) { return {v.begin(), v.end()}; }

// Every test gets fresh small-section data, a 900 by 560 map bound to it and shown, and a count of
// OnSelectionChanged calls.
class SeatMapTest : public ::testing::Test {
protected:
    // The map is a widget, so a QApplication must exist before any fixture builds one. Creating it
    // once per suite is enough.
    static void SetUpTestSuite() { testing::EnsureApplication(); }

    // Order matters here. The data is loaded before binding, and the map is shown so it has its
    // size when it fits. Then ClearData, UpdateSection and UpdateSeat read the layout before the
    // seats. The counter is zeroed last, so nothing sent while loading counts against a test.
    void SetUp() override {
        data.Load(SmallSection());
        map.resize(900, 560);
        samples::BindSeatMap(map, data);
        map.OnSelectionChanged = [this] { ++selectionCalls; };
        map.show();
        map.ClearData();
        map.UpdateSection();
        map.UpdateSeat();
        selectionCalls = 0;
    }

    // This is the widget-coordinate pixel at the middle of a seat's square. For a hidden seat the
    // rect is empty, so the point says nothing.
    QPoint Centre(std::int64_t code) const { return map.SeatRect(code).center().toPoint(); }
    void Click(std::int64_t code, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(&map, Qt::LeftButton, mods, Centre(code));
    }
    // Drags from 2 pixels outside the first seat's top-left to 2 pixels past the last seat's
    // bottom-right, so both squares lie wholly inside the band. The move to the midpoint makes the
    // drag pass through the widget as a real mouse would.
    void Band(std::int64_t from, std::int64_t to, Qt::KeyboardModifiers mods = {}) {
        const QPoint a = map.SeatRect(from).topLeft().toPoint() - QPoint(2, 2);
        const QPoint b = map.SeatRect(to).bottomRight().toPoint() + QPoint(2, 2);
        QTest::mousePress(&map, Qt::LeftButton, mods, a);
        QTest::mouseMove(&map, (a + b) / 2);
        QTest::mouseMove(&map, b);
        QTest::mouseRelease(&map, Qt::LeftButton, mods, b);
    }
    // Sets one field of the seat row with this code and posts it.
    void SetSeat(std::int64_t code, const char* field, const char* value) {
        // A code with no row fails the test here, and the helper returns before any edit.
        ASSERT_TRUE(data.cdsSeat.Locate("SEATCODE", Variant(code)));
        data.cdsSeat.Edit();
        data.cdsSeat.FieldByName(field).SetAsString(value);
        data.cdsSeat.Post();
    }

    // This is declared before map, so it is destroyed after it. The map never outlives the data
    // sets it reads.
    TSeatMapData data;
    TQORSeatMapCompositeShow map;
    // Tests zero this just before the step whose notifications they count.
    int selectionCalls = 0;
};

// Seat codes read as floor, row and seat number: 111 is floor 1, row 1, seat 1, and 225 is floor
// 2, row 2, seat 5, as the description test shows. Floor 1 has rows 11x to 13x with six seats
// each, and floor 2 has 21x and 22x with five each.
TEST_F(SeatMapTest, DrawsEverySeatButTheHiddenOne) {
    EXPECT_EQ(map.SeatCount(), 27);  // 18 + 10 seats, 116 hidden
    EXPECT_TRUE(map.SeatRect(116).isEmpty());
    EXPECT_FALSE(map.SeatRect(115).isEmpty());
    EXPECT_EQ(map.SeatCodeAt(Centre(225)), 225);
    // x = 5 at half height lies left of every seat, so the lookup answers -1 for no seat.
    EXPECT_EQ(map.SeatCodeAt(QPoint(5, map.height() / 2)), -1);
    // Later tests restore or compare against this exact text, spacing included.
    EXPECT_EQ(map.Filter(), "STATUS='F'  AND KIND <> 'X'");
}

TEST_F(SeatMapTest, ClickSelectsOnlySeatsTheFilterOffers) {
    struct Case {
        const char* filter;  // nullptr: the initial filter
        std::int64_t code;
        bool selected;
    };
    // Under the initial filter, 113 to 115 are not free, while 126 and 136 are free seats of other
    // kinds. kOrdinaryOnly keeps only kind N, so it drops them. The kind-E filter admits 136 but
    // not 126. The level-B filter admits 121 and rejects 111, which is level A.
    const Case cases[] = {
        {nullptr, 111, true},        {nullptr, 113, false},       {nullptr, 114, false},
        {nullptr, 115, false},       {nullptr, 126, true},        {nullptr, 136, true},
        {kOrdinaryOnly, 111, true},  {kOrdinaryOnly, 126, false}, {kOrdinaryOnly, 136, false},
        {"STATUS = 'F' and (KIND = 'N' or  kind ='E')", 136, true},
        {"STATUS = 'F' and (KIND = 'N' or  kind ='E')", 126, false},
        {"STATUS = 'F' and PRICELEVEL = 'B'", 121, true},
        {"STATUS = 'F' and PRICELEVEL = 'B'", 111, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " / " + (c.filter ? c.filter : "initial"));
        // Each case starts from an empty selection, so the count check is exactly 1 or 0.
        map.ClearSelection();
        if (c.filter) map.SetFilter(c.filter);
        // The counter is zeroed after SetFilter, so only the click's notifications are counted.
        selectionCalls = 0;
        Click(c.code);
        EXPECT_EQ(map.IsSeatSelected(c.code), c.selected);
        EXPECT_EQ(map.GetSelectedCellCount(), c.selected ? 1 : 0);
        EXPECT_EQ(selectionCalls, c.selected ? 1 : 0);
        // Restores the initial filter, so a later nullptr case is not run under the previous
        // case's filter.
        map.SetFilter("STATUS='F'  AND KIND <> 'X'");
    }
}

// Hiding does not depend on the filter. Even a filter passing every free seat leaves seat 116
// without a square and unselectable.
TEST_F(SeatMapTest, HiddenSeatIsNeverOfferedEvenWhenTheFilterLetsItPass) {
    map.SetFilter("STATUS = 'F'");
    EXPECT_TRUE(map.SeatRect(116).isEmpty());
    EXPECT_FALSE(map.IsSeatOffered(116));
    // Its cell lies one cell right of 115.
    const QRectF r = map.SeatRect(115);
    // Zoom is pixels per cell, since a seat's rect width divided by Zoom is about 1. One Zoom to
    // the right of 115's centre is therefore where 116's cell would be.
    QTest::mouseClick(&map, Qt::LeftButton, {}, (r.center() + QPointF(map.Zoom(), 0)).toPoint());
    EXPECT_EQ(map.GetSelectedCellCount(), 0);
}

TEST_F(SeatMapTest, SecondClickUnselectsAndClickOnEmptySpaceDoesNothing) {
    // The first click selects and the second unselects, and each notifies once. A click on empty
    // space neither selects nor notifies.
    Click(111);
    Click(111);
    EXPECT_FALSE(map.IsSeatSelected(111));
    EXPECT_EQ(selectionCalls, 2);
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(20, map.height() / 2));
    EXPECT_EQ(map.GetSelectedCellCount(), 0);
    EXPECT_EQ(selectionCalls, 2);
}

TEST_F(SeatMapTest, RubberBandSelectsOfferedSeatsInsideAndCtrlAdds) {
    // The band covers all 18 first-floor seats. 113 to 116 are not offered, and neither are 126
    // and 136, which are not kind N. That leaves 111 and 112, 121 to 125 and 131 to 135, which is
    // 2 + 5 + 5 = 12.
    map.SetFilter(kOrdinaryOnly);
    Band(111, 136);  // the whole first floor
    EXPECT_EQ(Codes(map.SelectedSeatCodes()),
              (std::set<std::int64_t>{111, 112, 121, 122, 123, 124, 125, 131, 132, 133, 134, 135}));
    // Ctrl adds the band's offered seats to the selection already there. Floor 2 has 10 seats, and
    // one of them is held, so 9 are added.
    Band(211, 225, Qt::ControlModifier);
    EXPECT_EQ(map.GetSelectedCellCount(), 12 + 9);  // 213 is held
    EXPECT_FALSE(map.IsSeatSelected(213));
    // Without Ctrl the band replaces the selection.
    Band(221, 222);
    // The new set is exactly the two seats in the band. Nothing from the earlier 21 is kept.
    EXPECT_EQ(Codes(map.SelectedSeatCodes()), (std::set<std::int64_t>{221, 222}));
    // A band over taken seats only selects nothing and leaves the selection empty.
    Band(113, 115);
    // Even an empty band result replaces the selection, because Ctrl is not held.
    EXPECT_EQ(map.GetSelectedCellCount(), 0);
}

TEST_F(SeatMapTest, SelectionQueries) {
    // With nothing selected the answer is true. It turns false only once the selected seats span
    // two floors, here when 211 joins 111, 112 and 121.
    EXPECT_TRUE(map.IsSelectSameFloor());  // nothing selected
    Click(111);
    Click(112);
    Click(121);
    EXPECT_TRUE(map.IsSelectSameFloor());
    Click(211);
    EXPECT_FALSE(map.IsSelectSameFloor());
    EXPECT_EQ(map.GetSelectedCellCount(), 4);
    // Of the four seats, 111 and 112 are level A, 121 is B and 211 is D. An empty level and the
    // lowercase "a" match none, so level names are compared exactly.
    const std::pair<const char*, int> perLevel[] = {{"A", 2}, {"B", 1}, {"C", 0}, {"D", 1}, {"E", 0}, {"", 0}, {"a", 0}};
    for (const auto& [level, n] : perLevel) EXPECT_EQ(map.GetSelectNumByPriceLevel(level), n) << level;
    EXPECT_EQ(map.SelectedSeatCodes(), (std::vector<std::int64_t>{111, 112, 121, 211}));  // seat-row order
}

TEST_F(SeatMapTest, GatherWritesSelectedIntoExactlyTheSelectedRows) {
    // Clicks go in an order other than row order, 211 then 111 then 122. Gather must still touch
    // exactly those rows.
    Click(211);
    Click(111);
    Click(122);
    // The cursor is parked on record 5 to check that gathering walks the rows and then puts it
    // back.
    data.cdsSeat.SetRecNo(5);
    map.GatherSelectedSeat();

    EXPECT_EQ(data.cdsSeat.RecNo(), 5);  // the cursor is put back
    // One change per selected row. Rows left unselected get no edit at all, not even one that
    // leaves them unchanged.
    ASSERT_EQ(data.cdsSeat.ChangeCount(), 3);
    // Each delta row holds the values before the edit in original and after it in values, in field
    // order.
    const DataPacket delta = data.cdsSeat.Delta();
    const int code = delta.FieldIndex("SEATCODE"), selected = delta.FieldIndex("SELECTED"),
              status = delta.FieldIndex("STATUS"), order = delta.FieldIndex("ORDERCODE");
    std::set<std::int64_t> changed;
    for (const PacketRow& row : delta.rows) {
        ASSERT_EQ(row.kind, RowKind::Modified);
        ASSERT_EQ(row.original.size(), row.values.size());
        // FieldIndex returns an int position, so it is cast to index the value vectors.
        changed.insert(row.values[static_cast<std::size_t>(code)].GetInt());
        EXPECT_EQ(row.values[static_cast<std::size_t>(selected)], Variant("Y"));
        EXPECT_EQ(row.original[static_cast<std::size_t>(selected)], Variant("N"));
        // Nothing else is written by the map.
        for (std::size_t f = 0; f < row.values.size(); ++f)
            if (static_cast<int>(f) != selected) {
                // Only SELECTED may differ. STATUS stays F and ORDERCODE stays null, so the map
                // itself never holds a seat.
                EXPECT_EQ(row.values[f], row.original[f]) << delta.fields[f].name;
            }
        EXPECT_EQ(row.values[static_cast<std::size_t>(status)], Variant("F"));
        EXPECT_TRUE(row.values[static_cast<std::size_t>(order)].IsNull());
    }
    EXPECT_EQ(changed, (std::set<std::int64_t>{111, 122, 211}));
    // Gathering keeps the selection for the steps that follow.
    EXPECT_EQ(map.GetSelectedCellCount(), 3);
}

TEST_F(SeatMapTest, GatherWithNothingSelectedChangesNothing) {
    map.GatherSelectedSeat();
    EXPECT_EQ(data.cdsSeat.ChangeCount(), 0);
}

TEST_F(SeatMapTest, SelectionSurvivesTheModulesBeforePostUntilLocked) {
    // The sale module marks gathered rows as held for the order being created.
    data.cdsSeat.BeforePost = [](TClientDataSet& ds) {
        if (ds.FieldByName("SELECTED").AsString() != "Y") return;
        ds.FieldByName("ORDERCODE").SetAsString("TempCode");
        ds.FieldByName("STATUS").SetAsString("B");
    };
    Click(111);
    Click(112);
    map.GatherSelectedSeat();
    EXPECT_EQ(data.cdsSeat.ChangeCount(), 2);
    EXPECT_EQ(map.GetSelectedCellCount(), 2);
    EXPECT_TRUE(map.IsSeatSelected(111));

    selectionCalls = 0;
    // Locking empties the selection and notifies once. It also marks the locked seats as not
    // offered without reading the rows again.
    map.LockSelectedCells();
    EXPECT_EQ(map.GetSelectedCellCount(), 0);
    EXPECT_EQ(selectionCalls, 1);
    for (std::int64_t seat : {111, 112}) EXPECT_FALSE(map.IsSeatOffered(seat)) << seat;
    Click(111);
    EXPECT_EQ(map.GetSelectedCellCount(), 0);
    // Until the rows are re-read, the lock alone decides the status text.
    EXPECT_NE(map.SeatDescription(111).indexOf(QStringLiteral("已占用")), -1);
    // After the refresh the rows themselves say the seats are held.
    data.cdsSeat.MergeChangeLog();
    // After merging, UpdateSeat reads STATUS B from the rows, so the seat stays unoffered on the
    // rows' own account.
    map.UpdateSeat();
    EXPECT_FALSE(map.IsSeatOffered(111));
    EXPECT_NE(map.SeatDescription(111).indexOf(QStringLiteral("锁定")), -1);
}

TEST_F(SeatMapTest, LockedCellsAreFreedByTheNextUpdateSeat) {
    Click(121);
    // A lock lasts only until the next UpdateSeat. There the rows, still STATUS F, make 121
    // offered and selectable again.
    map.LockSelectedCells();
    EXPECT_FALSE(map.IsSeatOffered(121));
    map.UpdateSeat();  // the rows still say free (the order was released, say)
    EXPECT_TRUE(map.IsSeatOffered(121));
    Click(121);
    EXPECT_TRUE(map.IsSeatSelected(121));
}

TEST_F(SeatMapTest, ClearSelectionEmptiesAndLeavesTheRowsAlone) {
    Click(111);
    Click(211);
    selectionCalls = 0;
    // One notification when the selection had seats, none when it was already empty. The seat rows
    // get no change either way.
    map.ClearSelection();
    EXPECT_EQ(map.GetSelectedCellCount(), 0);
    EXPECT_TRUE(map.SelectedSeatCodes().empty());
    EXPECT_EQ(selectionCalls, 1);
    EXPECT_EQ(data.cdsSeat.ChangeCount(), 0);
    map.ClearSelection();
    EXPECT_EQ(selectionCalls, 1);  // nothing changed, nothing told
    EXPECT_TRUE(map.IsSeatOffered(111));
}

TEST_F(SeatMapTest, UpdateSeatFollowsStatusChanges) {
    Click(111);
    Click(112);
    // The edits only change the rows. The map learns of them at the UpdateSeat below.
    SetSeat(112, "STATUS", "O");  // sold meanwhile elsewhere
    SetSeat(113, "STATUS", "F");  // released
    selectionCalls = 0;
    // Selected seats that are still offered stay selected, and those no longer offered are
    // dropped. Newly free seats become offered. Dropping 112 gives the one notification.
    map.UpdateSeat();
    EXPECT_TRUE(map.IsSeatSelected(111));
    EXPECT_FALSE(map.IsSeatSelected(112));
    EXPECT_FALSE(map.IsSeatOffered(112));
    EXPECT_TRUE(map.IsSeatOffered(113));
    EXPECT_EQ(map.GetSelectedCellCount(), 1);
    EXPECT_EQ(selectionCalls, 1);
    Click(113);
    EXPECT_TRUE(map.IsSeatSelected(113));
    // A seat that turned hidden disappears.
    SetSeat(111, "KIND", "X");
    // Seat 111 turned KIND X, so it loses its square and leaves the selection. Only 113 is left.
    map.UpdateSeat();
    EXPECT_TRUE(map.SeatRect(111).isEmpty());
    EXPECT_EQ(map.SelectedSeatCodes(), (std::vector<std::int64_t>{113}));
}

TEST_F(SeatMapTest, InvalidFilterRaisesAndKeepsTheFilterInForce) {
    map.SetFilter(kOrdinaryOnly);
    // An unfinished comparison, an unknown field, an unclosed bracket, and a comparison of SEATNO
    // with 'x'. Each throws FilterError and leaves kOrdinaryOnly in force, which is why 126 stays
    // unselectable.
    for (const char* bad : {"STATUS = ", "NOSUCHFIELD = 'F'", "STATUS = 'F' and (KIND = 'N'", "SEATNO = 'x'"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(map.SetFilter(bad), FilterError);
        EXPECT_EQ(map.Filter(), kOrdinaryOnly);
    }
    Click(126);
    EXPECT_FALSE(map.IsSeatSelected(126));
}

TEST_F(SeatMapTest, FilterSetBeforeTheSeatsHaveFieldsIsCheckedAtUpdateSeat) {
    TClientDataSet empty("cdsSeat");
    TQORSeatMapCompositeShow other;
    other.SetSeatSource(&empty);
    // The data set has no fields yet, so field names can't be checked and the filter is accepted
    // as it stands.
    EXPECT_NO_THROW(other.SetFilter("NOSUCHFIELD = 1"));
    empty.SetData(data.cdsSeat.Data());
    // Once fields exist, UpdateSeat checks the stored filter. It throws and loads no seats. A
    // valid filter afterwards loads all 27.
    EXPECT_THROW(other.UpdateSeat(), FilterError);
    EXPECT_EQ(other.SeatCount(), 0);
    other.SetFilter("STATUS = 'F'");
    other.UpdateSeat();
    EXPECT_EQ(other.SeatCount(), 27);
}

TEST_F(SeatMapTest, DescriptionNamesFloorRowSeatLevelPriceAndStatus) {
    map.SetFilter(kOrdinaryOnly);
    Click(112);
    // The parts are separated by two spaces: floor, row, seat number, level and price, then
    // status. 112 reads 已选 because it was clicked. 126 fails kOrdinaryOnly, so it reads 不可选 and
    // names its kind.
    const std::pair<std::int64_t, const char*> cases[] = {
        {111, "一楼  1排  1号  票价 A 880元  可售"},
        {112, "一楼  1排  2号  票价 A 880元  已选"},
        {113, "一楼  1排  3号  票价 A 880元  锁定"},
        {114, "一楼  1排  4号  票价 A 880元  已记帐 · 票未打印"},
        {115, "一楼  1排  5号  票价 A 880元  已出票"},
        {126, "一楼  2排  6号  票价 B 680元  不可选  类别 Z"},
        {225, "二楼  2排  5号  票价 E 180元  可售"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(map.SeatDescription(code).toStdString(), text);
}

// A held seat says whose hold it is: a booking's seats read 已预订, a sale
// being made 锁定; only held seats ask, and a row that moved asks nothing.
TEST_F(SeatMapTest, AHeldSeatOfABookingSaysSoInItsDescription) {
    // 113 is already held. 114 is made held here, and each held seat is given an order code.
    map.SetFilter(kOrdinaryOnly);
    SetSeat(113, "ORDERCODE", "01000001");
    SetSeat(114, "STATUS", "B");
    SetSeat(114, "ORDERCODE", "01000002");
    map.UpdateSeat();
    // With no booking test set, every held seat reads 锁定.
    EXPECT_EQ(map.SeatDescription(113).toStdString(), "一楼  1排  3号  票价 A 880元  锁定") << "no test set";
    std::vector<std::string> asked;
    // The test is asked with the held seat's order code, and true means a booking. Only 113's code
    // answers true.
    map.SetBookingTest([&asked](const std::string& order) {
        asked.push_back(order);
        return order == "01000001";
    });
    EXPECT_EQ(map.SeatDescription(113).toStdString(), "一楼  1排  3号  票价 A 880元  已预订");
    EXPECT_EQ(map.SeatDescription(114).toStdString(), "一楼  1排  4号  票价 A 880元  锁定");
    EXPECT_EQ(map.SeatDescription(111).toStdString(), "一楼  1排  1号  票价 A 880元  可售");
    // One question per held seat, in the order described. The free seat 111 asks nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{"01000001", "01000002"}));
    // Rows changed since the map read them: the stale position is not trusted.
    data.cdsSeat.First();
    // Deleting the first row shifts every record position the map read earlier. The map then falls
    // back to 锁定 instead of asking about whatever row now sits there.
    data.cdsSeat.Delete();
    asked.clear();
    const std::string after = map.SeatDescription(113).toStdString();
    EXPECT_NE(after.find("锁定"), std::string::npos) << after;
    EXPECT_TRUE(asked.empty());
}

// A seat paid for whose ticket never printed names its order, so the clerk
// can find it in order handling, and is drawn apart from a sold one, on the
// map and in the legend.
TEST_F(SeatMapTest, APaidSeatNotPrintedNamesItsOrderAndIsDrawnApartFromASoldOne) {
    // Both seats get the same order. Only the paid-but-unprinted seat shows it; the printed seat
    // 115 keeps the plain sold text.
    SetSeat(114, "ORDERCODE", "01000003");
    SetSeat(115, "ORDERCODE", "01000003");
    map.UpdateSeat();
    EXPECT_EQ(map.SeatDescription(114).toStdString(),
              "一楼  1排  4号  票价 A 880元  已记帐 · 订单 01000003 · 票未打印");
    EXPECT_EQ(map.SeatDescription(115).toStdString(), "一楼  1排  5号  票价 A 880元  已出票");
    EXPECT_FALSE(map.IsSeatOffered(114));
    EXPECT_EQ(map.StateLegendTexts(), (std::vector<QString>{"已选", "锁定", "已售", "已记帐未打印", "不可选"}));

    // The fill (all a small seat shows) and, on seats large enough, the cross.
    for (const int width : {900, 420}) {
        SCOPED_TRACE(width);
        // The height is kept in the 900 to 560 ratio. For 420 that gives 420 * 560 / 900 = 261
        // after integer division.
        map.resize(width, width * 560 / 900);
        map.FitToSection();
        const QImage image = map.grab().toImage();
        auto at = [&](std::int64_t code, QPointF where) {
            const QRectF r = map.SeatRect(code);
            // Samples the grabbed image at a fraction of the seat's square. 10% in from the corner
            // hits the fill, and the middle hits the cross.
            const QPointF p = r.topLeft() + QPointF(r.width() * where.x(), r.height() * where.y());
            return QColor(image.pixel(p.toPoint()));
        };
        const QPointF corner(0.1, 0.1), centre(0.5, 0.5);
        EXPECT_NE(at(114, corner), at(115, corner));
        EXPECT_NE(at(114, corner), at(113, corner)) << "nor like a held seat";
        // The cross is only compared once a cell is at least 7 pixels wide.
        if (map.Zoom() >= 7.0) {
            EXPECT_NE(at(114, centre), at(115, centre)) << "the crosses differ";
        }
    }
    // Once printed it reads sold like the rest.
    SetSeat(114, "STATUS", "O");
    // With STATUS O the seat reads sold, and the order is no longer named.
    map.UpdateSeat();
    EXPECT_EQ(map.SeatDescription(114).toStdString(), "一楼  1排  4号  票价 A 880元  已出票");
}

TEST_F(SeatMapTest, FlatFloorAndRowSourcesGiveTheSameNames) {
    // Floors carrying SECTIONCODE and rows carrying FLOORNO instead of nesting.
    TClientDataSet floors("cdsFloor"), rows("cdsRow");
    // Floors here are keyed by SECTIONCODE with FLOORNO, and rows by FLOORNO with ROWNO, instead
    // of being nested under their parents.
    floors.AddField("SECTIONCODE", FieldType::String, 8);
    floors.AddField("FLOORNO", FieldType::SmallInt);
    floors.AddField("NAME", FieldType::String, 20);
    floors.CreateDataSet();
    rows.AddField("FLOORNO", FieldType::SmallInt);
    rows.AddField("ROWNO", FieldType::SmallInt);
    rows.AddField("NAME", FieldType::String, 20);
    rows.CreateDataSet();
    // Values are set by field position, so each list must follow the AddField order above.
    auto add = [](TClientDataSet& ds, std::vector<Variant> values) {
        ds.Append();
        for (std::size_t i = 0; i < values.size(); ++i) ds.Fields(static_cast<int>(i)).SetValue(values[i]);
        ds.Post();
    };
    add(floors, {"S0000001", 1, "池座"});
    // A floor of another section with the same FLOORNO 2. The floor-2 name must come from the
    // S0000001 row listed after it.
    add(floors, {"OTHER", 2, "别的分区"});
    add(floors, {"S0000001", 2, "楼座"});
    add(rows, {1, 1, "第一排"});
    add(rows, {2, 2, "楼二排"});
    map.SetFloorSource(&floors);
    map.SetRowSource(&rows);
    map.UpdateSection();
    EXPECT_EQ(map.SeatDescription(111).toStdString(), "池座  第一排  1号  票价 A 880元  可售");
    EXPECT_EQ(map.SeatDescription(221).toStdString(), "楼座  楼二排  1号  票价 E 180元  可售");
    // A row without a name is called by its number.
    EXPECT_EQ(map.SeatDescription(131).toStdString(), "池座  3排  1号  票价 C 480元  可售");
}

TEST_F(SeatMapTest, ClearDataDropsSeatsAndSelection) {
    Click(111);
    selectionCalls = 0;
    // Dropping the seats also empties the selection, with one notification. Afterwards no point
    // hits a seat.
    map.ClearData();
    EXPECT_EQ(map.SeatCount(), 0);
    EXPECT_EQ(map.GetSelectedCellCount(), 0);
    EXPECT_EQ(selectionCalls, 1);
    EXPECT_EQ(map.SeatCodeAt(Centre(111)), -1);
}

TEST_F(SeatMapTest, PromptAndRowNumberFlag) {
    map.SetPrompt(QStringLiteral("共计耗时 0.25秒."));
    EXPECT_EQ(map.Prompt(), QStringLiteral("共计耗时 0.25秒."));
    // In a narrow map the fitted zoom tells whether room is kept for row names.
    map.resize(300, 560);
    // At width 300 the fitted zoom keeps room for row names. Switching them off refits at once to
    // a zoom more than 1.2 times larger.
    EXPECT_TRUE(map.ShowRowNumbers());
    const double withNames = map.Zoom();
    map.SetShowRowNumbers(false);
    EXPECT_FALSE(map.ShowRowNumbers());
    EXPECT_GT(map.Zoom(), withNames * 1.2);
}

TEST_F(SeatMapTest, WheelZoomsAroundTheCursor) {
    const double fitted = map.Zoom();
    const QPoint at = Centre(123) + QPoint(3, -2);
    ASSERT_EQ(map.SeatCodeAt(at), 123);
    // An angle delta of 240 is two of Qt's 120-unit wheel steps, pointed a few pixels off 123's
    // centre.
    QWheelEvent wheel(QPointF(at), QPointF(map.mapToGlobal(at)), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    EXPECT_GT(map.Zoom(), fitted);
    // The zoom is anchored at the cursor, so the same seat is still under the same point. Its
    // square stays about one cell, Zoom pixels, wide.
    EXPECT_EQ(map.SeatCodeAt(at), 123);
    EXPECT_NEAR(map.SeatRect(123).width() / map.Zoom(), 1.0, 0.2);
}

TEST_F(SeatMapTest, DragWithTheRightButtonPansWithoutSelecting) {
    const QRectF before = map.SeatRect(111);
    const QPoint a = Centre(111);
    // A right-button drag moves the map by the drag, 60 by 20 pixels, and selects nothing.
    QTest::mousePress(&map, Qt::RightButton, {}, a);
    QTest::mouseMove(&map, a + QPoint(30, 10));
    QTest::mouseMove(&map, a + QPoint(60, 20));
    QTest::mouseRelease(&map, Qt::RightButton, {}, a + QPoint(60, 20));
    EXPECT_NEAR(map.SeatRect(111).left() - before.left(), 60, 1);
    EXPECT_NEAR(map.SeatRect(111).top() - before.top(), 20, 1);
    EXPECT_EQ(map.GetSelectedCellCount(), 0);
    // Arrow keys pan as well.
    const QRectF moved = map.SeatRect(111);
    // Left moves the seats rightwards on screen.
    QTest::keyClick(&map, Qt::Key_Left);
    EXPECT_GT(map.SeatRect(111).left(), moved.left());
}

TEST_F(SeatMapTest, DoubleClickFitsAndLeavesTheSelectionAsItWas) {
    const double fitted = map.Zoom();
    Click(122);
    // Zooms out, so that fitting again has something to undo.
    map.ZoomBy(0.6, QPointF(map.rect().center()));
    ASSERT_LT(map.Zoom(), fitted);
    // What a widget gets from a double click: press, release, double click, release.
    QTest::mouseClick(&map, Qt::LeftButton, {}, Centre(111));
    // The first click of the pair would toggle 111. Yet after the double click only 122 is
    // selected, so the double click restores the selection to what it was before.
    QTest::mouseDClick(&map, Qt::LeftButton, {}, Centre(111));
    QTest::mouseRelease(&map, Qt::LeftButton, {}, Centre(111));
    EXPECT_DOUBLE_EQ(map.Zoom(), fitted);
    EXPECT_EQ(map.SelectedSeatCodes(), (std::vector<std::int64_t>{122}));
    map.ZoomBy(1.5, QPointF(map.rect().center()));
    // Home fits the same way a double click does.
    QTest::keyClick(&map, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(map.Zoom(), fitted);
}

TEST_F(SeatMapTest, AClickHitsOnlyTheSeatsOwnSquare) {
    // The gap right of and below a square belongs to no seat.
    const QRect r = map.SeatRect(123).toRect();
    // QRect::right() is left + width - 1. So r.right() + 1 is the first pixel after the square,
    // and the gap check needs more than one pixel between squares.
    const QRect next = map.SeatRect(124).toRect();
    ASSERT_GT(next.left() - r.right(), 1) << "the zoom leaves a gap";
    struct Case {
        const char* where;
        QPoint at;
        std::int64_t seat;
    };
    const Case cases[] = {
        {"centre", r.center(), 123},
        {"top left corner", r.topLeft(), 123},
        {"bottom right corner", r.bottomRight(), 123},
        {"gap right of the square", QPoint(r.right() + 1, r.center().y()), -1},
        {"last pixel of the gap", QPoint(next.left() - 1, r.center().y()), -1},
        {"gap below the square", QPoint(r.center().x(), r.bottom() + 1), -1},
        {"next seat's first pixel", QPoint(next.left(), r.center().y()), 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Each case starts empty, so a click in a gap must leave nothing selected.
        map.ClearSelection();
        EXPECT_EQ(map.SeatCodeAt(c.at), c.seat);
        QTest::mouseClick(&map, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(map.SelectedSeatCodes(), c.seat < 0 ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{c.seat});
    }
}

TEST_F(SeatMapTest, TheLegendNamesEachLevelOnceAndItsPriceOnce) {
    // Rows as the box office's price list gives them: a mark restating the
    // price, a mark of its own, a level listed twice.
    data.cdsPrice.First();
    data.cdsPrice.Edit();
    data.cdsPrice.FieldByName("PRICEMARK").SetAsString("880元");
    data.cdsPrice.Post();
    data.cdsPrice.Next();
    data.cdsPrice.Edit();
    data.cdsPrice.FieldByName("PRICEMARK").SetAsString("学生");
    data.cdsPrice.Post();
    data.cdsPrice.Append();
    data.cdsPrice.FieldByName("PRICELEVEL").SetAsString("A");
    data.cdsPrice.FieldByName("PRICE").SetAsFloat(880);
    data.cdsPrice.Post();
    map.UpdateSection();
    const std::vector<QString> legend = map.LegendTexts();
    const std::vector<QString> expected = {"A 880元", "B 680元 学生", "C 480元", "D 280元", "E 180元",
                                           "L",       "S",             "X",       "Y",       "Z"};
    EXPECT_EQ(legend, expected);
}

TEST_F(SeatMapTest, SeatsAndLegendAreDrawnInTheLevelColoursSet) {
    const QColor gold(0x32, 0xC8, 0xF0);
    map.SetLevelColor("B", gold);
    // A colour for a level the section lacks changes nothing.
    map.SetLevelColor("Q", Qt::black);  // no level: ignored
    EXPECT_EQ(map.LevelColor("B"), gold);
    const QImage image = map.grab().toImage();
    // Beside the seat number, inside the square.
    auto fill = [&](std::int64_t code) { return QColor(image.pixel(map.SeatRect(code).toRect().topLeft() + QPoint(2, 2))); };
    EXPECT_EQ(fill(121), gold) << "an offered seat of level B";
    EXPECT_NE(fill(111), gold) << "level A keeps its colour";
}

TEST_F(SeatMapTest, TheReservedStripStaysFreeOfLegendSeatsAndCaptionsAtAnyZoom) {
    map.resize(620, 400);
    map.SetRightReserve(300);
    // The strip is checked only above the prompt line, which is one font height plus 8 pixels up
    // from the bottom.
    const int promptTop = map.height() - (map.fontMetrics().height() + 8);
    auto stripIsEmpty = [&] {
        const QImage image = map.grab().toImage();
        // The background is taken from the top-right pixel, which lies inside the strip.
        const QRgb background = image.pixel(map.width() - 1, 0);
        for (int y = 0; y < promptTop; ++y)
            for (int x = map.width() - 300; x < map.width(); ++x)
                if (image.pixel(x, y) != background) return ::testing::AssertionFailure() << "drawn at " << x << "," << y;
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(stripIsEmpty()) << "as fitted";
    for (std::int64_t code : {111, 136, 225}) EXPECT_LT(map.SeatRect(code).right(), map.width() - 300) << code;

    // Zoomed in on the right-hand seats, some lie under the strip: not drawn, not hit.
    map.ZoomBy(4, QPointF(Centre(136)));
    // Zooming 4 times around 136 spreads the seats to the right, yet the strip must stay empty.
    EXPECT_TRUE(stripIsEmpty()) << "zoomed";
    const QRectF under = map.SeatRect(136).translated(300, 0);
    // Pans so that 136 moves 300 pixels right, under the strip. A seat there is neither drawn nor
    // hit, so the click selects nothing.
    map.PanBy(QPointF(under.left() - map.SeatRect(136).left(), 0));
    ASSERT_GE(map.SeatRect(136).left(), map.width() - 300);
    EXPECT_EQ(map.SeatCodeAt(Centre(136)), -1);
    QTest::mouseClick(&map, Qt::LeftButton, {}, Centre(136));
    EXPECT_FALSE(map.IsSeatSelected(136));
    EXPECT_TRUE(stripIsEmpty()) << "panned";
}

TEST_F(SeatMapTest, HomeFitsAsTheMapWasShownWhateverMovedItsArea) {
    // A bigger font makes a taller legend; the fitted map follows at the next paint.
    map.resize(700, 420);
    (void)map.grab();
    // grab() forces a paint. The fitted zoom after the font change is only settled by that paint.
    QFont bigger = map.font();
    bigger.setPixelSize(20);
    map.setFont(bigger);
    (void)map.grab();
    // Home must give the zoom the map was last shown at, after the legend grew.
    const double shown = map.Zoom();
    QTest::keyClick(&map, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(map.Zoom(), shown);
    // The same with a strip reserved after the fit.
    map.SetRightReserve(250);
    (void)map.grab();
    // Reserving a strip after the fit narrows the area. The next paint fits smaller, and Home
    // keeps that smaller zoom.
    const double narrower = map.Zoom();
    EXPECT_LT(narrower, shown);
    QTest::keyClick(&map, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(map.Zoom(), narrower);
}

TEST(SeatMapCaptions, FloorCaptionsCoverNoSeatOfTheArenaAtAnyZoom) {
    testing::EnsureApplication();
    TSeatMapData data;
    data.Load(samples::Arena());
    TQORSeatMapCompositeShow map;
    map.resize(1600, 900);
    samples::BindSeatMap(map, data);
    map.UpdateSection();
    map.UpdateSeat();
    std::vector<QRectF> seats;
    for (data.cdsSeat.First(); !data.cdsSeat.Eof(); data.cdsSeat.Next())
        seats.push_back(map.SeatRect(data.cdsSeat.FieldByName("SEATCODE").AsLargeInt()));
    std::size_t drawn = 0;
    // At 1.0 the map keeps the fit from UpdateSeat. Each later zoom refits first and then zooms
    // about the centre, so the seat rects must be read again.
    for (double zoom : {1.0, 1.6, 2.5, 4.0}) {
        if (zoom > 1) {
            map.FitToSection();
            map.ZoomBy(zoom, QPointF(map.rect().center()));
            seats.clear();
            for (data.cdsSeat.First(); !data.cdsSeat.Eof(); data.cdsSeat.Next())
                seats.push_back(map.SeatRect(data.cdsSeat.FieldByName("SEATCODE").AsLargeInt()));
        }
        const auto captions = map.FloorCaptionRects();
        drawn += captions.size();
        // A hidden seat's rect is empty and is skipped. Any caption box overlapping a drawn seat
        // fails at once.
        for (const auto& [text, box] : captions)
            for (const QRectF& seat : seats)
                ASSERT_FALSE(!seat.isEmpty() && seat.intersects(box))
                    << text.toStdString() << " covers a seat at zoom " << zoom;
    }
    // Captions may be left out where there is no room, but not at every zoom.
    EXPECT_GT(drawn, 0u) << "some captions find room";
}

TEST_F(SeatMapTest, SignalAndCallbackBothTell) {
    int emitted = 0;
    QObject::connect(&map, &TQORSeatMapCompositeShow::selectionChanged, [&] { ++emitted; });
    // Three changes in all: the click, the whole Ctrl band in one go, and the clear. Each reaches
    // both the signal and the callback.
    Click(111);
    Band(121, 125, Qt::ControlModifier);
    map.ClearSelection();
    EXPECT_EQ(emitted, 3);
    EXPECT_EQ(selectionCalls, 3);
}

}  // namespace
}  // namespace qor::platform
