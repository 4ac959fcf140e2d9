#pragma once
// The result list's 26 columns, the operator's choice of shown columns and
// their order in OptionsSet.xml beside the program, and the header-click sort.
//
// A cell's value comes from the order record through a value source the list
// is given (one value per column index); this file fixes only how a value is
// shown and compared.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Variant.h"

namespace qor {

using platform::Variant;

inline constexpr int kOrderTitleCount = 26;

struct TOrderTitleInfoRecord {
    int Index = 0;      // into the column table, 0 to 25
    int Position = -1;  // place among the shown columns from 0, -1 when hidden
    std::string Key;
    std::uint8_t Kind = 0;  // 0 text, 1 integer, 2 decimal, 3 date-time
    std::string Caption;
    int Width = 0;
    bool Shown = true;
};

// The display order is the list's order.
class TOrderTitleInfoList {
public:
    std::vector<TOrderTitleInfoRecord> Items;

    int Count() const { return int(Items.size()); }
    TOrderTitleInfoRecord& operator[](int i) { return Items[i]; }
    const TOrderTitleInfoRecord& operator[](int i) const { return Items[i]; }
    // First descriptor with that key (exact match), or none.
    TOrderTitleInfoRecord* Find(const std::string& key);
    const TOrderTitleInfoRecord* Find(const std::string& key) const;
    int IndexOf(const std::string& key) const;
    // The descriptor at that shown position; none for -1 or when absent.
    const TOrderTitleInfoRecord* GetOrderTitleInfoRecord(int position) const;
    void Exchange(int a, int b);
};

// The table's descriptor of one column, shown.
TOrderTitleInfoRecord OrderTitleColumn(int index);
// The 26 columns in table order, all shown, positions computed.
TOrderTitleInfoList DefaultOrderTitleInfoList();
// Shown descriptors get 0, 1, ... in list order; hidden ones -1.
void ComputeOrderTitlePositions(TOrderTitleInfoList& list);

std::string OrderTitlesFile();
// The file is outside input: anything but a well-formed document without a
// DOCTYPE whose sort item places each of the 26 columns exactly once gives
// the default list. Shown keys that name no column are ignored. Positions are
// computed.
TOrderTitleInfoList LoadOrderTitleInfoList(const std::string& file = OrderTitlesFile());
// Keeps the root's other children. Raises Error when the file cannot be written.
void SaveOrderTitleInfoList(const TOrderTitleInfoList& list, const std::string& file = OrderTitlesFile());

// One order's value of a column; Name is the user name the two user columns
// add after "|".
struct TOrderTitleValue {
    Variant Value;
    std::string Name;
};
// Given a column index, the order's value; the order record supplies it.
using OrderTitleValueSource = std::function<TOrderTitleValue(int columnIndex)>;

// A user column's text: code + "|" + name; the code alone without a name,
// nothing without either.
std::string OrderUserCellText(const std::string& code, const std::string& name);
// The text of the column shown at `position`; empty when no column is there.
std::string OrderTitleCellText(const TOrderTitleInfoList& list, int position, const OrderTitleValueSource& values);
// <0, 0, >0 by the column's value kind: integers, numbers (date-times by their
// value), or texts without regard to letter case.
int CompareOrderTitleValues(std::uint8_t kind, const Variant& a, const Variant& b);

// Header clicks: a new column sorts ascending, the same column again reverses,
// a header index above 25 clears the sort.
struct TOrderTitleSort {
    int Column = -1;
    bool Ascending = true;
    void HeaderClick(int index);
};

}  // namespace qor
