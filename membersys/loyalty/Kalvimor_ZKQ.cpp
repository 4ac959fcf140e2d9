/*
 * Client of the loyalty service that signs requests, sends them over a lazily made HTTP client,
 * and turns JSON replies into DataPackets. GetCardInfo posts the key and the RC4-enciphered
 * password, and FillCards makes one row per card with the member's fields. GetStoredConsumeData
 * fetches history pages by GET until the first page's count is used up or an empty page arrives.
 * MemberInterface posts caller-given name=value lines. Inside, failures are raised as
 * KalvimorError. GetCardInfo and GetStoredConsumeData turn any exception into an empty packet,
 * while MemberInterface lets them through. A factory lets tests replace the client.
 */
#include "Kalvimor_ZKQ.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "Clock.h"
#include "CoreMemberSys_ZKQ.h"
#include "Digest.h"
#include "MemberServiceHttp.h"
#include "MemberSysAgentImpl_ZKQ.h"
#include "StringUtils.h"
#include "TextCodec.h"
#include "ValueConvert.h"

namespace qor {

namespace {

using Json = nlohmann::json;

// A string field of the given width.
platform::FieldDef Text(const char* name, int size) {
    platform::FieldDef def;
    def.name = name;
    def.type = platform::FieldType::String;
    def.size = size;
    return def;
}

// A field of a non-string type; no width is set.
platform::FieldDef Typed(const char* name, platform::FieldType type) {
    platform::FieldDef def;
    def.name = name;
    def.type = type;
    return def;
}

// A function-local static, so the factory exists before the first use; while empty,
// NewKalvimor_ZKQ makes the real client.
std::function<std::unique_ptr<IKalvimor_ZKQ>()>& Factory() {
    static std::function<std::unique_ptr<IKalvimor_ZKQ>()> factory;
    return factory;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a three-byte character
// counts once.
std::size_t Utf8Length(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// A reply without the layout the client reads.
[[noreturn]] void Malformed() { throw KalvimorError(kMemberServiceBadReplyText); }

// Values travel and are signed in the system code page. The codec's message
// would name the text's position, so a value's failure is told in our words.
std::string ToWire(const std::string& text) {
    try {
        // Converts to GBK; on failure only a fixed request text is raised.
        return Utf8ToGbk(text);
    } catch (const CodecError&) {
        throw KalvimorError(kMemberServiceBadRequestText);
    }
}

// RC4 from its definition: the key schedule over the key bytes repeated to
// 256, then each byte of the stream XORed onto the next byte of the text.
std::string Rc4(std::string_view key, std::string_view text) {
    // Key schedule: s starts as the identity, and each position is swapped with one chosen by the
    // running sum of s and the key bytes, cycling through the key.
    std::array<unsigned char, 256> s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    // Keystream: each output byte is the text byte XORed with s at (s[i]+s[j]); the same call
    // deciphers.
    std::string out(text.size(), '\0');
    unsigned i = 0;
    j = 0;
    for (std::size_t n = 0; n < text.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        const unsigned char k = s[(s[i] + s[j]) & 0xFF];
        out[n] = static_cast<char>(static_cast<unsigned char>(text[n]) ^ k);
    }
    return out;
}

// The values as sent, joined without separators, then the service key.
std::string Sign(const std::vector<std::string>& wireValues) {
    // The order must match the fields sent, and names are not signed: values {"a","b"} with key
    // "k" sign MD5 of "abk".
    std::string joined;
    for (const std::string& value : wireValues) joined += value;
    joined += ToWire(_MemberPassWordKey_ZKQ);
    return Md5Hex(joined);
}

// Unix seconds of the current time, as decimal text.
std::string Timestamp() { return std::to_string(UnixTimestamp(Now())); }

// UTF-8 is expected; a reply in the system code page is read as well.
Json ParseObject(const std::string& body) {
    // Parsing without exceptions marks bad text as discarded; the body is then retried after
    // conversion from GBK, and anything but an object is malformed.
    Json reply = Json::parse(body, nullptr, false);
    if (reply.is_discarded()) reply = Json::parse(GbkToUtf8(body, false), nullptr, false);
    if (!reply.is_object()) Malformed();
    return reply;
}

template <typename Send>
Json Exchange(Send send) {
    // Only HttpError is mapped to a failure text; a reply that is not a JSON object raises through
    // Malformed.
    platform::HttpResponse response;
    try {
        response = send();
    } catch (const platform::HttpError& error) {
        throw KalvimorError(MemberServiceFailureText(error));
    }
    return ParseObject(response.body);
}

const Json& Member(const Json& object, const char* name) {
    // A missing name, or a non-object parent, yields a shared null, so lookups can be chained;
    // ToVariant turns that null into an empty Variant.
    static const Json none;
    if (!object.is_object()) return none;
    const auto found = object.find(name);
    return found == object.end() ? none : *found;
}

platform::Variant ToVariant(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::number_integer: return value.get<std::int64_t>();
        // An unsigned number above the int64 maximum becomes a double rather than wrapping.
        case Json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(number);
            return static_cast<double>(number);
        }
        case Json::value_t::number_float: return value.get<double>();
        case Json::value_t::string: return value.get<std::string>();
        case Json::value_t::object:
        // Objects and arrays are kept as their JSON text.
        case Json::value_t::array: return value.dump();
        default: return {};
    }
}

std::string TextOf(const Json& value) { return platform::VariantToText(ToVariant(value)); }

// Compared as text, so a numeric code and a string code both match.
bool IsSuccess(const Json& reply) { return TextOf(Member(reply, "code")) == kKalvimorSuccessCode; }

// A non-negative whole number, given as a number or as its text.
std::int64_t CountOf(const Json& value) {
    // An unsigned value above the int64 maximum is malformed.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) Malformed();
        return static_cast<std::int64_t>(number);
    }
    std::optional<std::int64_t> number;
    if (value.is_number_integer()) number = value.get<std::int64_t>();
    if (value.is_string()) number = TryStrToInt64(Trim(value.get<std::string>()));
    // Floats, nulls, untrimmed junk and negative values all leave this empty or negative and end
    // as malformed.
    if (!number || *number < 0) Malformed();
    return *number;
}

// The hash the card-swipe dialog's is compared with; no hash for no password.
platform::Variant PasswordHash(const Json& value) {
    // Hashes the GBK bytes of the password text.
    const std::string text = TextOf(value);
    if (text.empty()) return {};
    return Md5Hex(ToWire(text));
}

// One row of a packet, each value normalised to its field.
class RowBuilder {
public:
    // Every field starts as an empty Variant, so unset fields stay empty. The builder keeps a
    // reference to the packet, which must outlive it, and Append moves the values out, so each
    // builder makes one row.
    explicit RowBuilder(const platform::DataPacket& packet) : packet_(packet), values_(packet.fields.size()) {}

