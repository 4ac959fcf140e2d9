/*
 * Turns the provider's product dataset into checkable rows, sorts them when a header is clicked,
 * and collects the checked rows as the search's answer. ProductItemsFrom builds the rows
 * unchecked; NextProductSort works out the new sort state from a click and the current state, and
 * SortProducts applies that state to the rows. CanConfirmProducts and SelectedProducts only read
 * the Checked flags on the rows. The search window's default and its day-only ends are worked out
 * apart from the rows.
 */
#include "OrderProductSearch.h"

#include <algorithm>

#include "Clock.h"
#include "FormatUtils.h"
#include "StringUtils.h"
#include "ValueConvert.h"

namespace qor {

namespace {

// A value that is not a date-time is parsed from its text; text that does not parse gives a zero
// DateTime instead of failing the whole list.
DateTime TimeValue(const platform::Variant& v) {
    if (v.IsDateTime()) return v.GetDateTime();
    return TryStrToDateTime(platform::VariantToText(v)).value_or(DateTime{});
}

}  // namespace

// For example, now at 10 March (non-leap year) gives 23 February to 9 May, with now's time of day
// kept.
TProductSearchWindow DefaultProductSearchWindow(DateTime now) { return {IncDay(now, -15), IncDay(now, 60)}; }

// Only the day of each end is kept, so a To of 9 May 18:30 is sent as 9 May 00:00.
TProductSearchWindow ProductSearchDays(const TProductSearchWindow& window) {
    return {DateOf(window.From), DateOf(window.To)};
}

std::vector<TProductItem> ProductItemsFrom(const platform::TClientDataSet& products) {
    std::vector<TProductItem> items;
    // An inactive dataset gives an empty list, and no field is looked up.
    if (!products.Active()) return items;
    const platform::TField& code = products.FieldByName("PRODUCTCODE");
    const platform::TField& name = products.FieldByName("CNAME");
    const platform::TField& time = products.FieldByName("HAPPENTIME");
    const platform::TField& place = products.FieldByName("PLACENAME");
    // Records are addressed from 1 up to RecordCount, and each field is looked up once before the
    // loop.
    for (int r = 1; r <= products.RecordCount(); ++r) {
        TProductItem item;
        item.ProductCode = platform::VariantToText(products.ValueAt(r, code));
        item.ProductName = platform::VariantToText(products.ValueAt(r, name));
        item.PlaceName = platform::VariantToText(products.ValueAt(r, place));
        item.HappenTime = TimeValue(products.ValueAt(r, time));
        items.push_back(std::move(item));
    }
    return items;
}

TProductSort NextProductSort(const TProductSort& current, int column) {
    const TProductSortKey key = column == 1 ? TProductSortKey::Name
                                : column == 2 ? TProductSortKey::Time
                                              : TProductSortKey::None;
    if (key == TProductSortKey::None) return {};
    // For example, Name ascending and a click on column 1 gives Name descending, while a click on
    // column 2 gives Time ascending.
    if (key == current.Key) return {key, !current.Descending};
    return {key, false};
}

void SortProducts(std::vector<TProductItem>& items, const TProductSort& sort) {
    if (sort.Key == TProductSortKey::None) return;
    auto less = [&](const TProductItem& a, const TProductItem& b) {
        if (sort.Key == TProductSortKey::Name) return LowerCase(a.ProductName) < LowerCase(b.ProductName);
        // Times compare by their days value only.
        return a.HappenTime.days < b.HappenTime.days;
    };
    // The stable sort keeps rows with equal keys in their earlier order. Descending swaps the
    // arguments instead of reversing the list, so ties still keep that order.
    std::stable_sort(items.begin(), items.end(), [&](const TProductItem& a, const TProductItem& b) {
        return sort.Descending ? less(b, a) : less(a, b);
    });
}

bool CanConfirmProducts(const std::vector<TProductItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const TProductItem& i) { return i.Checked; });
}

TSelectedProducts SelectedProducts(const std::vector<TProductItem>& items) {
    TSelectedProducts chosen;
    for (const TProductItem& item : items) {
        if (!item.Checked) continue;
        chosen.Codes.push_back(item.ProductCode);
        // Every name, the last one included, is followed by ";". For example, checked A and B give
        // "A;B;", and Codes holds both in the same order.
        chosen.Names += item.ProductName + ";";
    }
    return chosen;
}

}  // namespace qor
