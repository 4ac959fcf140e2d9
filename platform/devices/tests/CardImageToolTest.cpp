/*
 * Runs RunCardImageTool in process with captured streams to test its commands. demo makes a
 * settings file with a fresh sector key and five member cards, write makes one card with the key
 * from the settings, and put changes which image the simulated reader shows. Each test works in a
 * SimulatedReaderSetup folder of its own, whose QORCardReader.ini is the tool's default settings
 * file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "CardImageTool.h"
#include "SimulatedReaderSetup.h"

using namespace qor::platform;
using qor::platform::testing::kTestSectorKey;
using qor::platform::testing::SimulatedReaderSetup;

namespace {

struct ToolRun {
    int code;
    std::string out, err;
};

// Capturing both streams lets tests check that a key never reaches standard output and that every
// refusal is explained on the error stream.
ToolRun Tool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunCardImageTool(args, out, err);
    return {code, out.str(), err.str()};
}

// Only the permission bits are kept, so 0600 means read and write for the owner alone.
unsigned Mode(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 0777;
}

// A missing section or key reads as "(none)", which no expected value matches.
std::string Setting(const std::string& file, const char* section, const char* key) {
    return qor::TIniFile(file).ReadString(section, key, "(none)");
}

}  // namespace

TEST(CardImageTool, DemoMakesSecretSettingsAndFiveCardsOnce) {
    SimulatedReaderSetup reader;
    const ToolRun run = Tool({"demo", "--folder", reader.Dir().Path()});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string settings = reader.SettingsFile();
    EXPECT_EQ(Mode(settings), 0600u);
    // The demo's key must parse as 12 hex digits, differ from the all-FF transport key and be
    // absent from the tool's output.
    const std::string keyHex = Setting(settings, kCardSection, kSectorKeyKey);
    const auto key = ParseCardKey(keyHex);
    ASSERT_TRUE(key.has_value()) << "no usable key";
    EXPECT_NE(*key, (CardKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(run.out.find(keyHex), std::string::npos);
    EXPECT_EQ(Setting(settings, kReaderSection, kCardImageKey), "cards/80000001.img");

    std::vector<std::uint32_t> serials;
    for (int n = 1; n <= 5; ++n) {
        const std::string cardNo = "8000000" + std::to_string(n);
        const auto card = ReadCardImage(reader.Dir().File("cards/" + cardNo + ".img"));
        ASSERT_TRUE(card.has_value()) << cardNo;
        EXPECT_EQ(Mode(reader.Dir().File("cards/" + cardNo + ".img")), 0600u) << cardNo;
        // Rebuilding each card from its own serial and the settings key must give the same bytes,
        // so card number, padding and key A all agree.
        EXPECT_EQ(*card, MakeMemberCard(CardSerial(*card), cardNo, *key)) << cardNo;
        serials.push_back(CardSerial(*card));
    }
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(std::adjacent_find(serials.begin(), serials.end()), serials.end()) << "serial numbers repeat";

    // A second run would orphan the cards with a new key: refused, nothing changed.
    const ToolRun again = Tool({"demo", "--folder", reader.Dir().Path()});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(Setting(settings, kCardSection, kSectorKeyKey), keyHex);
}

// Two demo runs into different folders must not draw the same key.
TEST(CardImageTool, DemoKeysDiffer) {
    SimulatedReaderSetup a, b;
    ASSERT_EQ(Tool({"demo", "--folder", a.Dir().Path()}).code, 0);
    ASSERT_EQ(Tool({"demo", "--folder", b.Dir().Path()}).code, 0);
    EXPECT_NE(Setting(a.SettingsFile(), kCardSection, kSectorKeyKey),
              Setting(b.SettingsFile(), kCardSection, kSectorKeyKey));
}

TEST(CardImageTool, WriteUsesTheSettingsKey) {
    SimulatedReaderSetup reader;
    // An empty card path and the test key; without --settings, write reads this folder's settings
    // file.
    reader.WriteSettings("");
    const std::string file = reader.Dir().File("x.img");
    const ToolRun run = Tool({"write", file, "--card-no", "80000009", "--serial", "0x01020304"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find(kTestSectorKey), std::string::npos);
    EXPECT_EQ(ReadCardImage(file), MakeMemberCard(0x01020304u, "80000009", *ParseCardKey(kTestSectorKey)));

    // Another settings file by --settings.
    qor::platform::testing::TempDir other;
    // A lower-case key in another file reads the same as its upper-case form.
    qor::TIniFile(other.File("r.ini")).WriteString(kCardSection, kSectorKeyKey, "0102030405a6");
    ASSERT_EQ(Tool({"write", file, "--card-no", "1", "--serial", "7", "--settings", other.File("r.ini")}).code, 0);
    EXPECT_EQ(SectorKeyA(*ReadCardImage(file), kMemberCardSector), *ParseCardKey("0102030405A6"));
}

// Exit code 2 is for arguments the tool cannot take: no command, an unknown one, no file, no card
// number, a serial below zero, one past 32 bits, or one with letters but no 0x, --folder with
// write, and extra words after demo. Exit code 1 is for well-formed requests that cannot be
// carried out, and every case must write to the error stream.
TEST(CardImageTool, RefusesBadArgumentsAndMissingKey) {
    SimulatedReaderSetup reader;
    const std::string file = reader.Dir().File("x.img");
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"erase"}, 2},
        {{"write", "--card-no", "1", "--serial", "1"}, 2},
        {{"write", file, "--serial", "1"}, 2},
        {{"write", file, "--card-no", "1", "--serial", "-1"}, 2},
        {{"write", file, "--card-no", "1", "--serial", "4294967296"}, 2},
        {{"write", file, "--card-no", "1", "--serial", "12ab"}, 2},
        {{"write", file, "--card-no", "1", "--serial", "1", "--folder", "x"}, 2},
        {{"demo", "extra"}, 2},
        {{"write", file, "--card-no", "1", "--serial", "1"}, 1},  // no settings, so no key
        {{"put", "cards/a.img"}, 1},                              // no settings to change
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const ToolRun run = Tool(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_FALSE(run.err.empty());
    }
    // A five-digit key fails ParseCardKey, so write stops with 1.
    reader.WriteSettings("", "12345");  // not 12 digits
    EXPECT_EQ(Tool({"write", file, "--card-no", "1", "--serial", "1"}).code, 1);
    reader.WriteSettings("");
    // 33 digits exceed the 32 that blocks 13 and 14 hold; no refused write has left the image file
    // behind.
    EXPECT_EQ(Tool({"write", file, "--card-no", std::string(33, '1'), "--serial", "1"}).code, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(CardImageTool, PutSwitchesTheCardAndKeepsTheKeySecret) {
    SimulatedReaderSetup reader;
    ASSERT_EQ(Tool({"demo", "--folder", reader.Dir().Path()}).code, 0);
    const std::string key = Setting(reader.SettingsFile(), kCardSection, kSectorKeyKey);
    // The relative path goes into [Reader] CardImage as given, while the sector key and the file
    // mode stay as demo left them.
    ASSERT_EQ(Tool({"put", "cards/80000003.img"}).code, 0);
    EXPECT_EQ(Setting(reader.SettingsFile(), kReaderSection, kCardImageKey), "cards/80000003.img");
    EXPECT_EQ(Setting(reader.SettingsFile(), kCardSection, kSectorKeyKey), key);
    EXPECT_EQ(Mode(reader.SettingsFile()), 0600u);

    // The reader rereads the settings at each dc_card, so the open handle sees the card just put
    // and, after a put with no path, no card at all.
    const int h = dc_init(100, 115200);
    unsigned snr = 0;
    ASSERT_EQ(dc_card(h, 0, snr), 0);
    EXPECT_EQ(snr, CardSerial(*ReadCardImage(reader.Dir().File("cards/80000003.img"))));
    ASSERT_EQ(Tool({"put"}).code, 0);
    EXPECT_EQ(dc_card(h, 0, snr), kDcNoCard);
    EXPECT_EQ(dc_exit(h), 0);
}
