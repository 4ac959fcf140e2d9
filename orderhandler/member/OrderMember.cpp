// The member steps of taking tickets in order handling: look-up, posts by
// connection mode, the member expense receipt, the statement and the reprint.

#include "OrderMember.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "Clock.h"
#include "CoreMemberSys_ZKQ.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "QORDialog.h"
#include "RawReceipt.h"
#include "StringUtils.h"
#include "TextCodec.h"

namespace qor {

namespace {

constexpr const char* kNoMemberText = "没有查到会员信息，请与管理员联系！";
constexpr const char* kLookUpFailedText = "网络故障，无法查询到会员卡里的金额，请与管理员联系！";
constexpr const char* kNoReceiptText = "没有小票信息，不能重打！";
constexpr const char* kKalvimorSuccess = "A00006";
// Pattern handed to FormatDateTime for every full timestamp in this file; the date-only and
// minute-level patterns are written where they are used.
constexpr const char* kTimeText = "yyyy-mm-dd hh:mm:ss";
// Mode "H" pays by card without a balance of its own.
constexpr const char* kLoyaltyBalance = "10000000";

// The member system works with the operator of order handling.
void CopyContext() { _QORContext().SetAsString(_odrHContext().AsString()); }

// An order has a member only when MemberID is neither empty nor "-1". Modes "Y" and "N" still post
// with doPost false when it has none, while mode "H" skips the post entirely.
bool HasMember(const TodrHOrderInfoRecord& order) { return !order.MemberID.empty() && order.MemberID != "-1"; }

// Always two decimals, so 12.5 gives "12.50". The receipts use this for the receivable amount and
// FloatToStr for the other numbers.
std::string Money(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", value);
    return text;
}

// The separator goes only between lines, so {"a", "b"} with "\r\n" gives "a\r\nb". An empty list
// gives "".
std::string Joined(const std::vector<std::string>& lines, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? separator : "") + lines[i];
    return text;
}

// Sums Count × Price per line through Currency, not CostSum. For example, 2 × 80 + 1 × 50 gives
// 210. This is the undiscounted total printed next to the discount.
double PriceSum(const std::vector<TOrderTicketLine>& lines) {
    Currency sum;
    for (const TOrderTicketLine& line : lines) sum += Currency::FromDouble(line.Count * line.Price);
    return sum.ToDouble();
}

// The last line's discount stands for the whole order. With no lines it is "", so the receipt's
// "%" stands alone.
std::string LastDiscount(const std::vector<TOrderTicketLine>& lines) {
    return lines.empty() ? std::string() : std::to_string(lines.back().Discount);
}

// The braced values follow the field order of TOrderMemberInfoItem, with order.MemberID taking the
// member ID slot. The one-card flag becomes the text "true" or "false".
TOrderMemberInfoItem ItemFromMember(const TodrHOrderInfoRecord& order, const TMemberUserInfoRecord_ZKQ& m,
                                    const std::string& mode) {
    return {m.memberName, order.MemberID, m.isFeesMember, m.memberBalance, mode,      m.memberNum,
            m.groupCode,  m.payPassword,  m.points,       m.isOneCard ? "true" : "false"};
}

std::unique_ptr<TMemberUserInfoList_ZKQ> SearchMember(const TodrHOrderInfoRecord& order, const std::string& mode) {
    // Only the member ID is filled in. Every other criterion has its Null flag set.
    TQueryUserInfoConditionRecord_ZKQ criteria;
    criteria.memberID = order.MemberID;
    criteria.memberNumNull = criteria.memberNameNull = criteria.certificateNull = criteria.certificateNumNull =
        criteria.phoneNumNull = criteria.mobileNumNull = criteria.passwordNull = true;
    // The context is copied before each call into the member system agent, so the call runs under
    // the order-handling login.
    CopyContext();
    return MemberSysAgentIntf()->GetUserInfo(criteria, mode);
}

// The server and the SOAP service search only the members of the login
// sub-owner (the operator's ticket centre): say so, and whose the order is.
std::string NoMemberText(const TodrHOrderInfoRecord& order, const std::string& mode) {
    // Only modes "Y" and "N" get the longer text naming the order's member and the operator's
    // sub-owner code. Any other mode gets the plain text.
    if (mode != "Y" && mode != "N") return kNoMemberText;
    // The card number part is left out when the card number is empty or "-1".
    std::string card = order.MemberCardNo.empty() || order.MemberCardNo == "-1" ? std::string()
                                                                               : "，卡号 " + order.MemberCardNo;
    return std::string(kNoMemberText) + "\n订单的会员（会员号 " + order.MemberID + card + "）不是本票务中心 " +
           _odrHContext().ContextEx().GetLoginSubOwnerCode() + " 的会员，请由该会员所属票务中心的操作员取票。";
}

// Sends the consumption as "key=value" lines joined by CRLF, keyed by order code. The order source
// is always "O". The result is the agent's answer.
bool PostByServer(TodrHOrderInfoRecord& order, bool doPost, bool doPrint, const std::string& payModeName) {
    CopyContext();
    const TQORContext& context = _odrHContext();
    const std::vector<std::string> lines = {
        "MC_MemberID=" + order.MemberID,
        "MC_Creater=" + context.LoginUserCode(),
        "MC_WareName=" + order.ProductName,
        "MC_WareTime=" + FormatDateTime(kTimeText, order.ProductHappenTime),
        "MC_PlaceName=" + order.PlaceName,
        "MC_OrderSource=O",
        "MC_SaleClassName=" + order.SaleClassName,
        "MC_CostType=" + payModeName,
        "MC_bPost=" + order.ShippingWay.Code,
        "MC_Address=" + order.ShippingAddress,
        "MC_UserName=" + order.CustomerName,
        "MC_PhoneNumber=" + order.CustomerCellPhone,
        "MC_PostMemo=" + order.ShippingComment,
        "MC_ProductGroup=" + order.ProductOwnerGroup,
    };
    return MemberSysAgentIntf()->ComsumeInfoPost_ByServer_OrderHandle(order.OrderCode, Joined(lines, "\r\n"), doPost,
                                                                      doPrint);
}

// The consumption of the order; the record points into `lines`.
TMemberInfoRecord_MXLW ConsumeRecord(const TodrHOrderInfoRecord& order, const std::vector<TOrderTicketLine>& tickets,
                                     std::vector<TTicketInfoRecord_MXLW>& lines, const std::string& payModeName,
                                     DateTime handlingTime) {
    // Reserving the full size before any push_back means the vector never reallocates. The
    // addresses handed to r.TicketList therefore stay valid, but only while the caller keeps
    // `lines` alive and unchanged.
    lines.clear();
    lines.reserve(tickets.size());
    // Price and CostSum are passed as text through FloatToStr, and the count through
    // std::to_string.
    for (const TOrderTicketLine& t : tickets)
        lines.push_back({t.PriceLevel, FloatToStr(t.Price), std::to_string(t.Count), FloatToStr(t.CostSum)});
    TMemberInfoRecord_MXLW r;
    for (TTicketInfoRecord_MXLW& line : lines) r.TicketList.Add(&line);
    r.MC_Time = FormatDateTime(kTimeText, handlingTime);
    // MC_PriceSum is the undiscounted list total. MC_Cost is the order's receivable after
    // discount.
    r.MC_PriceSum = FloatToStr(PriceSum(tickets));
    r.MC_Cost = FloatToStr(order.Receivables);
    r.MC_CostType = payModeName;
    r.MC_MemberID = order.MemberID;
    r.MC_Discount = LastDiscount(tickets);
    r.MC_bPost = order.ShippingWay.Code;
    r.MC_Address = order.ShippingAddress;
    r.MC_UserName = order.CustomerName;
    r.MC_PhoneNumber = order.CustomerCellPhone;
    r.MC_PostMemo = order.ShippingComment;
    r.MC_Creater = _odrHContext().LoginUserCode();
    r.MC_WareCode = order.ProductCode;
    r.MC_WareName = order.ProductName;
    r.MC_WareTime = FormatDateTime(kTimeText, order.ProductHappenTime);
    r.MC_PlaceName = order.PlaceName;
    r.MC_OrderCode = order.OrderCode;
    r.MC_OrderSource = "O";
    r.MC_SaleClassName = order.SaleClassName;
    r.MC_InvoiceHead = order.InvoiceHead;
    r.MC_ProduceGroup = order.ProductOwnerGroup;
    return r;
}

bool PostBySoap(TodrHOrderInfoRecord& order, bool doPost, bool doPrint, const std::string& payModeName,
                DateTime handlingTime) {
    CopyContext();
    // `lines` is local here because it must outlive r until ComsumeInfoPost returns.
    std::vector<TTicketInfoRecord_MXLW> lines;
    TMemberInfoRecord_MXLW r = ConsumeRecord(order, OrderTicketLines(order), lines, payModeName, handlingTime);
    return MemberSysAgentIntf()->ComsumeInfoPost(r, doPost, doPrint);
}

bool PostByKalvimor(TodrHOrderInfoRecord& order, bool doPrint, const std::string& payModeName,
                    DateTime handlingTime, platform::IDialogService& dialogs) {
    // With no member there is nothing to post, and the step counts as done.
    if (!HasMember(order)) return true;
    std::vector<TTicketInfoRecord_MXLW> ticketLines;
    TMemberInfoRecord_MXLW r = ConsumeRecord(order, OrderTicketLines(order), ticketLines, payModeName, handlingTime);
    // The one-card flag is always "N" on this path, whatever the member's own setting.
    r.MC_Isonecard = "N";
    // Texts are UTF-8 in memory already: the service's UTF-8 values go as they stand.
    std::vector<std::string> lines = ConsumeInfoPostLines(r, UnixTimestamp(Now()));
    // The post flag is always true here; only printing follows the caller.
    const std::string reply = MemberSysAgentIntf()->ComsumeInfoPost_ByKVR(lines, "ConsumeInfoPost", true, doPrint);
    // Any reply that does not start with the success code is shown to the operator as it stands,
    // and the step fails.
    if (reply.starts_with(kKalvimorSuccess)) return true;
    dialogs.Prompt(reply, platform::kCaptionPrompt);
    return false;
}

std::vector<std::string> ToGbk(const std::vector<std::string>& lines) {
    std::vector<std::string> gbk;
    gbk.reserve(lines.size());
    // Each line is converted on its own, so the result has as many lines as the input.
    for (const std::string& line : lines) gbk.push_back(Utf8ToGbk(line, false));
    return gbk;
}

// Order handling's member receipt and statement open under a wider title than the reprint.
std::string OrderReceiptDocument(const std::vector<std::string>& lines) {
    // The lines are converted to GBK before the document is built. The reprint builds its document
    // from the saved lines with no title argument.
    return ReceiptDocument(ToGbk(lines), ReceiptTitle(15, 17));
}

bool PrintReceipt(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member, bool withPoints, DateTime now) {
    const std::vector<std::string> lines = OrderMemberReceiptLines(order, member, withPoints, now);
    // Saved first: a missing printer leaves the receipt for the reprint.
    SaveReceiptFile(lines);
    return SendRawReceipt(kReceiptPrinter, OrderReceiptDocument(lines), false);
}

}  // namespace

