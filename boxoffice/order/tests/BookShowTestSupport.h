/*
 * Implements the booking dialog's controls over public fields: each getter returns a field the
 * test assigns beforehand, and each setter stores into one. A test sets up the dialog by
 * assignment and then reads back what the booking module wrote. Defaults give the 普通票 sale class,
 * on-site fetch and a fail time far ahead.
 */
#pragma once
// The booking dialog's controls as the booking module's tests set them.

#include <string>

#include "CDTicketOfficeBookShow.h"

namespace qor::testing {

class BookControls : public IBookShowControls {
public:
    std::string SaleClassText() const override { return saleClassText; }
    void SetSaleClassKey(const std::string& key) override { saleClassKey = key; }
    std::string MemberSearchText() const override { return searchText; }
    std::string MemberSearchIndex() const override { return searchIndex; }
    void SetValidMemberText(const std::string& text) override { validMemberText = text; }
    void CloseDialog() override { ++closed; }
    std::string ClientName() const override { return clientName; }
    std::string FetchWayKey() const override { return fetchWay; }
    std::string FailTimeText() const override { return failTime; }
    bool MemberBooking() const override { return memberBooking; }
    // Writes the same field MemberBooking returns, so the module reads back its own setting.
    void SetMemberBooking(bool on) override { memberBooking = on; }

    std::string saleClassText = "普通票", saleClassKey, searchText, searchIndex, validMemberText;
    std::string clientName, fetchWay = kFetchOnSite, failTime = "2099-12-31 23:59:59";
    bool memberBooking = false;
    int closed = 0;
};

}  // namespace qor::testing
