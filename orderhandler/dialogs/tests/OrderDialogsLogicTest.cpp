// The rules of the performance search, the customer edit, the delivery
// note's packet and the Excel export's dataset, without Qt or a server.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Clock.h"
#include "CustomerEdit.h"
#include "OrderExport.h"
#include "OrderProductSearch.h"
#include "OrderShippingList.h"
#include "RecordingDialogService.h"
#include "SpreadsheetWriter.h"
#include "ValueConvert.h"
#include "XlsxReadBack.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::FieldType;
using platform::Variant;

// --- performance search ---------------------------------------------------------

TEST(ProductSearch, WindowIsFifteenDaysBackToSixtyAheadSentAsWholeDays) {
    // From 9:30 on 16 December 2026, 15 days back gives 1 December and 60 days ahead gives 14
    // February. The time of day stays in the window and is dropped only by ProductSearchDays.
    const DateTime now = EncodeDateTime(2026, 12, 16, 9, 30);
    const TProductSearchWindow w = DefaultProductSearchWindow(now);
    EXPECT_EQ(w.From, EncodeDateTime(2026, 12, 1, 9, 30));
    EXPECT_EQ(w.To, EncodeDateTime(2027, 2, 14, 9, 30));
    const TProductSearchWindow days = ProductSearchDays(w);
    EXPECT_EQ(days.From, EncodeDate(2026, 12, 1));
    EXPECT_EQ(days.To, EncodeDate(2027, 2, 14));
}

// Column 1 toggles the name sort between ascending and descending. Moving to column 2 starts the
// time sort ascending. A click on any other column, such as 0 or 3, clears the sort instead of
// reversing it.
TEST(ProductSearch, HeaderClicksSortNameAndTimeAndClearOnOthers) {
    using K = TProductSortKey;
    struct Case {
        TProductSort before;
        int column;
        TProductSort after;
    } cases[] = {
        {{K::None, false}, 1, {K::Name, false}}, {{K::Name, false}, 1, {K::Name, true}},
        {{K::Name, true}, 1, {K::Name, false}},  {{K::Name, true}, 2, {K::Time, false}},
        {{K::Time, false}, 2, {K::Time, true}},  {{K::Time, true}, 0, {K::None, false}},
        {{K::Name, false}, 3, {K::None, false}},
    };
    for (const Case& c : cases) {
        const TProductSort s = NextProductSort(c.before, c.column);
        EXPECT_EQ(s.Key, c.after.Key) << "column " << c.column;
        EXPECT_EQ(s.Descending, c.after.Descending) << "column " << c.column;
    }
}

// Keeps only the codes, so the expected orders below compare as lists of codes.
std::vector<std::string> Codes(const std::vector<TProductItem>& items) {
    std::vector<std::string> codes;
    for (const auto& i : items) codes.push_back(i.ProductCode);
    return codes;
}

TEST(ProductSearch, SortsNamesWithoutCaseAndTimesAsTimes) {
    // The fields are code, name, place and happen time. "Alpha" and "alpha" differ only in case,
    // and P1 and P2 share a day but not an hour.
    const std::vector<TProductItem> items = {
        {"P1", "beta", "", EncodeDateTime(2026, 12, 20, 19, 30)},
        {"P2", "Alpha", "", EncodeDateTime(2026, 12, 20, 14, 0)},
        {"P3", "alpha", "", EncodeDateTime(2027, 1, 2, 19, 30)},
        {"P4", "Gamma", "", EncodeDateTime(2026, 12, 9, 19, 30)},
    };
    struct Case {
        TProductSort sort;
        std::vector<std::string> order;
    } cases[] = {
        {{TProductSortKey::Name, false}, {"P2", "P3", "P1", "P4"}},  // equal names keep their order
        {{TProductSortKey::Name, true}, {"P4", "P1", "P2", "P3"}},
        {{TProductSortKey::Time, false}, {"P4", "P2", "P1", "P3"}},
        {{TProductSortKey::Time, true}, {"P3", "P1", "P2", "P4"}},
        {{TProductSortKey::None, false}, {"P1", "P2", "P3", "P4"}},
    };
    for (const Case& c : cases) {
        auto sorted = items;
        SortProducts(sorted, c.sort);
        EXPECT_EQ(Codes(sorted), c.order) << int(c.sort.Key) << c.sort.Descending;
    }
}

