#include "TextSizes.h"

#include "CADBPipe.h"

namespace qor::platform {

std::vector<int> ColumnSizes(const std::string& context, const std::string& table,
                             const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + c;
    // No row is read: the fields alone tell the sizes.
    const DataPacket packet = TCADBPipe().GetData(context, "SELECT " + list + " FROM " + table + " WHERE 0");
    std::vector<int> sizes;
    for (std::size_t i = 0; i < columns.size(); ++i)
        sizes.push_back(i < packet.fields.size() ? packet.fields[i].size : 0);
    return sizes;
}

int TextLength(std::string_view text) {
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string TextsTooLong(const std::string& context, const std::string& table, const std::vector<TTextToWrite>& texts) {
    std::vector<std::string> columns;
    for (const TTextToWrite& t : texts) columns.push_back(t.column);
    const std::vector<int> sizes = ColumnSizes(context, table, columns);
    std::string lines;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int length = TextLength(texts[i].text);
        if (sizes[i] <= 0 || length <= sizes[i]) continue;
        lines += (lines.empty() ? "" : "\n") + texts[i].caption + "最多" + std::to_string(sizes[i]) + "个字，现有" +
                 std::to_string(length) + "个字";
    }
    return lines;
}

}  // namespace qor::platform
