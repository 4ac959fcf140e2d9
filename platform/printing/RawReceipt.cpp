/*
 * Builds the byte stream for the receipt printer and sends it as a raw job, reporting a refused
 * job as false instead of an exception. It also keeps the last member receipt on disk in GBK.
 * SaveReceiptFile writes CR LF after each line, and LoadReceiptFile splits the bytes back with
 * MemoLines.
 */
#include "RawReceipt.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "PrivateFile.h"
#include "QORDialog.h"
#include "RawSpooler.h"
#include "TextCodec.h"

namespace qor {

namespace {

constexpr const char* kCrLf = "\r\n";

// The lines of a text as a memo holds them: a break at the end opens no
// further line.
std::vector<std::string> MemoLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // CR LF counts as one break, and a lone CR or LF also ends a line. "a\r\nb\n" gives {"a",
        // "b"}, while "a\n\nb" gives {"a", "", "b"}.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    // Text after the last break is kept; a final break adds no empty line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

std::string ReceiptTitle(int blanksBefore, int blanksAfter) {
    return std::string(static_cast<std::size_t>(blanksBefore), ' ') + "欢迎购票" +
           std::string(static_cast<std::size_t>(blanksAfter), ' ');
}

std::string ReceiptDocument(const std::vector<std::string>& gbkLines, const std::string& title) {
    // Only the title is converted here; the lines must already be GBK.
    std::string document = Utf8ToGbk(title) + kCrLf;
    document += std::string("\x1b" "M1") + kCrLf;  // ESC M 1: the second font
    // Starts at index 1, so the first line is not printed; the title opens the receipt instead.
    for (std::size_t i = 1; i < gbkLines.size(); ++i) document += gbkLines[i] + kCrLf;
    document += std::string("\n") + kCrLf;
    document += std::string("\n") + kCrLf;
    document += std::string("\n\x1d" "V1") + kCrLf;  // GS V 1: partial cut
    return document;
}

bool SendRawReceipt(const std::string& queue, std::string_view document, bool reportFailure) {
    try {
        platform::WriteRawDocument(queue, kReceiptDocumentName, kReceiptDataType, document);
        return true;
    } catch (const platform::PrintError&) {
        if (reportFailure)
            platform::ShowErrorMessage(platform::OpenPrinterFailedMessage(queue), platform::kCaptionError);
        return false;
    }
}

void SaveReceiptFile(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += Utf8ToGbk(line, false) + kCrLf;
    // The receipt names the member and the card: nobody else reads it.
    WriteOwnerOnlyFile(kReceiptFileName, bytes);
}

std::optional<std::vector<std::string>> LoadReceiptFile() {
    std::error_code error;
    // The error_code overload makes a failing check count as "no file" instead of throwing.
    if (!std::filesystem::is_regular_file(kReceiptFileName, error)) return std::nullopt;
    std::ifstream in(kReceiptFileName, std::ios::binary);
    // A file that exists but cannot be opened raises, unlike a missing one.
    if (!in) throw std::runtime_error(std::string("无法打开文件: ") + kReceiptFileName);
    // Read in binary, so the GBK bytes and the CR LF pairs reach MemoLines untranslated.
    return MemoLines({std::istreambuf_iterator<char>(in), {}});
}

}  // namespace qor
