#pragma once
// What a screen is about to write held to the sizes the schema gives its
// columns, so that the screen can say what is too long before the server
// refuses it. The sizes are the server's own: a read of the columns carries
// each one's declared size in its field.

#include <string>
#include <string_view>
#include <vector>

namespace qor::platform {

// One text and where it goes; `caption` names its field on the screen.
struct TTextToWrite {
    std::string caption;
    std::string column;
    std::string text;
};

// The declared sizes of `columns` of `table`, in that order (0: no size).
std::vector<int> ColumnSizes(const std::string& context, const std::string& table,
                             const std::vector<std::string>& columns);

// Characters of a UTF-8 text (what a column's size counts).
int TextLength(std::string_view text);

// "姓名最多64个字，现有65个字" when `text` holds more than `size` characters
// (a size of 0 holds any); empty when it fits.
std::string TextTooLong(const std::string& caption, int size, std::string_view text);

// One line for every text longer than its column holds, e.g.
// "姓名最多64个字，现有10000个字"; empty when all fit.
std::string TextsTooLong(const std::string& context, const std::string& table, const std::vector<TTextToWrite>& texts);

}  // namespace qor::platform
