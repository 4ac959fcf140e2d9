/*
 * Builds, signs and posts three form requests to a remote platform over HTTP, and takes the
 * address, platform id and signing key from an INI file beside the program. Each public operation
 * passes its named values to Request. Request adds a timestamp and a fresh nonce, collects the
 * values marked for signing plus the key, sorts them by the operation's rule, joins them with '&',
 * and sends their MD5 hex as the signature field. The show-list reply is also appended to a daily
 * log. A process-wide factory, guarded by a mutex, lets callers swap in another IMemberPoint.
 */
#include "MemberPoint.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "Clock.h"
#include "Digest.h"
#include "FormatUtils.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TextCodec.h"

namespace qor {

namespace {

constexpr const char* kSettingsFile = "QORSubsidy.ini";
constexpr const char* kSection = "Platform";
// The system's short date and long time, as the rest of the system writes them.
constexpr const char* kLogStampFormat = "yyyy-mm-dd hh:nn:ss";

// The platform's string-list sort: without regard to case; values equal but
// for case keep the order they were added in.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    // Only ASCII A–Z are folded; every other byte, including each byte of a multibyte character,
    // compares by its unsigned value. So "b" and "A" compare as 'b' (98) against 'a' (97), and "A"
    // sorts first.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
        return lower(x) < lower(y);
    });
}

// The values are signed without their names. For {"a","B"} the ordinal sort gives "B&a", since 'B'
// is 66 and 'a' is 97, while the case-free sort gives "a&B". Swapping the two orders for an
// operation changes its signature.
std::string Signature(std::vector<std::string> values, bool ordinal) {
    if (ordinal)
        std::sort(values.begin(), values.end());  // char_traits compares bytes as unsigned
    else
        std::stable_sort(values.begin(), values.end(), LessIgnoringCase);
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) joined += '&';
        joined += values[i];
    }
    return Md5Hex(joined);
}

// Writes one file per day, named by the date, with one GBK line per reply ended by CRLF. A failed
// directory creation is ignored here and only shows up when the stream cannot write.
void AppendShowListLog(const std::string& reply) {
    const DateTime now = Now();
    const std::filesystem::path dir = std::filesystem::path(ProgramDir()) / "log";
    const std::filesystem::path file = dir / ("log_" + FormatDateTime("yyyymmdd", now) + ".txt");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out) out << Utf8ToGbk(FormatDateTime(kLogStampFormat, now) + " " + reply, false) << "\r\n";
    // The flush comes before the check so that a write failure still held in the buffer reaches
    // the stream state and raises Error.
    out.flush();
    if (!out) throw Error("无法写入文件 \"" + file.string() + "\"");
}

// Both statics are built on first use, so the factory can be set or read before or after other
// static initialisation.
std::mutex& FactoryMutex() {
    static std::mutex m;
    return m;
}

std::function<std::shared_ptr<IMemberPoint>()>& Factory() {
    static std::function<std::shared_ptr<IMemberPoint>()> factory;
    return factory;
}

}  // namespace

std::string DefaultMemberPointAddress(const std::string& host) { return "http://" + host + ":12764/dolvex/show/"; }

MemberPointSettings ReadMemberPointSettings(const std::string& fileName) {
    TIniFile ini(fileName);
    MemberPointSettings settings;
    settings.baseAddress = Trim(ini.ReadString(kSection, "BaseAddress", ""));
    if (settings.baseAddress.empty()) {
        std::string host = Trim(ini.ReadString(kSection, "Host", ""));
        if (!host.empty()) settings.baseAddress = DefaultMemberPointAddress(host);
    }
    if (!settings.baseAddress.empty() && settings.baseAddress.back() != '/') settings.baseAddress += '/';
    settings.platformId = Trim(ini.ReadString(kSection, "PlatformId", ""));
    settings.signingKey = Trim(ini.ReadString(kSection, "SigningKey", ""));
    return settings;
}

MemberPointSettings ReadMemberPointSettings() { return ReadMemberPointSettings(BesideProgram(kSettingsFile)); }

std::string NewNonce() {
    std::array<unsigned char, 16> bytes{};
    try {
        std::random_device random;
        // Each draw supplies four bytes, lowest first. A random_device that cannot be opened or
        // read throws, and that is turned into the Error below.
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            unsigned int word = random();
            for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
        }
    } catch (const std::exception&) {
        throw Error("随机数生成错误!");
    }
    // A version 4 UUID: random apart from its version and variant bits.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 become binary 10, the UUID variant.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // Sixteen bytes give 32 hex digits with no dashes.
    return LowerHex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

