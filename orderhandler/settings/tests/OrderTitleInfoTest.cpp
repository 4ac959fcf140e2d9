// The result list's columns: the default list, OptionsSet.xml read back as
// written and refused when it is anything but the 26 columns once each, the
// cell texts and the header-click sort.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Clock.h"
#include "OrderTitleInfo.h"
#include "TestFiles.h"

namespace qor {
namespace {

using platform::testing::ReadBytes;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Builds one string per list: each key in list order plus a space, with "-" in front of hidden
// keys. Comparing two such strings checks order and visibility together, e.g. "OrderCode
// -OrderFrom ...".
std::string Keys(const TOrderTitleInfoList& list) {
    std::string keys;
    for (const auto& item : list.Items) keys += (item.Shown ? "" : "-") + item.Key + " ";
    return keys;
}

// The name is streamed into the failure message so a failing case can be told apart inside a loop.
void ExpectDefault(const TOrderTitleInfoList& list, const std::string& name) {
    EXPECT_EQ(Keys(list), Keys(DefaultOrderTitleInfoList())) << name;
}

TEST(OrderTitleInfoTest, DefaultListIsTheTableInOrderAllShown) {
    const TOrderTitleInfoList list = DefaultOrderTitleInfoList();
    // ASSERT, not EXPECT, because the loops below index up to Count() and the table rows index up
    // to 25.
    ASSERT_EQ(list.Count(), kOrderTitleCount);
    struct Row {
        int index;
        const char* key;
        const char* caption;
        int kind, width;
    };
    // A sample of rows by column index. Kind 0 is text, 1 a whole number, 2 an amount and 3 a
    // date-time; the cell-text and compare tests below rely on the same codes.
    const Row rows[] = {{0, "OrderCode", "订单编号", 0, 85},      {8, "Receivables", "应收金额", 2, 100},
                        {9, "SeatCount", "座位数量", 1, 80},      {11, "CreateUser", "预订操作员", 0, 100},
                        {13, "OrderTime", "预订时间", 3, 140},    {17, "OrderHandlerTime", "订单处理时间", 3, 110},
                        {23, "ShippingAddress", "配送地址", 0, 250}, {25, "ShippingComment", "备注", 0, 200}};
    for (const Row& r : rows) {
        const TOrderTitleInfoRecord& item = list[r.index];
        EXPECT_EQ(item.Key, r.key) << r.index;
        EXPECT_EQ(item.Caption, r.caption) << r.index;
        EXPECT_EQ(item.Kind, r.kind) << r.index;
        EXPECT_EQ(item.Width, r.width) << r.index;
    }
    // The set drops repeats, so a set size equal to the column count proves that no key appears
    // twice.
    std::set<std::string> keys;
    for (int i = 0; i < list.Count(); ++i) {
        // In the default list nothing is moved or hidden, so the place in the list, Index and
        // Position all agree.
        EXPECT_EQ(list[i].Index, i);
        EXPECT_EQ(list[i].Position, i);
        EXPECT_TRUE(list[i].Shown);
        keys.insert(list[i].Key);
    }
    EXPECT_EQ(int(keys.size()), kOrderTitleCount);
}

TEST(OrderTitleInfoTest, HiddenAndMovedColumnsSurviveARestartBesideOtherSettings) {
    TempDir dir;
    const std::string file = dir.File("OptionsSet.xml");
    // With no file on disk the load falls back to the default list.
    EXPECT_EQ(Keys(LoadOrderTitleInfoList(file)), Keys(DefaultOrderTitleInfoList()));

    // An unrelated element is stored first so the save below has to keep it.
    WriteBytes(file, "<?xml version=\"1.0\"?><OptionsSet><Other a=\"1\"/></OptionsSet>");
    TOrderTitleInfoList list = LoadOrderTitleInfoList(file);
    list.Find("OrderFrom")->Shown = false;
    // Swapping ShippingComment with its left neighbour until it reaches the front moves it from 25
    // to 0 and shifts every column before it one place to the right.
    for (int i = list.IndexOf("ShippingComment"); i > 0; --i) list.Exchange(i, i - 1);
    // Positions are counted again after the edits; the save and GetOrderTitleInfoRecord below read
    // these positions.
    ComputeOrderTitlePositions(list);
    SaveOrderTitleInfoList(list, file);
    SaveOrderTitleInfoList(list, file);  // a second save replaces the set, never adds one

    const TOrderTitleInfoList again = LoadOrderTitleInfoList(file);
    EXPECT_EQ(Keys(again), Keys(list));
    EXPECT_EQ(again[0].Key, "ShippingComment");
    EXPECT_EQ(again[0].Position, 0);
    // When Find gives null the value 0 fails the check, so a lost key is not mistaken for a hidden
    // one. A hidden column has Position -1.
    EXPECT_EQ(again.Find("OrderFrom") ? again.Find("OrderFrom")->Position : 0, -1);
    ASSERT_NE(again.GetOrderTitleInfoRecord(1), nullptr);
    // Position 1 is OrderCode: ShippingComment takes 0, OrderCode is now at index 1, and OrderFrom
    // at index 2 is hidden and takes no position.
    EXPECT_EQ(again.GetOrderTitleInfoRecord(1)->Key, "OrderCode");
    EXPECT_EQ(again.GetOrderTitleInfoRecord(25), nullptr);  // 25 shown: positions 0 to 24
    EXPECT_EQ(again.GetOrderTitleInfoRecord(-1), nullptr);
    const std::string bytes = ReadBytes(file);
    EXPECT_NE(bytes.find("<Other a=\"1\""), std::string::npos);
    // find equal to rfind means the set element occurs at most once. The round trip above shows it
    // is present.
    EXPECT_EQ(bytes.find("<OrderHandler_OrderTitlesShowSet"), bytes.rfind("<OrderHandler_OrderTitlesShowSet"));
}

TEST(OrderTitleInfoTest, FilesThatAreNotThe26ColumnsOnceEachGiveTheDefaultList) {
    const std::string sorted = [] {
        std::string s;
        // Sort_n holds the column index placed at list place n-1. This string is the identity
        // order, Sort_1="0" to Sort_26="25".
        for (int i = 1; i <= kOrderTitleCount; ++i) s += " Sort_" + std::to_string(i) + "=\"" + std::to_string(i - 1) + "\"";
        return s;
    }();
    auto doc = [](const std::string& set) { return "<OptionsSet><OrderHandler_OrderTitlesShowSet>" + set +
                                                   "</OrderHandler_OrderTitlesShowSet></OptionsSet>"; };
    // Each file differs from a sound identity file in exactly one attribute, so any refusal comes
    // from that one change.
    auto withSort = [&](const std::string& from, const std::string& to) {
        std::string s = sorted;
        s.replace(s.find(from), from.size(), to);
        return doc("<OrderTitlesSortItem" + s + "/><OrderTitlesShowItem TitlesShow_1=\"OrderCode\"/>");
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not XML", "OrderTitlesSortItem Sort_1=0"},
        {"no set element", "<OptionsSet><Other/></OptionsSet>"},
        {"set without its items", doc("")},
        {"a column twice, one missing", withSort("Sort_2=\"1\"", "Sort_2=\"0\"")},
        {"a place not a column index", withSort("Sort_3=\"2\"", "Sort_3=\"26\"")},
        {"a place not a number", withSort("Sort_3=\"2\"", "Sort_3=\"2x\"")},
        {"a negative place", withSort("Sort_3=\"2\"", "Sort_3=\"-1\"")},
        {"a DTD with an entity",
         "<!DOCTYPE OptionsSet [<!ENTITY e \"0\">]>" +
             withSort("Sort_1=\"0\"", "Sort_1=\"&e;\"")},
        {"a DTD alone", "<!DOCTYPE OptionsSet SYSTEM \"file:///etc/passwd\">" +
                            doc("<OrderTitlesSortItem" + sorted + "/><OrderTitlesShowItem TitlesShow_1=\"EMail\"/>")},
    };
    TempDir dir;
    const std::string file = dir.File("OptionsSet.xml");
    for (const Case& c : cases) {
        // One file is rewritten for every case, so nothing carries over from the case before it.
        WriteBytes(file, c.bytes);
        ExpectDefault(LoadOrderTitleInfoList(file), c.name);
    }

    // The same shape with sound values is read: places left out keep their own column,
    // a show item without attributes shows every column.
    WriteBytes(file, doc("<OrderTitlesSortItem Sort_1=\"25\" Sort_26=\"0\"/><OrderTitlesShowItem/>"));
    const TOrderTitleInfoList list = LoadOrderTitleInfoList(file);
    // Only places 1 and 26 are given and they swap columns 25 and 0. Place 2 is missing from the
    // file, so it keeps OrderFrom.
    EXPECT_EQ(list[0].Key, "ShippingComment");
    EXPECT_EQ(list[1].Key, "OrderFrom");
    EXPECT_EQ(list[25].Key, "OrderCode");
    for (const auto& item : list.Items) EXPECT_TRUE(item.Shown) << item.Key;

    // Shown keys that name no column, come twice or leave a number out show only the columns they name.
    WriteBytes(file, doc("<OrderTitlesSortItem" + sorted +
                         "/><OrderTitlesShowItem TitlesShow_1=\"Password\" TitlesShow_2=\"EMail\" "
                         "TitlesShow_3=\"EMail\" TitlesShow_5=\"OrderCode\"/>"));
    const TOrderTitleInfoList odd = LoadOrderTitleInfoList(file);
    std::string shown;
    for (const auto& item : odd.Items)
        if (item.Shown) shown += item.Key + " ";
    // Password names no column and the second EMail adds nothing. OrderCode comes after the
    // missing TitlesShow_4 and stays hidden, which leaves EMail as the only shown column.
    EXPECT_EQ(shown, "EMail ");
    // As the only shown column, EMail holds position 0.
    EXPECT_EQ(odd.GetOrderTitleInfoRecord(0)->Key, "EMail");
}

TEST(OrderTitleInfoTest, CellTextFormsEachKindOfValue) {
    const DateTime orderTime = EncodeDateTime(2026, 3, 10, 14, 25, 36);
    // The source maps a column index to its value plus a second text. For column 11 the cell joins
    // the two with "|".
    const OrderTitleValueSource values = [&](int index) -> TOrderTitleValue {
        switch (index) {
            case 0: return {Variant("00012345"), ""};
            case 8: return {Variant(9.5), ""};
            case 9: return {Variant(3), ""};
            case 11: return {Variant("u01"), "张三"};
            case 13: return {Variant(orderTime), ""};
            case 16: return {Variant(""), ""};  // nobody handled the order yet
            // A default DateTime stands for an unset time and gives an empty cell.
            case 17: return {Variant(DateTime{}), ""};
            default: return {Variant(), ""};
        }
    };
    TOrderTitleInfoList list = DefaultOrderTitleInfoList();
    list.Find("OrderFrom")->Shown = false;
    // Hiding index 1 shifts the later positions, so the cases below use position = index - 1.
    // Position 7 is index 8, an amount, which reads "    9.50元": two decimals, padded on the left,
    // with the currency sign.
    ComputeOrderTitlePositions(list);  // every position past OrderFrom moves down by one
    struct Case {
        int position;
        const char* text;
    };
    const Case cases[] = {{0, "00012345"},       {7, "    9.50元"},        {8, "3"}, {10, "u01|张三"},
                          {12, "2026-03-10 14:25"}, {15, ""},             {16, ""}, {25, ""},
                          {-1, ""}};
    for (const Case& c : cases) EXPECT_EQ(OrderTitleCellText(list, c.position, values), c.text) << c.position;
    // An empty list gives an empty cell for any position.
    EXPECT_EQ(OrderTitleCellText(TOrderTitleInfoList{}, 0, values), "");
}

TEST(OrderTitleInfoTest, RowsCompareByTheColumnsValueKind) {
    struct Case {
        int kind;
        Variant a, b;
        int sign;
    };
    const Case cases[] = {
        {2, Variant(9.5), Variant(10.0), -1},  // numbers, not their texts
        {1, Variant(9), Variant(10), -1},
        {1, Variant(7), Variant(7), 0},
        {3, Variant(EncodeDateTime(2026, 3, 9, 23, 0)), Variant(EncodeDateTime(2026, 3, 10)), -1},
        {0, Variant("abc"), Variant("ABD"), -1},
        {0, Variant("Zhang"), Variant("zhang"), 0},
        {0, Variant("10"), Variant("9.5"), -1},
    };
    for (const Case& c : cases) {
        const int sign = CompareOrderTitleValues(std::uint8_t(c.kind), c.a, c.b);
        // The result is reduced to -1, 0 or 1 because only its sign is fixed. &c - cases gives the
        // failing case's number.
        EXPECT_EQ((sign > 0) - (sign < 0), c.sign) << c.kind << " " << &c - cases;
        // Swapping the arguments must flip the sign, so the comparison agrees in both directions.
        const int back = CompareOrderTitleValues(std::uint8_t(c.kind), c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.kind << " " << &c - cases;
    }
}

TEST(OrderTitleInfoTest, HeaderClicksSortNewColumnsUpAndReverseTheSameOne) {
    TOrderTitleSort sort;
    struct Step {
        int click, column;
        bool ascending;
    };
    // A new column starts ascending and clicking the same column again reverses it. 26 is past the
    // last column and clears the sort to -1. After that, clicking 4 counts as a new column and
    // starts ascending.
    const Step steps[] = {{8, 8, true}, {8, 8, false}, {8, 8, true}, {4, 4, true}, {26, -1, true}, {4, 4, true}};
    for (const Step& s : steps) {
        sort.HeaderClick(s.click);
        EXPECT_EQ(sort.Column, s.column) << s.click;
        EXPECT_EQ(sort.Ascending, s.ascending) << s.click;
    }
}

}  // namespace
}  // namespace qor
