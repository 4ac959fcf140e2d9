// Value types, conversions and the field-type normalisation.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DataPacket.h"
#include "DataSetError.h"
#include "ValueConvert.h"
#include "Variant.h"

namespace qor::platform {
namespace {

// Equality requires both the same kind and the same value. Both integer constructors give the same
// kind, while null and empty text differ, as do a DateTime and a float of the same number, and
// true and 1.
TEST(VariantTest, EqualityNeedsSameKindAndValue) {
    EXPECT_EQ(Variant(), Variant(nullptr));
    EXPECT_EQ(Variant(5), Variant(std::int64_t{5}));
    EXPECT_FALSE(Variant(5) == Variant(5.0));  // Int and Float are different kinds
    EXPECT_FALSE(Variant("1") == Variant(1));
    EXPECT_FALSE(Variant() == Variant(""));
    EXPECT_EQ(Variant(DateTime{45000.5}), Variant(DateTime{45000.5}));
    EXPECT_FALSE(Variant(DateTime{1}) == Variant(1.0));
    EXPECT_FALSE(Variant(true) == Variant(1));
}

// b is a separate packet copied from a, so the first check proves that comparison goes by content,
// not pointer. Changing one cell breaks equality. Two null packets are equal, but a null packet
// differs from an empty one.
TEST(VariantTest, NestedPacketsCompareByContent) {
    auto a = std::make_shared<DataPacket>();
    a->fields.push_back(FieldDef{"X", FieldType::Integer, 0, false, {}});
    a->rows.push_back(PacketRow{RowKind::Unchanged, {Variant(1)}, {}});
    auto b = std::make_shared<DataPacket>(*a);
    EXPECT_EQ(Variant(a), Variant(b));
    b->rows[0].values[0] = Variant(2);
    EXPECT_FALSE(Variant(a) == Variant(b));
    EXPECT_FALSE(Variant(a) == Variant(std::shared_ptr<DataPacket>()));
    EXPECT_EQ(Variant(std::shared_ptr<DataPacket>()), Variant(std::shared_ptr<DataPacket>()));
}

// Matching ignores ASCII case but needs the whole name: "KIN" does not match "KIND" and gives -1.
TEST(DataPacketTest, FieldIndexIgnoresAsciiCase) {
    DataPacket p;
    p.fields = {FieldDef{"SeatCode", FieldType::Integer, 0, false, {}}, FieldDef{"KIND", FieldType::String, 1, false, {}}};
    EXPECT_EQ(p.FieldIndex("SEATCODE"), 0);
    EXPECT_EQ(p.FieldIndex("kind"), 1);
    EXPECT_EQ(p.FieldIndex("KIN"), -1);
    EXPECT_TRUE(SameName("PriceLevel", "PRICELEVEL"));
    EXPECT_FALSE(SameName("PRICE", "PRICELEVEL"));
}

// 0.1 + 0.2 is not exactly 0.3 as a double, so the expected "0.3" shows the text is rounded to
// fewer digits than an exact round-trip would need. Negative zero prints without a sign, and a
// date with no time part prints the date alone.
TEST(ValueConvertTest, TextOfValues) {
    EXPECT_EQ(VariantToText(Variant()), "");
    EXPECT_EQ(VariantToText(Variant(12.5)), "12.5");
    EXPECT_EQ(VariantToText(Variant(100.0)), "100");
    EXPECT_EQ(VariantToText(Variant(0.1 + 0.2)), "0.3");
    EXPECT_EQ(VariantToText(Variant(-0.0)), "0");
    EXPECT_EQ(VariantToText(Variant(-42)), "-42");
    EXPECT_EQ(VariantToText(Variant(true)), "True");
    EXPECT_EQ(VariantToText(Variant(EncodeDateTime(2024, 2, 29))), "2024-02-29");
    EXPECT_EQ(VariantToText(Variant(EncodeDateTime(2024, 2, 29, 23, 59, 59))), "2024-02-29 23:59:59");
    EXPECT_EQ(VariantToText(Variant(DateTime{0})), "1899-12-30");
}

// Each accepted text must also print back in the canonical form: '-' or '/' separators, unpadded
// month and day, optional seconds, a 'T' separator, milliseconds and surrounding blanks all
// normalise. Rejections cover 29 February of a non-leap year, month 13, hour 24, trailing
// characters, a dotted day-first order and empty text.
TEST(ValueConvertTest, DateTimeTextRoundTrip) {
    struct Case {
        const char* text;
        bool ok;
        const char* shown;
    };
    const Case cases[] = {
        {"2025-01-05", true, "2025-01-05"},
        {"2025/1/5", true, "2025-01-05"},
        {"2025-01-05 08:30", true, "2025-01-05 08:30:00"},
        {" 2025-01-05 08:30:07 ", true, "2025-01-05 08:30:07"},
        {"2025-01-05T08:30:07.250", true, "2025-01-05 08:30:07.250"},
        {"2023-02-29", false, ""},
        {"2025-13-01", false, ""},
        {"2025-01-05 24:00", false, ""},
        {"2025-01-05x", false, ""},
        {"05.01.2025", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        DateTime dt;
        EXPECT_EQ(TextToDateTime(c.text, dt), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(DateTimeToText(dt), c.shown) << c.text;
        }
    }
    // Every part keeps its width, an early year too.
    EXPECT_EQ(DateTimeToText(EncodeDateTime(987, 6, 5, 4, 3, 2, 1)), "0987-06-05 04:03:02.001");
    // Days since 1899-12-30, as the screens compute with them.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1).days, 2.0);
    // 36526 whole days from 1899-12-30 to 2000-01-01, plus half a day for 12:00, gives 36526.5.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12).days, 36526.5);
}

// The limit counts characters, not bytes. "a演b" with limit 2 keeps the whole 3-byte character,
// giving 4 bytes, rather than cutting inside it.
TEST(ValueConvertTest, TruncateNeverSplitsACharacter) {
    EXPECT_EQ(TruncateUtf8("ABCDEF", 3), "ABC");
    EXPECT_EQ(TruncateUtf8("演出售票", 2), "演出");
    EXPECT_EQ(TruncateUtf8("a演b", 2), "a演");
    EXPECT_EQ(TruncateUtf8("short", 10), "short");
}

// Every test field is named "FLD" so the error test can look for that name in the messages.
FieldDef F(FieldType type, int size = 0) { return FieldDef{"FLD", type, size, false, {}}; }

// Shows what NormalizeValue accepts: blanks around digits are trimmed, a float with no fraction
// becomes an integer, empty text becomes null, and -32768 still fits a SmallInt. Numbers convert
// to text. A String of size 3 cuts "ABCDE" to "ABC", while size 0 and Memo fields keep the whole
// text.
TEST(ValueConvertTest, NormalisesToTheFieldType) {
    struct Case {
        FieldType type;
        int size;
        Variant in;
        Variant expected;
    };
    const Case cases[] = {
        {FieldType::Integer, 0, Variant("  42 "), Variant(42)},
        {FieldType::Integer, 0, Variant(7.0), Variant(7)},
        {FieldType::Integer, 0, Variant(""), Variant()},
        {FieldType::SmallInt, 0, Variant("-32768"), Variant(-32768)},
        {FieldType::Float, 0, Variant(3), Variant(3.0)},
        {FieldType::Currency, 0, Variant("153.50"), Variant(153.5)},
        {FieldType::Boolean, 0, Variant("True"), Variant(true)},
        {FieldType::Boolean, 0, Variant(0), Variant(false)},
        {FieldType::DateTime, 0, Variant("2025-01-05"), Variant(EncodeDateTime(2025, 1, 5))},
        {FieldType::DateTime, 0, Variant(45000.25), Variant(DateTime{45000.25})},
        {FieldType::String, 3, Variant("ABCDE"), Variant("ABC")},
        {FieldType::String, 0, Variant(12), Variant("12")},
        {FieldType::String, 5, Variant(1.5), Variant("1.5")},
        {FieldType::Memo, 3, Variant("ABCDE"), Variant("ABCDE")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeValue(F(c.type, c.size), c.in), c.expected)
            << FieldTypeName(c.type) << " " << VariantToText(c.in);
}

// Each input must raise a DataSetError whose message names 'FLD'. They include fractions, values
// beyond the type's range (3000000000, and 40000 for a SmallInt), 1e999 overflowing a double, 2 as
// a Boolean, and kinds that never convert. A call that returns normally is recorded as a failure.
TEST(ValueConvertTest, MismatchesRaiseNamingTheField) {
    struct Case {
        FieldType type;
        Variant in;
    };
    const Case cases[] = {
        {FieldType::Integer, Variant("12a")},
        {FieldType::Integer, Variant(1.5)},
        {FieldType::Integer, Variant(std::int64_t{3000000000})},
        {FieldType::SmallInt, Variant(40000)},
        {FieldType::Integer, Variant(true)},
        {FieldType::Integer, Variant(DateTime{1})},
        {FieldType::Float, Variant("abc")},
        {FieldType::Float, Variant("1e999")},
        {FieldType::Float, Variant(false)},
        {FieldType::Boolean, Variant("maybe")},
        {FieldType::Boolean, Variant(2)},
        {FieldType::DateTime, Variant("yesterday")},
        {FieldType::DateTime, Variant(true)},
        {FieldType::String, Variant(std::make_shared<DataPacket>())},
        {FieldType::DataSet, Variant("rows")},
    };
    for (const Case& c : cases) {
        try {
            NormalizeValue(F(c.type), c.in);
            ADD_FAILURE() << FieldTypeName(c.type) << " accepted " << VariantToText(c.in);
        } catch (const DataSetError& e) {
            EXPECT_NE(std::string(e.what()).find("'FLD'"), std::string::npos) << e.what();
        }
    }
}

// Null sorts below every value, including -1000 and empty text. Integers and floats compare as
// numbers, so 2 equals 2.0 and 9 < 10. Text compares byte by byte, so upper case and ASCII sort
// before lower case and multi-byte UTF-8.
TEST(ValueConvertTest, OrderPutsNullFirstAndComparesNumbersNumerically) {
    EXPECT_LT(CompareValues(Variant(), Variant(-1000)), 0);
    EXPECT_LT(CompareValues(Variant(), Variant("")), 0);
    EXPECT_EQ(CompareValues(Variant(), Variant()), 0);
    EXPECT_LT(CompareValues(Variant(9), Variant(10)), 0);  // not "10" < "9"
    EXPECT_EQ(CompareValues(Variant(2), Variant(2.0)), 0);
    EXPECT_LT(CompareValues(Variant(1.5), Variant(2)), 0);
    EXPECT_LT(CompareValues(Variant("B"), Variant("a")), 0);     // byte-wise: upper case first
    EXPECT_LT(CompareValues(Variant("Z"), Variant("演")), 0);    // UTF-8 lead bytes above ASCII
    EXPECT_LT(CompareValues(Variant(false), Variant(true)), 0);
    EXPECT_GT(CompareValues(Variant(DateTime{2}), Variant(DateTime{1})), 0);
}

// Parts are split at ';' and trimmed, and empty parts are dropped, including the one after a
// trailing ';'. Empty input gives an empty list.
TEST(ValueConvertTest, FieldListsSkipBlanksAndEmptyParts) {
    EXPECT_EQ(SplitFieldList("Pricelevel;FloorNo;RowNo;SeatNo;"),
              (std::vector<std::string>{"Pricelevel", "FloorNo", "RowNo", "SeatNo"}));
    EXPECT_EQ(SplitFieldList(" A ; ;B"), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(SplitFieldList("").empty());
}

}  // namespace
}  // namespace qor::platform
