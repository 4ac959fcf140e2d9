#pragma once
// The receipt printer's document and its raw job, and the file of the last
// member receipt, shared by the box office's and order handling's receipts
// and their reprints.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

inline constexpr const char* kReceiptPrinter = "SP-POS76II";
inline constexpr const char* kReceiptDocumentName = "Test Doc";
inline constexpr const char* kReceiptDataType = "RAW";
inline constexpr const char* kReceiptFileName = "MemberOrderInfo.txt";
// The login sub-owner code whose member receipts carry no points.
inline constexpr const char* kNoPointsSubOwner = "PLNQW";

// The printed title: "欢迎购票" between blanks (14 and 15 unless told).
std::string ReceiptTitle(int blanksBefore = 14, int blanksAfter = 15);

// The printed bytes from receipt lines already in GBK: the GBK title, ESC M 1,
// the lines from the second on, two line feeds and the partial cut, each
// line followed by CR LF.
std::string ReceiptDocument(const std::vector<std::string>& gbkLines, const std::string& title = ReceiptTitle());

// The raw job to the queue; false when the queue could not take it, after
// "打开打印机<queue>失败！" ("错误") when `reportFailure` is set.
bool SendRawReceipt(const std::string& queue, std::string_view document, bool reportFailure);

// The lines (UTF-8) in GBK with CR LF into kReceiptFileName in the working
// folder, readable by the user only; replaces an earlier file.
void SaveReceiptFile(const std::vector<std::string>& lines);

// The lines of kReceiptFileName as stored (GBK): CR LF, LF or CR ends a line;
// none when there is no such file.
std::optional<std::vector<std::string>> LoadReceiptFile();

}  // namespace qor