TEST(ProductSearch, ChosenSetIsTheCheckedRowsInListOrder) {
    std::vector<TProductItem> items = {{"P3", "雷雨", "", {}}, {"P1", "茶馆", "", {}}, {"P2", "日出", "", {}}};
    // An empty list and a list with no checks both leave OK disabled.
    EXPECT_FALSE(CanConfirmProducts({}));
    EXPECT_FALSE(CanConfirmProducts(items));
    items[0].Checked = items[2].Checked = true;
    EXPECT_TRUE(CanConfirmProducts(items));
    const TSelectedProducts chosen = SelectedProducts(items);
    // Rows 0 and 2 are checked, so the codes come out in list order (P3 before P2), not sorted by
    // code. Each name is followed by a semicolon, including the last.
    EXPECT_EQ(chosen.Codes, (std::vector<std::string>{"P3", "P2"}));
    EXPECT_EQ(chosen.Names, "雷雨;日出;");
}

// --- customer edit ----------------------------------------------------------------

const std::vector<TCertificateTypeCodeName> kTypes = {{"SFZ", "身份证", 1}, {"HZ", "护照", 2}};
const std::vector<TCodeName> kWays = {{"1", "现场取票"}, {"2", "送票上门"}};

// The order's certificate is HZ with ID 2. Way "3" gets a name that kWays does not offer.
TodrHOrderInfoRecord CustomerOrder(const std::string& way = "2") {
    TodrHOrderInfoRecord o;
    o.OrderCode = "00001001";
    o.CustomerName = "张三";
    o.CertificateType = {"HZ", "护照", 2};
    o.IdentTypeID = 2;
    o.CertificateNo = "E1234567";
    o.CustomerTel = "021-5555";
    o.CustomerCellPhone = "13900001111";
    o.ShippingWay = {way, way == "3" ? "配送至网点" : "送票上门"};
    o.ShippingAddress = "南京路1号";
    o.InvoiceHead = "某公司";
    o.ShippingComment = "下午送";
    return o;
}

// The choices get an empty entry with ID 0 in front, so there are three of them and HZ moves to
// index 2. An unknown certificate code maps to that empty entry, while an unknown way maps to -1
// and opens with an empty way code.
TEST(CustomerEdit, OpensOnTheOrderWithTheEmptyCertificateEntryFirst) {
    const auto choices = CustomerCertificateChoices(kTypes);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].Code, "");
    EXPECT_EQ(choices[0].ID, 0);
    EXPECT_EQ(CustomerCertificateIndex(choices, "HZ"), 2);
    EXPECT_EQ(CustomerCertificateIndex(choices, "JGZ"), 0);
    const TCustomerEditValues v = CustomerEditValuesOf(CustomerOrder(), choices, kWays);
    EXPECT_EQ(v.IdentTypeID, 2);
    EXPECT_EQ(v.ShippingWayCode, "2");
    // A way the edit does not offer: none chosen.
    EXPECT_EQ(CustomerShippingWayIndex(kWays, "3"), -1);
    EXPECT_EQ(CustomerEditValuesOf(CustomerOrder("3"), choices, kWays).ShippingWayCode, "");
}

TEST(CustomerEdit, SaveIsEnabledByAnyOneDifference) {
    const auto choices = CustomerCertificateChoices(kTypes);
    const TCustomerEditValues opened = CustomerEditValuesOf(CustomerOrder(), choices, kWays);
    EXPECT_FALSE(CanSaveCustomer(opened, opened));
    using Change = void (*)(TCustomerEditValues&);
    const std::pair<const char*, Change> changes[] = {
        {"name", [](TCustomerEditValues& v) { v.Name = "李四"; }},
        {"certificate type", [](TCustomerEditValues& v) { v.IdentTypeID = 1; }},
        {"certificate number", [](TCustomerEditValues& v) { v.CertificateNo += "8"; }},
        {"telephone", [](TCustomerEditValues& v) { v.Telephone = "021-6666"; }},
        {"cellphone", [](TCustomerEditValues& v) { v.CellPhone.clear(); }},
        {"way", [](TCustomerEditValues& v) { v.ShippingWayCode = "1"; }},
        {"address", [](TCustomerEditValues& v) { v.ShippingAddress = "淮海路"; }},
        {"invoice", [](TCustomerEditValues& v) { v.InvoiceHead.clear(); }},
        {"comment", [](TCustomerEditValues& v) { v.ShippingComment = "上午送"; }},
    };
    // Each change is applied alone to a copy of the opened values and must enable Save by itself.
    for (const auto& [what, change] : changes) {
        TCustomerEditValues edited = opened;
        change(edited);
        EXPECT_TRUE(CanSaveCustomer(opened, edited)) << what;
    }
}

