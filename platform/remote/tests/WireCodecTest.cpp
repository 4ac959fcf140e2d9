// Data packets over the wire: every kind of value, nested packets and change
// kinds come back exactly; bytes that are not a packet are refused, never read
// past their end.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "WireCodec.h"

namespace qor::platform::remote {
namespace {

DataPacket Sample() {
    DataPacket detail;
    detail.fields = {{"SEATCODE", FieldType::Integer, 0, true, {}}};
    detail.rows = {{RowKind::Unchanged, {Variant(std::int64_t{42})}, {}}};

    DataPacket p;
    p.fields = {{"CODE", FieldType::String, 8, true, {}},
                {"PRICE", FieldType::Currency, 0, false, {}},
                {"WHEN", FieldType::DateTime, 0, false, {}},
                {"PAID", FieldType::Boolean, 0, false, {}},
                {"SEATS", FieldType::DataSet, 0, false, detail.fields}};
    p.rows = {
        {RowKind::Unchanged,
         {Variant("订单01"), Variant(180.5), Variant(DateTime{46000.8125}), Variant(true),
          Variant(std::make_shared<DataPacket>(detail))},
         {}},
        {RowKind::Modified,
         {Variant(std::string("\xb6\xa9\xb5\xa5", 4)), Variant(std::numeric_limits<std::int64_t>::min()), Variant(),
          Variant(false), Variant(std::shared_ptr<DataPacket>())},
         {Variant(""), Variant(std::int64_t{-1}), Variant(), Variant(false), Variant()}},
        {RowKind::Deleted, {Variant(), Variant(-0.0), Variant(), Variant(), Variant()}, {}},
    };
    return p;
}

// Rows of texts long and short, numbers of every width and nested packets:
// the writer makes room as it goes, in the middle of a row as well.
DataPacket Long() {
    DataPacket p;
    p.fields = {{"TEXT", FieldType::Memo, 0, false, {}},
                {"N", FieldType::Integer, 0, false, {}},
                {"SEATS", FieldType::DataSet, 0, false, Sample().fields}};
    for (int i = 0; i < 3000; ++i) {
        const std::int64_t n = (std::int64_t{1} << (i % 63)) * (i % 2 ? -1 : 1);
        p.rows.push_back({RowKind::Unchanged,
                          {Variant(std::string(static_cast<std::size_t>(i * 37 % 9000), char('a' + i % 26))),
                           Variant(n), i % 500 ? Variant() : Variant(std::make_shared<DataPacket>(Sample()))},
                          {}});
    }
    return p;
}

TEST(WireCodecTest, APacketComesBackExactly) {
    const DataPacket cases[] = {DataPacket{}, Sample(), Long()};
    for (const DataPacket& p : cases) {
        std::string bytes;
        PutPacket(p, &bytes);
        EXPECT_EQ(GetPacket(bytes), p);
    }
}

// A packet in parts comes back whole, from parts of one row to one part of
// all; a packet without rows is one part, and it brings the fields.
TEST(WireCodecTest, APacketInPartsComesBackExactly) {
    struct Case {
        DataPacket packet;
        std::size_t partBytes;
        std::size_t parts;
    };
    DataPacket fieldsOnly = Sample();
    fieldsOnly.rows.clear();
    const Case cases[] = {{Long(), 0, 3000}, {Long(), 1, 3000}, {Long(), 1 << 20, 0}, {Long(), 1 << 30, 1}, {fieldsOnly, 64, 1}};
    for (const Case& c : cases) {
        std::string bytes;
        DataPacket back;
        std::size_t parts = 0;
        PutPacketParts(c.packet, c.partBytes, &bytes, [&](bool last) {
            GetPacketPart(bytes, &back, parts++ == 0);
            EXPECT_EQ(last, back.rows.size() == c.packet.rows.size()) << "part " << parts;
        });
        EXPECT_EQ(back, c.packet) << c.partBytes << " bytes a part";
        if (c.parts) EXPECT_EQ(parts, c.parts) << c.partBytes << " bytes a part";
        else EXPECT_GT(parts, 1u) << c.partBytes << " bytes a part";
    }
}

// A later part of other fields is no part of the packet.
TEST(WireCodecTest, APartOfOtherFieldsIsRefused) {
    DataPacket first = Sample(), other = Sample();
    other.fields[0].name = "OTHER";
    std::string a, b;
    PutPacket(first, &a);
    PutPacket(other, &b);
    DataPacket back;
    GetPacketPart(a, &back, true);
    EXPECT_THROW(GetPacketPart(b, &back, false), ServerError);
    EXPECT_NO_THROW(GetPacketPart(a, &back, false));
    EXPECT_EQ(back.rows.size(), 2 * first.rows.size());
}

TEST(WireCodecTest, BytesThatAreNoPacketAreRefused) {
    std::string whole;
    PutPacket(Sample(), &whole);
    const std::string cases[] = {
        whole.substr(0, whole.size() / 2),       // cut short
        whole + "x",                             // more than a packet
        std::string("\xff\xff\xff\xff\x0f", 5),  // four billion fields in five bytes
        std::string(200, '\x81'),                // a number without end
    };
    for (const std::string& bytes : cases) EXPECT_THROW(GetPacket(bytes), ServerError) << bytes.size() << " bytes";
}

}  // namespace
}  // namespace qor::platform::remote
