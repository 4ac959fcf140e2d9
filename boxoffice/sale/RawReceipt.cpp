/*
 * Builds the receipt printer's byte stream from receipt lines already in GBK and sends it to a
 * print queue as one raw job; the text ReceiptDocument returns is what SendRawReceipt takes as
 * `document`.
 */
#include "RawReceipt.h"

#include "QORDialog.h"
#include "RawSpooler.h"
#include "TextCodec.h"

namespace qor {

namespace {

constexpr const char* kCrLf = "\r\n";

}  // namespace

std::string ReceiptDocument(const std::vector<std::string>& gbkLines) {
    std::string document = Utf8ToGbk(std::string(14, ' ') + "欢迎购票" + std::string(15, ' ')) + kCrLf;
    document += std::string("\x1b" "M1") + kCrLf;  // ESC M 1: the second font
    // The loop starts at index 1, so the first line is never printed; the encoded title heads the
    // receipt instead.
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
        // Only PrintError is caught here; any other exception passes to the caller.
        if (reportFailure)
            platform::ShowErrorMessage(platform::OpenPrinterFailedMessage(queue), platform::kCaptionError);
        return false;
    }
}

}  // namespace qor
