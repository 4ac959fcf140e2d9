#pragma once
// Client of the government-subsidy platform (unit uMemberPoint): three signed
// form posts, "get_show_list", "save_order" and "cancel_order".
//
// Texts are UTF-8 in memory. On the wire "get_show_list" goes as UTF-8, the
// other two in GBK, the platform's expectation for them; the signature is
// always taken over UTF-8. A reply comes back as UTF-8 limited to what GBK can
// hold (other characters become '?'), and each show list is logged in GBK to
// "log/log_yyyymmdd.txt" beside the program.
//
// Settings: "QORSubsidy.ini" beside the program, written by the platform's
// operator only (mode 0600, it holds the signing key):
//   [Platform]
//   BaseAddress=http://host:12764/dolvex/show/   the operation name is appended
//   Host=host        used only without BaseAddress, for the default address
//   PlatformId=...   sent as platform_id and signed
//   SigningKey=...   signed, never sent, logged or shown

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HttpClient.h"

namespace qor {

struct MemberPointSettings {
    std::string baseAddress;
    std::string platformId;
    std::string signingKey;
    platform::HttpSettings http;
};

// "http://" + host + ":12764/dolvex/show/".
std::string DefaultMemberPointAddress(const std::string& host);
// A missing file or key reads as empty; a base address gets its final "/".
MemberPointSettings ReadMemberPointSettings(const std::string& fileName);
MemberPointSettings ReadMemberPointSettings();  // "QORSubsidy.ini" beside the program

// A random UUID as 32 lower-case hexadecimal digits; raises Error
// "随机数生成错误!" when no random numbers can be had.
std::string NewNonce();

class IMemberPoint {
public:
    static constexpr const char* IID = "{24105A26-7707-4F1D-9883-DF3F9DFE9EEF}";
    virtual ~IMemberPoint() = default;

    // Each returns the platform's reply text (JSON with status, msg, data).
    virtual std::string GetShowList(const std::string& showName) = 0;
    virtual std::string SaveOrder(const std::string& mobile, const std::string& sourceOrderId,
                                  const std::string& sourceOrderList) = 0;
    virtual std::string CancelOrder(const std::string& mobile, const std::string& sourceOrderId) = 0;
};

using NonceSource = std::function<std::string()>;

// Nothing is caught: a missing setting raises Error before anything is sent,
// HTTP failures raise platform::HttpError, a value without a GBK form
// CodecError, a log that cannot be written Error (after the reply came).
class TMemberPoint : public IMemberPoint {
public:
    // Settings from the file beside the program, read once.
    TMemberPoint();
    // Tests give the settings and the nonces; an empty source uses NewNonce.
    explicit TMemberPoint(MemberPointSettings settings, NonceSource nonce = {});
    ~TMemberPoint() override;

    std::string GetShowList(const std::string& showName) override;
    std::string SaveOrder(const std::string& mobile, const std::string& sourceOrderId,
                          const std::string& sourceOrderList) override;
    std::string CancelOrder(const std::string& mobile, const std::string& sourceOrderId) override;

private:
    enum class SortOrder { IgnoreCase, Ordinal };
    struct Value {
        const char* name;
        std::string text;
        bool sign;
    };
    // The fields before timestamp and nonce, in form order.
    std::string Request(const std::string& operation, const std::vector<Value>& values, SortOrder order, bool utf8);

    MemberPointSettings settings_;
    NonceSource nonce_;
    platform::THttpClient http_;
    platform::HttpFields fields_;  // the form list, cleared at every request
};

// What callers create: a TMemberPoint unless a test put its own factory in.
std::shared_ptr<IMemberPoint> CreateMemberPoint();
// An empty function restores TMemberPoint.
void SetMemberPointFactory(std::function<std::shared_ptr<IMemberPoint>()> factory);

}  // namespace qor
