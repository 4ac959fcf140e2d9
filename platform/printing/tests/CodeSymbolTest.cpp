// Bar and QR codes as shapes in modules: the kinds a face names, the shape a
// linear code takes to fill its box, and the data they carry.

#include <gtest/gtest.h>

#include <zint.h>

#include <cmath>

#include "CodeSymbol.h"

namespace qor::platform {
namespace {

// Each case gives a face's kind text, the fallback to use, and the expected symbology. Case,
// surrounding spaces, "-" and "_" do not matter. An empty kind, or a setting such as "duenum|30",
// yields the fallback, and a recognised kind such as "QR" overrides the fallback.
TEST(CodeSymbolTest, KindsAsFacesNameThem) {
    const struct {
        const char* kind;
        int fallback;
        int symbology;
    } cases[] = {
        {"CODE128", BARCODE_CODE128, BARCODE_CODE128}, {"code-128", 0, BARCODE_CODE128},
        {" Code_39 ", 0, BARCODE_CODE39},             {"EAN13", 0, BARCODE_EANX},
        {"QR", BARCODE_CODE128, BARCODE_QRCODE},      {"QRCode", 0, BARCODE_QRCODE},
        {"PDF417", 0, BARCODE_PDF417},                {"ITF", 0, BARCODE_C25INTER},
        {"", BARCODE_CODE39, BARCODE_CODE39},         {"duenum|30", BARCODE_QRCODE, BARCODE_QRCODE},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeSymbology(c.kind, c.fallback), c.symbology) << c.kind;
    // With an empty setting, a bar code element defaults to CODE128 and a QR code element defaults
    // to QR.
    EXPECT_EQ(BarCodeSymbology(""), BARCODE_CODE128);
    EXPECT_EQ(QRCodeSymbology(""), BARCODE_QRCODE);
}

TEST(CodeSymbolTest, ALinearCodeTakesTheShapeOfItsBox) {
    // The demo face's bar code box: 300 by 60.
    const CodeSymbol code = EncodeCode(BARCODE_CODE128, "202612200001000000004217", 60.0 / 300.0);
    ASSERT_TRUE(code.valid) << code.error;
    EXPECT_FALSE(code.fixedRatio);
    EXPECT_EQ(code.rows, 1);
    EXPECT_DOUBLE_EQ(code.width, code.modules);
    // The height may differ from 0.2 × width by up to one module, since the symbol is measured in
    // whole modules.
    EXPECT_NEAR(code.height / code.width, 0.2, 1.0 / code.width);
    ASSERT_EQ(code.texts.size(), 1u);
    EXPECT_EQ(code.texts[0].text, "202612200001000000004217");
    // Bars stand inside the symbol, above its text.
    for (const CodeBar& bar : code.bars) {
        EXPECT_GE(bar.x, 0);
        EXPECT_LE(bar.x + bar.width, code.width);
        // Every bar ends above the text baseline, which leaves room for the human-readable line.
        EXPECT_LT(bar.y + bar.height, code.texts[0].baseline);
    }
}

TEST(CodeSymbolTest, ABoxTooFlatForTheTextGetsBarsAlone) {
    // A ratio of 0.05 leaves no room below the bars, so the symbol carries no text and still
    // follows the box's ratio.
    const CodeSymbol code = EncodeCode(BARCODE_CODE128, "0001", 0.05);
    ASSERT_TRUE(code.valid);
    EXPECT_TRUE(code.texts.empty());
    EXPECT_NEAR(code.height / code.width, 0.05, 1.0 / code.width);
}

TEST(CodeSymbolTest, TheBarsFollowTheData) {
    const CodeSymbol a = EncodeCode(BARCODE_CODE128, "A", 0.2);
    const CodeSymbol b = EncodeCode(BARCODE_CODE128, "B", 0.2);
    const CodeSymbol longer = EncodeCode(BARCODE_CODE128, "ABCDEFGH", 0.2);
    ASSERT_TRUE(a.valid && b.valid && longer.valid);
    // One character more or less changes the width by whole symbol characters (11 modules).
    EXPECT_EQ(a.modules, b.modules);
    // "ABCDEFGH" has 7 more characters than "A", so the symbol is 7 × 11 = 77 modules wider.
    EXPECT_EQ(longer.modules - a.modules, 7 * 11);
    auto xs = [](const CodeSymbol& c) {
        std::vector<double> out;
        for (const CodeBar& bar : c.bars) out.push_back(bar.x);
        return out;
    };
    EXPECT_NE(xs(a), xs(b));
    // Bar positions do not depend on the box ratio; only bar heights follow it.
    EXPECT_EQ(xs(a), xs(EncodeCode(BARCODE_CODE128, "A", 0.5)));
}

TEST(CodeSymbolTest, AMatrixCodeKeepsItsSquare) {
    const CodeSymbol qr = EncodeCode(BARCODE_QRCODE, "0001+202612200001000000004217", 3.0);
    ASSERT_TRUE(qr.valid);
    EXPECT_TRUE(qr.fixedRatio);
    EXPECT_EQ(qr.modules, qr.rows);
    EXPECT_DOUBLE_EQ(qr.width, qr.height);
    // A QR version: 21, 25, 29, ... modules.
    EXPECT_GE(qr.modules, 21);
    // QR versions grow by 4 modules per step from 21, so (modules - 21) must be a multiple of 4.
    EXPECT_EQ((qr.modules - 21) % 4, 0);
    // Two hundred characters need a larger QR version than the short ticket data.
    EXPECT_GT(EncodeCode(BARCODE_QRCODE, std::string(200, 'x'), 1.0).modules, qr.modules);
    EXPECT_TRUE(qr.texts.empty());
    // The finder pattern: the top-left module is dark.
    bool corner = false;
    for (const CodeBar& bar : qr.bars) corner |= bar.x == 0 && bar.y == 0;
    EXPECT_TRUE(corner);
}

TEST(CodeSymbolTest, DataTheCodeCannotCarryGivesNoSymbol) {
    const struct {
        int symbology;
        const char* data;
    } cases[] = {{BARCODE_EANX, "12AB"}, {BARCODE_CODE128, ""}, {BARCODE_C25INTER, "12-34"}};
    for (const auto& c : cases) {
        const CodeSymbol code = EncodeCode(c.symbology, c.data, 0.2);
        EXPECT_FALSE(code.valid) << c.data;
        EXPECT_FALSE(code.error.empty()) << c.data;
        EXPECT_TRUE(code.bars.empty()) << c.data;
    }
}

}  // namespace
}  // namespace qor::platform