    void Set(const char* field, const platform::Variant& value) {
        const int index = packet_.FieldIndex(field);
        // An unknown field raises KalvimorError, which the public calls catch.
        if (index < 0) throw KalvimorError(std::string("no field ") + field);
        values_[static_cast<std::size_t>(index)] =
            platform::NormalizeValue(packet_.fields[static_cast<std::size_t>(index)], value);
    }
    void Append(platform::DataPacket& packet) {
        platform::PacketRow row;
        row.values = std::move(values_);
        packet.rows.push_back(std::move(row));
    }

private:
    const platform::DataPacket& packet_;
    std::vector<platform::Variant> values_;
};

void SetMemberFields(RowBuilder& row, const Json& member, bool passwordFromMember) {
    // An empty or non-object member sets nothing, leaving those fields empty.
    if (!member.is_object() || member.empty()) return;
    for (const char* name : {"member_id", "realname", "username", "mobile", "email", "birthday", "reg_date", "tel"})
        row.Set(name, ToVariant(Member(member, name)));
    const std::string gender = TextOf(Member(member, "gender"));
    // Only "1" and "0" are mapped; any other gender leaves the field empty.
    if (gender == "1") row.Set("gender", "女");
    if (gender == "0") row.Set("gender", "男");
    // In mobile or e-mail mode the password hash comes from the member; otherwise FillCards takes
    // it from each card.
    if (passwordFromMember) row.Set("password", PasswordHash(Member(member, "password")));
}

void FillCards(const Json& reply, bool mobileOrEmail, platform::DataPacket& packet) {
    // A failed code or a missing total gives no rows at all.
    if (!IsSuccess(reply)) return;
    const auto total = reply.find("total");
    if (total == reply.end()) return;
    const std::int64_t count = CountOf(*total);
    const Json& member = Member(reply, "member");
    // A total of zero still gives one row with the member's fields and no card fields.
    if (count == 0) {
        RowBuilder row(packet);
        SetMemberFields(row, member, mobileOrEmail);
        row.Append(packet);
        return;
    }
    // A total beyond the cards sent is a broken reply, not a licence to read past them.
    const Json& cards = Member(reply, "data");
    // Cards beyond the total are ignored: a total of 2 with three cards gives two rows.
    if (!cards.is_array() || static_cast<std::uint64_t>(count) > cards.size()) Malformed();
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const Json& card = cards[i];
        if (!card.is_object()) Malformed();
        RowBuilder row(packet);
        SetMemberFields(row, member, mobileOrEmail);
        row.Set("card_no", ToVariant(Member(card, "card_no")));
        row.Set("user_point", ToVariant(Member(card, "user_point")));
        row.Set("user_status", ToVariant(Member(card, "user_status")));
        row.Set("user_balance", ToVariant(Member(card, "user_balance")));
        row.Set("memberType", ToVariant(Member(card, "user_rank")));
        row.Set("MemberTypeName", ToVariant(Member(card, "user_rank_name")));
        if (!mobileOrEmail) row.Set("password", PasswordHash(Member(card, "user_password")));
        row.Append(packet);
    }
}