// Records what the update callback received, so the test can check the arguments sent as well as
// the answer returned.
struct UpdateCall {
    std::vector<std::string> texts;
    int identType = -1;
};

TEST(CustomerEdit, SaveWritesThenCopiesIntoTheOrderAndAFailureChangesNothing) {
    const auto choices = CustomerCertificateChoices(kTypes);
    // The update is run twice: once answering success, once answering failure.
    for (const bool answer : {true, false}) {
        TodrHOrderInfoRecord order = CustomerOrder("3");
        // Way "3" is not in kWays, so these values open with an empty way code.
        TCustomerEditValues v = CustomerEditValuesOf(order, choices, kWays);
        v.Name = "李四";
        v.IdentTypeID = 1;
        v.CertificateNo = "310101";
        v.ShippingComment = "";
        UpdateCall call;
        // The callback receives, in order: code, name, address, telephone, cellphone, certificate
        // number, comment, invoice head, way and identity type ID. Telephone comes before
        // cellphone and comment before invoice.
        const bool saved = SaveCustomerEdit(order, v, choices, kWays,
                                            [&](const std::string& code, const std::string& name,
                                                const std::string& address, const std::string& tel,
                                                const std::string& cell, const std::string& cert,
                                                const std::string& comment, const std::string& invoice,
                                                const std::string& way, int identType) {
                                                call.texts = {code, name, address, tel, cell,
                                                              cert, comment, invoice, way};
                                                call.identType = identType;
                                                return answer;
                                            });
        EXPECT_EQ(saved, answer);
        // No way chosen: the order's own way is written again.
        EXPECT_EQ(call.texts, (std::vector<std::string>{"00001001", "李四", "南京路1号", "021-5555", "13900001111",
                                                        "310101", "", "某公司", "3"}));
        EXPECT_EQ(call.identType, 1);
        if (answer) {
            EXPECT_EQ(order.CustomerName, "李四");
            // Only ID 1 was edited, yet the order's certificate code and name come back as SFZ and
            // its name, looked up in the choices by that ID.
            EXPECT_EQ(order.CertificateType.Code, "SFZ");
            EXPECT_EQ(order.CertificateType.Name, "身份证");
            EXPECT_EQ(order.IdentTypeID, 1);
            EXPECT_EQ(order.CertificateNo, "310101");
            EXPECT_EQ(order.ShippingComment, "");
            EXPECT_EQ(order.ShippingWay.Code, "3");
        } else {
            // A failed update leaves every field as opened, including the cleared comment.
            EXPECT_EQ(order.CustomerName, "张三");
            EXPECT_EQ(order.CertificateType.Code, "HZ");
            EXPECT_EQ(order.ShippingComment, "下午送");
        }
    }
    // A chosen way is stored with its name.
    TodrHOrderInfoRecord order = CustomerOrder("3");
    TCustomerEditValues v = CustomerEditValuesOf(order, choices, kWays);
    v.ShippingWayCode = "1";
    std::string written;
    ASSERT_TRUE(SaveCustomerEdit(order, v, choices, kWays,
                                 [&](const std::string&, const std::string&, const std::string&, const std::string&,
                                     const std::string&, const std::string&, const std::string&, const std::string&,
                                     const std::string& way, int) {
                                     written = way;
                                     return true;
                                 }));
    EXPECT_EQ(written, "1");
    EXPECT_EQ(order.ShippingWay.Code, "1");
    EXPECT_EQ(order.ShippingWay.Name, "现场取票");
}

// --- delivery note ------------------------------------------------------------------

// Seats of one level each: price, seat amount of the level, level total.
struct Level {
    const char* level;
    double price;
    int seats;
};

