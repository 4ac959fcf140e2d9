#include "GridSort.h"

namespace qor::platform {

namespace {

TGridSortState state = gsNone;

void SortBy(const char* name, const std::string& fieldNames, const std::string& descFields, TClientDataSet& ds,
            TGridSortState next) {
    // Made again each time: selecting an index left from an earlier sort
    // would sort by its old fields.
    try {
        ds.DeleteIndex(name);
    } catch (const std::exception&) {
        // Never added to this dataset.
    }
    try {
        ds.AddIndex(name, fieldNames, descFields);
    } catch (const std::exception&) {
        // Selecting it below tells the caller.
    }
    ds.SetIndexName(name);
    state = next;
}

}  // namespace

TGridSortState GridSortState() { return state; }

void ResetGridSortState() { state = gsNone; }

void SortAsc(const std::string& fieldNames, TClientDataSet& dataSet) { SortBy("ASC", fieldNames, {}, dataSet, gsAsc); }

void SortDesc(const std::string& fieldNames, TClientDataSet& dataSet) {
    SortBy("DESC", fieldNames, fieldNames, dataSet, gsDesc);
}

void SortNo(TClientDataSet& dataSet) {
    dataSet.SetIndexName({});
    state = gsNone;
}

}  // namespace qor::platform