// CNAME by UserCode from the caller's users dataset; empty when it has neither column.
class UserNames {
public:
    // Either index is -1 when its column is missing, and Find then returns empty.
    explicit UserNames(const platform::DataPacket& users)
        : users_(users), code_(users.FieldIndex("UserCode")), name_(users.FieldIndex("CNAME")) {}

    // A linear scan returning the first row whose UserCode text matches; rows too short for either
    // column are skipped.
    std::string Find(const std::string& userCode) const {
        if (code_ < 0 || name_ < 0) return {};
        const auto code = static_cast<std::size_t>(code_);
        const auto name = static_cast<std::size_t>(name_);
        for (const platform::PacketRow& row : users_.rows)
            if (code < row.values.size() && name < row.values.size() &&
                platform::VariantToText(row.values[code]) == userCode)
                return platform::VariantToText(row.values[name]);
        return {};
    }

private:
    const platform::DataPacket& users_;
    int code_;
    int name_;
};

// Text as "yyyy-mm-dd hh:nn:ss"; a whole number is taken as a Unix timestamp.
platform::Variant HistoryTime(const Json& value) {
    // Non-numbers pass through, so text times are kept as sent.
    if (!value.is_number()) return ToVariant(value);
    // Seconds up to the end of year 9999, the last day a date can hold.
    constexpr std::int64_t kLastSecond = 253402300799;
    const platform::Variant number = ToVariant(value);
    // A float gives a non-integer Variant and is malformed, as is any second outside about ±year
    // 9999.
    if (!number.IsInt() || number.GetInt() < -kLastSecond || number.GetInt() > kLastSecond) Malformed();
    return UnixToDateTime(number.GetInt());
}

// Every history field is set; CNAME is empty when the employee code is not among the users.
void AppendHistoryRow(const Json& item, const UserNames& users, platform::DataPacket& packet) {
    if (!item.is_object()) Malformed();
    RowBuilder row(packet);
    for (const char* name : {"card_no", "type", "saving_add", "saving_sub", "saving_reward", "point_add",
                             "point_sub", "bank_amount"})
        row.Set(name, ToVariant(Member(item, name)));
    row.Set("time", HistoryTime(Member(item, "time")));
    const std::string employee = TextOf(Member(item, "emp_no"));
    row.Set("UserCode", employee);
    row.Set("CNAME", users.Find(employee));
    row.Append(packet);
}

// Ceiling division with at least one page: 51 rows at 25 per page gives 2+1 = 3 pages, and 0 rows
// gives 1.
std::int64_t PagesFor(std::int64_t rows) {
    const std::int64_t pages = rows / kKalvimorHistoryPageSize + (rows % kKalvimorHistoryPageSize != 0 ? 1 : 0);
    return pages < 1 ? 1 : pages;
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

// Only the first '|' splits: "A|B|C" gives merchant "A" and store "B|C". The merchant part is not
// trimmed.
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
    // Any 11-character key is treated as a mobile number, even if it is a card number.
    return Utf8Length(key) == 11 || key.find('@') != std::string::npos;
}

// HTTP settings and both ids are read once here; later changes to them need a new client.
TKalvimor_ZKQ::TKalvimor_ZKQ() : httpSettings_(ReadMemberHttpSettings(kKalvimorSettingsSection)) {
    SplitMemberCommercial(_MemberCommercial_ZKQ, sbsId_, storeId_);
}

TKalvimor_ZKQ::~TKalvimor_ZKQ() = default;

platform::THttpClient& TKalvimor_ZKQ::Http() {
    // Made at the first request and reused after that.
    if (!http_) http_ = std::make_unique<platform::THttpClient>(httpSettings_);
    return *http_;
}

platform::DataPacket TKalvimor_ZKQ::GetCardInfo(const std::string& key, const std::string& password) {
    platform::DataPacket packet = KalvimorCardPacket();
    const std::string base = _MemberSysSoapURL_ZKQ;
    // With no base address no request is made and the empty packet is returned.
    if (base.empty()) return packet;
    try {
        // The key is sent as "mobile" whatever its kind. An empty password goes as an empty value,
        // because SetEncrypt returns empty.
        const std::vector<std::string> values = {ToWire(sbsId_), ToWire(key),
                                                 SetEncrypt(_MemberPassWordKey_ZKQ, password), Timestamp()};
        const platform::HttpFields fields = {{"sbs_id", values[0]},
                                             {"mobile", values[1]},
                                             {"password", values[2]},
                                             {"t", values[3]},
                                             {"sign", Sign(values)}};
        const Json reply = Exchange([&] { return Http().PostForm(base + kKalvimorCardListMethod, fields); });
        FillCards(reply, SearchType(key), packet);
    } catch (const std::exception&) {
        // Whatever went wrong, the caller sees no cards.
        return KalvimorCardPacket();
    }
    return packet;
}