// Each level adds as many seat records as its count. Every record carries the level's count as
// SeatAmount, price times count as TotalPrice, and a code made of the level plus an index.
std::unique_ptr<TodrHSeatInfoList> SeatsOf(std::initializer_list<Level> levels) {
    auto list = std::make_unique<TodrHSeatInfoList>();
    for (const Level& l : levels)
        for (int i = 0; i < l.seats; ++i) {
            auto s = std::make_unique<TodrHSeatInfoRecord>();
            s->PriceLevel = l.level;
            s->Price = l.price;
            s->SeatAmount = l.seats;
            s->TotalPrice = l.price * l.seats;
            s->SeatCode = std::string(l.level) + std::to_string(i);
            list->Add(std::move(s));
        }
    return list;
}

// The text is the date in MM月DD日 form and the name in 《》, then one line per two levels. Each line
// starts with CRLF and each level is written as "price×amount " with a trailing space. Prices keep
// only the decimals they need (100, 50.5, 80.25). For two levels the total is 100×2 + 80×1 = 280.
TEST(ShippingList, ItemsPerPriceLevelTwoALine) {
    TodrHOrderInfoRecord order;
    order.ProductName = "雷雨";
    order.ProductHappenTime = EncodeDateTime(2026, 3, 7, 19, 30);
    struct Case {
        const char* what;
        std::unique_ptr<TodrHSeatInfoList> seats;
        std::string text;
        double total;
    };
    Case cases[] = {
        {"two levels", SeatsOf({{"1", 100, 2}, {"2", 80, 1}}), "03月07日《雷雨》\r\n100×2 80×1 ", 280},
        {"three levels", SeatsOf({{"1", 100, 2}, {"2", 80, 1}, {"3", 50.5, 3}}),
         "03月07日《雷雨》\r\n100×2 80×1 \r\n50.5×3 ", 431.5},
        {"five levels", SeatsOf({{"1", 680, 1}, {"2", 480, 2}, {"3", 280, 1}, {"4", 180, 4}, {"5", 80.25, 1}}),
         "03月07日《雷雨》\r\n680×1 480×2 \r\n280×1 180×4 \r\n80.25×1 ", 680 + 960 + 280 + 720 + 80.25},
        {"no seats", SeatsOf({}), "03月07日《雷雨》", 0},
    };
    for (const Case& c : cases) {
        const TShippingItems items = ShippingListItems(order, *c.seats);
        EXPECT_EQ(items.Text, c.text) << c.what;
        EXPECT_DOUBLE_EQ(items.Total, c.total) << c.what;
    }
}

// The packet has one row whose fields follow a fixed order and type. The order time and happen
// time lose their seconds (10:05:42 reads 10:05:00), while the ShippingTime passed in keeps them
// (08:00:01). The user name passed in becomes ShippingUser.
TEST(ShippingList, PacketHasTheFifteenFieldsOfTheOrder) {
    TodrHOrderInfoRecord order;
    order.OrderCode = "00001234";
    order.OrderTime = EncodeDateTime(2026, 3, 1, 10, 5, 42);
    order.CustomerName = "张三";
    order.CustomerTel = "021-5555";
    order.OrderFrom = {"3", "网上订单"};
    order.ShippingAddress = "南京路1号";
    order.InvoiceHead = "某公司";
    order.ShippingComment = "下午送";
    order.ProductName = "雷雨";
    order.ProductHappenTime = EncodeDateTime(2026, 3, 7, 19, 30, 15);
    order.PlaceName = "大剧场";
    const auto seats = SeatsOf({{"1", 100, 2}, {"2", 80, 1}});
    const DateTime now = EncodeDateTime(2026, 3, 2, 8, 0, 1);
    const DataPacket p = ShippingListPacket(order, *seats, now, "王经理");

    const std::vector<std::pair<std::string, FieldType>> fields = {
        {"Ordercode", FieldType::String},      {"OrderDate", FieldType::DateTime},
        {"CustomerName", FieldType::String},   {"CustomerPhone", FieldType::String},
        {"OrderFrom", FieldType::String},      {"ShippingAddress", FieldType::String},
        {"ShippingTime", FieldType::DateTime}, {"ShippingUser", FieldType::String},
        {"InvoiceHeader", FieldType::String},  {"Comment", FieldType::String},
        {"ProductName", FieldType::String},    {"ProductHappenTime", FieldType::DateTime},
        {"PlaceName", FieldType::String},      {"TotalPrice", FieldType::Currency},
        {"ItemsInfo", FieldType::String},
    };
    ASSERT_EQ(p.fields.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(p.fields[i].name, fields[i].first);
        EXPECT_EQ(p.fields[i].type, fields[i].second) << fields[i].first;
    }
    // ItemsInfo, the level text, is the last field and is sized 500.
    EXPECT_EQ(p.fields[14].size, 500);
    ASSERT_EQ(p.rows.size(), 1u);
    std::vector<std::string> texts;
    for (const Variant& v : p.rows[0].values) texts.push_back(platform::VariantToText(v));
    EXPECT_EQ(texts, (std::vector<std::string>{"00001234", "2026-03-01 10:05:00", "张三",
                                               "021-5555",  // no cellphone: the telephone
                                               "网上订单", "南京路1号", "2026-03-02 08:00:01", "王经理", "某公司",
                                               "下午送", "雷雨", "2026-03-07 19:30:00", "大剧场", "280",
                                               "03月07日《雷雨》\r\n100×2 80×1 "}));
    order.CustomerCellPhone = "13900001111";
    // Once a cellphone is set, CustomerPhone takes it instead of the telephone.
    EXPECT_EQ(ShippingListPacket(order, *seats, now, "").rows[0].values[3], Variant("13900001111"));
}

