// Member search, the member's policies and the three member checks of the
// collect-and-print chain.

#include <string>

#include "CDTicketOfficeOrderShow.h"
#include "OrderShowInternal.h"
#include "QORDialog.h"
#include "SPOrderHandler.h"
#include "SameSecret.h"
#include "StringUtils.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using namespace order_show;
using platform::TClientDataSet;
using platform::TVirtualStringTree;

namespace {

constexpr const char* kChooseIdentTypeText = "请选择证件类型！";
constexpr const char* kNoSuitablePolicyText = "没有合适的销售政策！";

// A limit of 4 with 3 bought gives "该政策会员限购4张，已购买（或预订）3张，" followed by leftWord and 1张！.
std::string LimitText(int limit, int bought, const char* leftWord) {
    return "该政策会员限购" + std::to_string(limit) + "张，已购买（或预订）" + std::to_string(bought) + "张，" +
           leftWord + std::to_string(limit - bought) + "张！";
}

}  // namespace

const TMemberInfoNodeData* TCDTicketOfficeOrderShow::SelectedMember() const {
    // Callers treat a nullptr result as no member chosen in the list.
    return TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(VST_MemberInfo.FocusedNode());
}

bool TCDTicketOfficeOrderShow::actSearchMemberUpdate() const {
    return salePrivileges_ && salePrivileges_->CanSelectMember();
}

void TCDTicketOfficeOrderShow::actSearchMemberExecute() {
    RunMemberSearch(Controls(), &TCDTicketOfficeOrderShow::SearchMember);
}

void TCDTicketOfficeOrderShow::RunMemberSearch(IOrderShowControls& controls,
                                               void (TCDTicketOfficeOrderShow::*search)(const std::string&,
                                                                                        const std::string&)) {
    // The search button stays disabled for the whole search, and the guard re-enables it on every
    // way out, including exceptions.
    controls.SetSearchMemberEnabled(false);
    struct Enable {
        IOrderShowControls& c;
        ~Enable() { c.SetSearchMemberEnabled(true); }
    } enable{controls};
    TClientDataSet& client = cdsClient();
    // Emptying the customer rows keeps an earlier customer from prefilling the next buyer
    // registration in SetClientInfoOn.
    if (client.Active()) client.EmptyDataSet();
    (this->*search)(Trim(controls.MemberSearchText()), controls.MemberSearchIndex());
}

void TCDTicketOfficeOrderShow::SearchMember(const std::string& searchText, const std::string& criterion) {
    IOrderShowControls& controls = Controls();
    std::string identType;
    if (!IdentTypeChosen(controls, criterion, identType)) return;
    // Member IDs of "0" reset the sale class to the non-member case before the search.
    // MemberSaleTicket_ then stays true only if the search fills the member list.
    SetMemberSaleClass("0", "0", true);
    MemberSaleTicket_ = true;
    controls.SetPayModeEnabled(true);
    Impl().SearchMember(QORContext_.LoginNodeCode(), searchText, criterion, identType, ConnectJexByDB_,
                        VST_MemberInfo, MemberID_, controls.MemberPasswordText());
    if (VST_MemberInfo.RootNodeCount() == 0) {
        controls.SetValidMemberText("");
        MemberSaleTicket_ = false;
    }
}

bool TCDTicketOfficeOrderShow::IdentTypeChosen(IOrderShowControls& controls, const std::string& criterion,
                                               std::string& identType) {
    identType.clear();
    // Only the "IdentTypeID" criterion needs an identity type. The output is cleared first so the
    // other criteria pass an empty type.
    if (criterion != "IdentTypeID") return true;
    identType = controls.IdentTypeKey();
    if (!identType.empty()) return true;
    platform::ShowPromptMessage(kChooseIdentTypeText, platform::kCaptionPrompt);
    return false;
}

void TCDTicketOfficeOrderShow::SetMemberSaleClass(const std::string& memberID, const std::string& memberClassID,
                                                  bool) {
    SetMemberSaleClassOn(Controls(), memberID, memberClassID);
}

