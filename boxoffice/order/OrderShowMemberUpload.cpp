// The member sale reported to the member system after printing, in the form
// of the member connection mode.

#include <memory>
#include <string>
#include <vector>

#include "CDTicketOfficeOrderShow.h"
#include "Clock.h"
#include "CoreMemberSys_ZKQ.h"
#include "FormatUtils.h"
#include "OrderShowInternal.h"
#include "QORDialog.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using namespace order_show;
using platform::TClientDataSet;

namespace {

// A reply from the "H" upload counts as a success only when it begins with this code.
constexpr const char* kKalvimorSuccess = "A00006";

// The level rows with seats, in row order; the face sum over them. The
// level rows go back to their first row afterwards.
struct SoldLevels {
    // There is one line per level row whose seat amount is neither empty nor "0". Each line holds
    // the level, price, seats and total as text.
    std::vector<TTicketInfoRecord_MXLW> lines;
    // The sum is seats times price over the kept rows. For example, 2 seats at 180 and 1 seat at
    // 80 give 440.
    double faceSum = 0;
};

SoldLevels ReadSoldLevels(TClientDataSet& levels) {
    SoldLevels sold;
    for (levels.First(); !levels.Eof(); levels.Next()) {
        const std::string seats = levels.FieldByName("SEATAMOUNT").AsString();
        // The test is on the text, so a row is skipped only for empty text or exactly "0".
        if (seats.empty() || seats == "0") continue;
        sold.lines.push_back({levels.FieldByName("PRICELEVEL").AsString(), levels.FieldByName("PRICE").AsString(),
                              seats, levels.FieldByName("TOTALPRICE").AsString()});
        sold.faceSum += levels.FieldByName("SEATAMOUNT").AsFloat() * levels.FieldByName("PRICE").AsFloat();
    }
    // Rewinds the rows so that a later reader of the current row, such as ConsumeRecord's
    // discount, sees the first row.
    levels.First();
    return sold;
}

}  // namespace

// When a pay mode is picked, the field is looked up by its code, and a non-string result gives
// empty text. With none picked, the field comes from the brief list's current row, and an empty
// list gives empty text.
std::string TCDTicketOfficeOrderShow::CurrentPayModeField(const char* field) const {
    const TClientDataSet& modes = cdsPayModeBrief;
    const std::string code = Controls().PayModeCode();
    if (!code.empty()) {
        const platform::Variant value = modes.Lookup("PayModeCode", {platform::Variant(code)}, field);
        return value.IsString() ? value.GetString() : std::string();
    }
    return modes.IsEmpty() ? std::string() : modes.FieldByName(field).AsString();
}

// The connection mode picks the upload path: "Y" goes by server, "N" by SOAP, "H" by ByKVR. Any
// other value uploads nothing and reports failure.
bool TCDTicketOfficeOrderShow::SaveMemberSaleInfo() {
    if (ConnectJexByDB_ == "Y") return SaveMemberSaleInfo_ByServer();
    if (ConnectJexByDB_ == "N") return SaveMemberSaleInfo_BySoap();
    if (ConnectJexByDB_ == "H") return SaveMemberSaleInfo_ByKVR();
    return false;
}

bool TCDTicketOfficeOrderShow::SaveMemberSaleInfo_ByServer() {
    // Whether the upload asks for a printed note follows the IsPrintNote flag of the current pay
    // mode.
    const bool doPrint = CurrentPayModeField("IsPrintNote") == "Y";
    const std::string text =
        ServerConsumeText({MemberID_, UserCode_, ProductName_, HappenTime_, PlaceName_, SaleClassName_,
                           CurrentPayModeField("CName"), ProductOwnerGroup_});
    return Impl().SaveMemberSaleInfo_ByServer(cdsOrder.Data(), text, doPrint);
}

bool TCDTicketOfficeOrderShow::SaveMemberSaleInfo_BySoap() {
    const bool doPrint = CurrentPayModeField("IsPrintNote") == "Y";
    // The record's list holds the lines without owning them; they live here for the call.
    SoldLevels sold = ReadSoldLevels(cdsDiscount());
    TMemberInfoRecord_MXLW r = ConsumeRecord(sold.lines, sold.faceSum);
    return Impl().SaveMemberSaleInfo(r, doPrint);
}

// TicketList stores pointers into `lines`, so the caller's vector must stay alive and unresized
// while the record is used. The other fields come from the order row, the current discount row and
// the dialog.
TMemberInfoRecord_MXLW TCDTicketOfficeOrderShow::ConsumeRecord(std::vector<TTicketInfoRecord_MXLW>& lines,
                                                                double faceSum) {
    TClientDataSet& levels = cdsDiscount();
    TMemberInfoRecord_MXLW r;
    for (TTicketInfoRecord_MXLW& line : lines) r.TicketList.Add(&line);
    r.MC_Time = cdsOrder.FieldByName("CreateTime").AsString();
    // MC_PriceSum is the face-value sum of the sold levels, while MC_Cost is the order's
    // receivables as stored.
    r.MC_PriceSum = FloatToStr(faceSum);
    r.MC_Cost = cdsOrder.FieldByName("ReceiVables").AsString();
    r.MC_CostType = CurrentPayModeField("CName");
    r.MC_MemberID = std::to_string(MemberID_);
    // Uses the Discount of the discount rows' current row, which ReadSoldLevels leaves on the
    // first row; with no rows it is empty.
    r.MC_Discount = levels.IsEmpty() ? std::string() : levels.FieldByName("Discount").AsString();
    r.MC_bPost = "0";
    r.MC_Creater = UserCode_;
    r.MC_WareCode = cdsOrder.FieldByName("ProductCode").AsString();
    r.MC_WareName = ProductName_;
    r.MC_WareTime = HappenTime_;
    r.MC_PlaceName = PlaceName_;
    r.MC_OrderCode = cdsOrder.FieldByName("OrderCode").AsString();
    r.MC_OrderSource = "O";
    r.MC_SaleClassName = SaleClassName_;
    r.MC_InvoiceHead = cdsOrder.FieldByName("InvoiceHead").AsString();
    r.MC_ProduceGroup = ProductOwnerGroup_;
    return r;
}

bool TCDTicketOfficeOrderShow::SaveMemberSaleInfo_ByKVR() {
    const bool doPrint = CurrentPayModeField("IsPrintNote") == "Y";
    SoldLevels sold = ReadSoldLevels(cdsDiscount());
    TMemberInfoRecord_MXLW r = ConsumeRecord(sold.lines, sold.faceSum);
    // Address, name and mobile are filled in only when a member row is selected; otherwise they
    // keep ConsumeRecord's values.
    const TMemberInfoNodeData* row = SelectedMember();
    if (row) {
        r.MC_Address = row->Address;
        r.MC_UserName = row->Name;
        r.MC_PhoneNumber = row->Mobile;
    }
    r.MC_Isonecard = "N";
    // Texts are UTF-8 in memory already: the service's UTF-8 values go as they stand.
    std::vector<std::string> lines = ConsumeInfoPostLines(r, UnixTimestamp(Now()));
    const std::string reply = Impl().SaveMemberSaleInfo_ByKVR(lines, "ConsumeInfoPost", true, doPrint);
    // Only the success prefix counts. An empty reply fails silently; any other reply is shown to
    // the clerk and then fails.
    if (reply.starts_with(kKalvimorSuccess)) return true;
    if (!reply.empty()) platform::ShowPromptMessage(reply, platform::kCaptionPrompt);
    return false;
}

}  // namespace qor
