#pragma once
// The member data module: reads the member service's member lists and
// balance reports, turns each back end's member rows into member records,
// and writes the consumption document (text and "Print.xml").

#include <memory>
#include <string>

#include "CoreMemberSys_ZKQ.h"
#include "DataPacket.h"

namespace pugi {
class xml_document;
}

namespace qor {

inline constexpr const char* kMemberPrintFolder = "MemberPrint_mxlw";
inline constexpr const char* kMemberPrintFile = "Print.xml";

// The text of a packet cell, the column found without regard to letter case;
// DataSetError when the packet has no such column.
std::string PacketCellText(const platform::DataPacket& packet, const platform::PacketRow& row, const char* column);

// The member id as the back end gave it, or "-1" when it is not a 32-bit whole number.
std::string MemberIdOrMinusOne(const std::string& text);

// A list of copies of every record, with all their fields.
std::unique_ptr<TMemberUserInfoList_ZKQ> CopyMemberList(const TMemberUserInfoList_ZKQ& list);

// Mode "Y": member rows of the application server. Columns are found without
// regard to letter case; a missing one raises DataSetError.
std::unique_ptr<TMemberUserInfoList_ZKQ> MembersFromServerPacket(const platform::DataPacket& packet);
// Mode "H": the card dataset of the loyalty client.
std::unique_ptr<TMemberUserInfoList_ZKQ> MembersFromKalvimorPacket(const platform::DataPacket& packet);

// The balance-report dataset without rows: its seven fields in order.
platform::DataPacket BalanceReportPacket();
// The balance-report document as a dataset packet; XmlFormatError when the
// layout is wrong, ConvertError for an `opearatedID` that is not an integer.
platform::DataPacket BalanceReportFromXML(const std::string& reply);

class TMemberUserInfoXmlDM_ZKQ {
public:
    TMemberUserInfoXmlDM_ZKQ();
    ~TMemberUserInfoXmlDM_ZKQ();
    TMemberUserInfoXmlDM_ZKQ(const TMemberUserInfoXmlDM_ZKQ&) = delete;
    TMemberUserInfoXmlDM_ZKQ& operator=(const TMemberUserInfoXmlDM_ZKQ&) = delete;

    // The members of a member-list document (UTF-8 text). A reply equal to the
    // one read last is not read again. XmlFormatError when it is no `data`
    // document or `data` has a child other than `dataitem`; the list read
    // before stays then.
    const TMemberUserInfoList_ZKQ& ReadMemberList(const std::string& reply);
    const TMemberUserInfoList_ZKQ& MemberList() const { return members_; }

    // Fills an empty document with the consumption and declares it "UTF-8".
    void GetNativeXmlFromList(const TMemberInfoRecord_MXLW& consume, pugi::xml_document& document) const;
    // The consumption document as UTF-8 text; also writes it, declared
    // "GB2312" in GBK bytes, to "Print.xml" in the member print folder beside
    // the program (replacing the file). Error when the file cannot be written.
    std::string SaveToXmlString(const TMemberInfoRecord_MXLW& consume) const;

private:
    TMemberUserInfoList_ZKQ members_;
    std::string lastReply_;
    bool haveLast_ = false;
};

}  // namespace qor
