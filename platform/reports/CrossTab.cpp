/*
 * Sums records into a sparse grid and lays it out as a printed table. Add, which AddDataSet feeds
 * with one record per dataset row, keeps row keys in first-seen order, keeps each column's order
 * key, and sums figures into cells_, keyed by row index and column text. Cell, the totals and
 * FillTable only read that state, and a cell never added counts as 0. FillTable sorts the columns
 * once, then writes the header rows, one body row per row key, a subtotal after each run of equal
 * first keys, and a grand total.
 */
#include "CrossTab.h"

#include <algorithm>

#include "ClientDataSet.h"
#include "FormatUtils.h"

namespace qor::reports {

// operator[] creates the cell on first touch; the resize pads it to one slot per layout figure, so
// every stored cell is as long as the figures.
TCrossTab::Figures& TCrossTab::At(std::size_t row, const std::string& column) {
    Figures& f = cells_[{row, column}];
    f.resize(layout_.figures.size(), 0.0);
    return f;
}

// Values in `from` past the layout's figures are dropped, and missing ones add nothing: with 2
// figures, from {3, 4, 5} adds 3 and 4.
void TCrossTab::AddFigures(Figures& into, const Figures& from) const {
    into.resize(layout_.figures.size(), 0.0);
    for (std::size_t i = 0; i < into.size() && i < from.size(); ++i) into[i] += from[i];
}

// try_emplace keeps the index of the key's first record, so rows_ stays in first-seen order, not
// sorted.
void TCrossTab::Add(const TCrossTabRecord& record) {
    auto [it, added] = rowIndex_.try_emplace(record.rowKey, rows_.size());
    if (added) rows_.push_back(record.rowKey);
    auto order = columnOrder_.try_emplace(record.column, record.columnOrder).first;
    // A column first seen without an order key takes the first non-empty key that a later record
    // brings; a non-empty key is never replaced.
    if (order->second.empty()) order->second = record.columnOrder;
    AddFigures(At(it->second, record.column), record.figures);
}

void TCrossTab::AddDataSet(platform::TClientDataSet& data) {
    // A null field becomes "", so all null values fall into one key.
    auto text = [](platform::TField& f) {
        if (f.IsNull()) return std::string();
        if (f.Value().IsDateTime()) return FormatDateTime("yyyy-mm-dd hh:nn", f.Value().GetDateTime());
        return f.AsString();
    };
    // Starting at First moves the dataset's cursor; the walk ends at the last row.
    for (data.First(); !data.Eof(); data.Next()) {
        TCrossTabRecord r;
        for (const std::string& name : layout_.rowFields) r.rowKey.push_back(text(data.FieldByName(name)));
        r.column = text(data.FieldByName(layout_.columnField));
        if (!layout_.columnOrderField.empty()) r.columnOrder = text(data.FieldByName(layout_.columnOrderField));
        for (const TCrossTabFigure& f : layout_.figures) r.figures.push_back(data.FieldByName(f.field).AsFloat());
        Add(r);
    }
}

std::vector<std::string> TCrossTab::Columns() const {
    std::vector<std::string> out;
    for (const auto& [name, order] : columnOrder_) out.push_back(name);
    // Sorted by order key, then by text. With no order field every key is "", so text order alone
    // decides; keys {"B": "1", "A": "2"} give B, A.
    std::stable_sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
        const std::string& ka = columnOrder_.at(a);
        const std::string& kb = columnOrder_.at(b);
        return ka != kb ? ka < kb : a < b;
    });
    return out;
}

// find, not operator[], so reading adds no cell; an absent cell or a figure index past the cell's
// size gives 0.
double TCrossTab::Cell(std::size_t row, const std::string& column, std::size_t figure) const {
    auto it = cells_.find({row, column});
    return it == cells_.end() || figure >= it->second.size() ? 0.0 : it->second[figure];
}

// Every column ever seen is summed, in the map's text order.
double TCrossTab::RowTotal(std::size_t row, std::size_t figure) const {
    double sum = 0;
    for (const auto& [name, order] : columnOrder_) sum += Cell(row, name, figure);
    return sum;
}

double TCrossTab::ColumnTotal(const std::string& column, std::size_t figure) const {
    double sum = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) sum += Cell(r, column, figure);
    return sum;
}

double TCrossTab::GrandTotal(std::size_t figure) const {
    double sum = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) sum += RowTotal(r, figure);
    return sum;
}

