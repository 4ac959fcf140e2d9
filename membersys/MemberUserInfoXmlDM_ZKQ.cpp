/*
 * Turns member-service replies into member lists and packets, and turns a member consumption into
 * an XML document. Server and loyalty packets are read column by column by name. SOAP replies must
 * be a data element holding only dataitem elements. The data module keeps the last list it parsed
 * together with the reply text it came from, so a repeated reply returns the same list without
 * parsing again. Saving a consumption builds a UTF-8 document for the post and, whether or not the
 * build succeeds, writes a GBK copy of what was built beside the program for the receipt program.
 */
#include "MemberUserInfoXmlDM_ZKQ.h"

#include <pugixml.hpp>

#include <sstream>

#include "DataSetError.h"
#include "MemberCardCheckTicket_WQEH.h"
#include "PrivateFile.h"
#include "ProgramDir.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TextCodec.h"
#include "ValueConvert.h"

namespace qor {

namespace {

// Column access of one packet, by name without regard to letter case.
class PacketColumns {
public:
    explicit PacketColumns(const platform::DataPacket& packet) : packet_(packet) {}
    std::string Text(const platform::PacketRow& row, const char* column) const {
        return PacketCellText(packet_, row, column);
    }

private:
    const platform::DataPacket& packet_;
};

// Maps empty text to "0" and keeps any other text as it is, whitespace included.
std::string ZeroWhenEmpty(std::string text) { return text.empty() ? "0" : text; }

// A missing attribute yields empty text, because the default of as_string is the empty string.
std::string Attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_string(); }

// Walks the `dataitem` children of a `data` document, refusing any other layout.
template <typename Visit>
void ForEachDataitem(const std::string& reply, Visit visit) {
    pugi::xml_document document;
    // A reply that is not well-formed XML, or an empty reply, fails here with XmlFormatError.
    if (!document.load_buffer(reply.data(), reply.size(), pugi::parse_default, pugi::encoding_utf8))
        throw XmlFormatError();
    const pugi::xml_node root = document.document_element();
    // The root must be named exactly data; a list of dataitem elements under any other root is
    // refused.
    if (std::string_view(root.name()) != "data") throw XmlFormatError();
    for (const pugi::xml_node& child : root.children()) {
        // Any other child element, or non-blank text, aborts the whole walk. Callers build into a
        // local list or packet, so the items visited earlier are dropped with it.
        if (child.type() != pugi::node_element || std::string_view(child.name()) != "dataitem")
            throw XmlFormatError();
        visit(child);
    }
}

std::unique_ptr<TMemberUserInfoRecord_ZKQ> MemberFromDataitem(const pugi::xml_node& item) {
    auto member = std::make_unique<TMemberUserInfoRecord_ZKQ>();
    member->memberID = MemberIdOrMinusOne(Attr(item, "memberID"));
    member->memberNum = Attr(item, "memberNum");
    member->memberValid = Attr(item, "memberValid") == "1";
    member->memberName = Attr(item, "memberName");
    member->memberType = Attr(item, "memberType");
    member->memberTypeName = Attr(item, "memberTypeName");
    member->cardType = Attr(item, "cardType");
    member->cardTypeName = Attr(item, "cardTypeName");
    member->certificate.code = Attr(item, "certificateType");
    member->certificate.displayName = GetCertificateTypeDisplayName(member->certificate.code);
    member->certificateNum = Attr(item, "certificateNum");
    member->phoneNum = Attr(item, "phoneNum");
    member->mobileNum = Attr(item, "mobileNum");
    member->address = Attr(item, "sAddress");
    member->email = Attr(item, "sEmail");
    // Absent attributes leave these empty.
    member->memberBalance = Attr(item, "memberBalance");
    // Only "1" marks a stored-value member; an absent attribute or any other text gives "N".
    member->isFeesMember = Attr(item, "isfeesmember") == "1" ? "Y" : "N";
    member->points = Attr(item, "Points");
    member->groupCode = Attr(item, "memberGroupcode");
    member->payPassword = Attr(item, "PayPassword");
    member->isOneCard = Attr(item, "IsOneCard") == "1";
    member->consumePoints = Attr(item, "ConsumePoints");
    member->consumeMoney = Attr(item, "ConsumeMoney");
    member->cardStatus = Attr(item, "cardstatus");
    return member;
}

void SetAttr(pugi::xml_node& node, const char* name, const std::string& value) {
    // append_attribute adds a new attribute on every call, so each caller writes each name once
    // per node.
    node.append_attribute(name).set_value(value.c_str());
}

std::string DocumentText(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace

std::string PacketCellText(const platform::DataPacket& packet, const platform::PacketRow& row, const char* column) {
    // A negative index means the packet has no such field, and an index past the row's values
    // covers a row shorter than the field list. Both cases throw DataSetError naming the column,
    // which fails the whole list being read.
    const int index = packet.FieldIndex(column);
    if (index < 0 || static_cast<std::size_t>(index) >= row.values.size())
        throw platform::DataSetError(std::string("Field '") + column + "' not found");
    return platform::VariantToText(row.values[static_cast<std::size_t>(index)]);
}

// Returns the text unchanged when it parses as an integer, so "42" stays "42" and "A1" becomes
// "-1".
std::string MemberIdOrMinusOne(const std::string& text) { return TryStrToInt(text) ? text : "-1"; }

std::unique_ptr<TMemberUserInfoList_ZKQ> CopyMemberList(const TMemberUserInfoList_ZKQ& list) {
    auto copy = std::make_unique<TMemberUserInfoList_ZKQ>();
    // Each record is copied whole into a new owned record, so the copy stays valid after the
    // module's next parse replaces its own list.
    for (int i = 0; i < list.Count(); ++i) copy->Add(std::make_unique<TMemberUserInfoRecord_ZKQ>(list.GetItems(i)));
    return copy;
}

std::unique_ptr<TMemberUserInfoList_ZKQ> MembersFromServerPacket(const platform::DataPacket& packet) {
    auto list = std::make_unique<TMemberUserInfoList_ZKQ>();
    const PacketColumns col(packet);
    for (const auto& row : packet.rows) {
        auto member = std::make_unique<TMemberUserInfoRecord_ZKQ>();
        member->memberID = MemberIdOrMinusOne(col.Text(row, "MEMBER_ID"));
        member->memberNum = col.Text(row, "MEMBER_CARD_NO");
        member->memberValid = col.Text(row, "STATUS") == "1";
        member->memberName = col.Text(row, "FULL_NAME");
        member->memberType = col.Text(row, "MEMBER_CLASS_ID");
        member->memberTypeName = col.Text(row, "MEMBER_CLASS_NAME");
        member->cardType = col.Text(row, "MEMBER_CARD_CLASS_ID");
        member->cardTypeName = col.Text(row, "MEMBER_CARD_CLASS_NAME");
        member->certificate.code = col.Text(row, "Certificate_Type");
        member->certificate.displayName = GetCertificateTypeDisplayName(member->certificate.code);
        member->certificateNum = col.Text(row, "id_no");
        member->phoneNum = col.Text(row, "tel_no");
        member->mobileNum = col.Text(row, "mobile_no");
        member->address = col.Text(row, "contact_address");
        member->email = col.Text(row, "register_email");
        member->memberBalance = col.Text(row, "balance");
        // Any recharge rate other than the exact text "0" marks a stored-value member, so "0.00"
        // or an empty cell gives "Y".
        member->isFeesMember = col.Text(row, "recharge_rate") != "0" ? "Y" : "N";
        member->points = ZeroWhenEmpty(col.Text(row, "Points"));
        member->groupCode = col.Text(row, "group_code");
        member->payPassword = col.Text(row, "pay_password");
        // Only the exact text "t" sets isOneCard; "1" or "true" leave it false.
        member->isOneCard = col.Text(row, "is_one_card") == "t";
        member->consumePoints = col.Text(row, "pointsrewardrate");
        member->consumeMoney = col.Text(row, "consume_money");
        member->cardStatus = col.Text(row, "cardstatus");
        list->Add(std::move(member));
    }
    return list;
}

std::unique_ptr<TMemberUserInfoList_ZKQ> MembersFromKalvimorPacket(const platform::DataPacket& packet) {
    auto list = std::make_unique<TMemberUserInfoList_ZKQ>();
    const PacketColumns col(packet);
    for (const auto& row : packet.rows) {
        auto member = std::make_unique<TMemberUserInfoRecord_ZKQ>();
        // This one status text drives three fields: the member's validity, the stored-value flag
        // and the card status.
        const std::string status = col.Text(row, "user_status");
        member->memberID = MemberIdOrMinusOne(col.Text(row, "member_id"));
        member->memberNum = col.Text(row, "card_no");
        member->memberValid = status == "正常";
        member->memberName = col.Text(row, "realname");
        member->memberType = col.Text(row, "MemberType");
        member->memberTypeName = col.Text(row, "MemberTypeName");
        member->phoneNum = col.Text(row, "tel");
        member->mobileNum = col.Text(row, "mobile");
        member->email = col.Text(row, "email");
        member->memberBalance = col.Text(row, "user_balance");
        member->isFeesMember = status == "正常" ? "Y" : "N";
        member->points = ZeroWhenEmpty(col.Text(row, "user_point"));
        member->payPassword = col.Text(row, "password");
        // Certificate, card type, address, group code, consume points and consume money are not
        // read from this packet and stay empty.
        member->isOneCard = false;
        // The card status becomes "2" for the status that also marks the member valid and "3" for
        // the other tested status. Any other status is kept as its own text.
        member->cardStatus = status == "正常" ? "2" : status == "挂失" ? "3" : status;
        list->Add(std::move(member));
    }
    return list;
}

platform::DataPacket BalanceReportPacket() {
    auto field = [](const char* name, platform::FieldType type, int size) {
        platform::FieldDef def;
        def.name = name;
        def.type = type;
        def.size = size;
        return def;
    };
    using platform::FieldType;
    platform::DataPacket packet;
    // The column order here is the order of each row's values in BalanceReportFromXML, which picks
    // fields[1] to fields[5] by position.
    packet.fields = {field("UserID", FieldType::Integer, 0),       field("UserName", FieldType::String, 32),
                     field("UserCode", FieldType::String, 32),     field("MemberName", FieldType::String, 32),
                     field("MemberMobileNO", FieldType::String, 32), field("PayMentName", FieldType::String, 32),
                     field("PayAmount", FieldType::Float, 0)};
    return packet;
}

platform::DataPacket BalanceReportFromXML(const std::string& reply) {
    platform::DataPacket packet = BalanceReportPacket();
    ForEachDataitem(reply, [&](const pugi::xml_node& item) {
        // The id is read from the attribute opearatedID. A missing or non-integer id stops the
        // whole report with ConvertError.
        const std::string id = Attr(item, "opearatedID");
        const auto userId = TryStrToInt(id);
        if (!userId) throw ConvertError("'" + id + "' is not a valid integer value");
        platform::PacketRow row;
        // String values pass through NormalizeValue with their field definition. The amount falls
        // back to 0.0 when it is absent or not a number, so pamount="abc" gives 0.
        row.values = {platform::Variant(static_cast<std::int64_t>(*userId)),
                      platform::NormalizeValue(packet.fields[1], Attr(item, "userName")),
                      platform::NormalizeValue(packet.fields[2], Attr(item, "userCode")),
                      platform::NormalizeValue(packet.fields[3], Attr(item, "membername")),
                      platform::NormalizeValue(packet.fields[4], Attr(item, "membermobileno")),
                      platform::NormalizeValue(packet.fields[5], Attr(item, "paymentname")),
                      platform::Variant(TryStrToFloat(Attr(item, "pamount")).value_or(0.0))};
        packet.rows.push_back(std::move(row));
    });
    return packet;
}

TMemberUserInfoXmlDM_ZKQ::TMemberUserInfoXmlDM_ZKQ() = default;
TMemberUserInfoXmlDM_ZKQ::~TMemberUserInfoXmlDM_ZKQ() = default;

const TMemberUserInfoList_ZKQ& TMemberUserInfoXmlDM_ZKQ::ReadMemberList(const std::string& reply) {
    // A cache hit needs both haveLast_ and identical text. An empty first reply is therefore still
    // parsed (and refused) rather than matched against the empty lastReply_.
    if (haveLast_ && reply == lastReply_) return members_;
    TMemberUserInfoList_ZKQ read;
    ForEachDataitem(reply, [&](const pugi::xml_node& item) { read.Add(MemberFromDataitem(item)); });
    // The list is replaced only after the whole reply has parsed; a throw leaves the previous
    // list, reply and flag as they were. A returned reference stays valid until a reply with
    // different text is parsed.
    members_ = std::move(read);
    lastReply_ = reply;
    haveLast_ = true;
    return members_;
}

void TMemberUserInfoXmlDM_ZKQ::GetNativeXmlFromList(const TMemberInfoRecord_MXLW& consume,
                                                    pugi::xml_document& document) const {
    pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = document.append_child("MemberConsume");
    // MC_CostType comes before MC_Cost in the document.
    const std::pair<const char*, const std::string*> attributes[] = {
        {"MC_Time", &consume.MC_Time},
        {"MC_PriceSum", &consume.MC_PriceSum},
        {"MC_CostType", &consume.MC_CostType},
        {"MC_Cost", &consume.MC_Cost},
        {"MC_MemberID", &consume.MC_MemberID},
        {"MC_Discount", &consume.MC_Discount},
        {"MC_bPost", &consume.MC_bPost},
        {"MC_Address", &consume.MC_Address},
        {"MC_UserName", &consume.MC_UserName},
        {"MC_PhoneNumber", &consume.MC_PhoneNumber},
        {"MC_PostMemo", &consume.MC_PostMemo},
        {"MC_Creater", &consume.MC_Creater},
        {"MC_WareCode", &consume.MC_WareCode},
        {"MC_WareName", &consume.MC_WareName},
        {"MC_WareTime", &consume.MC_WareTime},
        {"MC_PlaceName", &consume.MC_PlaceName},
        {"MC_OrderCode", &consume.MC_OrderCode},
        {"MC_OrderSource", &consume.MC_OrderSource},
        {"MC_SaleClassName", &consume.MC_SaleClassName},
        {"MC_InvoiceHead", &consume.MC_InvoiceHead},
        {"MC_Isonecard", &consume.MC_Isonecard},
        {"MC_Group", &consume.MC_Group},
        {"MC_ProduceGroup", &consume.MC_ProduceGroup},
    };
    // Every attribute is written in the table's order, empty ones included.
    for (const auto& [name, value] : attributes) SetAttr(root, name, *value);
    for (int i = 0; i < consume.TicketList.Count(); ++i) {
        const TTicketInfoRecord_MXLW* line = consume.TicketList.Items(i);
        // Null ticket pointers are skipped. The list does not own its lines, so they must outlive
        // this call.
        if (!line) continue;
        pugi::xml_node child = root.append_child("Consume");
        SetAttr(child, "CL_PriceLevel", line->PriceLevel);
        SetAttr(child, "CL_WarePrice", line->WarePrice);
        SetAttr(child, "CL_WareNum", line->WareNum);
        SetAttr(child, "CL_CostSum", line->CostSum);
    }
}

std::string TMemberUserInfoXmlDM_ZKQ::SaveToXmlString(const TMemberInfoRecord_MXLW& consume) const {
    pugi::xml_document document;
    auto savePrintFile = [&] {
        pugi::xml_node declaration = document.first_child();
        // A declaration is added when the document has none, for example when the build failed
        // before adding one, so the print file still carries an encoding.
        if (declaration.type() != pugi::node_declaration) {
            declaration = document.prepend_child(pugi::node_declaration);
            declaration.append_attribute("version").set_value("1.0");
        }
        pugi::xml_attribute encoding = declaration.attribute("encoding");
        if (!encoding) encoding = declaration.append_attribute("encoding");
        // Only the print copy's declaration changes to GB2312. On success, the text returned for
        // the post was taken before this call and still declares UTF-8.
        encoding.set_value("GB2312");
        // The receipt program reads GBK bytes; a character without a GBK form
        // becomes '?' there rather than stopping the post.
        // It names the member and the card: for the owner only.
        WriteOwnerOnlyFile(BesideProgram(std::string(kMemberPrintFolder) + "/" + kMemberPrintFile),
                  Utf8ToGbk(DocumentText(document), false));
    };
    std::string text;
    try {
        GetNativeXmlFromList(consume, document);
        text = DocumentText(document);
    } catch (...) {
        // The print file is written with what was built, then the error goes on.
        savePrintFile();
        throw;
    }
    // On success the print file is written after the post text has been taken from the same
    // document.
    savePrintFile();
    return text;
}

}  // namespace qor