// Gives one line per price level from the first seat record of that level with a positive amount.
// Later records of the same level are ignored, not added. For example, seats (A, 2), (B, 1), (A,
// 3) give A with count 2 and B with count 1.
std::vector<TOrderTicketLine> OrderTicketLines(TodrHOrderInfoRecord& order) {
    std::vector<TOrderTicketLine> lines;
    const TodrHSeatInfoList& seats = order.GetSeats();
    for (int i = 0; i < seats.Count(); ++i) {
        const TodrHSeatInfoRecord& seat = seats[i];
        // Records with zero or negative amounts never create a line.
        if (seat.SeatAmount <= 0) continue;
        bool known = false;
        for (const TOrderTicketLine& line : lines) known = known || line.PriceLevel == seat.PriceLevel;
        if (!known) lines.push_back({seat.PriceLevel, seat.Price, seat.SeatAmount, seat.TotalPrice, seat.Discount});
    }
    return lines;
}

std::optional<TOrderMemberInfoItem> GetOrderMemberInfo(const TodrHOrderInfoRecord& order, const std::string& mode,
                                                       platform::IDialogService& dialogs) {
    try {
        const std::unique_ptr<TMemberUserInfoList_ZKQ> found = SearchMember(order, mode);
        // In mode "H" the search still runs, and its errors still end in the look-up prompt, but
        // its result is not used. The item is built from the order with the fixed balance and the
        // login group code.
        if (mode == "H")
            return TOrderMemberInfoItem{"",      order.MemberID, order.IsFeeMember, kLoyaltyBalance,
                                        mode,    order.MemberCardNo, _odrHContext().LoginGroupCode(),
                                        "",      "",             "false"};
        // A null list and an empty list are treated alike as "no member".
        const TMemberUserInfoRecord_ZKQ* first = found ? found->First() : nullptr;
        if (!first) {
            dialogs.Prompt(NoMemberText(order, mode), platform::kCaptionPrompt);
            return std::nullopt;
        }
        return ItemFromMember(order, *first, mode);
    } catch (const std::exception&) {
        dialogs.Prompt(kLookUpFailedText, platform::kCaptionPrompt);
        return std::nullopt;
    }
}

