/*
 * Test doubles for the member tests. MemberControls swaps the member-related dialog controls of
 * RecordingControls for public fields: a test sets them before a call and reads them afterwards.
 * ScriptedCardDialog answers a card-swipe dialog from a shared CardDialogScript and logs each
 * preparation call in it. RecordingAgent takes the place of the member-system agent and writes
 * everything it receives into an AgentRecord. Both doubles keep references, so the script or
 * record has to outlive every dialog or agent built on it.
 */
#pragma once
// What the member tests share: the dialog's member controls as recorders, a
// scripted card-swipe dialog, an agent that keeps what reaches the member
// system, and member rows for the member list.

#include <memory>
#include <string>
#include <vector>

#include "CardSwipeDialog.h"
#include "CoreMemberSys_ZKQ.h"
#include "OrderShowTestSupport.h"

namespace qor::testing {

// Getters return the public fields as they stand and most setters overwrite them. The three enable
// switches instead append each call to a log, so a test can check the order of on and off changes,
// and FocusMemberList only counts its calls.
class MemberControls : public RecordingControls {
public:
    std::string SaleClassText() const override { return saleClassText; }
    void SetSaleClassKey(const std::string& key) override { saleClassKey = key; }
    void SetPayModeEnabled(bool enabled) override { payModeEnabled = enabled; }
    std::string MemberSearchText() const override { return searchText; }
    std::string MemberSearchIndex() const override { return searchIndex; }
    std::string IdentTypeKey() const override { return identType; }
    std::string MemberPasswordText() const override { return password; }
    void SetSearchMemberEnabled(bool enabled) override { searchEnabledLog.push_back(enabled); }
    void SetValidMemberText(const std::string& text) override { validMemberText = text; }
    void SetValidMemberVisible(bool visible) override { validMemberVisible = visible; }
    void FocusMemberList() override { ++memberListFocused; }
    void SetAccountPrintEnabled(bool enabled) override { accountPrintLog.push_back(enabled); }
    void SetCountDownEnabled(bool enabled) override { countDownLog.push_back(enabled); }
    std::string ReadCardNo() const override { return readCardNo; }
    void SetReadCardNo(const std::string& no) override { readCardNo = no; }
    std::string DiscountText() const override { return discountText; }

