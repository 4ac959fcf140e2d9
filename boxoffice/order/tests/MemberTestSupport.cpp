/*
 * Provides test doubles and fixtures for the member-payment tests. RecordingAgent logs each call
 * as one text line in its record (method name and flags), keeps the inputs it was given, and
 * answers with the replies set in that record. ScopedRecordingAgent points the module's agent
 * factory at such agents while it lives. The builders make a stored-value member record, a
 * matching member-list row, and the module's member tree filled with given rows.
 */
#include "MemberTestSupport.h"

#include "TicketOfficeShowImpl.h"

namespace qor::testing {

std::unique_ptr<TMemberUserInfoList_ZKQ> RecordingAgent::GetUserInfo(const TQueryUserInfoConditionRecord_ZKQ&,
                                                                     const std::string& mode) {
    // Each call appends a line naming the method and its flags, so tests can check which calls
    // came and in what order.
    r_.calls.push_back("GetUserInfo " + mode);
    auto list = std::make_unique<TMemberUserInfoList_ZKQ>();
    // Returns a new list of copies of the configured members on every call, leaving r_.members
    // unchanged.
    for (const TMemberUserInfoRecord_ZKQ& m : r_.members) list->Add(std::make_unique<TMemberUserInfoRecord_ZKQ>(m));
    return list;
}

bool RecordingAgent::ComsumeInfoPost(TMemberInfoRecord_MXLW& consume, bool DoPost, bool DoPrint) {
    r_.calls.push_back(std::string("ComsumeInfoPost post=") + (DoPost ? "1" : "0") + " print=" + (DoPrint ? "1" : "0"));
    std::vector<TTicketInfoRecord_MXLW> lines;
    // The ticket lines are taken out before the stored copy below drops its list.
    for (int i = 0; i < consume.TicketList.Count(); ++i) lines.push_back(*consume.TicketList.Items(i));
    r_.ticketLines.push_back(lines);
    // The copy's list points into the caller's lines; ticketLines keeps them.
    r_.records.push_back(consume);
    r_.records.back().TicketList = {};
    return r_.postAnswer;
}

bool RecordingAgent::ComsumeInfoPost_ByServer(const platform::DataPacket& orderData, const std::string& consumeText,
                                              bool DoPost, bool DoPrint) {
    r_.calls.push_back(std::string("ByServer post=") + (DoPost ? "1" : "0") + " print=" + (DoPrint ? "1" : "0"));
    r_.packets.push_back(orderData);
    r_.texts.push_back(consumeText);
    return r_.postAnswer;
}

std::string RecordingAgent::ComsumeInfoPost_ByKVR(std::vector<std::string>& lines, const std::string& methodName,
                                                  bool DoPost, bool DoPrint) {
    r_.calls.push_back("ByKVR " + methodName + " post=" + (DoPost ? "1" : "0") + " print=" + (DoPrint ? "1" : "0"));
    // The lines are recorded as they are on entry; the reply is whatever kvrReply holds.
    r_.kvrLines.push_back(lines);
    return r_.kvrReply;
}

ScopedRecordingAgent::ScopedRecordingAgent() {
    // Every agent the factory makes is built over this object's record.
    SetMemberSysAgentFactory([this] { return std::make_shared<RecordingAgent>(record); });
}

// Resets the factory to empty when the scope ends.
ScopedRecordingAgent::~ScopedRecordingAgent() { SetMemberSysAgentFactory({}); }

TMemberUserInfoRecord_ZKQ StoredValueMember(const std::string& id, const std::string& cardNo,
                                            const std::string& name) {
    TMemberUserInfoRecord_ZKQ m;
    m.memberID = id;
    m.memberNum = cardNo;
    m.memberName = name;
    m.memberValid = true;
    m.memberType = "1";
    m.memberTypeName = "金卡会员";
    m.memberBalance = "500";
    m.isFeesMember = "Y";
    m.points = "1200";
    m.consumePoints = "1";
    m.consumeMoney = "100";
    m.groupCode = "TC001";
    m.payPassword = "e14fcd72fc01736928c70c08a0328de5";
    m.mobileNum = "13800000001";
    m.address = "北京市东城区东四十条 12 号";
    return m;
}

// The row earns 1.5 points per 100 and shares the member record's password hash, group and points.
TMemberInfoNodeData StoredValueRow(const std::string& id, const std::string& cardNo, bool oneCard, double balance) {
    TMemberInfoNodeData d;
    d.Name = "孙丽";
    d.MemberID = id;
    d.CardNo = cardNo;
    d.IsFeesMember = true;
    d.IsOneCard = oneCard;
    d.PayPassword = "e14fcd72fc01736928c70c08a0328de5";
    d.GroupCode = "TC001";
    d.Points = "1200";
    d.ConsumePoints = "1.5";
    d.ConsumeMoney = "100";
    d.Balance = balance;
    d.MemberClassID = "1";
    return d;
}

void FillMemberList(TCDTicketOfficeOrderShow& module, const std::vector<TMemberInfoNodeData>& rows) {
    platform::TVirtualStringTree& tree = module.VST_MemberInfo;
    tree.SetNodeDataType<TMemberInfoNodeData>();
    // Clearing first makes the rows replace any earlier list; the first row is then focused.
    tree.Clear();
    for (const TMemberInfoNodeData& row : rows)
        *platform::TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(tree.AddChild()) = row;
    tree.SetFocusedNode(tree.GetFirst());
}

}  // namespace qor::testing
