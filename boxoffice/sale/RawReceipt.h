#pragma once
// The receipt printer's document and its raw job, shared by the sale
// dialog's member receipt and the main form's reprint of the last one.

#include <string>
#include <string_view>
#include <vector>

namespace qor {

inline constexpr const char* kReceiptPrinter = "SP-POS76II";
inline constexpr const char* kReceiptDocumentName = "Test Doc";
inline constexpr const char* kReceiptDataType = "RAW";
inline constexpr const char* kReceiptFileName = "MemberOrderInfo.txt";

// The printed bytes from receipt lines already in GBK: the GBK title, ESC M 1,
// the lines from the second on, two line feeds and the partial cut, each
// line followed by CR LF.
std::string ReceiptDocument(const std::vector<std::string>& gbkLines);

// The raw job to the queue; false when the queue could not take it, after
// "打开打印机<queue>失败！" ("错误") when `reportFailure` is set.
bool SendRawReceipt(const std::string& queue, std::string_view document, bool reportFailure);

}  // namespace qor
