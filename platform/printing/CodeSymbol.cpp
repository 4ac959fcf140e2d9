/*
 * Turns a face's code kind and data into shapes measured in modules. A kind name is normalised by
 * KindKey and looked up in a fixed table. EncodeCode first encodes the data with its text at the
 * encoder's default height. For a single-row code with a positive aspect, it encodes again with a
 * bar height that gives the whole symbol the wanted shape, and drops the text when the box is too
 * flat. Each zint_symbol is owned by a SymbolPtr, so it is deleted on every return path.
 */
#include "CodeSymbol.h"

#include <zint.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace qor::platform {

namespace {

// Lets SymbolPtr release a zint_symbol through the encoder's own delete call.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

// At this scale the encoder's vector units are modules.
constexpr float kModuleScale = 0.5f;
// The encoder's colour of a white rectangle (multi-colour symbologies).
constexpr int kWhite = 8;

// Drops blanks, '-' and '_' and upper-cases letters, so "ean-13" and "Ean 13" both give "EAN13".
std::string KindKey(const std::string& kind) {
    std::string key;
    for (unsigned char c : kind)
        if (!std::isspace(c) && c != '-' && c != '_') key += static_cast<char>(std::toupper(c));
    return key;
}

// Takes `data` as raw bytes (DATA_MODE), renders it to the encoder's vector output and hands back
// the encoder's code in `rc`; a `height` of zero or less keeps the encoder's default bar height.
SymbolPtr Encode(int symbology, const std::string& data, float height, bool text, int& rc) {
    SymbolPtr s(ZBarcode_Create());
    s->symbology = symbology;
    s->input_mode = DATA_MODE;
    s->scale = kModuleScale;
    s->show_hrt = text ? 1 : 0;
    if (height > 0) s->height = height;
    rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                           static_cast<int>(data.size()), 0);
    return s;
}

// Keeps only non-white rectangles as bars, so the gaps between them are the background.
CodeSymbol Shapes(const zint_symbol& s) {
    CodeSymbol symbol;
    symbol.valid = true;
    symbol.modules = s.width;
    symbol.rows = s.rows;
    symbol.width = s.vector->width;
    symbol.height = s.vector->height;
    for (const zint_vector_rect* r = s.vector->rectangles; r; r = r->next)
        if (r->colour != kWhite) symbol.bars.push_back({r->x, r->y, r->width, r->height});
    for (const zint_vector_string* t = s.vector->strings; t; t = t->next)
        symbol.texts.push_back({t->x, t->y, t->fsize, t->halign, reinterpret_cast<const char*>(t->text)});
    return symbol;
}

}  // namespace

int CodeSymbology(const std::string& kind, int fallback) {
    static const std::pair<const char*, int> kKinds[] = {
        {"CODE128", BARCODE_CODE128}, {"CODE128B", BARCODE_CODE128B}, {"EAN128", BARCODE_GS1_128},
        {"GS1128", BARCODE_GS1_128},  {"CODE39", BARCODE_CODE39},     {"CODE93", BARCODE_CODE93},
        {"EAN13", BARCODE_EANX},      {"EAN8", BARCODE_EANX},         {"EAN", BARCODE_EANX},
        {"UPCA", BARCODE_UPCA},       {"UPCE", BARCODE_UPCE},         {"ITF", BARCODE_C25INTER},
        {"I25", BARCODE_C25INTER},    {"INTERLEAVED25", BARCODE_C25INTER}, {"ITF14", BARCODE_ITF14},
        {"CODABAR", BARCODE_CODABAR}, {"CODE11", BARCODE_CODE11},     {"PDF417", BARCODE_PDF417},
        {"QR", BARCODE_QRCODE},       {"QRCODE", BARCODE_QRCODE},     {"MICROQR", BARCODE_MICROQR},
        {"DATAMATRIX", BARCODE_DATAMATRIX}, {"AZTEC", BARCODE_AZTEC},
    };
    const std::string key = KindKey(kind);
    // The first exact match wins; EAN13, EAN8 and EAN give the same symbology.
    for (const auto& [name, symbology] : kKinds)
        if (key == name) return symbology;
    return fallback;
}

int BarCodeSymbology(const std::string& kind) { return CodeSymbology(kind, BARCODE_CODE128); }
int QRCodeSymbology(const std::string& kind) { return CodeSymbology(kind, BARCODE_QRCODE); }

CodeSymbol EncodeCode(int symbology, const std::string& data, double aspect) {
    int rc = 0;
    SymbolPtr s = Encode(symbology, data, 0, true, rc);
    if (rc >= ZINT_ERROR) {
        CodeSymbol failed;
        failed.error = s->errtxt;
        return failed;
    }
    const bool fixed = (ZBarcode_Cap(symbology, ZINT_CAP_FIXED_RATIO) & ZINT_CAP_FIXED_RATIO) != 0;
    // A matrix code, a stacked code (more than one row) or a non-positive aspect keeps the first
    // encoding; only the first two are marked fixedRatio.
    if (fixed || s->rows != 1 || aspect <= 0) {
        CodeSymbol symbol = Shapes(*s);
        symbol.fixedRatio = fixed || s->rows != 1;
        return symbol;
    }

    // Linear: the bars take what the text and borders leave of the wanted
    // height; a box too flat for the text gets bars alone.
    const double wanted = aspect * s->vector->width;
    double extra = s->vector->height - s->height;
    bool text = true;
    // Example: 100 modules wide at aspect 0.1 wants a height of 10; if text and borders take 7,
    // the 3 left for bars is under max(5, 5), so the text is dropped.
    if (wanted - extra < std::max(5.0, wanted * 0.5)) {
        text = false;
        s = Encode(symbology, data, 0, false, rc);
        if (rc >= ZINT_ERROR) return Shapes(*Encode(symbology, data, 0, true, rc));
        extra = s->vector->height - s->height;
    }
    const float bars = static_cast<float>(std::max(1.0, wanted - extra));
    SymbolPtr fitted = Encode(symbology, data, bars, text, rc);
    // When the fitted encoding fails, the default-height encoding is returned instead.
    return Shapes(rc >= ZINT_ERROR ? *s : *fitted);
}

}  // namespace qor::platform