TEST(ShippingList, NoPrinterNamePromptsAndPrintsNothing) {
    TodrHOrderInfoRecord order;
    order.SetSeats(SeatsOf({{"1", 100, 1}}));
    int printed = 0;
    std::string defaultPrinter = "Office";
    std::vector<std::string> restored;
    // The three callbacks print a packet to a named printer, read the default printer and set the
    // default printer.
    const TShippingListPrinting printing{[&](const DataPacket&, const std::string&) {
                                             ++printed;
                                             defaultPrinter = "Shipping";  // the print moved the default
                                         },
                                         [&] { return defaultPrinter; },
                                         [&](const std::string& name) { restored.push_back(name); }};
    // While scoped, prompts are recorded instead of shown, so the test can read their kind, text
    // and caption.
    auto rec = std::make_shared<platform::RecordingDialogService>();
    const platform::ScopedDialogService scoped(rec);
    // An empty printer name raises one prompt and prints nothing, and the call answers false.
    EXPECT_FALSE(PrintOrderShippingList(order, "", "Office", printing));
    EXPECT_EQ(printed, 0);
    ASSERT_EQ(rec->Records().size(), 1u);
    EXPECT_EQ(rec->Records()[0].kind, platform::DialogKind::Prompt);
    EXPECT_EQ(rec->Records()[0].text, "请先设置配送单打印机名称！");
    EXPECT_EQ(rec->Records()[0].caption, "操作提示");
    // The fake print moved the default to "Shipping". Because the default differs after printing,
    // the previous default "Office" is set back once.
    EXPECT_TRUE(PrintOrderShippingList(order, "Shipping", "Office", printing));
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(restored, (std::vector<std::string>{"Office"}));
    // Unchanged default: nothing is set.
    defaultPrinter = "Office";
    const TShippingListPrinting steady{[](const DataPacket&, const std::string&) {}, [&] { return defaultPrinter; },
                                       [&](const std::string& name) { restored.push_back(name); }};
    // The default is unchanged after this print, so nothing is set and the restore list keeps its
    // single entry.
    EXPECT_TRUE(PrintOrderShippingList(order, "Shipping", "Office", steady));
    EXPECT_EQ(restored.size(), 1u);
}

// --- Excel export ------------------------------------------------------------------------

// A listed order as the search makes it.
TodrHOrderInfoRecord ListedOrder(const char* code) {
    TodrHOrderInfoRecord o;
    o.OrderCode = code;
    o.SaleClassCode = "SC01";
    o.OrderFrom = {"3", "网上订单"};
    o.ProductName = "雷雨";
    o.PlaceName = "大剧场";
    o.ProductHappenTime = EncodeDateTime(2026, 3, 7, 19, 30);
    o.SaleClassName = "九折(85%)";
    o.SeatCount = 3;
    o.Receivables = 123.456;
    o.CreateUser = "lina";
    o.CreateUserName = "李娜";
    o.OrderTime = EncodeDateTime(2026, 3, 1, 10, 0);
    o.ContinuedTime = "5天3时";
    o.CustomerType = {"1", "会员"};
    o.CustomerName = "张三";
    o.CustomerCellPhone = "13900001111";
    o.ShippingComment = "下午送";
    o.CustomerTel = "021-5555";
    o.ShippingWay = {"2", "送票上门"};
    o.OrderStatus = {"A", "已提票"};
    o.OrderHandlerUser = "wangjg";
    o.OrderHandlerUserName = "王经理";
    o.CertificateNo = "310101";
    o.PayModeCode = "Z";
    o.EMail = "x@y.z";
    return o;
}

