#pragma once
// Client of the Kalvimor loyalty service (member connection mode "H"). The
// HTTP requests are plugged in through SetKalvimorFactory; until they are,
// the default client behaves as a service that cannot be reached.

#include <functional>
#include <memory>
#include <string>

#include "DataPacket.h"
#include "QORError.h"

namespace qor {

// A failed request to the loyalty service (network, HTTP status, reply).
class KalvimorError : public Error {
public:
    using Error::Error;
};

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

// The client of the process while no HTTP client is plugged in: the ids and
// the key kind are worked out, every request fails as unreachable.
class TKalvimor_ZKQ : public IKalvimor_ZKQ {
public:
    TKalvimor_ZKQ();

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
    std::string sbsId_;
    std::string storeId_;
};

// The merchant id before the first "|" and the store id after it (trimmed);
// without a "|" the merchant id is empty and the store id the whole setting.
void SplitMemberCommercial(const std::string& commercial, std::string& sbsId, std::string& storeId);
// The key-kind rule of SearchType, for whoever needs it without a client.
bool IsMobileOrEmailKey(const std::string& key);

// Tests and the HTTP client put their factory here; an empty function puts
// TKalvimor_ZKQ back.
void SetKalvimorFactory(std::function<std::unique_ptr<IKalvimor_ZKQ>()> factory);
std::unique_ptr<IKalvimor_ZKQ> NewKalvimor_ZKQ();

}  // namespace qor