void TCDTicketOfficeOrderShow::SetMemberSaleClassOn(IOrderShowControls& controls, const std::string& memberID,
                                                    const std::string& memberClassID) {
    std::string saleClassCode, message;
    // The implementation chooses the sale class code and the message from the member, the class
    // and how many members the list holds, and the result is then applied to the controls.
    Impl().SetMemberSaleClass(memberID, memberClassID, VST_MemberInfo.RootNodeCount(), saleClassCode, message);
    controls.SetValidMemberText(message);
    controls.SetValidMemberVisible(true);
    controls.SetSaleClassKey(saleClassCode);
    if (VST_MemberInfo.RootNodeCount() > 0) controls.FocusMemberList();
    SaleClassApplyOn(controls, saleClassCode);
}

bool TCDTicketOfficeOrderShow::CheckMemberMaxNUM() {
    // Limits of 0 and 1 are no limits.
    return CheckMemberLimit(2, "还可购买");
}

bool TCDTicketOfficeOrderShow::CheckMemberLimit(int smallestLimit, const char* leftWord) {
    return CheckMemberLimitOn(Controls(), smallestLimit, leftWord);
}

bool TCDTicketOfficeOrderShow::CheckMemberLimitOn(IOrderShowControls& controls, int smallestLimit,
                                                  const char* leftWord) {
    // Check order: a missing policy refuses with a prompt, a non-member sale passes, and a member
    // sale without a focused member refuses silently. Only after these is the limit queried.
    if (controls.SaleClassText().empty()) {
        platform::ShowPromptMessage(kNoSuitablePolicyText, platform::kCaptionPrompt);
        return false;
    }
    if (!MemberSaleTicket_) return true;
    if (!SelectedMember()) return false;

    const int seats = cdsOrder.FieldByName("SEATCOUNT").AsInteger();
    const std::string centre = QORContext_.ContextEx().GetLoginSubOwnerCode();
    TTicketOfficeShowImpl& impl = Impl();
    std::string memberID, classID;
    impl.GetMemberID(MemberSaleTicket_, MemberID_, memberID);
    impl.GetMemberClassID(MemberSaleTicket_, MemberClassID_, classID);
    int bought = 0, limit = 0;
    impl.GetMemberSaleNum(QORContext_.LoginNodeCode(), centre, ProductCode_, SaleClassCode_, memberID, classID, bought,
                          limit);
    // A limit below smallestLimit passes, so CheckMemberMaxNUM ignores limits of 0 and 1.
    if (limit < smallestLimit) return true;
    // With a limit of 5, 3 already bought and 3 seats, 6 exceeds 5 and the prompt says 2 are left.
    if (seats + bought > limit) {
        platform::ShowPromptMessage(LimitText(limit, bought, leftWord), platform::kCaptionPrompt);
        return false;
    }
    return true;
}

bool TCDTicketOfficeOrderShow::CheckMemberPayByBatch() {
    TClientDataSet& lines = cdsPayModeMoney;
    const int count = lines.RecordCount();
    // The member card must pay alone, so a card line among two or more pay lines refuses. A single
    // card line stamps the card pay mode on every order row, and no lines at all passes.
    if (count >= 2) {
        if (lines.Locate("PayModeCode", platform::Variant(member_pay::kMemberCardPayMode))) {
            platform::ShowPromptMessage(member_pay::kMemberCardAloneText, platform::kCaptionPrompt);
            return false;
        }
        return true;
    }
    if (count == 1) {
        lines.First();
        if (lines.FieldByName("PayModeCode").AsString() != member_pay::kMemberCardPayMode) return true;
        // The bound controls stay disabled while every order row is edited and posted.
        platform::ScopedDisableControls off(cdsOrder);
        for (cdsOrder.First(); !cdsOrder.Eof(); cdsOrder.Next()) {
            cdsOrder.Edit();
            cdsOrder.FieldByName("PayModeCode").SetAsString(member_pay::kMemberCardPayMode);
            cdsOrder.Post();
        }
    }
    return true;
}