    // saleClassKey and validMemberText start as "unset", so a test can tell a setter that was
    // never called from one that was called with an empty string; saleClassText starts as "普通票".
    std::string saleClassText = "普通票", saleClassKey = "unset", searchText, searchIndex, identType, password;
    bool payModeEnabled = false, validMemberVisible = false;
    std::string validMemberText = "unset", readCardNo;
    int memberListFocused = 0;
    std::vector<bool> searchEnabledLog, accountPrintLog, countDownLog;
};

// Answers as scripted and logs every preparation; counts the dialogs alive.
struct CardDialogScript {
    // Every ShowModal returns this. The default kCardDialogOk means dialogs succeed unless a test
    // changes it.
    int result = kCardDialogOk;
    // Every dialog made from this script returns these, whatever card-number text was set on it.
    std::string cardNo, passwordMD5;
    std::vector<std::string> log;
    // made counts constructions and alive counts dialogs not yet destroyed, so a test can check
    // that each dialog it caused was also released (alive back at 0).
    int made = 0, alive = 0;
};

class ScriptedCardDialog final : public ICardSwipeDialog {
public:
    // Holds the script by reference and bumps both counters. The destructor decrements alive, so
    // the script must still exist when the dialog dies.
    explicit ScriptedCardDialog(CardDialogScript& s) : s_(s) {
        ++s_.made;
        ++s_.alive;
    }
    ~ScriptedCardDialog() override { --s_.alive; }
    // Each setter logs one text entry and changes no state. The log therefore gives the order and
    // values of the dialog's preparation, and CardNo and PassWordMD5 ignore what was set.
    void SetCaption(const std::string& c) override { s_.log.push_back("caption " + c); }
    void SetWidth(int w) override { s_.log.push_back("width " + std::to_string(w)); }
    void SetReadButtonVisible(bool v) override { s_.log.push_back(std::string("read ") + (v ? "shown" : "hidden")); }
    void SetCardNoText(const std::string& t) override { s_.log.push_back("cardno '" + t + "'"); }
    void SetCardNoVisible(bool v) override { s_.log.push_back(std::string("cardno ") + (v ? "shown" : "hidden")); }
    void SetCardLabelVisible(bool v) override { s_.log.push_back(std::string("label1 ") + (v ? "shown" : "hidden")); }
    void SetPasswordLabelTop(int t) override { s_.log.push_back("label2 top " + std::to_string(t)); }
    void SetPasswordTop(int t) override { s_.log.push_back("edit1 top " + std::to_string(t)); }
    // Logs "shown" after the preparation entries and returns the scripted result without blocking.
    int ShowModal() override {
        s_.log.push_back("shown");
        return s_.result;
    }
    std::string CardNo() const override { return s_.cardNo; }
    std::string PassWordMD5() const override { return s_.passwordMD5; }

private:
    CardDialogScript& s_;
};

// What reached the member system.
struct AgentRecord {
    std::vector<std::string> calls;
    std::vector<platform::DataPacket> packets;
    std::vector<std::string> texts;
    std::vector<TMemberInfoRecord_MXLW> records;
    std::vector<std::vector<TTicketInfoRecord_MXLW>> ticketLines;
    std::vector<std::vector<std::string>> kvrLines;
    std::vector<TMemberUserInfoRecord_ZKQ> members;  // what a search finds
    // The upload tests set postAnswer to false to have a post refused, and set kvrReply to choose
    // the answer text of a KVR post.
    bool postAnswer = true;
    std::string kvrReply = "A00006";
};

class RecordingAgent final : public IMemberSysAgent_ZKQ {
public:
    explicit RecordingAgent(AgentRecord& r) : r_(r) {}
    std::unique_ptr<TMemberUserInfoList_ZKQ> GetUserInfo(const TQueryUserInfoConditionRecord_ZKQ&,
                                                         const std::string& mode) override;
    // These lookups answer null and leave no trace in the record.
    std::shared_ptr<IXMLDataType> GetSurplus(const std::string&) override { return nullptr; }
    std::shared_ptr<IXMLDataType> getSurplusByImage(const std::string&) override { return nullptr; }
    std::shared_ptr<IXMLDataType> getMemberInfo(const std::string&) override { return nullptr; }
    bool ComsumeInfoPost(TMemberInfoRecord_MXLW& consume, bool DoPost, bool DoPrint) override;
    // Logs its name in calls but always answers false.
    bool ComsumeInfoPost_ByServer_OrderHandle(const std::string&, const std::string&, bool, bool) override {
        r_.calls.push_back("ByServer_OrderHandle");
        return false;
    }
    bool ComsumeInfoPost_ByServer(const platform::DataPacket& orderData, const std::string& consumeText, bool DoPost,
                                  bool DoPrint) override;
    std::string ComsumeInfoPost_ByKVR(std::vector<std::string>& lines, const std::string& methodName, bool DoPost,
                                      bool DoPrint) override;
    std::string Hello(const std::string&) override { return "Hello"; }
    // CheckConsumeMoney, Hello and getMemberBalanceReport answer fixed values and leave the record
    // untouched.
    bool CheckConsumeMoney(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    platform::DataPacket getMemberBalanceReport(const std::string&, const std::string&, const std::string&,
                                                const std::string&) override {
        return {};
    }

private:
    // Reference to the test's record, which must outlive the agent.
    AgentRecord& r_;
};

// The agent above behind the member system for a scope.
class ScopedRecordingAgent {
public:
    ScopedRecordingAgent();
    ~ScopedRecordingAgent();
    AgentRecord record;
};

// A stored-value member of the demo's gold class.
TMemberUserInfoRecord_ZKQ StoredValueMember(const std::string& id, const std::string& cardNo,
                                            const std::string& name);
// The member list's row of 孙丽's stored-value card "80000001" (pay password "123456",
// 1200 points, 1.5 points per 100).
TMemberInfoNodeData StoredValueRow(const std::string& id, const std::string& cardNo, bool oneCard, double balance);
// The member list of `module` holding `rows`, the first one selected.
void FillMemberList(TCDTicketOfficeOrderShow& module, const std::vector<TMemberInfoNodeData>& rows);

}  // namespace qor::testing
