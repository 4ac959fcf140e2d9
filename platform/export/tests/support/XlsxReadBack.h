#pragma once
// Reads the first sheet of an .xlsx back: every cell's text and the parts of
// its format the exports rely on, and the column widths.

#include <map>
#include <string>
#include <vector>

namespace qor::platform::testing {

struct TXlsxCell {
    bool present = false;
    std::string text;
    bool bold = false;
    bool centred = false;
    bool bordered = false;
};

struct TXlsxSheet {
    std::vector<std::vector<TXlsxCell>> rows;  // by position, from A1
    std::map<int, double> widths;              // column (0-based) -> width as stored

    const TXlsxCell& Cell(int row, int col) const;  // an absent cell reads as not present
    std::string Text(int row, int col) const { return Cell(row, col).text; }
    int RowCount() const { return static_cast<int>(rows.size()); }
    // The texts of one row, up to its last present cell.
    std::vector<std::string> RowTexts(int row) const;
};

// Raises std::runtime_error when the file is no readable workbook.
TXlsxSheet ReadXlsx(const std::string& path);

// A cell as a standard reader (Python's openpyxl) sees it.
struct TStandardCell {
    bool present = false;  // false for an empty cell
    bool number = false;
    std::string text;      // a text cell's text
    double value = 0;      // a number cell's value
    std::string format;    // its number format ("General" when none)
};
using TStandardSheet = std::vector<std::vector<TStandardCell>>;

// The first sheet read by /usr/bin/python3 with openpyxl; raises
// std::runtime_error with the reader's complaint when it cannot open the file.
TStandardSheet ReadXlsxWithStandardReader(const std::string& path);

}  // namespace qor::platform::testing
