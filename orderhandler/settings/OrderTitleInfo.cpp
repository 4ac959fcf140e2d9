/*
 * Builds the result list's column layout, stores it in an XML file, and turns order values into
 * cell text and sort comparisons. A fixed table of 26 column descriptors seeds every
 * TOrderTitleInfoRecord. The vector order of a TOrderTitleInfoList is the display order, and
 * ComputeOrderTitlePositions numbers the shown columns so GetOrderTitleInfoRecord can map a shown
 * position back to a column. LoadOrderTitleInfoList reads the sort and show items under one
 * element and falls back to the default list whenever it refuses the file; SaveOrderTitleInfoList
 * rewrites only that element. Cell text and comparison both go through TextOf and NumberOf, chosen
 * by the column's Kind.
 */
#include "OrderTitleInfo.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <set>

#include "FormatUtils.h"
#include "ProgramDir.h"
#include "QORError.h"
#include "StringUtils.h"

namespace qor {
namespace {

// One row of the fixed table. Kind uses the codes of TOrderTitleInfoRecord::Kind, and caption and
// width are copied unchanged into each descriptor.
struct Column {
    const char* key;
    const char* caption;
    std::uint8_t kind;
    int width;
};

// Entry i is column index i. That index is what Sort_n stores in the file and what the value
// source is asked for, so reordering the entries changes the meaning of saved files.
constexpr std::array<Column, kOrderTitleCount> kColumns{{
    {"OrderCode", "订单编号", 0, 85},          {"OrderFrom", "订单来源", 0, 85},
    {"OrderStatus", "订单状态", 0, 85},        {"CustomerType", "顾客类别", 0, 80},
    {"CustomerName", "姓名", 0, 80},           {"CustomerTelNo", "电话", 0, 90},
    {"CustomerMobileNo", "手机号码", 0, 90},   {"SaleClassName", "销售政策", 0, 130},
    {"Receivables", "应收金额", 2, 100},       {"SeatCount", "座位数量", 1, 80},
    {"CreateGroupName", "预定组", 0, 100},     {"CreateUser", "预订操作员", 0, 100},
    {"MemberCardNo", "会员卡号", 0, 150},      {"OrderTime", "预订时间", 3, 140},
    {"ContinuedTime", "订单持续时间", 0, 100}, {"OrderHandlerGroup", "订单处理组", 0, 100},
    {"OrderHandlerUser", "订单处理员", 0, 100}, {"OrderHandlerTime", "订单处理时间", 3, 110},
    {"CertificateType", "证件类型", 0, 80},    {"CertificateNo", "证件号码", 0, 150},
    {"EMail", "电子邮箱", 0, 180},             {"OrderCheckHeader", "订单发票抬头", 0, 180},
    {"ShippingWay", "配送方式", 0, 80},        {"ShippingAddress", "配送地址", 0, 250},
    {"Description", "购票信息描述", 0, 200},   {"ShippingComment", "备注", 0, 200},
}};

// These must equal the table places of "CreateUser" (11) and "OrderHandlerUser" (16);
// OrderTitleCellText gives only these two columns the code|name text.
constexpr int kCreateUser = 11;
constexpr int kOrderHandlerUser = 16;
constexpr const char* kSetElement = "OrderHandler_OrderTitlesShowSet";

// The whole text must be a decimal integer in 0..25. For example, "7" gives 7, while "7x", " 7",
// "", "-1" and "26" give none; from_chars accepts a leading minus, which the value < 0 check turns
// away.
std::optional<int> ColumnIndexText(const char* text) {
    const std::string_view s(text);
    int value = -1;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value < 0 || value >= kOrderTitleCount)
        return std::nullopt;
    return value;
}

// The list the file describes, or none when its sort item is not a
// permutation of the columns.
std::optional<TOrderTitleInfoList> ReadSet(const pugi::xml_node& set) {
    const pugi::xml_node sortItem = set.child("OrderTitlesSortItem");
    const pugi::xml_node showItem = set.child("OrderTitlesShowItem");
    if (!sortItem || !showItem) return std::nullopt;

    TOrderTitleInfoList list;
    std::set<int> seen;
    // Places 1..26 are read in turn, and a missing Sort_n falls back to column n-1, so an empty
    // sort item gives table order. Since 26 distinct indexes in 0..25 must be taken, the result is
    // always a permutation. For example, Sort_1="3" and Sort_2="3" fail at place 2.
    for (int place = 1; place <= kOrderTitleCount; ++place) {
        const pugi::xml_attribute a = sortItem.attribute(("Sort_" + std::to_string(place)).c_str());
        const std::optional<int> index = a ? ColumnIndexText(a.value()) : std::optional<int>(place - 1);
        if (!index || !seen.insert(*index).second) return std::nullopt;
        list.Items.push_back(OrderTitleColumn(*index));
    }

    // k counts every attribute of the show item whatever its name, and serves only as the highest
    // TitlesShow_n number probed; a show item with no attributes leaves all columns shown.
    int k = 0;
    for (pugi::xml_attribute a = showItem.first_attribute(); a; a = a.next_attribute()) ++k;
    if (k == 0) return list;
    // A key that names no column (or a number left out) shows nothing.
    for (auto& item : list.Items) item.Shown = false;
    // Only TitlesShow_1..TitlesShow_k are looked up. For example, attributes TitlesShow_1 and
    // TitlesShow_3 give k = 2, so TitlesShow_3 is never read. A key named twice just sets Shown
    // twice.
    for (int j = 1; j <= k; ++j) {
        const pugi::xml_attribute a = showItem.attribute(("TitlesShow_" + std::to_string(j)).c_str());
        if (TOrderTitleInfoRecord* item = a ? list.Find(a.value()) : nullptr) item->Shown = true;
    }
    return list;
}

// parse_doctype keeps any DOCTYPE as a node, and it can only sit among the document's top-level
// children, which is all this scans.
bool HasDoctype(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype) return true;
    return false;
}

