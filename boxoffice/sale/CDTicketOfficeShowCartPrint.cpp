// "收款出票" of the shopping cart: the member and order checks, the money
// ceiling, one settlement of the whole cart and the tickets of every order.
// A run can stop anywhere; the account state keeps a second press from
// settling the cart twice and the resume point from printing a ticket twice.
#include <exception>
#include <stdexcept>

#include "CATicketOffice.h"
#include "CDTicketOfficeShow.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketData.h"
#include "TicketFace.h"
#include "TicketOfficeShowImpl.h"
#include "SeatSaleModuleParts.h"

namespace qor {

using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {
using seat_sale::Impl;
using seat_sale::BusyCursor;

constexpr const char* kMemberCardPayMode = "M";
constexpr const char* kPrintOrder = "PRICELEVEL;ROWNO;Y;X";
constexpr const char* kSeatsToPrint = "PRICELEVEL<>'' and STATUS<>'O'";
constexpr const char* kSeatOrder = "Pricelevel;FloorNo;RowNo;SeatNo;";

constexpr const char* kPayMismatchText = "支付金额与购物车应收金额不符，请检查！";
constexpr const char* kOrderHandledText = "已经被处理过，无法收款出票，请与管理员联系！";
constexpr const char* kOrderPrintFailedText = "出票错误，请与管理员联系！";
constexpr const char* kOrderCancelledText = "订单已被取消 ！";
constexpr const char* kPrintDoneText = "出票完毕!";
constexpr const char* kMemberPostFailedText = "会员购票信息保存失败!，请与管理员联系";
constexpr const char* kAccountingLabel = "正在计帐...";
constexpr const char* kIssuingLabel = "正在出票...";
constexpr const char* kPrintingLabel = "正在打印： ";

std::string TextOf(TClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

TClientDataSet* NestedOf(const TClientDataSet& master, const char* field) {
    TField* f = master.Active() ? master.FindField(field) : nullptr;
    return f && f->DataType() == FieldType::DataSet ? &f->NestedDataSet() : nullptr;
}

}  // namespace

// --- datasets and the face control --------------------------------------------------

TClientDataSet* TCDTicketOfficeShow::cdsElementByBatch() const { return NestedOf(cdsFaceByBatch, "qryElement"); }

TClientDataSet& TCDTicketOfficeShow::cdsSaleClassLevelByBatch() {
    TClientDataSet* levels = NestedOf(cdsSaleClassByBatch, "qrySaleClassLevel");
    return levels ? *levels : noSaleClassLevelByBatch_;
}

void TCDTicketOfficeShow::SetCartTicketFace(platform::ITicketFace* face) {
    cartFace_ = face;
    if (!face) return;
    face->SetFaceSource(&cdsFaceByBatch);
    face->SetElementSource(cdsElementByBatch());
    face->SetDataSource(&cdsTicket);
}

void TCDTicketOfficeShow::SetProgressOption1(const std::string& position, const std::string& caption) {
    if (cartForm_) cartForm_->SetProgress(1, position.empty() ? -1 : TryStrToInt(position).value_or(0), caption);
}

void TCDTicketOfficeShow::SetProgressOption2(const std::string& position, const std::string& caption) {
    if (cartForm_) cartForm_->SetProgress(2, position.empty() ? -1 : TryStrToInt(position).value_or(0), caption);
}

// --- the button ---------------------------------------------------------------------

bool TCDTicketOfficeShow::actBatchAccountPrintUpdate() const {
    if (!CartOpen() || accountRunning_) return false;
    if (cartForm_ && cartForm_->PayModeChoice() == kMemberCardPayMode) return CartMemberSelected;
    return true;
}

void TCDTicketOfficeShow::actBatchAccountPrintExecute() {
    if (accountRunning_ || !CartOpen()) return;
    // Both amounts as the cart form shows them.
    const std::int64_t paid = CartCents(TotalPay());
    const std::int64_t due = CartCents(BatchReceivables());
    if (paid != due) {
        platform::ShowPromptMessage(kPayMismatchText, platform::kCaptionPrompt);
        return;
    }
    TQORClientDataSet CartGroupMoneyData("CartGroupMoneyData");
    accountRunning_ = true;
    if (screens_) screens_->ActionsChanged();
    SuspendOrderList(true);
    struct Finally {
        TCDTicketOfficeShow& m;
        ~Finally() {
            m.SuspendOrderList(false);
            m.accountRunning_ = false;
            if (m.screens_) m.screens_->ActionsChanged();
        }
    } finally{*this};
    BatchAccountPrint(CartGroupMoneyData);
}

void TCDTicketOfficeShow::SuspendOrderList(bool suspend) {
    if (suspend == orderListSuspended_) return;
    orderListSuspended_ = suspend;
    if (suspend)
        cdsOrderList.DisableControls();
    else
        cdsOrderList.EnableControls();
}

// --- one run ------------------------------------------------------------------------

void TCDTicketOfficeShow::BatchAccountPrint(TClientDataSet& groupMoney) {
    if (!CheckMemberPayByBatch() || !CheckFeesMemberByBatch() || !CheckCanSaleAccount() ||
        !CheckMaxSaleMoney(groupMoney) || !SaleAccount(groupMoney) || !BatchGetTicketFaceAndPrint())
        return;
    // The label no longer names a ticket once the last one is out.
    SetProgressOption2("", kPrintDoneText);
    platform::ShowPromptMessage(kPrintDoneText, platform::kCaptionPrompt);
    if (cartForm_ && cartForm_->PayModeChoice() == kMemberCardPayMode && CartMemberIsFeesMember &&
        ConnectJexByDB_ != "H") {
        if (QORContext_.ContextEx().GetLoginSubOwnerCode() == "PLNQW")
            printexpensedetailPLNQW();
        else
            printexpensedetail();
    }
    if (PostMemberPurchaInfo_ == "Y" && CartMemberSearched && !SaveMemberSaleInfoByBatch())
        platform::ShowWarningMessage(kMemberPostFailedText, platform::kCaptionWarning);
    // The list is closed with the cart; its display updates come back first.
    SuspendOrderList(false);
    ReleaseShoppingCar();
}

bool TCDTicketOfficeShow::CheckCanSaleAccount() {
    TTicketOfficeShowImpl& impl = Impl();
    for (cdsOrderList.First(); !cdsOrderList.Eof(); cdsOrderList.Next()) {
        const std::string order = TextOf(cdsOrderList, "ORDERCODE");
        if (!impl.CanSaleAccount(order, static_cast<int>(cdsOrderList.FieldByName("SEATCOUNT").AsInteger()))) {
            platform::ShowPromptMessage("订单" + order + kOrderHandledText, platform::kCaptionPrompt);
            return false;
        }
    }
    cdsOrderList.Last();
    return true;
}

bool TCDTicketOfficeShow::CheckMaxSaleMoney(TClientDataSet& groupMoney) {
    TTicketOfficeShowImpl& impl = Impl();
    // An earlier run sent the account and saw it fail: the last order tells
    // whether it took effect all the same.
    if (BatchAccountState == TBatchAccountOption::OptBatchAccountFail &&
        !impl.AccountFail(TextOf(cdsOrderList, "ORDERCODE"))) {
        BatchAccountState = TBatchAccountOption::OptBatchAccountSuccess;
        return true;
    }
    // Resumed printing of an accounted cart: its money is counted already,
    // and tickets paid for are never held back by the ceiling.
    if (BatchAccountState == TBatchAccountOption::OptBatchAccountSuccess) return true;
    return impl.CheckMaxSaleMoney(BatchReceivables(), groupMoney, ProductOwnerGroup_, "", ProductCode_,
                                  CartAddGroupMoney);
}

bool TCDTicketOfficeShow::SaleAccount(TClientDataSet& groupMoney) {
    BusyCursor busy(screens_);
    if (BatchAccountState == TBatchAccountOption::OptBatchAccountSuccess) {
        SetProgressOption1("", kIssuingLabel);
        SetProgressOption2("", " ");
        return true;
    }
    const double due = BatchReceivables();
    // Set before the call: a call that raises leaves the cart in doubt, and
    // the next run asks the server before it settles again.
    BatchAccountState = TBatchAccountOption::OptBatchAccountFail;
    SetProgressOption1("", kAccountingLabel);
    SetProgressOption2("", " ");
    TTicketOfficeShowImpl& impl = Impl();
    impl.AccountGroupActualSaleMoney(due, groupMoney, CartAddGroupMoney);
    const platform::DataPacket groupMoneyData = groupMoney.Active() ? groupMoney.Data() : platform::DataPacket();
    if (!impl.BatchAccount(CartNeedCharge, ConnectJexByDB_, cdsOrderList.Data(), groupMoneyData,
                           cdsPayModeMoney.Data())) {
        platform::ShowWarningMessage(kOrderCancelledText, platform::kCaptionWarning);
        return false;
    }
    BatchAccountState = TBatchAccountOption::OptBatchAccountSuccess;
    SetProgressOption1("", kIssuingLabel);
    return true;
}

// --- printing -----------------------------------------------------------------------

bool TCDTicketOfficeShow::BatchGetTicketFaceAndPrint() {
    TTicketOfficeShowImpl& impl = Impl();
    if (PrintResumeOrderCode.empty() || !cdsOrderList.Locate("ORDERCODE", Variant(PrintResumeOrderCode)))
        cdsOrderList.First();
    if (cartForm_) cartForm_->SetProgressMax(1, cdsOrderList.RecordCount());
    for (; !cdsOrderList.Eof(); cdsOrderList.Next()) {
        const std::string product = TextOf(cdsOrderList, "PRODUCTCODE");
        const std::string section = TextOf(cdsOrderList, "SECTIONCODE");
        const std::string order = TextOf(cdsOrderList, "ORDERCODE");
        const std::string saleClass = TextOf(cdsOrderList, "SALECLASSCODE");
        PrintResumeOrderCode = order;
        SetProgressOption1(std::to_string(cdsOrderList.RecNo()), order);

        cdsFaceByBatch.SetData(impl.GetTicketFace(product));
        cdsSectionByBatch.SetData(impl.GetSection(product, section));
        LocateTicketFaceByBatch(section);
        impl.GetSaleClassAndPrivilegesByBatch(product, saleClass, cdsSaleClassByBatch);
        cdsSeatByBatch.SetData(impl.GetSeatByBatch(order));
        cdsSeatByBatch.SetIndexFieldNames(kSeatOrder);

        // The list an earlier run left half printed is this order's: it stays.
        if (!(cdsSeatInfo.Active() && !cdsSeatInfo.IsEmpty() && TextOf(cdsSeatInfo, "ORDERCODE") == order))
            PrintListReady = false;

        TClientDataSet* levels = cdsDiscount();
        TClientDataSet* pays = cdsOrderAccount();
        if (!levels || !pays ||
            !impl.PolicyCalculateByBatch(*levels, *pays, cdsSeatByBatch, cdsSaleClassByBatch,
                                         cdsSaleClassLevelByBatch())) {
            platform::ShowWarningMessage("订单" + order + kOrderPrintFailedText, platform::kCaptionWarning);
            return false;
        }
        if (!PrintTickets(product, saleClass, order)) return false;
    }
    return true;
}

void TCDTicketOfficeShow::LocateTicketFaceByBatch(const std::string& sectionCode) {
    // The faces were read anew: the control takes their elements again.
    if (cartFace_) cartFace_->SetElementSource(cdsElementByBatch());
    LocateSectionTicketFace(cdsFaceByBatch, cdsSectionByBatch, sectionCode, cartFace_);
}

bool TCDTicketOfficeShow::PrintTickets(const std::string& productCode, const std::string& saleClassCode,
                                       const std::string& orderCode) {
    TTicketOfficeShowImpl& impl = Impl();
    if (!PrintListReady) {
        cdsSeatInfo.SetFiltered(false);
        cdsSeatInfo.SetData(cdsSeatByBatch.Data());
        cdsSeatInfo.SetIndexFieldNames(kPrintOrder);
        cdsSeatInfo.SetFilter(kSeatsToPrint);
        cdsSeatInfo.SetFiltered(true);
        cdsSeatInfo.First();
        PrintListReady = true;
        seatsToPrint_ = cdsSeatInfo.RecordCount();
        if (cartForm_) cartForm_->SetProgressMax(2, seatsToPrint_);
        SetProgressOption2("0", "");
    }
    while (!cdsSeatInfo.IsEmpty()) {
        cdsSeatInfo.First();
        const std::int64_t seat = cdsSeatInfo.FieldByName("SEATCODE").AsLargeInt();
        const std::string gift = TextOf(cdsSeatInfo, "STATUS") == "G" ? "Y" : "N";
        // A seat issued by a run whose printer then failed is answered its ticket again.
        cdsTicket.SetData(impl.OutputTicket(seat, "1", gift, saleClassCode, productCode));
        // No ticket issued: nothing is printed, the seat stays in the list and
        // the next run starts again at it.
        if (cdsTicket.IsEmpty() || TextOf(cdsTicket, "ORDERCODE").empty()) {
            const std::string elsewhere = impl.TicketPrintingElsewhere(seat, productCode);
            platform::ShowWarningMessage(elsewhere.empty() ? "订单" + orderCode + kOrderPrintFailedText
                                                           : platform::TicketPrintingElsewhereText(elsewhere),
                                         platform::kCaptionWarning);
            return false;
        }
        SetProgressOption2("", kPrintingLabel + TextOf(cdsTicket, "FULLSEATNAME"));
        // The seat leaves the list once its ticket is out of the printer and
        // the server knows it; a printer error leaves it at the head of the
        // list, and "A" on the server, for the next run.
        if (cartFace_) impl.PrintIssuedTicket(orderCode, seat, [this] { cartFace_->Print(); });
        if (!impl.TicketPrinted(orderCode, seat)) {
            platform::ShowWarningMessage("订单" + orderCode + kOrderPrintFailedText, platform::kCaptionWarning);
            return false;
        }
        // Back on the seat printed, wherever the list's cursor went meanwhile.
        if (!cdsSeatInfo.Locate("SEATCODE", Variant(seat))) continue;
        cdsSeatInfo.Edit();
        cdsSeatInfo.FieldByName("STATUS").SetAsString("O");
        cdsSeatInfo.Post();
        cdsSeatInfo.SetFiltered(false);
        cdsSeatInfo.SetFilter(kSeatsToPrint);
        cdsSeatInfo.SetFiltered(true);
        SetProgressOption2(std::to_string(seatsToPrint_ - cdsSeatInfo.RecordCount()), "");
    }
    return true;
}

// The cart's amounts in whole cents, read as the form shows them; a value
// that is no number counts 0. Money is compared this way, never as doubles.
std::int64_t CartCents(double value) {
    const std::string text = FloatToStr(value);
    if (Trim(text).empty()) return 0;
    try {
        const std::int64_t raw = Currency::FromString(text).Raw();
        constexpr std::int64_t kPerCent = Currency::kScale / 100;
        return (raw + (raw < 0 ? -kPerCent / 2 : kPerCent / 2)) / kPerCent;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace qor
