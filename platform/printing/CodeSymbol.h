#pragma once
// Bar and QR codes of a ticket face as plain shapes, measured in modules (the
// width of the narrowest bar), so that a painter can snap them to whole
// device pixels.

#include <string>
#include <vector>

namespace qor::platform {

struct CodeBar {
    double x = 0, y = 0, width = 0, height = 0;
};

// Human-readable text under a linear code; `baseline` and `size` in modules.
struct CodeText {
    double x = 0, baseline = 0, size = 0;
    int align = 0;  // 0 centred on x, 1 starting at x, 2 ending at x
    std::string text;
};

struct CodeSymbol {
    bool valid = false;
    std::string error;        // the encoder's explanation when not valid
    int modules = 0;          // columns of modules
    int rows = 0;             // rows of modules (1 for linear codes)
    bool fixedRatio = false;  // a matrix code: never stretched
    double width = 0, height = 0;
    std::vector<CodeBar> bars;
    std::vector<CodeText> texts;
};

// The encoder's symbology for a code kind as a face names it ("CODE128",
// "CODE39", "EAN13", "QR", "PDF417", ...; case, blanks, "-" and "_" ignored);
// an unknown or empty kind gives `fallback`.
int CodeSymbology(const std::string& kind, int fallback);
int BarCodeSymbology(const std::string& kind);  // fallback Code 128
int QRCodeSymbology(const std::string& kind);   // fallback QR Code

// Encodes `data` (bytes as they stand). A linear code gets the height that
// makes height / width equal `aspect` (its text included), so it fills a box
// of that shape; a matrix code keeps its own square shape.
CodeSymbol EncodeCode(int symbology, const std::string& data, double aspect);

}  // namespace qor::platform