std::string TKalvimor_ZKQ::MemberInterface(const std::string& lines, const std::string& method) {
    const std::string base = _MemberSysSoapURL_ZKQ;
    if (base.empty()) throw KalvimorError(kMemberServiceNoAddressText);
    platform::HttpFields fields;
    std::vector<std::string> values;
    // Empty lines are skipped. A line without '=' sends the whole line as the name with an empty
    // value, and that empty value is still signed.
    for (const std::string& line : SplitLines(lines)) {
        if (line.empty()) continue;
        const auto eq = line.find('=');
        std::string value = eq == std::string::npos ? std::string() : ToWire(line.substr(eq + 1));
        fields.push_back({ToWire(line.substr(0, eq)), value});
        values.push_back(std::move(value));
    }
    fields.push_back({"sign", Sign(values)});
    const Json reply = Exchange([&] { return Http().PostForm(base + method, fields); });
    // Code and result are joined with no separator: "0" and "ok" give "0ok".
    return TextOf(Member(reply, "code")) + TextOf(Member(reply, "result"));
}

platform::DataPacket TKalvimor_ZKQ::GetStoredConsumeData(const std::string& cardNo, const std::string& type,
                                                         const std::string& startDate, const std::string& endDate,
                                                         const platform::DataPacket& users) {
    platform::DataPacket packet = KalvimorHistoryPacket();
    const std::string base = _MemberSysSoapURL_ZKQ;
    if (base.empty()) return packet;
    try {
        const UserNames names(users);
        // Starts at one page and is reset from the first reply's count; a missing count means a
        // single page.
        std::int64_t pages = 1;
        for (std::int64_t page = 1; page <= pages; ++page) {
            const std::pair<const char*, std::string> query[] = {
                {"sbs_id", ToWire(sbsId_)},   {"card_no", ToWire(cardNo)},     {"type", ToWire(type)},
                {"sdate", ToWire(startDate)}, {"edate", ToWire(endDate)},      {"page", std::to_string(page)},
                {"t", Timestamp()}};
            // Each value escaped in the address; the signature is over the values themselves.
            std::string url = base + kKalvimorHistoryMethod;
            std::vector<std::string> values;
            char separator = '?';
            for (const auto& [name, value] : query) {
                url += separator;
                url += name;
                url += '=';
                // Each value is percent-encoded in the address, while the unencoded GBK value is
                // kept for the signature.
                url += platform::PercentEncode(value);
                separator = '&';
                values.push_back(value);
            }
            url += "&sign=" + Sign(values);
            const Json reply = Exchange([&] { return Http().Get(url); });
            if (page == 1) {
                const auto count = reply.find("count");
                pages = PagesFor(count == reply.end() ? 0 : CountOf(*count));
            }
            // A failed page is skipped, but later pages are still requested.
            if (!IsSuccess(reply)) continue;
            const Json& rows = Member(reply, "data");
            // An empty page ends the history, whatever the count promised.
            if (rows.is_null() || (rows.is_array() && rows.empty())) break;
            if (!rows.is_array()) Malformed();
            for (const Json& item : rows) AppendHistoryRow(item, names, packet);
        }
    } catch (const std::exception&) {
        // Any failure on any page discards the rows of earlier pages too.
        return KalvimorHistoryPacket();
    }
    return packet;
}

bool TKalvimor_ZKQ::SearchType(const std::string& key) const { return IsMobileOrEmailKey(key); }

std::string TKalvimor_ZKQ::SetEncrypt(const std::string& key, const std::string& text) const {
    // Either input empty gives empty; otherwise both are converted to GBK before RC4, and the
    // bytes are written as lower-case hex.
    if (key.empty() || text.empty()) return {};
    return LowerHex(Rc4(ToWire(key), ToWire(text)));
}

// An empty function puts the real client back.
void SetKalvimorFactory(std::function<std::unique_ptr<IKalvimor_ZKQ>()> factory) { Factory() = std::move(factory); }

std::unique_ptr<IKalvimor_ZKQ> NewKalvimor_ZKQ() {
    if (const auto& factory = Factory()) return factory();
    return std::make_unique<TKalvimor_ZKQ>();
}

}  // namespace qor
