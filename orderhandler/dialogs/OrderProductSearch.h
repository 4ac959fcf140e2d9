#pragma once
// The performance search's rules without Qt: the window of happen times, the
// rows with their check marks, the header sort and the chosen set.

#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "Variant.h"

namespace qor {

using platform::DateTime;

struct TProductItem {
    std::string ProductCode, ProductName, PlaceName;
    DateTime HappenTime{};
    bool Checked = false;
};

// What the search answers on OK: the codes travel as a list (bound one
// parameter each by the order search), the names as the text shown.
struct TSelectedProducts {
    std::vector<std::string> Codes;
    std::string Names;  // each name followed by ";"
};

struct TProductSearchWindow {
    DateTime From{}, To{};
};
// Now - 15 days to now + 60 days.
TProductSearchWindow DefaultProductSearchWindow(DateTime now);
// The window's ends as the search sends them: "YYYY-MM-DD 00:00:00" of each.
TProductSearchWindow ProductSearchDays(const TProductSearchWindow& window);

// The rows of the provider's product dataset, unchecked, in its order.
std::vector<TProductItem> ProductItemsFrom(const platform::TClientDataSet& products);

// Columns of the list: 0 "选择", 1 "演出名称", 2 "上演时间", 3 "上演剧场".
enum class TProductSortKey { None, Name, Time };
struct TProductSort {
    TProductSortKey Key = TProductSortKey::None;
    bool Descending = false;
};
// A click on a header: the name or time column sorts ascending, the same
// column again reverses; any other column clears the sort.
TProductSort NextProductSort(const TProductSort& current, int column);
// Names compare as text without regard to case, times as date-times; equal
// keys keep their order. TProductSortKey::None leaves the rows as they are.
void SortProducts(std::vector<TProductItem>& items, const TProductSort& sort);

// "确定": rows listed and at least one checked.
bool CanConfirmProducts(const std::vector<TProductItem>& items);
// The checked rows in list order.
TSelectedProducts SelectedProducts(const std::vector<TProductItem>& items);

}  // namespace qor
