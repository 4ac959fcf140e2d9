#pragma once
// The link of a performance to a show of the government-subsidy platform:
// the platform's show list read into two tables, and the chosen show with its
// price items written to QOR_PRODUCT_XV and qor_xv_price through the pipe.
// The form TfrmSelectGovtSubsidy shows it; everything it decides is here.

#include <functional>
#include <memory>
#include <string>

#include "ClientDataSet.h"

namespace qor {

class IMemberPoint;

// Texts of the link, shown in the platform's plain message box.
inline constexpr const char* kSubsidyNoLinkText = "无";
inline constexpr const char* kSubsidyAskCaption = "提示";
inline constexpr const char* kSubsidyAskText = "是否选择补贴项目:";
inline constexpr const char* kSubsidyTakenText = "此补贴项目已被 \"%s\" 所选择，请另先一个！";
inline constexpr const char* kSubsidySavedText = "数据保存成功！";
inline constexpr const char* kSubsidyNotSavedText = "保存数据失败！";

// The show table (SHOW_NAME, SHOW_TIME, SHOW_PLACE, SHOW_ID) and the price
// table (SHOW_ID, SHOWPRICEID, ORIGINALPRICE, DISCOUNTPRICE, SALEPRICE,
// GETSCORE, SALEDESC), created empty.
void CreateGovtShowTables(platform::TClientDataSet& shows, platform::TClientDataSet& prices);

// Empties both tables and fills them from the platform's reply. The reply is
// outside input: anything but an object with status "1" (text or number)
// leaves both empty; a show without a text id of at most 36 characters is
// left out with its prices, a price item without a text id is left out, a
// value of the wrong type is stored as null, a time that does not read as one
// as null.
void SearchGovtProduct(const std::string& replyText, platform::TClientDataSet& shows,
                       platform::TClientDataSet& prices);

class TGovtSubsidyLink {
public:
    // `context` answers the operator context text afresh for each call.
    TGovtSubsidyLink(std::function<std::string()> context, std::shared_ptr<IMemberPoint> memberPoint);

    void SetProductCode(const std::string& code) { productCode_ = code; }
    void SetProductName(const std::string& name) { productName_ = name; }
    const std::string& ProductCode() const { return productCode_; }
    const std::string& ProductName() const { return productName_; }

    // The linked show's name, "无" without a link.
    std::string GetCurrentProductSubsidy();
    // "搜索": the platform's list for the text as typed.
    void Search(const std::string& showName);
    // "选择" is offered exactly while the show table has rows.
    bool CanSelect() const { return shows_.Active() && !shows_.IsEmpty(); }
    // "选择" for the show under the cursor: asks, refuses a show linked to any
    // performance, else replaces this performance's link and price items.
    // Answers the name now linked, or empty when nothing was linked.
    std::string Select();

    platform::TClientDataSet& Shows() { return shows_; }
    platform::TClientDataSet& Prices() { return prices_; }

private:
    bool Store(const std::string& context);

    std::function<std::string()> context_;
    std::shared_ptr<IMemberPoint> memberPoint_;
    std::string productCode_, productName_;
    platform::TClientDataSet shows_{"cdsShow"}, prices_{"cdsPrice"};
};

}  // namespace qor