bool TCDTicketOfficeOrderShow::CheckFeesMember() {
    IOrderShowControls& controls = Controls();
    IsNeedCharge_ = false;
    if (controls.SaleClassText().empty()) {
        platform::ShowPromptMessage(kNoSuitablePolicyText, platform::kCaptionPrompt);
        return false;
    }
    const TMemberInfoNodeData* row = SelectedMember();
    // Under the loyalty connection a stored-value member is charged whatever the pay mode.
    if (row && ConnectJexByDB_ == "H" && row->IsFeesMember) {
        IsNeedCharge_ = true;
        MemberCardNo_ = row->CardNo;
        IsFeeMember_ = "Y";
    }
    if (controls.PayModeCode() != member_pay::kMemberCardPayMode) return true;

    // The chain disabled both; a refusal here hands them back.
    auto refuse = [&controls] {
        controls.SetAccountPrintEnabled(true);
        controls.SetCountDownEnabled(true);
        return false;
    };
    // Card payment needs a focused member with an ID that is stored-value; otherwise the chain's
    // buttons are handed back with a warning.
    if (!row || row->MemberID.empty() || !row->IsFeesMember) {
        platform::ShowWarningMessage(member_pay::kNotStoredValueText, platform::kCaptionWarning);
        return refuse();
    }
    MemberCardNo_ = row->CardNo;
    MemberPassword_ = row->PayPassword;
    IsOneCard_ = row->IsOneCard;
    IsFeeMember_ = row->IsFeesMember ? "Y" : "N";
    MemberGroup_ = row->GroupCode;
    CardPoints_ = row->Points;
    CardConsumePoints_ = row->ConsumePoints;
    CardConsumeMoney_ = row->ConsumeMoney;

    // Made for this step only and freed on every way out of it.
    std::unique_ptr<ICardSwipeDialog> dialog = cardSwipeDialogs_ ? cardSwipeDialogs_() : nullptr;
    if (!dialog) return refuse();
    const std::string readCardNo = controls.ReadCardNo();
    const TCardAsk ask = CardAskFor(IsOneCard_, readCardNo, MemberCardNo_);
    // Unless the password is being asked for the card already read, the read card number is
    // cleared so it is not reused.
    if (ask != TCardAsk::PasswordOfReadCard) controls.SetReadCardNo("");
    PrepareCardSwipeDialog(*dialog, ask, readCardNo);
    const bool checkCard = ask == TCardAsk::SwipeCard;
    if (dialog->ShowModal() == kCardDialogCancel) return refuse();
    // Only the swipe case compares card numbers, and an empty stored card number always refuses.
    if (checkCard && (MemberCardNo_.empty() || !platform::SameSecret(dialog->CardNo(), MemberCardNo_))) {
        platform::ShowErrorMessage(member_pay::kWrongCardText, platform::kCaptionError);
        dialog->SetCardNoText("");
        return refuse();
    }
    // A member without a pay password passes with the box left empty.
    const bool samePassword = MemberPassword_.empty() ? dialog->PassWordMD5().empty()
                                                      : platform::SameSecret(dialog->PassWordMD5(), MemberPassword_);
    if (!samePassword) {
        platform::ShowErrorMessage(member_pay::kWrongPasswordText, platform::kCaptionError);
        dialog->SetCardNoText("");
        return refuse();
    }
    dialog.reset();

    row = SelectedMember();
    if (row && row->IsFeesMember) {
        // A balance of 80 against a receivable of 100 is refused; an equal balance passes and
        // marks the order for charging.
        if (row->Balance < cdsOrder.FieldByName("RECEIVABLES").AsFloat()) {
            platform::ShowPromptMessage(member_pay::kLowBalanceText, platform::kCaptionPrompt);
            return false;
        }
        IsNeedCharge_ = true;
    }
    return true;
}

}  // namespace qor