// Pay mode names are "支付" plus the code, so the pay column reads "支付Z" for mode Z.
TOrderExportNames FixedNames() {
    return {[](const std::string& p) { return "支付" + p; }};
}

// Exports with every right granted, reads the file back, and maps each data row by its header
// caption.
std::vector<std::map<std::string, std::string>> ExportedRows(const std::vector<const TodrHOrderInfoRecord*>& orders,
                                                             const std::filesystem::path& dir) {
    const std::string path = (dir / "orders.xlsx").string();
    ExportOrdersToXlsx(orders, [](int) { return true; }, FixedNames(), path);
    const auto sheet = platform::testing::ReadXlsx(path);
    std::vector<std::map<std::string, std::string>> rows;
    const std::vector<std::string> captions = sheet.RowTexts(0);
    for (int r = 1; r < sheet.RowCount(); ++r) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < int(captions.size()); ++c) row[captions[std::size_t(c)]] = sheet.Text(r, c);
    }
    return rows;
}

// The 24 captions in sheet order when every right is granted.
const std::vector<std::string> kAllShown = {
    "订单编号", "发票抬头", "演出名称", "演出剧场", "演出时间", "销售政策", "座位数量", "应收金额", "预定组",
    "预定操作员", "预定时间", "订单持续时间", "顾客姓名", "顾客手机", "配送备注", "顾客电话", "订单处理组",
    "订单处理人", "订单处理时间", "证件号码", "订单来源", "顾客类型", "配送方式", "支付方式"};

TEST(OrderExport, CustomerFieldsExistOnlyWithTheirRightAndTheSheetReadsBack) {
    // The process ID keeps the folders of parallel test runs apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qor_order_export_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* what;
        std::vector<int> rights;
        std::vector<std::string> absent;
    } cases[] = {
        {"every right", {1, 2, 3, 4}, {}},
        {"name and cellphone", {1, 2}, {"IDENTCODE", "CUSTOMERTEL"}},
        {"none", {}, {"CUSTOMERNAME", "CUSTOMERCELLPHONE", "IDENTCODE", "CUSTOMERTEL"}},
    };
    const std::map<std::string, std::string> captionOf = {
        {"CUSTOMERNAME", "顾客姓名"}, {"CUSTOMERCELLPHONE", "顾客手机"}, {"IDENTCODE", "证件号码"}, {"CUSTOMERTEL", "顾客电话"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TodrHOrderInfoRecord order = ListedOrder("00001001");
        std::vector<std::string> shown;
        // The expected header is the full caption list without the absent columns, in the same
        // order.
        for (const std::string& caption : kAllShown) {
            bool gone = false;
            for (const std::string& name : c.absent) gone |= captionOf.at(name) == caption;
            if (!gone) shown.push_back(caption);
        }
        const std::string path = (dir / "orders.xlsx").string();
        ExportOrdersToXlsx(
            {&order}, [&](int f) { return std::find(c.rights.begin(), c.rights.end(), f) != c.rights.end(); },
            FixedNames(), path);
        const auto sheet = platform::testing::ReadXlsx(path);
        // One header row plus the single order.
        ASSERT_EQ(sheet.RowCount(), 2);
        EXPECT_EQ(sheet.RowTexts(0), shown);
        // Every column shown is about 30 wide.
        for (int col = 0; col < int(shown.size()); ++col) EXPECT_NEAR(sheet.widths.at(col), 30, 1);
        // The row, read back by caption.
        std::map<std::string, std::string> row;
        for (int col = 0; col < int(shown.size()); ++col) row[shown[std::size_t(col)]] = sheet.Text(1, col);
        const std::map<std::string, std::string> expected = {
            {"订单编号", "00001001"}, {"演出名称", "雷雨"}, {"演出时间", "2026-03-07 19:30:00"},
            {"销售政策", "九折(85%)"}, {"座位数量", "3"}, {"应收金额", "123.46"}, {"预定操作员", "lina|李娜"},
            {"订单持续时间", "5天3时"}, {"配送备注", "下午送"}, {"订单处理人", "wangjg|王经理"},
            {"订单来源", "网上订单"}, {"顾客类型", "会员"}, {"配送方式", "送票上门"}, {"支付方式", "支付Z"},
            {"顾客姓名", "张三"}, {"顾客手机", "13900001111"}, {"证件号码", "310101"}, {"顾客电话", "021-5555"},
        };
        for (const auto& [caption, text] : expected) {
            // Captions for dropped customer columns are absent from the row and are skipped.
            if (!row.count(caption)) continue;  // an absent customer column
            EXPECT_EQ(row[caption], text) << caption;
        }
    }
    std::filesystem::remove_all(dir);
}

