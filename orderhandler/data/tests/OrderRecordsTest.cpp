// The order and seat records and their owning lists, the code tables, the
// result list's cell values and the continued time.

#include <gtest/gtest.h>

#include "Clock.h"
#include "OrderHandlerCommon.h"
#include "OrderHandlerTypes.h"
#include "OrderTitleValues.h"

namespace qor {
namespace {

// Sets only the code and the row; the row defaults to "1排", so a test can tell a copy from its
// original by changing it.
std::unique_ptr<TodrHSeatInfoRecord> Seat(const std::string& code, const std::string& row = "1排") {
    auto seat = std::make_unique<TodrHSeatInfoRecord>();
    seat->SeatCode = code;
    seat->RowName = row;
    return seat;
}

// The seats are handed over with SetSeats, so GetSeats on this order never reaches the provider;
// the order has two seats, "11" and "12".
std::unique_ptr<TodrHOrderInfoRecord> OrderWithSeats(const std::string& code) {
    auto order = std::make_unique<TodrHOrderInfoRecord>();
    order->OrderCode = code;
    order->CustomerName = "王小明";
    order->Receivables = 360;
    auto seats = std::make_unique<TodrHSeatInfoList>();
    seats->Add(Seat("11"));
    seats->Add(Seat("12"));
    order->SetSeats(std::move(seats));
    return order;
}

TEST(OrderSeatList, FindsTheFirstSeatOfACode) {
    TodrHSeatInfoList seats;
    seats.Add(Seat("11"));
    seats.Add(Seat("12", "2排"));
    seats.Add(Seat("12", "3排"));
    // Two seats carry code "12", and Find returns 1, the first; cloning index 2 returns row "3排",
    // which shows the third seat is a separate record.
    EXPECT_EQ(seats.Find("12"), 1);
    EXPECT_EQ(seats.Find("13"), -1);
    EXPECT_EQ(seats.GetCloneItems(2)->RowName, "3排");
}

TEST(OrderList, AFreedCloneLeavesTheOriginalsSeats) {
    TodrHOrderInfoList list;
    list.Add(OrderWithSeats("C0000002"));
    auto clone = list.GetCloneItems(0);
    // The clone has seats because the original had them loaded, and the differing pointers show
    // the list was copied rather than shared.
    ASSERT_TRUE(clone->SeatsLoaded());
    EXPECT_NE(clone->LoadedSeats(), list[0].LoadedSeats());
    // Only the clone's seats are edited and then freed; the checks below prove the original's list
    // is untouched and still alive.
    clone->GetSeats()[0].RowName = "9排";
    clone.reset();

    ASSERT_TRUE(list[0].SeatsLoaded());
    ASSERT_EQ(list[0].GetSeats().Count(), 2);
    EXPECT_EQ(list[0].GetSeats()[0].RowName, "1排");
    EXPECT_EQ(list[0].GetSeats()[1].SeatCode, "12");
}

TEST(OrderList, AssignReplacesTheContentWithClones) {
    TodrHOrderInfoList found, kept;
    kept.Add(OrderWithSeats("OLD"));
    found.Add(OrderWithSeats("A1"));
    auto bare = std::make_unique<TodrHOrderInfoRecord>();
    bare->OrderCode = "A2";
    found.Add(std::move(bare));

    // Assign clears kept first, so "OLD" goes, and then copies A1 and A2 in order.
    kept.Assign(found);
    ASSERT_EQ(kept.Count(), 2);
    EXPECT_EQ(kept[0].OrderCode, "A1");
    EXPECT_EQ(kept[0].CustomerName, "王小明");
    EXPECT_EQ(kept[0].Receivables, 360);
    EXPECT_NE(&kept[0], &found[0]);
    EXPECT_EQ(kept[0].GetSeats().Count(), 2);
    EXPECT_FALSE(kept[1].SeatsLoaded());  // a record without seats clones without them
    // Clearing the source frees its blocks, yet kept still reads its own copies of the seats.
    found.Clear();
    EXPECT_EQ(kept[0].GetSeats()[1].SeatCode, "12");
    EXPECT_EQ(kept.IndexOf(&kept[1]), 1);
    EXPECT_EQ(kept.IndexOf(nullptr), -1);
}

// A listing comes in parts, each moved onto the kept list: every record
// stays where it was built (the form holds pointers to the selected ones),
// across blocks, a move and a deletion.
TEST(OrderList, RecordsKeepTheirPlaceThroughPartsMovesAndDeletions) {
    TodrHOrderInfoList kept;
    std::vector<const TodrHOrderInfoRecord*> places;
    for (int part = 0; part < 3; ++part) {
        TodrHOrderInfoList found;
        // 700 records per part fill blocks of 1 to 256 and part of one of 512, so each part spans
        // ten blocks.
        for (int i = 0; i < 700; ++i) found.AddNew().OrderCode = std::to_string(part * 1000 + i);
        for (int i = 0; i < found.Count(); ++i) places.push_back(&found[i]);
        // Moving transfers whole blocks, so the addresses gathered in places remain valid inside
        // kept.
        kept.MoveFrom(found);
        EXPECT_EQ(found.Count(), 0);
        // "after" goes into a fresh block of found and is freed with found at the end of the
        // iteration; kept never sees it.
        found.AddNew().OrderCode = "after";  // the emptied list still builds
    }
    kept.Add(OrderWithSeats("X1"));
    places.push_back(&kept[kept.Count() - 1]);
    // Three parts of 700 plus X1 make 2101.
    ASSERT_EQ(kept.Count(), 2101);
    for (int i = 0; i < kept.Count(); ++i) ASSERT_EQ(&kept[i], places[std::size_t(i)]) << i;
    // Index 700 is the second part's first record, coded 1*1000+0.
    EXPECT_EQ(kept[700].OrderCode, "1000");
    EXPECT_EQ(kept[2100].GetSeats().Count(), 2);

    // Deleting index 700 shifts the later pointers down: kept[700] is now the second part's record
    // "1001", still at its original address places[701].
    kept.Delete(700);
    EXPECT_EQ(kept.Count(), 2100);
    EXPECT_EQ(kept[700].OrderCode, "1001");
    EXPECT_EQ(&kept[700], places[701]);
    // The deleted record's address has left items_, and X1 has moved from index 2100 to 2099.
    EXPECT_EQ(kept.IndexOf(places[700]), -1);
    EXPECT_EQ(kept.IndexOf(places[2100]), 2099);
}

TEST(OrderCodeTables, NamesByCode) {
    struct Case {
        std::string (*name)(const std::string&);
        const char* code;
        const char* expected;
    };
    // "O" and "" have no status row, so they give ""; "2" and "" fall back to 未知购票者.
    const Case cases[] = {
        {GetOrderStatusDisplayname, "B", "未处理"},   {GetOrderStatusDisplayname, "A", "已提票"},
        {GetOrderStatusDisplayname, "C", "已取消"},   {GetOrderStatusDisplayname, "R", "已支付"},
        {GetOrderStatusDisplayname, "N", "未处理"},   {GetOrderStatusDisplayname, "U", "已取消"},
        {GetOrderStatusDisplayname, "O", ""},         {GetOrderStatusDisplayname, "", ""},
        {GetShippingWayDisplayName, "1", "现场取票"}, {GetShippingWayDisplayName, "2", "送票上门"},
        {GetShippingWayDisplayName, "3", "配送至网点"}, {GetShippingWayDisplayName, "D", ""},
        {GetExportCustomerTypeName, "1", "会员"},     {GetExportCustomerTypeName, "3", "普通购票者"},
        {GetExportCustomerTypeName, "2", "未知购票者"}, {GetExportCustomerTypeName, "", "未知购票者"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name(c.code), c.expected) << "code " << c.code;
}

TEST(OrderCodeTables, NoSourceBeforeThePrivilegesAreSet) {
    // Clearing the global first keeps the result independent of any earlier test that set it.
    SPOrderHandler = nullptr;
    EXPECT_TRUE(_GetOrderFromTypeInfoArr().empty());
    EXPECT_EQ(GetOrderFromDisplayName("2"), "");
}

TEST(OrderCodeTables, ShippingWaysForEditingAreEveryWayAnOrderCanHave) {
    TodrHDataProvider provider;
    std::string ways;
    // Code and name are concatenated, so one comparison checks both the order and the content of
    // the list.
    for (const TCodeName& way : provider.GetShippingWays()) ways += way.Code + way.Name;
    EXPECT_EQ(ways, "1现场取票2送票上门3配送至网点");
}

TEST(OrderTitleValues, EveryColumnShowsItsField) {
    TodrHOrderInfoRecord o;
    o.OrderCode = "C0000002";
    o.OrderFrom = {"2", "呼叫中心订单"};
    o.OrderStatus = {"N", "未处理"};
    o.CustomerType = {"3", "普通购票者"};
    o.CustomerName = "王小明";
    o.CustomerTel = "021-61234567";
    o.CustomerCellPhone = "13812345678";
    o.SaleClassName = "普通票(100%)";
    o.Receivables = 9.5;
    o.SeatCount = 2;
    o.CreateGroupName = "大剧院售票处";
    o.CreateUser = "zhangw";
    o.CreateUserName = "张伟";
    o.MemberCardNo = "80000001";
    o.OrderTime = EncodeDateTime(2026, 6, 13, 4, 0, 0);
    o.ContinuedTime = "2天6时";
    o.OrderHandlerGroup = "东方票务中心";
    o.OrderHandlerUser = "lina";
    o.OrderHandlerUserName = "李娜";
    o.CertificateType = {"02", "护照", 2};
    o.CertificateNo = "E1234567";
    o.EMail = "a@x.cn";
    o.InvoiceHead = "东方公司";
    o.ShippingWay = {"2", "送票上门"};
    o.ShippingAddress = "世纪大道1号";
    o.Description = "180X1;120X1;";
    o.ShippingComment = "下午送";

    // Column 8 is the money padded and suffixed with 元; column 17 is empty because
    // OrderHandlerTime keeps its default.
    const char* expected[kOrderTitleCount] = {
        "C0000002", "呼叫中心订单", "未处理", "普通购票者", "王小明", "021-61234567", "13812345678", "普通票(100%)",
        "    9.50元", "2", "大剧院售票处", "zhangw|张伟", "80000001", "2026-06-13 04:00", "2天6时", "东方票务中心",
        "lina|李娜", "", "护照", "E1234567", "a@x.cn", "东方公司", "送票上门", "世纪大道1号", "180X1;120X1;",
        "下午送"};
    const TOrderTitleInfoList columns = DefaultOrderTitleInfoList();
    const OrderTitleValueSource values = OrderTitleValues(o);
    // Each cell goes through the default column list, so the check covers the column order as well
    // as the values.
    for (int i = 0; i < kOrderTitleCount; ++i)
        EXPECT_EQ(OrderTitleCellText(columns, i, values), expected[i]) << "column " << columns[i].Key;
}

TEST(OrderContinuedTime, DaysAndTheHoursOfTheTwoDecimals) {
    const DateTime now = EncodeDateTime(2026, 6, 15, 10, 0, 0);
    // The clock is pinned at now, so the result depends only on daysAgo.
    ScopedClock clock(now);
    struct Case {
        double daysAgo;
        const char* expected;
    };
    // The hours come from the fraction times 24: 2.25 gives 0.25 × 24 = 6; 0.1 gives 2.4, shown as
    // 2; 1.99 gives 0.99 × 24 = 23.76, shown as 24 rather than rolled over into 2天0时.
    const Case cases[] = {
        {2.25, "2天6时"}, {0.5, "0天12时"}, {3, "3天0时"}, {0.1, "0天2时"}, {1.99, "1天24时"}, {10.75, "10天18时"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetOrderContinuedTime(DateTime{now.days - c.daysAgo}), c.expected) << c.daysAgo << " days";
}

}  // namespace
}  // namespace qor
