/*
 * Checks texts against the column sizes the server reports, before a screen writes them.
 * ColumnSizes asks for every column's size in one SELECT, TextLength counts UTF-8 characters, and
 * TextTooLong judges one text. TextsTooLong runs all three for a table and joins the complaints.
 */
#include "TextSizes.h"

#include "CADBPipe.h"
#include "ValueConvert.h"

namespace qor::platform {

std::vector<int> ColumnSizes(const std::string& context, const std::string& table,
                             const std::vector<std::string>& columns) {
    // The server tells the schema's sizes; a masked column's too, whose value the pipe hides.
    std::string list;
    std::vector<Variant> params;
    for (const std::string& c : columns) {
        // For two columns the statement is SELECT QOR_COLUMN_SIZE(?, ?), QOR_COLUMN_SIZE(?, ?),
        // with the params table, first column, table, second column.
        list += (list.empty() ? "" : ", ") + std::string("QOR_COLUMN_SIZE(?, ?)");
        params.emplace_back(table);
        params.emplace_back(c);
    }
    const DataPacket packet = TCADBPipe().GetData(context, "SELECT " + list, params);
    std::vector<int> sizes;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Variant* v = packet.rows.empty() || i >= packet.rows[0].values.size() ? nullptr : &packet.rows[0].values[i];
        // A missing row or value, or an empty text, gives 0, which TextTooLong treats as no limit.
        sizes.push_back(v ? static_cast<int>(std::stoll(VariantToText(*v).empty() ? "0" : VariantToText(*v))) : 0);
    }
    return sizes;
}

int TextLength(std::string_view text) {
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string TextTooLong(const std::string& caption, int size, std::string_view text) {
    const int length = TextLength(text);
    // A size of 0 or less accepts any length. For example, size 64 and 65 characters give a line,
    // while 64 characters give empty.
    if (size <= 0 || length <= size) return {};
    return caption + "最多" + std::to_string(size) + "个字，现有" + std::to_string(length) + "个字";
}

std::string TextsTooLong(const std::string& context, const std::string& table, const std::vector<TTextToWrite>& texts) {
    std::vector<std::string> columns;
    for (const TTextToWrite& t : texts) columns.push_back(t.column);
    const std::vector<int> sizes = ColumnSizes(context, table, columns);
    std::string lines;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // sizes has one entry per column in the order of texts, so index i pairs each text with
        // its own column.
        const std::string line = TextTooLong(texts[i].caption, sizes[i], texts[i].text);
        if (!line.empty()) lines += (lines.empty() ? "" : "\n") + line;
    }
    return lines;
}

}  // namespace qor::platform
