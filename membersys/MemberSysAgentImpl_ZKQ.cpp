/*
 * Implements the member-system agent over three back ends. The member-account server serves mode Y
 * and the two server posts. The SOAP proxy serves mode N, the balance queries, the money check and
 * the balance report. The loyalty client serves mode H and the key-value post. Search replies
 * become owned member lists through the mapping functions of the member data module, and the posts
 * share one send-then-print pattern that counts only a reply of 1 as confirmed. Errors thrown
 * inside the posts, the check and the report are caught here, shown as a warning and turned into
 * false or an empty result; errors from the search and balance queries pass to the caller.
 */
#include "MemberSysAgentImpl_ZKQ.h"

#include "CAMemberAccount.h"
#include "Kalvimor_ZKQ.h"
#include "MemberCardCheckTicket_WQEH.h"
#include "MemberSysSoapAgent_ZKQ.h"
#include "MemberUserInfoXmlDM_ZKQ.h"
#include "QORDialog.h"
#include "ReceiptProgram.h"
#include "StringUtils.h"

namespace qor {

namespace {

// Yields the criterion as it is sent: the caller's value, or a shared empty string when its
// not-given flag is set. The static keeps the returned reference valid after the call.
const std::string& Given(const std::string& value, bool notGiven) {
    static const std::string empty;
    return notGiven ? empty : value;
}

void ShowPostFailed() { platform::ShowWarningMessage(kMemberPostFailedText, platform::kCaptionWarning); }

// The pattern of the posts: send when asked (a back end answering other than 1
// has not confirmed), then start the receipt program when asked. A failure of
// either step shows the post warning.
template <typename Send, typename Print>
bool PostThenPrint(bool DoPost, bool DoPrint, Send send, Print print) {
    try {
        // With DoPost false, send is never called and print alone decides the result. A reply of,
        // say, 0 returns false without the warning, since only a thrown error reaches the catch.
        if (DoPost && send() != 1) return false;
        if (DoPrint) print();
        return true;
    } catch (...) {
        // An exception from print also lands here, so a send that was confirmed can still return
        // false.
        ShowPostFailed();
        return false;
    }
}

}  // namespace

TMemberSysAgentImpl_ZKQ::TMemberSysAgentImpl_ZKQ()
    : soap_(std::make_unique<TMemberSysSoapAgent_ZKQ>()),
      dataModule_(std::make_unique<TMemberUserInfoXmlDM_ZKQ>()),
      kalvimor_(NewKalvimor_ZKQ()) {}

TMemberSysAgentImpl_ZKQ::~TMemberSysAgentImpl_ZKQ() = default;

const std::string& TMemberSysAgentImpl_ZKQ::SoapAddress() const { return soap_->Address(); }

std::unique_ptr<TMemberUserInfoList_ZKQ> TMemberSysAgentImpl_ZKQ::GetUserInfo(
    const TQueryUserInfoConditionRecord_ZKQ& criteria, const std::string& mode) {
    // Each reference points either into criteria or at the static empty string, so criteria must
    // outlive the queries below.
    const std::string& memberID = Given(criteria.memberID, criteria.memberIDNull);
    const std::string& memberNum = Given(criteria.memberNum, criteria.memberNumNull);
    const std::string& memberName = Given(criteria.memberName, criteria.memberNameNull);
    const std::string& certificate = Given(criteria.certificate.code, criteria.certificateNull);
    const std::string& certificateNum = Given(criteria.certificateNum, criteria.certificateNumNull);
    const std::string& phoneNum = Given(criteria.phoneNum, criteria.phoneNumNull);
    const std::string& mobileNum = Given(criteria.mobileNum, criteria.mobileNumNull);
    const std::string& password = Given(criteria.password, criteria.passwordNull);
    const TQORContext& context = _QORContext();
    // The sub-owner code is copied out of the context and sent with the Y and N queries only; mode
    // H does not send it.
    const std::string subOwner = context.ContextEx().GetLoginSubOwnerCode();

    // The mode text is compared exactly, so "y" or " Y" falls through to the empty list.
    if (mode == "Y") {
        const DataPacket packet = platform::TCAMemberAccount().GetUserInfo(
            context.AsString(), memberID, memberNum, memberName, certificate, certificateNum, phoneNum, mobileNum,
            subOwner);
        return MembersFromServerPacket(packet);
    }
    if (mode == "N") {
        const std::string reply = soap_->Intf().getUserInfo2(memberID, memberNum, memberName, certificate,
                                                             certificateNum, phoneNum, mobileNum, subOwner);
        // Copies: the caller's list outlives the data module's.
        return CopyMemberList(dataModule_->ReadMemberList(reply));
    }
    // Mode H sends only the card number and the password; the other criteria play no part in this
    // lookup.
    if (mode == "H") return MembersFromKalvimorPacket(kalvimor_->GetCardInfo(memberNum, password));
    return std::make_unique<TMemberUserInfoList_ZKQ>();
}

std::shared_ptr<IXMLDataType> TMemberSysAgentImpl_ZKQ::GetSurplus(const std::string& cardNo) {
    // The SOAP reply text is parsed by LoadDataFromXML; errors of the call or of the parse are not
    // caught here.
    return LoadDataFromXML(soap_->Intf().getSurplus(cardNo));
}

std::shared_ptr<IXMLDataType> TMemberSysAgentImpl_ZKQ::getSurplusByImage(const std::string& cardNo) {
    return LoadDataFromXML(soap_->Intf().getSurplusByImage(cardNo));
}

std::shared_ptr<IXMLDataType> TMemberSysAgentImpl_ZKQ::getMemberInfo(const std::string& cardNo) {
    return LoadDataFromXML(soap_->Intf().getMemberInfo(cardNo));
}

bool TMemberSysAgentImpl_ZKQ::ComsumeInfoPost(TMemberInfoRecord_MXLW& consume, bool DoPost, bool DoPrint) {
    // Written in every case; its failure is the caller's.
    const std::string document = dataModule_->SaveToXmlString(consume);
    return PostThenPrint(
        DoPost, DoPrint, [&] { return soap_->Intf().ComsumeInfoPost(document); },
        [&] { PrintComsumeInfo(document); });
}

bool TMemberSysAgentImpl_ZKQ::ComsumeInfoPost_ByServer_OrderHandle(const std::string& orderCode,
                                                                    const std::string& consumeText, bool DoPost,
                                                                    bool DoPrint) {
    return PostThenPrint(
        DoPost, DoPrint,
        [&] {
            // A temporary account object is made for each send, and the member context's text goes
            // as the first argument.
            return platform::TCAMemberAccount().ComsumeInfoPost_OrderHandle(_QORContext().AsString(), orderCode,
                                                                            consumeText);
        },
        [&] { PrintComsumeInfo(consumeText); });
}

bool TMemberSysAgentImpl_ZKQ::ComsumeInfoPost_ByServer(const DataPacket& orderData, const std::string& consumeText,
                                                       bool DoPost, bool DoPrint) {
    return PostThenPrint(
        DoPost, DoPrint,
        [&] { return platform::TCAMemberAccount().ComsumeInfoPost(orderData, consumeText, _QORContext().AsString()); },
        [&] { PrintComsumeInfo(consumeText); });
}

// Unlike the other posts, this one returns the reply text, and it writes the ids into lines only
// when DoPost is set. With DoPost false and DoPrint true, the receipt program starts and empty
// text is returned.
std::string TMemberSysAgentImpl_ZKQ::ComsumeInfoPost_ByKVR(std::vector<std::string>& lines, const std::string&,
                                                           bool DoPost, bool DoPrint) {
    try {
        // A client of its own for the post, with the ids as loaded now.
        const std::unique_ptr<IKalvimor_ZKQ> client = NewKalvimor_ZKQ();
        std::string reply;
        if (DoPost) {
            // lines.at throws std::out_of_range when fewer than two lines are given; the catch
            // below turns that into the post warning.
            lines.at(0) = "sbs_id=" + client->sbs_id();
            lines.at(1) = "store_id=" + client->store_id();
            reply = client->MemberInterface(JoinLines(lines), "ConsumeInfoPost");
            // Any reply not beginning with the success code counts as unconfirmed: it returns
            // empty text with no warning and no printing.
            if (!reply.starts_with(kKalvimorSuccessCode)) return {};
        }
        if (DoPrint) PrintComsumeInfo(reply);
        return reply;
    } catch (...) {
        ShowPostFailed();
        return {};
    }
}

std::string TMemberSysAgentImpl_ZKQ::Hello(const std::string&) { return "Hello"; }

bool TMemberSysAgentImpl_ZKQ::CheckConsumeMoney(const std::string& OrderCode, const std::string& MemberID,
                                                const std::string& OperatedBy, const std::string& LastTicketCode) {
    try {
        // The check counts as passed only when the service answers exactly 1.
        return soap_->Intf().CheckConsumeMoney(OrderCode, MemberID, OperatedBy, LastTicketCode) == 1;
    } catch (...) {
        platform::ShowWarningMessage(kMemberCheckFailedText, platform::kCaptionWarning);
        return false;
    }
}

DataPacket TMemberSysAgentImpl_ZKQ::getMemberBalanceReport(const std::string& GroupCode, const std::string& UserCode,
                                                           const std::string& BeginTime, const std::string& EndTime) {
    try {
        // BalanceReportFromXML throws on a malformed reply or a non-integer operator id, and both
        // show the report warning.
        return BalanceReportFromXML(soap_->Intf().getBalancerReport(GroupCode, UserCode, BeginTime, EndTime));
    } catch (...) {
        platform::ShowWarningMessage(kMemberBalanceReportFailedText, platform::kCaptionWarning);
        return {};
    }
}

void TMemberSysAgentImpl_ZKQ::PrintComsumeInfo(const std::string&) { StartReceiptProgram(); }

}  // namespace qor