// Date-times count by their days value and bools as 0 or 1; strings and every other type count as
// 0.
double NumberOf(const Variant& v) {
    if (v.IsNumber()) return v.AsNumber();
    if (v.IsDateTime()) return v.GetDateTime().days;
    if (v.IsBool()) return v.GetBool() ? 1 : 0;
    return 0;
}

// A date-time whose days value is 0 gives empty text rather than a formatted zero date; types not
// listed give "".
std::string TextOf(const Variant& v) {
    if (v.IsString()) return v.GetString();
    if (v.IsInt()) return std::to_string(v.GetInt());
    if (v.IsFloat()) return FloatToStr(v.GetFloat());
    if (v.IsDateTime()) return v.GetDateTime().days == 0 ? "" : FormatDateTime("yyyy-mm-dd hh:nn", v.GetDateTime());
    return "";
}

}  // namespace

// Linear search through IndexOf. The pointer goes into Items, so it is invalidated when Items
// reallocates.
TOrderTitleInfoRecord* TOrderTitleInfoList::Find(const std::string& key) {
    const int i = IndexOf(key);
    return i < 0 ? nullptr : &Items[i];
}

const TOrderTitleInfoRecord* TOrderTitleInfoList::Find(const std::string& key) const {
    const int i = IndexOf(key);
    return i < 0 ? nullptr : &Items[i];
}

int TOrderTitleInfoList::IndexOf(const std::string& key) const {
    for (int i = 0; i < Count(); ++i)
        if (Items[i].Key == key) return i;
    return -1;
}

// Matches the stored Position field, so the answer is only current when ComputeOrderTitlePositions
// ran after the last change to order or Shown.
const TOrderTitleInfoRecord* TOrderTitleInfoList::GetOrderTitleInfoRecord(int position) const {
    if (position < 0) return nullptr;
    for (const auto& item : Items)
        if (item.Position == position) return &item;
    return nullptr;
}

// at() throws std::out_of_range for a bad index. Position fields move with their records and are
// not recomputed.
void TOrderTitleInfoList::Exchange(int a, int b) { std::swap(Items.at(a), Items.at(b)); }

// Position stays -1 until ComputeOrderTitlePositions runs; at() throws for an index outside 0..25.
TOrderTitleInfoRecord OrderTitleColumn(int index) {
    const Column& c = kColumns.at(index);
    return {index, -1, c.key, c.kind, c.caption, c.width, true};
}

TOrderTitleInfoList DefaultOrderTitleInfoList() {
    TOrderTitleInfoList list;
    for (int i = 0; i < kOrderTitleCount; ++i) list.Items.push_back(OrderTitleColumn(i));
    ComputeOrderTitlePositions(list);
    return list;
}

// Example: shown, hidden, shown get 0, -1, 1.
void ComputeOrderTitlePositions(TOrderTitleInfoList& list) {
    int next = 0;
    for (auto& item : list.Items) item.Position = item.Shown ? next++ : -1;
}

