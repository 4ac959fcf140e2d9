#pragma once
// The sort of the sortable grids, without Qt: one sort state for every grid
// of the process (set by the last sort of any grid, reset when a grid is
// made) and the two indexes "ASC" and "DESC" the grids add to a dataset.

#include <string>

#include "ClientDataSet.h"

namespace qor::platform {

enum TGridSortState { gsNone = 0, gsAsc = 1, gsDesc = 2 };

TGridSortState GridSortState();
// A new grid starts from no sort.
void ResetGridSortState();

// Index "ASC" (or "DESC", every field descending) on `fieldNames` ("A;B"),
// made again each time and selected; the state becomes 1 (or 2). Raises when
// the index cannot be selected (a field that cannot be indexed).
void SortAsc(const std::string& fieldNames, TClientDataSet& dataSet);
void SortDesc(const std::string& fieldNames, TClientDataSet& dataSet);
// No index selected; the state becomes 0.
void SortNo(TClientDataSet& dataSet);

}  // namespace qor::platform