// Works like GetOrderMemberInfo but has no "H" branch. When nothing is found it returns nullopt
// without a prompt; only a failed look-up is shown.
std::optional<TOrderMemberInfoItem> GetOrdersMemberInfo(const TodrHOrderInfoRecord& order, const std::string& mode,
                                                        platform::IDialogService& dialogs) {
    try {
        const std::unique_ptr<TMemberUserInfoList_ZKQ> found = SearchMember(order, mode);
        const TMemberUserInfoRecord_ZKQ* first = found ? found->First() : nullptr;
        if (!first) return std::nullopt;
        return ItemFromMember(order, *first, mode);
    } catch (const std::exception&) {
        dialogs.Prompt(kLookUpFailedText, platform::kCaptionPrompt);
        return std::nullopt;
    }
}

bool OrderNeedPrintNote(const std::string& orderFrom, const std::string& payModeCode) {
    // Order source "2" maps to module "02" and "3" to "03". Any other source asks with an empty
    // module.
    const std::string module = orderFrom == "2" ? "02" : orderFrom == "3" ? "03" : "";
    return odrHDataProvider().NeedPrintNote("", module, payModeCode);
}

bool PostOrderMember(TodrHOrderInfoRecord& order, bool printNote, const std::string& mode,
                     const std::string& payModeName, DateTime handlingTime, platform::IDialogService& dialogs) {
    const bool doPost = HasMember(order);
    // The connection mode picks the post. Modes "Y" and "N" pass doPost from HasMember; mode "H"
    // decides that itself.
    if (mode == "Y") return PostByServer(order, doPost, printNote, payModeName);
    if (mode == "N") return PostBySoap(order, doPost, printNote, payModeName, handlingTime);
    if (mode == "H") return PostByKalvimor(order, printNote, payModeName, handlingTime, dialogs);
    // An unknown mode fails without contacting anything.
    return false;
}

