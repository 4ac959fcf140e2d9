#pragma once
// The customer info of an order ("顾客购票信息"): the buyer's identity,
// telephones, delivery way and address, invoice header and delivery comment,
// kept in the order's customer row and order head on the server, and the
// delivery note of the order. The form derives from this and supplies the
// printer choice and the printing package.

#include <optional>
#include <string>

#include "CADBPipe.h"
#include "Clock.h"
#include "QORClientDataSet.h"
#include "QORContext.h"

namespace qor {

struct TMemberInfoNodeData;

inline constexpr const char* kClientInfoRequiredText = "必填字段不能为空。";
inline constexpr const char* kClientInfoSaveFailedText = "保存失败";
// ClientType of an order with and without a member.
inline constexpr const char* kMemberClientType = "1";
inline constexpr const char* kOrdinaryClientType = "3";

class TTicketOfficeClientInfoData {
public:
    TTicketOfficeClientInfoData();
    virtual ~TTicketOfficeClientInfoData();
    TTicketOfficeClientInfoData(const TTicketOfficeClientInfoData&) = delete;
    TTicketOfficeClientInfoData& operator=(const TTicketOfficeClientInfoData&) = delete;

    void setContext(const std::string& text) { QORContext_.SetAsString(text); }
    std::string getContext() const { return QORContext_.AsString(); }

    // Handed over by the opener before the form is shown.
    std::string OrderCode;
    DateTime OrderCreateTime;
    std::string OrderFrom;
    double Receivables = 0;
    std::string ItemsInfo;
    DateTime ProductHappenTime;
    std::string ProductName;
    std::string PlaceName;
    // The member chosen in the sale dialog's member list, or none.
    const TMemberInfoNodeData* MemberNode = nullptr;
    // Taken from the sale module when the form is shown.
    std::string ProductCode;
    bool IsNewClientInfo = true;

    TQORClientDataSet cdsClientInfo{"cdsClientInfo"};
    TQORClientDataSet cdsIdentType{"cdsIdentType"};
    TQORClientDataSet cdsFetchWay{"cdsFetchWay"};
    TQORClientDataSet cdsShipping{"cdsShipping"};

    // The show: the lists, then the customer row.
    void FormShow();
    void PrepareClientInfoData();
    void IniCdsClientInfo();
    // -1 when no identity type has that name or the lookup fails.
    int GetMemberIdentTypeId(const std::string& typeName);
    bool DataValid() const;
    // True when both writes answered 1.
    bool UpdateClientInfo(const std::string& orderCode, const std::string& name, const std::string& identCode,
                          const std::string& tel, const std::string& cellPhone, const std::string& fetchWay,
                          const std::string& address, const std::string& invoiceHead, const std::string& comment,
                          int identTypeId);
    // "保存并打印"; true when the form closes.
    bool SaveAndPrint();
    void PrintDoc();
    // "配送单配置".
    void OpenShippingListSetup();

protected:
    // The platform's printer dialog: the chosen printer, none when cancelled.
    virtual std::optional<std::string> ChoosePrinter() = 0;
    // The printing package's two operations.
    virtual void PrintShippingList(const platform::DataPacket& packet, const std::string& printerName) = 0;
    virtual void ShippingListReportPrintSet(const platform::DataPacket* packet, const std::string& printerName) = 0;
    virtual void SetBusy(bool) {}

private:
    std::string NodeCode() const { return QORContext_.LoginNodeCode(); }

    TQORContext QORContext_;
    platform::TCADBPipe2 pipe_;
};

// The delivery note's items text: the title line (date "MM月DD日" and the
// performance name in 《》), then the levels with a price and seats, two to
// a line, each item followed by a blank; every line ends with CR LF.
std::string ShippingItemsText(platform::TClientDataSet& levels, DateTime happenTime, const std::string& productName);

}  // namespace qor