// The sheet lists the orders in the order it is given (the list's, as sorted
// on screen), each user column as the list shows it.
TEST(OrderExport, RowsFollowTheListAndUserColumnsReadAsListed) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qor_order_export_rows_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TodrHOrderInfoRecord handled = ListedOrder("00001001");
    TodrHOrderInfoRecord unhandled = ListedOrder("00001002");
    unhandled.OrderStatus = {"N", "未处理"};
    unhandled.OrderHandlerUser.clear();
    unhandled.OrderHandlerUserName.clear();
    unhandled.OrderHandlerTime = {};
    // This creator has no user name, so the column should read the code alone, with no '|'.
    unhandled.CreateUser = "(TC001)网上售票";  // a web order has no creating user
    unhandled.CreateUserName.clear();
    TodrHOrderInfoRecord third = ListedOrder("00001003");
    // The orders are passed as third, unhandled, handled, and the sheet must keep exactly that
    // order.
    const auto rows = ExportedRows({&third, &unhandled, &handled}, dir);
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        const char* code;
        const char* creator;
        const char* handler;
    } expected[] = {
        {"00001003", "lina|李娜", "wangjg|王经理"},
        {"00001002", "(TC001)网上售票", ""},
        {"00001001", "lina|李娜", "wangjg|王经理"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].at("订单编号"), expected[i].code);
        EXPECT_EQ(rows[i].at("预定操作员"), expected[i].creator);
        EXPECT_EQ(rows[i].at("订单处理人"), expected[i].handler);
    }
    // An unhandled order's handling time reads back empty.
    EXPECT_EQ(rows[1].at("订单处理时间"), "");
    std::filesystem::remove_all(dir);
}

// A text longer than its field is cut to the field's size in characters, a
// name the export looks up too; the rows after it keep their own texts.
TEST(OrderExport, TextsAreHeldToTheirFieldsSize) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qor_order_export_sizes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto repeated = [](const char* character, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += character;
        return text;
    };
    TodrHOrderInfoRecord longName = ListedOrder("00001001");
    // 70 characters of one Chinese glyph, each three bytes in UTF-8. The cut is counted in
    // characters, so the first row reads 64 of them.
    longName.ProductName = repeated("演", 70);
    longName.PayModeCode = "LONG";
    const TodrHOrderInfoRecord plain = ListedOrder("00001002");
    const std::string path = (dir / "orders.xlsx").string();
    const TOrderExportNames names{
        [&](const std::string& p) { return p == "LONG" ? repeated("付", 25) : "支付" + p; }};
    ExportOrdersToXlsx({&longName, &plain}, [](int) { return true; }, names, path);
    const auto sheet = platform::testing::ReadXlsx(path);
    ASSERT_EQ(sheet.RowCount(), 3);
    const std::vector<std::string> captions = sheet.RowTexts(0);
    const auto column = [&](const char* caption) {
        return int(std::find(captions.begin(), captions.end(), caption) - captions.begin());
    };
    EXPECT_EQ(sheet.Text(1, column("演出名称")), repeated("演", 64));
    EXPECT_EQ(sheet.Text(1, column("支付方式")), repeated("付", 20));
    // The second row keeps its own short texts after the long first row.
    EXPECT_EQ(sheet.Text(2, column("演出名称")), "雷雨");
    EXPECT_EQ(sheet.Text(2, column("支付方式")), "支付Z");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qor