TReportRow TCrossTab::FigureCells(const Figures& values, bool bold) const {
    TReportRow out;
    for (std::size_t i = 0; i < layout_.figures.size(); ++i) {
        const double v = i < values.size() ? values[i] : 0.0;
        const bool count = layout_.figures[i].kind == TFigureKind::Count;
        out.push_back(FigureCell(count ? TFigure::Count : TFigure::Money, v, bold));
    }
    return out;
}

void TCrossTab::FillTable(TReportTable& table) const {
    const std::vector<std::string> columns = Columns();
    // With a single figure the figure caption row is left out, since the column name alone heads
    // each column.
    const int dims = static_cast<int>(layout_.rowFields.size());
    const int figures = static_cast<int>(layout_.figures.size());
    const bool figureRow = figures > 1;

    // Row-header columns first, then `figures` columns for each data column and for the total: 2
    // row fields, 3 columns and 2 figures give 2 + 8 = 10 widths.
    table.widths.assign(dims, layout_.rowHeaderWidth);
    table.widths.insert(table.widths.end(), (columns.size() + 1) * figures, layout_.dataWidth);
    table.header.clear();
    table.body.clear();

    TReportRow corner(dims, TReportCell{});
    corner.push_back({layout_.columnCorner, TAlign::Centre, true, static_cast<int>(columns.size() + 1) * figures});
    table.header.push_back(corner);

    TReportRow names;
    for (const std::string& c : layout_.rowCaptions) names.push_back({c, TAlign::Centre, true});
    for (const std::string& c : columns) names.push_back({c, TAlign::Centre, true, figures});
    names.push_back({layout_.columnTotalCaption, TAlign::Centre, true, figures});
    table.header.push_back(names);

    if (figureRow) {
        TReportRow captions(dims, TReportCell{});
        for (std::size_t c = 0; c <= columns.size(); ++c)
            for (const TCrossTabFigure& f : layout_.figures) captions.push_back({f.caption, TAlign::Centre, true});
        table.header.push_back(captions);
    }

    auto append = [](TReportRow& row, const TReportRow& more) { row.insert(row.end(), more.begin(), more.end()); };
    // Sums the cells of the listed rows column by column, then their row totals for the total
    // column.
    auto totalsRow = [&](TReportRow head, const std::vector<std::size_t>& rows) {
        for (const std::string& c : columns) {
            Figures sum(figures, 0.0);
            for (std::size_t r : rows)
                for (int f = 0; f < figures; ++f) sum[f] += Cell(r, c, f);
            append(head, FigureCells(sum, true));
        }
        Figures total(figures, 0.0);
        for (std::size_t r : rows)
            for (int f = 0; f < figures; ++f) total[f] += RowTotal(r, f);
        append(head, FigureCells(total, true));
        return head;
    };

    std::vector<std::size_t> all, group;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        TReportRow row;
        for (const std::string& key : rows_[r]) row.push_back({key});
        for (const std::string& c : columns) {
            Figures v(figures, 0.0);
            for (int f = 0; f < figures; ++f) v[f] = Cell(r, c, f);
            append(row, FigureCells(v, false));
        }
        Figures total(figures, 0.0);
        for (int f = 0; f < figures; ++f) total[f] = RowTotal(r, f);
        append(row, FigureCells(total, true));
        table.body.push_back(row);
        all.push_back(r);
        group.push_back(r);

        // A group is a run of adjacent rows with the same first key, so a first key that comes
        // back after another one starts a new group; with no row fields each row ends its own
        // group and rows_[r][0] is never read.
        const bool groupEnds = r + 1 == rows_.size() || dims == 0 || rows_[r + 1][0] != rows_[r][0];
        // Subtotals only with two or more row fields: the first key, then the caption spanning the
        // other dims - 1 row-header columns.
        if (groupEnds && dims > 1) {
            TReportRow head{{rows_[r][0], TAlign::Left, true}, {layout_.subTotalCaption, TAlign::Left, true, dims - 1}};
            table.body.push_back(totalsRow(head, group));
        }
        if (groupEnds) group.clear();
    }
    TReportRow head{{layout_.grandTotalCaption, TAlign::Centre, true, std::max(dims, 1)}};
    table.body.push_back(totalsRow(head, all));
}

}  // namespace qor::reports
