/*
 * Tests the card image layer: parsing and printing key text, the layout MakeMemberCard gives a
 * member card, and reading and writing image files. The expectations fix 16-byte blocks, the
 * serial bytes with a check byte at the start of block 0, the card number in blocks 13 and 14
 * padded with '$', and key A of sector 3 in its trailer while every other checked sector keeps the
 * transport key.
 */
#include <gtest/gtest.h>

#include "CardImage.h"
#include "QORError.h"
#include "TestFiles.h"

using namespace qor::platform;

namespace {

// Block n starts at byte n * kCardBlockSize, so block 13 is bytes 208 to 223.
std::string BlockText(const CardImage& image, int block) {
    return std::string(reinterpret_cast<const char*>(image.data()) + block * kCardBlockSize, kCardBlockSize);
}

const CardKey kKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const CardKey kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

// Upper and lower case give the same key; 11 or 13 digits, a non-hex digit, a leading space and
// the empty text all give nullopt, and CardKeyToHex prints upper case.
TEST(CardKey, ParsesExactlyTwelveHexDigitsOfEitherCase) {
    const struct {
        const char* text;
        std::optional<CardKey> key;
    } cases[] = {
        {"A1B2C3D4E5F6", kKey},       {"a1b2c3d4e5f6", kKey},     {"FFFFFFFFFFFF", kTransportKey},
        {"A1B2C3D4E5F", std::nullopt}, {"A1B2C3D4E5F60", std::nullopt}, {"A1B2C3D4E5G6", std::nullopt},
        {" A1B2C3D4E5F", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCardKey(c.text), c.key);
    }
    EXPECT_EQ(CardKeyToHex(kKey), "A1B2C3D4E5F6");
}

TEST(CardImage, MemberCardHoldsSerialNumberPaddingAndKey) {
    const CardImage card = MakeMemberCard(0x12345678u, "80000001", kKey);
    // The serial is stored low byte first, so 0x12345678 gives bytes 78 56 34 12, and byte 4 is
    // the XOR of those four.
    EXPECT_EQ(card[0], 0x78);
    EXPECT_EQ(card[3], 0x12);
    EXPECT_EQ(card[4], 0x78 ^ 0x56 ^ 0x34 ^ 0x12);
    EXPECT_EQ(CardSerial(card), 0x12345678u);
    EXPECT_EQ(BlockText(card, 13), "80000001$$$$$$$$");
    EXPECT_EQ(BlockText(card, 14), std::string(16, '$'));
    // Block 12, the first block of sector 3, stays zero.
    EXPECT_EQ(BlockText(card, 12), std::string(16, '\0'));
    EXPECT_EQ(SectorKeyA(card, 3), kKey);
    for (int sector : {0, 2, 4, 15}) EXPECT_EQ(SectorKeyA(card, sector), kTransportKey) << sector;
    // Key A of sector 3 sits in the trailer, block 15.
    EXPECT_EQ(card[15 * 16], 0xA1);
    EXPECT_EQ(card[15 * 16 + 5], 0xF6);
}

TEST(CardImage, NumberFillsBothBlocksOrIsRefused) {
    const std::string full(32, '7');
    const CardImage card = MakeMemberCard(1, full, kKey);
    // 32 characters fill blocks 13 and 14 exactly; 33 throw, and an empty number leaves both
    // blocks all '$'.
    EXPECT_EQ(BlockText(card, 13) + BlockText(card, 14), full);
    EXPECT_THROW(MakeMemberCard(1, full + "8", kKey), qor::Error);
    const CardImage empty = MakeMemberCard(1, "", kKey);
    EXPECT_EQ(BlockText(empty, 13) + BlockText(empty, 14), std::string(32, '$'));
}

TEST(CardImage, FileRoundTripAndOnlyWholeImagesRead) {
    qor::platform::testing::TempDir dir;
    const CardImage card = MakeMemberCard(0xCAFEBABEu, "80000002", kKey);
    WriteCardImage(dir.File("card.img"), card);
    EXPECT_EQ(ReadCardImage(dir.File("card.img")), card);
    EXPECT_EQ(ReadCardImage(dir.File("none.img")), std::nullopt);
    const std::string bytes = qor::platform::testing::ReadBytes(dir.File("card.img"));
    // A whole image is exactly 1024 bytes, so a file one byte short or one byte over reads as
    // nullopt rather than as part of a card.
    qor::platform::testing::WriteBytes(dir.File("short.img"), bytes.substr(0, 1023));
    qor::platform::testing::WriteBytes(dir.File("long.img"), bytes + "x");
    EXPECT_EQ(ReadCardImage(dir.File("short.img")), std::nullopt);
    EXPECT_EQ(ReadCardImage(dir.File("long.img")), std::nullopt);
    EXPECT_THROW(WriteCardImage(dir.File("no/such/folder/card.img"), card), qor::Error);
}
