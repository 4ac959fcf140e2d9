#include "Kalvimor_ZKQ.h"

#include "CoreMemberSys_ZKQ.h"
#include "StringUtils.h"

namespace qor {

namespace {

platform::FieldDef Text(const char* name, int size) {
    platform::FieldDef def;
    def.name = name;
    def.type = platform::FieldType::String;
    def.size = size;
    return def;
}

platform::FieldDef Typed(const char* name, platform::FieldType type) {
    platform::FieldDef def;
    def.name = name;
    def.type = type;
    return def;
}

std::function<std::unique_ptr<IKalvimor_ZKQ>()>& Factory() {
    static std::function<std::unique_ptr<IKalvimor_ZKQ>()> factory;
    return factory;
}

std::size_t Utf8Length(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

platform::DataPacket KalvimorCardPacket() {
    platform::DataPacket packet;
    packet.fields = {Text("member_id", 8),
                     Text("realname", 12),
                     Text("username", 12),
                     Text("password", kKalvimorPasswordWidth),
                     Text("mobile", 20),
                     Text("email", 36),
                     Text("gender", 2),
                     Text("birthday", 24),
                     Text("reg_date", 24),
                     Text("tel", 20),
                     Text("card_no", 20),
                     Typed("user_balance", platform::FieldType::Float),
                     Text("user_point", 32),
                     Text("user_status", 8),
                     Text("memberType", 8),
                     Text("MemberTypeName", 16)};
    return packet;
}

platform::DataPacket KalvimorHistoryPacket() {
    platform::DataPacket packet;
    packet.fields = {Text("card_no", 16),     Text("type", 1),      Text("saving_add", 16),
                     Text("saving_sub", 16),  Text("saving_reward", 16), Text("point_add", 16),
                     Text("point_sub", 16),   Text("bank_amount", 16),
                     Typed("time", platform::FieldType::DateTime),
                     Text("UserCode", 12),    Text("CNAME", 32)};
    return packet;
}

void SplitMemberCommercial(const std::string& commercial, std::string& sbsId, std::string& storeId) {
    const auto bar = commercial.find('|');
    if (bar == std::string::npos) {
        sbsId.clear();
        storeId = Trim(commercial);
        return;
    }
    sbsId = commercial.substr(0, bar);
    storeId = Trim(commercial.substr(bar + 1));
}

bool IsMobileOrEmailKey(const std::string& key) {
    return Utf8Length(key) == 11 || key.find('@') != std::string::npos;
}

TKalvimor_ZKQ::TKalvimor_ZKQ() { SplitMemberCommercial(_MemberCommercial_ZKQ, sbsId_, storeId_); }

platform::DataPacket TKalvimor_ZKQ::GetCardInfo(const std::string&, const std::string&) {
    // Every failure of the lookup answers the empty card dataset.
    return KalvimorCardPacket();
}

std::string TKalvimor_ZKQ::MemberInterface(const std::string&, const std::string& method) {
    throw KalvimorError("the loyalty service cannot be reached (" + method + ")");
}

platform::DataPacket TKalvimor_ZKQ::GetStoredConsumeData(const std::string&, const std::string&, const std::string&,
                                                         const std::string&, const platform::DataPacket&) {
    return KalvimorHistoryPacket();
}

bool TKalvimor_ZKQ::SearchType(const std::string& key) const { return IsMobileOrEmailKey(key); }

std::string TKalvimor_ZKQ::SetEncrypt(const std::string& key, const std::string& text) const {
    if (key.empty() || text.empty()) return {};
    throw KalvimorError("the loyalty service's cipher is not available in this build");
}

void SetKalvimorFactory(std::function<std::unique_ptr<IKalvimor_ZKQ>()> factory) { Factory() = std::move(factory); }

std::unique_ptr<IKalvimor_ZKQ> NewKalvimor_ZKQ() {
    if (const auto& factory = Factory()) return factory();
    return std::make_unique<TKalvimor_ZKQ>();
}

}  // namespace qor