// Points are printed unless the login sub-owner is kNoPointsSubOwner.
bool ReceiptWithPoints() { return _odrHContext().ContextEx().GetLoginSubOwnerCode() != kNoPointsSubOwner; }

std::vector<std::string> OrderMemberReceiptLines(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member,
                                                 bool withPoints, DateTime now) {
    const std::vector<TOrderTicketLine> tickets = OrderTicketLines(order);
    std::vector<std::string> lines = {"   欢迎购票", "购票院线：" + _odrHContext().LoginGroupName(),
                                      "会员姓名: " + order.CustomerName, "会员卡号: " + member.CardNo};
    if (withPoints) lines.push_back("会员积分: " + member.Points);
    lines.push_back("本次消费详情:");
    lines.push_back("消费时间: " + FormatDateTime(kTimeText, now));
    lines.push_back("演出名称: ");
    lines.push_back(order.ProductName);
    lines.push_back("演出时间: " + FormatDateTime("yyyy-mm-dd", order.ProductHappenTime));
    lines.push_back("演出剧场: " + order.PlaceName);
    lines.push_back("票价(元)  数量");
    for (const TOrderTicketLine& t : tickets) lines.push_back(FloatToStr(t.Price) + "      " + std::to_string(t.Count));
    lines.push_back("总数量  总价(元)  折扣  折扣后总金额(元)");
    // The total count is the order's SeatCount, not the sum of the ticket lines.
    lines.push_back(std::to_string(order.SeatCount) + "       " + FloatToStr(PriceSum(tickets)) + "      " +
                    LastDiscount(tickets) + "%     " + Money(order.Receivables));
    // A balance that does not parse counts as 0. A balance of "500" with 210 receivable prints
    // 290, rounded to two decimals, and can go negative.
    const double balance = TryStrToFloat(Trim(member.Balance)).value_or(0);
    lines.push_back("本次消费后卡内余额:" + FloatToStr(RoundTo(balance - order.Receivables, -2)) + "(元)");
    lines.push_back("");
    lines.push_back("客户签名: ______________________");
    lines.push_back("");
    return lines;
}

