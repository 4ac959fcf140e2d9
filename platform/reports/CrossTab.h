#pragma once
// A cross-tab without Qt: rows keyed by the texts of the row fields, one
// column per value of the column field (ordered by its order key), one or
// more figures per cell, a total column at the right, a subtotal after every
// group of the first row field and a grand total at the bottom.

#include <map>
#include <string>
#include <vector>

#include "ReportTable.h"

namespace qor::platform {
class TClientDataSet;
}

namespace qor::reports {

enum class TFigureKind { Count, Money };

struct TCrossTabFigure {
    std::string field;    // the dataset field summed into the cell
    std::string caption;  // its header under the column's name
    TFigureKind kind = TFigureKind::Money;
};

struct TCrossTabLayout {
    std::vector<std::string> rowFields;
    std::vector<std::string> rowCaptions;  // corner headers, one per row field
    std::string columnField;
    std::string columnOrderField;  // sort key of the columns; empty: the column text
    std::string columnCorner;      // over the columns' names
    std::vector<TCrossTabFigure> figures;
    std::string columnTotalCaption = "合计";
    std::string grandTotalCaption = "合计";
    std::string subTotalCaption = "小计";
    int rowHeaderWidth = 150;
    int dataWidth = 90;
};

// One input row: the row fields' texts, the column's text and order key, the figures.
struct TCrossTabRecord {
    std::vector<std::string> rowKey;
    std::string column, columnOrder;
    std::vector<double> figures;
};

class TCrossTab {
public:
    explicit TCrossTab(TCrossTabLayout layout) : layout_(std::move(layout)) {}

    void Add(const TCrossTabRecord& record);
    // Every row of the dataset as it stands (index, filter), date-times as "yyyy-mm-dd hh:nn".
    void AddDataSet(platform::TClientDataSet& data);

    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }
    // Columns in their order: text and order key.
    std::vector<std::string> Columns() const;
    // The figure `figure` of a row and a column (0 where nothing was added).
    double Cell(std::size_t row, const std::string& column, std::size_t figure) const;
    double RowTotal(std::size_t row, std::size_t figure) const;
    double ColumnTotal(const std::string& column, std::size_t figure) const;
    double GrandTotal(std::size_t figure) const;

    // The header and body rows and the widths of a printed table.
    void FillTable(TReportTable& table) const;

private:
    using Figures = std::vector<double>;
    Figures& At(std::size_t row, const std::string& column);
    void AddFigures(Figures& into, const Figures& from) const;
    TReportRow FigureCells(const Figures& values, bool bold) const;

    TCrossTabLayout layout_;
    std::vector<std::vector<std::string>> rows_;
    std::map<std::vector<std::string>, std::size_t> rowIndex_;
    std::map<std::string, std::string> columnOrder_;  // column text -> order key
    std::map<std::pair<std::size_t, std::string>, Figures> cells_;
};

}  // namespace qor::reports
