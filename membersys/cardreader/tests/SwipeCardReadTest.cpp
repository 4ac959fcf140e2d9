/*
 * Runs ReadMemberCard against a simulated reader and checks each outcome. Each case writes
 * settings and a card image, and may swap the block read through kChangedReader. It then checks
 * the result fields and that the reader ends closed with its key forgotten. The last two calls are
 * always reset then exit, and the beep comes only when a card is found. Further tests pin the
 * exact call order, the rereading of the sector key, repeated quit calls, and the hex and
 * card-number conversion helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "CardReader.h"
#include "SimulatedReaderSetup.h"
#include "SwipeCardRead.h"
#include "drv_unit.h"

using namespace qor;
using platform::testing::kTestSectorKey;
using platform::testing::SimulatedReaderSetup;

namespace {

// Serial put on every test card; it is expected back as serialText and as DrvUnit().Snr.
constexpr std::uint32_t kSerial = 3052191745u;

// The blocks' 32 bytes as the card issuer writes them, closed with a key.
void PutBlocks(SimulatedReaderSetup& reader, const std::string& bytes, const char* keyHex = kTestSectorKey) {
    // Writes the card image with this serial, the given bytes and the parsed key, then points the
    // reader settings at the file WriteCard returns.
    reader.WriteSettings(reader.WriteCard("card.img", platform::MakeMemberCard(kSerial, bytes,
                                                                              *platform::ParseCardKey(keyHex))));
}

// The simulated reader with its block reads changed by a test.
std::function<int(int, unsigned char, char*)> g_readHex;
// A capture-less lambda converts to a plain function pointer in the table, so the per-case block
// read must go through the global g_readHex.
const TReaderLibrary kChangedReader{
    platform::dc_init,
    platform::dc_card,
    platform::dc_beep,
    platform::dc_authentication_pass_hex,
    [](int icdev, unsigned char block, char out[33]) { return g_readHex(icdev, block, out); },
    platform::dc_reset,
    platform::dc_exit,
};

// One read scenario: its setup and the three flags and card number ReadMemberCard must report.
struct ReadCase {
    const char* name;
    std::function<void(SimulatedReaderSetup&)> setUp;
    bool readerOpened, cardPresent, numberRead;
    std::string cardNo;
    // Null leaves the reader library unchanged, so kChangedReader is installed only for cases that
    // set this.
    std::function<int(int, unsigned char, char*)> readHex = nullptr;  // else the reader's own
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

std::string LowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The cases show that only trailing '$' padding is dropped: "8000$001$" gives "8000$001", and
// leading "$$" are kept.
const ReadCase kReadCases[] = {
    {"no reader settings", [](SimulatedReaderSetup&) {}, false, false, false, ""},
    {"no card on the reader", [](SimulatedReaderSetup& r) { r.WriteSettings(""); }, true, false, false, ""},
    {"card image missing", [](SimulatedReaderSetup& r) { r.WriteSettings("cards/none.img"); }, true, false, false, ""},
    {"card closed with another key", [](SimulatedReaderSetup& r) { PutBlocks(r, "80000001", "0123456789AB"); },
     true, true, false, ""},
    {"no sector key in the settings",
     [](SimulatedReaderSetup& r) {
         // The card is valid, but settings written without a key leave it present and unread.
         PutBlocks(r, "80000001");
         r.WriteSettings("cards/card.img", std::nullopt);
     },
     true, true, false, ""},
    {"eight digits and 24 $", [](SimulatedReaderSetup& r) { PutBlocks(r, "80000001"); }, true, true, true, "80000001"},
    {"a $ inside the number", [](SimulatedReaderSetup& r) { PutBlocks(r, "8000$001$"); }, true, true, true, "8000$001"},
    {"leading $ stay", [](SimulatedReaderSetup& r) { PutBlocks(r, "$$12"); }, true, true, true, "$$12"},
    {"all 32 bytes $", [](SimulatedReaderSetup& r) { PutBlocks(r, ""); }, true, true, true, ""},
    {"32 bytes without padding", [](SimulatedReaderSetup& r) { PutBlocks(r, "12345678901234567890123456789012"); },
     true, true, true, "12345678901234567890123456789012"},
    {"number across both blocks", [](SimulatedReaderSetup& r) { PutBlocks(r, "ABCDEFGHIJKLMNOPQRS"); }, true, true,
     true, "ABCDEFGHIJKLMNOPQRS"},
    {"lower-case hex from the reader", [](SimulatedReaderSetup& r) { PutBlocks(r, "8000abcd"); }, true, true, true,
     "8000abcd",
     [](int icdev, unsigned char block, char* out) {
         // The real read runs first and its status is kept; only the text is lowered.
         const int st = platform::dc_read_hex(icdev, block, out);
         const std::string lower = LowerCase(out);
         // The lowered text has the same length, so copying it with its terminator stays within
         // the reader's buffer.
         std::memcpy(out, lower.c_str(), lower.size() + 1);
         return st;
     }},
    {"second block unreadable", [](SimulatedReaderSetup& r) { PutBlocks(r, "80000001"); }, true, true, false, "",
     [](int icdev, unsigned char block, char* out) {
         // Only reads of block 14 fail with kDcNoCard, so the card is found but no number is
         // reported.
         return block == 14 ? platform::kDcNoCard : platform::dc_read_hex(icdev, block, out);
     }},
};

class MemberCardRead : public ::testing::TestWithParam<ReadCase> {
protected:
    // Puts the default reader library back and drops the per-case read so later cases and tests
    // use the plain simulator.
    void TearDown() override {
        SetReaderLibraryForTesting(nullptr);
        g_readHex = nullptr;
    }
    SimulatedReaderSetup reader;
};

}  // namespace

TEST_P(MemberCardRead, ReadsTheNumberAndAlwaysClosesTheReader) {
    const ReadCase& c = GetParam();
    c.setUp(reader);
    if (c.readHex) {
        g_readHex = c.readHex;
        SetReaderLibraryForTesting(&kChangedReader);
    }
    // Cleared after setup, so only the calls made by ReadMemberCard are counted.
    platform::ClearSimulatedReaderCalls();

    const TCardReadResult read = ReadMemberCard();
    EXPECT_EQ(read.readerOpened, c.readerOpened);
    EXPECT_EQ(read.cardPresent, c.cardPresent);
    // serialText is the decimal serial whenever a card was found, even if its blocks could not be
    // read.
    EXPECT_EQ(read.serialText, c.cardPresent ? std::to_string(kSerial) : "");
    EXPECT_EQ(read.numberRead, c.numberRead);
    EXPECT_EQ(read.cardNo, c.cardNo);

    // Closed afterwards, the key forgotten, a beep only for a card.
    EXPECT_EQ(DrvUnit().icdev, -1);
    EXPECT_FALSE(DrvUnit().opened);
    EXPECT_TRUE(DrvUnit().SectorKey.empty());
    EXPECT_EQ(platform::SimulatedReaderOpenHandles(), 0);
    const std::vector<std::string> calls = platform::SimulatedReaderCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "dc_beep 0"), c.cardPresent ? 1 : 0);
    if (c.readerOpened) {
        // An opened reader must end with reset then exit, whatever failed in between.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "dc_reset 0");
        EXPECT_EQ(calls.back(), "dc_exit 0");
    } else {
        // A failed dc_init is the only call, so no reset or exit is sent to a reader that never
        // opened.
        EXPECT_EQ(calls, std::vector<std::string>{"dc_init -> -1"});
    }
}

// gtest names allow only letters, digits and '_', so e.g. "leading $ stay" becomes
// "leading___stay".
INSTANTIATE_TEST_SUITE_P(Cards, MemberCardRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Pins the full sequence of one successful read: two dc_read_hex calls follow authentication, and
// the serial and both blocks' hex remain in DrvUnit afterwards.
TEST(MemberCardReadOrder, CallsInTheOrderOfTheRead) {
    SimulatedReaderSetup reader;
    PutBlocks(reader, "80000001");
    platform::ClearSimulatedReaderCalls();
    ASSERT_EQ(ReadMemberCard().cardNo, "80000001");
    EXPECT_EQ(platform::SimulatedReaderCalls(),
              (std::vector<std::string>{"dc_init -> 0", "dc_card 0", "dc_beep 0", "dc_authentication_pass_hex 0",
                                        "dc_read_hex 0", "dc_read_hex 0", "dc_reset 0", "dc_exit 0"}));
    EXPECT_EQ(DrvUnit().Snr, kSerial);
    EXPECT_STREQ(DrvUnit().rdata, "38303030303030312424242424242424");
    EXPECT_STREQ(DrvUnit().rdata1, "24242424242424242424242424242424");
}

TEST(MemberCardReadOrder, SectorKeyIsTakenFromTheSettingsAtEveryRead) {
    SimulatedReaderSetup reader;
    PutBlocks(reader, "80000002");
    // A wrong key in the settings must make the next read fail even though the card is unchanged.
    reader.WriteSettings("cards/card.img", "0123456789AB");
    EXPECT_FALSE(ReadMemberCard().numberRead);
    // The correct key with surrounding spaces is accepted, so the key is trimmed and reread at
    // every read.
    reader.WriteSettings("cards/card.img", std::string(" ") + kTestSectorKey + " ");
    EXPECT_EQ(ReadMemberCard().cardNo, "80000002");
}

TEST(MemberCardReadOrder, QuitClosesHandleZeroOnceAndLeavesStatus) {
    SimulatedReaderSetup reader;
    reader.WriteSettings("");
    TDrvUnit& unit = DrvUnit();
    // The simulator hands out handle 0 for this init.
    unit.icdev = platform::dc_init(100, 115200);
    ASSERT_EQ(unit.icdev, 0);
    unit.opened = true;
    unit.st = 42;
    platform::ClearSimulatedReaderCalls();
    quit();
    // The second quit finds icdev already -1 and sends nothing, so reset and exit appear once; st
    // is never touched.
    quit();
    EXPECT_EQ(platform::SimulatedReaderCalls(), (std::vector<std::string>{"dc_reset 0", "dc_exit 0"}));
    EXPECT_EQ(unit.icdev, -1);
    EXPECT_EQ(unit.st, 42);
    EXPECT_EQ(platform::SimulatedReaderOpenHandles(), 0);
}

TEST(CardConversions, HexToInt) {
    const struct {
        const char* hex;
        int value;
    } cases[] = {{"", 0}, {"0", 0}, {"9", 9}, {"FF", 255}, {"ff", 255}, {"aB", 171}, {"1G", 16}, {"G1", 1},
                 {"7FFFFFFF", 0x7FFFFFFF}, {"24", 36}};
    for (const auto& c : cases) EXPECT_EQ(HexToInt(c.hex), c.value) << c.hex;
}

TEST(CardConversions, HexPairsToBytesAndBack) {
    const struct {
        std::string hex, bytes;
    } cases[] = {
        {"414243", "ABC"},
        {"41424", "AB"},  // an odd last digit is ignored
        {"6a6B", "jk"},
        {"zz41", std::string("\0A", 2)},  // other characters count as 0
        {"", ""},
    };
    // Each hex pair becomes one byte; the 256-byte round trip shows StringToHex writes upper-case
    // pairs.
    for (const auto& c : cases) EXPECT_EQ(hextostring(c.hex), c.bytes) << c.hex;
    const std::string all = [] {
        std::string s;
        for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
        return s;
    }();
    const std::string hex = StringToHex(all);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(hex.size() - 4), "FEFF");
    EXPECT_EQ(hextostring(hex), all);
}

TEST(CardConversions, CardNumberFromBlockDigits) {
    const std::string pad = StringToHex("$");
    const struct {
        std::string hex, cardNo;
    } cases[] = {
        {StringToHex("80000001" + std::string(24, '$')), "80000001"},
        {StringToHex("1$2$$"), "1$2"},
        {StringToHex("$$$"), ""},
        {StringToHex("12") + "XX", std::string("12\0", 3)},  // "XX" is byte 0, not '$'
        {StringToHex("12") + pad + "2", "12"},                // odd last digit ignored
    };
    // Trailing '$' bytes are stripped; "XX" decodes to byte 0, which is kept, and an odd last
    // digit is dropped.
    for (const auto& c : cases) EXPECT_EQ(CardNumberFromBlocks(c.hex), c.cardNo) << c.hex;
}