TMemberPoint::TMemberPoint() : TMemberPoint(ReadMemberPointSettings()) {}

// http_ is built from settings_.http, which works only because settings_ is declared before http_.
TMemberPoint::TMemberPoint(MemberPointSettings settings, NonceSource nonce)
    : settings_(std::move(settings)), nonce_(nonce ? std::move(nonce) : NonceSource(&NewNonce)), http_(settings_.http) {}

TMemberPoint::~TMemberPoint() = default;

// platform_id is signed but show_name is not. The form goes as UTF-8, and the reply is logged
// before it is returned, so a log failure raises after the request already went through.
std::string TMemberPoint::GetShowList(const std::string& showName) {
    std::string reply = Request("get_show_list",
                                {{"platform_id", settings_.platformId, true}, {"show_name", showName, false}},
                                SortOrder::IgnoreCase, true);
    AppendShowListLog(reply);
    return reply;
}

// This is the only operation whose signature uses the ordinal sort; its values go in GBK.
std::string TMemberPoint::SaveOrder(const std::string& mobile, const std::string& sourceOrderId,
                                    const std::string& sourceOrderList) {
    return Request("save_order",
                   {{"platform_id", settings_.platformId, true},
                    {"mobile", mobile, true},
                    {"source_order_id", sourceOrderId, true},
                    {"source_order_list", sourceOrderList, true}},
                   SortOrder::Ordinal, false);
}

std::string TMemberPoint::CancelOrder(const std::string& mobile, const std::string& sourceOrderId) {
    return Request("cancel_order",
                   {{"platform_id", settings_.platformId, true},
                    {"mobile", mobile, true},
                    {"source_order_id", sourceOrderId, true}},
                   SortOrder::IgnoreCase, false);
}

std::string TMemberPoint::Request(const std::string& operation, const std::vector<Value>& values, SortOrder order,
                                  bool utf8) {
    // Clearing first keeps fields from an earlier request out of this one, even when a setting
    // check below throws.
    fields_.clear();
    if (settings_.baseAddress.empty())
        throw Error("未设置政府补贴平台的地址 (QORSubsidy.ini [Platform] BaseAddress 或 Host)!");
    if (settings_.platformId.empty() || settings_.signingKey.empty())
        throw Error("未设置政府补贴平台的编号或签名密钥 (QORSubsidy.ini [Platform] PlatformId, SigningKey)!");

    // timestamp and nonce come after the caller's values in form order, and both are signed.
    std::vector<Value> all = values;
    all.push_back({"timestamp", std::to_string(UnixTimestamp(Now())), true});
    all.push_back({"nonce", nonce_(), true});

    std::vector<std::string> signedValues;
    for (const Value& value : all) {
        if (value.sign) signedValues.push_back(value.text);
        // An empty field is not sent, though its value is still signed.
        if (!value.text.empty()) fields_.push_back({value.name, utf8 ? value.text : Utf8ToGbk(value.text)});
    }
    // The key joins the signed values before sorting, so it takes its sorted place in the joined
    // text but is never added as a form field.
    signedValues.push_back(settings_.signingKey);
    fields_.push_back({"signature", Signature(std::move(signedValues), order == SortOrder::Ordinal)});

    platform::HttpResponse response = http_.PostForm(settings_.baseAddress + operation, fields_);
    // The reply as the system code page can hold it.
    return GbkToUtf8(Utf8ToGbk(response.body, false));
}

// The factory is copied under the lock and called outside it, so constructing a member point never
// holds the mutex, and a factory that calls SetMemberPointFactory cannot deadlock.
std::shared_ptr<IMemberPoint> CreateMemberPoint() {
    std::function<std::shared_ptr<IMemberPoint>()> factory;
    {
        std::lock_guard lock(FactoryMutex());
        factory = Factory();
    }
    return factory ? factory() : std::make_shared<TMemberPoint>();
}

void SetMemberPointFactory(std::function<std::shared_ptr<IMemberPoint>()> factory) {
    std::lock_guard lock(FactoryMutex());
    Factory() = std::move(factory);
}

}  // namespace qor