bool PrintOrderMemberReceipt(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member, DateTime now) {
    // Points follow the sub-owner here. The two functions below force points on and off.
    return PrintReceipt(order, member, ReceiptWithPoints(), now);
}

bool printexpensedetail(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member, DateTime now) {
    return PrintReceipt(order, member, true, now);
}

bool printexpensedetailPLNQW(TodrHOrderInfoRecord& order, const TOrderMemberInfoItem& member, DateTime now) {
    return PrintReceipt(order, member, false, now);
}

std::vector<std::string> OrderStatementLines(TodrHOrderInfoRecord& order) {
    const std::vector<TOrderTicketLine> tickets = OrderTicketLines(order);
    // The first line is 20 spaces. This statement is not saved, so the reprint cannot bring it
    // back.
    std::vector<std::string> lines = {std::string(20, ' '), "演出名称:" + order.ProductName,
                                      "演出时间: " + FormatDateTime("yyyy-mm-dd hh:mm", order.ProductHappenTime),
                                      "订单号: " + order.OrderCode,
                                      "支付状态: " + GetOrderStatusDisplayname(order.OrderStatus.Code)};
    for (const TOrderTicketLine& t : tickets)
        lines.push_back("票价(元):" + FloatToStr(t.Price) + " 数量:" + std::to_string(t.Count));
    lines.push_back("总数量: " + std::to_string(order.SeatCount));
    lines.push_back("总价(元): " + FloatToStr(PriceSum(tickets)) + " 折扣: " + LastDiscount(tickets) + "%");
    lines.push_back("折扣后总金额(元):" + Money(order.Receivables));
    lines.push_back("顾客姓名: " + order.CustomerName);
    lines.push_back("手机: " + order.CustomerCellPhone);
    return lines;
}

bool PrintOrderStatement(TodrHOrderInfoRecord& order) {
    // Printed with the same wider title and GBK conversion as the member receipt.
    return SendRawReceipt(kReceiptPrinter, OrderReceiptDocument(OrderStatementLines(order)), false);
}

bool ReprintMemberReceipt(platform::IDialogService& dialogs) {
    // Only the last saved member receipt can be reprinted. Without one, the operator is told and
    // nothing is sent.
    const std::optional<std::vector<std::string>> lines = LoadReceiptFile();
    if (!lines) {
        dialogs.Prompt(kNoReceiptText, platform::kCaptionPrompt);
        return false;
    }
    return SendRawReceipt(kReceiptPrinter, ReceiptDocument(*lines), false);
}

}  // namespace qor
