#pragma once
// Client of the Kalvimor loyalty service (member connection mode "H"): signed
// form posts and GETs with JSON replies. Every request is signed with the MD5
// of its values in the order sent, then the service key; the card password
// goes RC4-enciphered under that key. Values are signed and sent in GBK.
// Nothing here logs, and no failure text holds a password, hash, key or body.

#include <functional>
#include <memory>
#include <string>

#include "DataPacket.h"
#include "HttpClient.h"
#include "QORError.h"

namespace qor {

// A failed request to the loyalty service (network, HTTP status, reply).
class KalvimorError : public Error {
public:
    using Error::Error;
};

// Operations, appended to the base address as they stand.
inline constexpr const char* kKalvimorCardListMethod = "get_card_list";
inline constexpr const char* kKalvimorHistoryMethod = "view_invoice";
// History rows a page of "view_invoice" holds.
inline constexpr int kKalvimorHistoryPageSize = 25;

// Width of the card dataset's `password` field: it holds a 32-digit MD5 hash
// (a width of 12 would cut it).
inline constexpr int kKalvimorPasswordWidth = 32;

// The card dataset of "get_card_list" without rows: its 16 fields in order.
platform::DataPacket KalvimorCardPacket();
// The history dataset of "view_invoice" without rows: its 11 fields in order.
platform::DataPacket KalvimorHistoryPacket();

class IKalvimor_ZKQ {
public:
    virtual ~IKalvimor_ZKQ() = default;

    // Merchant and store id, taken from _MemberCommercial_ZKQ when the client was made.
    virtual const std::string& sbs_id() const = 0;
    virtual const std::string& store_id() const = 0;

    // The member's cards found by mobile number, e-mail address or card
    // number (`key`), checked with the card password; the empty card packet
    // on any failure.
    virtual platform::DataPacket GetCardInfo(const std::string& key, const std::string& password) = 0;
    // Posts name=value lines (CR LF separated) as `method`; the reply's code
    // and result as one text. Failures are raised.
    virtual std::string MemberInterface(const std::string& lines, const std::string& method) = 0;
    // A card's history between two dates; `users` gives CNAME by UserCode.
    // The empty history packet on any failure.
    virtual platform::DataPacket GetStoredConsumeData(const std::string& cardNo, const std::string& type,
                                                      const std::string& startDate, const std::string& endDate,
                                                      const platform::DataPacket& users) = 0;
    // True for a mobile number (11 characters) or an e-mail address (holds "@").
    virtual bool SearchType(const std::string& key) const = 0;
    // RC4 of `text` under `key` as lower-case hex; empty when either is empty.
    virtual std::string SetEncrypt(const std::string& key, const std::string& text) const = 0;
};

// The base address (_MemberSysSoapURL_ZKQ) and the service key
// (_MemberPassWordKey_ZKQ) are read at each call; the ids and the HTTP
// settings ([KALVIMOR] of "QORZKQCLIENT.LIC") when the client is made.
class TKalvimor_ZKQ : public IKalvimor_ZKQ {
public:
    TKalvimor_ZKQ();
    ~TKalvimor_ZKQ() override;
    TKalvimor_ZKQ(const TKalvimor_ZKQ&) = delete;
    TKalvimor_ZKQ& operator=(const TKalvimor_ZKQ&) = delete;

    const std::string& sbs_id() const override { return sbsId_; }
    const std::string& store_id() const override { return storeId_; }

    platform::DataPacket GetCardInfo(const std::string& key, const std::string& password) override;
    std::string MemberInterface(const std::string& lines, const std::string& method) override;
    platform::DataPacket GetStoredConsumeData(const std::string& cardNo, const std::string& type,
                                              const std::string& startDate, const std::string& endDate,
                                              const platform::DataPacket& users) override;
    bool SearchType(const std::string& key) const override;
    std::string SetEncrypt(const std::string& key, const std::string& text) const override;

private:
    platform::THttpClient& Http();

    std::string sbsId_;
    std::string storeId_;
    platform::HttpSettings httpSettings_;
    std::unique_ptr<platform::THttpClient> http_;  // made at the first request
};

// The merchant id before the first "|" and the store id after it (trimmed);
// without a "|" the merchant id is empty and the store id the whole setting.
void SplitMemberCommercial(const std::string& commercial, std::string& sbsId, std::string& storeId);
// The key-kind rule of SearchType, for whoever needs it without a client.
bool IsMobileOrEmailKey(const std::string& key);

// Tests put their factory here; an empty function puts TKalvimor_ZKQ back.
void SetKalvimorFactory(std::function<std::unique_ptr<IKalvimor_ZKQ>()> factory);
std::unique_ptr<IKalvimor_ZKQ> NewKalvimor_ZKQ();

}  // namespace qor