std::string OrderTitlesFile() { return BesideProgram("OptionsSet.xml"); }

TOrderTitleInfoList LoadOrderTitleInfoList(const std::string& file) {
    pugi::xml_document doc;
    // DOCTYPE nodes are kept only to refuse the file; entities are never expanded.
    if (doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_doctype) && !HasDoctype(doc)) {
        // The set element must be a direct child of the root element, whatever the root is named.
        if (const pugi::xml_node set = doc.document_element().child(kSetElement)) {
            if (std::optional<TOrderTitleInfoList> list = ReadSet(set)) {
                ComputeOrderTitlePositions(*list);
                return *list;
            }
        }
    }
    return DefaultOrderTitleInfoList();
}

// An unreadable or rootless file is replaced by a fresh OptionsSet root. Otherwise every child of
// the set element is removed before rewriting, so no stale Sort_n or TitlesShow_n survives.
void SaveOrderTitleInfoList(const TOrderTitleInfoList& list, const std::string& file) {
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str()) || !doc.document_element()) {
        doc.reset();
        doc.append_child("OptionsSet");
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node set = root.child(kSetElement);
    if (set) {
        while (set.first_child()) set.remove_child(set.first_child());
    } else {
        set = root.append_child(kSetElement);
    }
    pugi::xml_node sortItem = set.append_child("OrderTitlesSortItem");
    // Sort_n holds the column index at list place n-1, the form ReadSet reads back.
    for (int i = 0; i < list.Count(); ++i)
        sortItem.append_attribute(("Sort_" + std::to_string(i + 1)).c_str()) = list[i].Index;
    pugi::xml_node showItem = set.append_child("OrderTitlesShowItem");
    // Shown keys are numbered from 1 without gaps, so ReadSet's attribute count reaches every one
    // of them.
    int j = 0;
    for (const auto& item : list.Items)
        if (item.Shown) showItem.append_attribute(("TitlesShow_" + std::to_string(++j)).c_str()) = item.Key.c_str();
    // On failure the built document is dropped and the file is left as save_file left it.
    if (!doc.save_file(file.c_str())) throw Error("cannot write " + file);
}

// Example: code "u1" with name "" gives "u1", with name "A" gives "u1|A", and both empty give "".
std::string OrderUserCellText(const std::string& code, const std::string& name) {
    // An order nobody handled yet shows no handler; a user without a name shows the code.
    if (name.empty()) return code;
    return code + "|" + name;
}

// The value source is called once, with the column index, not the shown position.
std::string OrderTitleCellText(const TOrderTitleInfoList& list, int position, const OrderTitleValueSource& values) {
    const TOrderTitleInfoRecord* column = list.GetOrderTitleInfoRecord(position);
    if (!column) return "";
    const TOrderTitleValue v = values(column->Index);
    if (column->Index == kCreateUser || column->Index == kOrderHandlerUser) return OrderUserCellText(TextOf(v.Value), v.Name);
    // "%8.2f" pads to eight characters, so 12.5 becomes "   12.50" followed by 元. A decimal column
    // whose value is not numeric falls through to plain text.
    if (column->Kind == 2 && v.Value.IsNumber()) {
        char text[64];
        std::snprintf(text, sizeof text, "%8.2f元", v.Value.AsNumber());
        return text;
    }
    return TextOf(v.Value);
}

// Kind 0 compares lower-cased text. Kind 1 truncates toward zero first, so 2.9 and 2.1 compare
// equal. Kinds 2 and 3, and any other, compare as doubles.
int CompareOrderTitleValues(std::uint8_t kind, const Variant& a, const Variant& b) {
    if (kind == 0) {
        const std::string x = LowerCase(TextOf(a)), y = LowerCase(TextOf(b));
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (kind == 1) {
        const auto x = static_cast<std::int64_t>(NumberOf(a)), y = static_cast<std::int64_t>(NumberOf(b));
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const double x = NumberOf(a), y = NumberOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Any index outside 0..25, negative ones included, clears the sort.
void TOrderTitleSort::HeaderClick(int index) {
    if (index < 0 || index >= kOrderTitleCount) {
        Column = -1;
        Ascending = true;
    } else if (index == Column) {
        Ascending = !Ascending;
    } else {
        Column = index;
        Ascending = true;
    }
}

}  // namespace qor
