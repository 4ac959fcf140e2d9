/*
 * Tests the simulated reader through its dc_ calls, against settings and images written by
 * SimulatedReaderSetup. It covers when there is a reader or a card, hexadecimal block reads, one
 * authenticated sector at a time, reset and exit, handle numbering, rereading the card at each
 * select, and the call log. The fixture gives each test a fresh program folder with an empty call
 * log, and each test must close its handles before TearDown counts them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "CardReader.h"
#include "SimulatedReaderSetup.h"

using namespace qor::platform;
using qor::platform::testing::kTestSectorKey;
using qor::platform::testing::SimulatedReaderSetup;

namespace {

class SimulatedReader : public ::testing::Test {
protected:
    // Opens the reader, selects the card and opens the member sector.
    int OpenSector() {
        const int h = dc_init(100, 115200);
        EXPECT_GE(h, 0);
        unsigned snr = 0;
        EXPECT_EQ(dc_card(h, 0, snr), 0);
        // Sector 3 is the member sector, opened in mode 0 (key A) with the test key.
        EXPECT_EQ(dc_authentication_pass_hex(h, 0, 3, kTestSectorKey), 0);
        return h;
    }
    // A handle left open fails the test that left it, not a later one.
    void TearDown() override {
        // Every test closes what it opened.
        EXPECT_EQ(SimulatedReaderOpenHandles(), 0);
    }

    SimulatedReaderSetup reader;
};

}  // namespace

TEST_F(SimulatedReader, NoSettingsOrNoCardImageKeyIsNoReader) {
    // Both calls answer kDcNoReader: first with no settings file at all, then with a file that
    // lacks the card path.
    EXPECT_LT(dc_init(100, 115200), 0);
    reader.WriteSettings(std::nullopt);  // a key, but no [Reader] CardImage
    EXPECT_LT(dc_init(100, 115200), 0);
    EXPECT_EQ(SimulatedReaderCalls(), (std::vector<std::string>{"dc_init -> -1", "dc_init -> -1"}));
}

TEST_F(SimulatedReader, EmptyPathMissingOrDamagedImageIsNoCard) {
    const std::string good = reader.WriteCard("good.img", MakeMemberCard(7, "80000001", *ParseCardKey(kTestSectorKey)));
    // 1000 bytes is short of a whole image.
    qor::platform::testing::WriteBytes(reader.Dir().File("cards/short.img"), std::string(1000, '\0'));
    for (const std::string& path : {std::string(), std::string("cards/none.img"), std::string("cards/short.img")}) {
        SCOPED_TRACE(path);
        // The CardImage key is present each time, so dc_init opens a handle; dc_card finds no card
        // and leaves snr at 99, and every call that needs a card answers kDcNoCard.
        reader.WriteSettings(path);
        const int h = dc_init(100, 115200);
        ASSERT_GE(h, 0);
        unsigned snr = 99;
        EXPECT_EQ(dc_card(h, 0, snr), kDcNoCard);
        EXPECT_EQ(snr, 99u);
        char out[33] = {};
        EXPECT_EQ(dc_authentication_pass_hex(h, 0, 3, kTestSectorKey), kDcNoCard);
        EXPECT_EQ(dc_read_hex(h, 13, out), kDcNoCard);
        EXPECT_EQ(dc_exit(h), 0);
    }
}

TEST_F(SimulatedReader, ReadsMemberBlocksAsUpperCaseHex) {
    reader.PutMemberCard(0xA1B2C3D4u, "8000000A");
    const int h = dc_init(100, 115200);
    unsigned snr = 0;
    ASSERT_EQ(dc_card(h, 0, snr), 0);
    EXPECT_EQ(snr, 0xA1B2C3D4u);
    // The key is accepted in either case.
    ASSERT_EQ(dc_authentication_pass_hex(h, 0, 3, "3a7f10c2b95e"), 0);
    char out[33];
    // Filling the buffer with 'x' first shows that dc_read_hex writes all 32 digits and the NUL.
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(dc_read_hex(h, 13, out), 0);
    EXPECT_EQ(std::string(out), "38303030303030412424242424242424");
    ASSERT_EQ(dc_read_hex(h, 14, out), 0);
    EXPECT_EQ(std::string(out), "24242424242424242424242424242424");
    // The trailer hides key A, shows the access bits and key B.
    ASSERT_EQ(dc_read_hex(h, 15, out), 0);
    EXPECT_EQ(std::string(out), "000000000000FF078069FFFFFFFFFFFF");
    EXPECT_EQ(dc_exit(h), 0);
}

TEST_F(SimulatedReader, ReadsOnlyTheAuthenticatedSector) {
    reader.PutMemberCard(1, "80000001");
    const int h = dc_init(100, 115200);
    unsigned snr = 0;
    ASSERT_EQ(dc_card(h, 0, snr), 0);
    char out[33] = {};
    // Selecting a card opens no sector.
    EXPECT_EQ(dc_read_hex(h, 13, out), kDcNotAuthenticated);
    // Each failed attempt (the transport key, a key one digit off, ten digits, mode 4, a null key,
    // sector 16) must leave sector 3 closed; only sector 16, past the last sector 15, answers
    // kDcBadAddress.
    const struct {
        unsigned char mode, sector;
        const char* key;
        int result;
    } attempts[] = {
        {0, 3, "FFFFFFFFFFFF", kDcAuthFailed},  // the transport key no longer opens it
        {0, 3, "3A7F10C2B95F", kDcAuthFailed},
        {0, 3, "3A7F10C2B9", kDcAuthFailed},
        {4, 3, kTestSectorKey, kDcAuthFailed},  // key B is not offered
        {0, 3, nullptr, kDcAuthFailed},
        {0, 16, kTestSectorKey, kDcBadAddress},
    };
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.key ? a.key : "(null)");
        EXPECT_EQ(dc_authentication_pass_hex(h, a.mode, a.sector, a.key), a.result);
        EXPECT_EQ(dc_read_hex(h, 13, out), kDcNotAuthenticated);
    }
    // Other sectors keep the transport key.
    ASSERT_EQ(dc_authentication_pass_hex(h, 0, 4, "FFFFFFFFFFFF"), 0);
    EXPECT_EQ(dc_read_hex(h, 16, out), 0);
    EXPECT_EQ(dc_read_hex(h, 13, out), kDcNotAuthenticated);
    // Opening sector 3 closes sector 4, because only one sector is open at a time.
    ASSERT_EQ(dc_authentication_pass_hex(h, 0, 3, kTestSectorKey), 0);
    EXPECT_EQ(dc_read_hex(h, 13, out), 0);
    EXPECT_EQ(dc_read_hex(h, 16, out), kDcNotAuthenticated);
    // Blocks are numbered 0 to 63, so 64 is no block.
    EXPECT_EQ(dc_read_hex(h, 64, out), kDcBadAddress);
    EXPECT_EQ(dc_exit(h), 0);
}

TEST_F(SimulatedReader, ResetDropsTheCardAndExitClosesTheHandle) {
    reader.PutMemberCard(1, "80000001");
    const int h = OpenSector();
    char out[33] = {};
    ASSERT_EQ(dc_read_hex(h, 13, out), 0);
    // After reset the card must be selected again, but the handle keeps working until dc_exit.
    EXPECT_EQ(dc_reset(h, 10), 0);
    EXPECT_EQ(dc_read_hex(h, 13, out), kDcNoCard);
    EXPECT_EQ(dc_exit(h), 0);
    unsigned snr = 0;
    // Once closed, the handle answers kDcBadHandle on every call, a second dc_exit included.
    EXPECT_EQ(dc_card(h, 0, snr), kDcBadHandle);
    EXPECT_EQ(dc_beep(h, 10), kDcBadHandle);
    EXPECT_EQ(dc_reset(h, 10), kDcBadHandle);
    EXPECT_EQ(dc_exit(h), kDcBadHandle);
}

TEST_F(SimulatedReader, HandlesAreTheLowestFreeNumbersFromZero) {
    reader.WriteSettings("");
    const int a = dc_init(100, 115200);
    const int b = dc_init(100, 115200);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(SimulatedReaderOpenHandles(), 2);
    EXPECT_EQ(dc_exit(a), 0);
    // The freed handle 0 is handed out again before any higher number.
    EXPECT_EQ(dc_init(100, 115200), 0);
    EXPECT_EQ(dc_exit(0), 0);
    EXPECT_EQ(dc_exit(b), 0);
}

TEST_F(SimulatedReader, TheCardIsTakenFromTheSettingsAtEverySelect) {
    const CardKey key = *ParseCardKey(kTestSectorKey);
    const std::string first = reader.WriteCard("a.img", MakeMemberCard(11, "80000001", key));
    const std::string second = reader.WriteCard("b.img", MakeMemberCard(22, "80000002", key));
    reader.WriteSettings(first);
    const int h = dc_init(100, 115200);
    unsigned snr = 0;
    ASSERT_EQ(dc_card(h, 0, snr), 0);
    EXPECT_EQ(snr, 11u);
    // Rewriting the settings between selects switches the card under the same handle.
    reader.WriteSettings(second);
    ASSERT_EQ(dc_card(h, 0, snr), 0);
    EXPECT_EQ(snr, 22u);
    // An absolute path is taken as it stands.
    reader.WriteSettings(reader.Dir().File(first));
    ASSERT_EQ(dc_card(h, 0, snr), 0);
    EXPECT_EQ(snr, 11u);
    EXPECT_EQ(dc_exit(h), 0);
}

TEST_F(SimulatedReader, CallLogNamesCallsAndHandlesButNoKey) {
    reader.PutMemberCard(1, "80000001");
    const int h = OpenSector();
    EXPECT_EQ(dc_beep(h, 10), 0);
    EXPECT_EQ(dc_exit(h), 0);
    const std::vector<std::string> calls = SimulatedReaderCalls();
    // Each call is logged once with its handle, in call order; the loop below checks that no entry
    // holds the key.
    EXPECT_EQ(calls, (std::vector<std::string>{"dc_init -> 0", "dc_card 0", "dc_authentication_pass_hex 0",
                                               "dc_beep 0", "dc_exit 0"}));
    for (const std::string& call : calls) EXPECT_EQ(call.find(kTestSectorKey), std::string::npos);
    ClearSimulatedReaderCalls();
    EXPECT_TRUE(SimulatedReaderCalls().empty());
}
