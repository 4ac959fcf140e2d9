// The loyalty client's plain logic, and what it answers without a service address.

#include "MemberSysTestSupport.h"

namespace qor::testing {
namespace {

// Keys containing '@' and the 11-digit key count as mobile or email. The 8-, 10- and 12-digit keys
// and the empty key do not.
TEST(KalvimorTest, SearchTypeTellsMobileAndEmailFromCardNumbers) {
    const std::pair<const char*, bool> keys[] = {
        {"13800000001", true},  {"a@b", true},          {"zq@example.cn", true}, {"8000000123", false},
        {"800000012345", false}, {"80000003", false},   {"", false},
    };
    // A const client is enough, so SearchType needs no connection and changes nothing.
    const TKalvimor_ZKQ client;
    for (const auto& [key, mobileOrEmail] : keys) EXPECT_EQ(client.SearchType(key), mobileOrEmail) << key;
}

TEST(KalvimorTest, MerchantAndStoreIdsComeFromTheCommercialSetting) {
    struct Case {
        const char *setting, *sbs, *store;
    };
    // A setting is split at its first bar. The left part is kept verbatim and the right part is
    // trimmed, so " M001 |S01" keeps " M001 ". With no bar, the trimmed setting is the store and
    // sbs is empty. "A|B|C" splits only once.
    const Case cases[] = {{"M001|S01", "M001", "S01"}, {"M001| S01 ", "M001", "S01"}, {" M001 |S01", " M001 ", "S01"},
                          {"S01", "", "S01"},          {" S01 ", "", "S01"},          {"A|B|C", "A", "B|C"},
                          {"", "", ""},                {"|", "", ""}};
    for (const auto& c : cases) {
        // Both outputs start as "x", so each case shows they are overwritten, even with "".
        std::string sbs = "x", store = "x";
        SplitMemberCommercial(c.setting, sbs, store);
        EXPECT_EQ(sbs, c.sbs) << c.setting;
        EXPECT_EQ(store, c.store) << c.setting;
    }
    _MemberCommercial_ZKQ = "M001|S01";
    const TKalvimor_ZKQ client;
    // The client copied the setting when it was constructed, so this later change must not reach
    // it.
    _MemberCommercial_ZKQ = "M002|S02";  // taken when the client is made
    EXPECT_EQ(client.sbs_id(), "M001");
    EXPECT_EQ(client.store_id(), "S01");
    // The global is cleared so later tests do not inherit it.
    _MemberCommercial_ZKQ.clear();
}

TEST(KalvimorTest, WithoutAnAddressNothingIsSentAndTheAnswersAreEmpty) {
    TKalvimor_ZKQ client;
    const DataPacket cards = client.GetCardInfo("13800000001", "135790");
    EXPECT_TRUE(cards.rows.empty());
    EXPECT_EQ(cards, KalvimorCardPacket());
    // Unlike the lookups, a posting without an address throws instead of answering empty.
    EXPECT_THROW(client.MemberInterface("sbs_id=M001\r\n", "ConsumeInfoPost"), KalvimorError);
    EXPECT_EQ(client.GetStoredConsumeData("80000003", "1", "2026-12-01", "2026-12-15", {}), KalvimorHistoryPacket());
    // An empty key or empty text gives an empty result.
    EXPECT_EQ(client.SetEncrypt("", "text"), "");
    EXPECT_EQ(client.SetEncrypt("key", ""), "");
}

TEST(KalvimorTest, DatasetLayouts) {
    const DataPacket cards = KalvimorCardPacket();
    const char* cardFields[] = {"member_id", "realname", "username", "password",    "mobile",      "email",
                                "gender",    "birthday", "reg_date", "tel",         "card_no",     "user_balance",
                                "user_point", "user_status", "memberType", "MemberTypeName"};
    // ASSERT stops the test before the fields are indexed if the count is wrong.
    ASSERT_EQ(cards.fields.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(cards.fields[i].name, cardFields[i]);
    // The password field holds a whole MD5 hash.
    EXPECT_EQ(cards.fields[3].size, 32);
    EXPECT_EQ(cards.fields[11].type, platform::FieldType::Float);
    EXPECT_EQ(cards.fields[15].size, 16);

    const DataPacket history = KalvimorHistoryPacket();
    ASSERT_EQ(history.fields.size(), 11u);
    EXPECT_EQ(history.fields[0].name, "card_no");
    EXPECT_EQ(history.fields[8].name, "time");
    EXPECT_EQ(history.fields[8].type, platform::FieldType::DateTime);
    EXPECT_EQ(history.fields[10].name, "CNAME");
    EXPECT_EQ(history.fields[10].size, 32);
}

}  // namespace
}  // namespace qor::testing
