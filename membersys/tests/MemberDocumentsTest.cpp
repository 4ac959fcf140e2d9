// The member service's documents: member lists, balance reports, the typed
// reply document, and the consumption document with its print file and the
// receipt program.

#include <pugixml.hpp>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "MemberCardCheckTicket_WQEH.h"
#include "MemberSysTestSupport.h"
#include "MemberUserInfoXmlDM_ZKQ.h"
#include "ReceiptProgram.h"
#include "TextCodec.h"

namespace qor::testing {
namespace {

using platform::testing::ReadBytes;
using platform::testing::WriteBytes;

// Adds nothing to MemberSysTest, so each test gets a fresh program folder in dir_ and the
// fixture's fakes.
class MemberDocumentsTest : public MemberSysTest {};

TEST_F(MemberDocumentsTest, MemberListsOfAnotherLayoutAreRefused) {
    // Refused in turn: the wrong root, a book beside the items, text between items, an unclosed
    // element, non-XML and the empty string.
    const char* replies[] = {
        "<result><dataitem memberID=\"1\"/></result>",
        "<data><dataitem memberID=\"1\"/><book><status>1</status></book></data>",
        "<data><dataitem memberID=\"1\"/>text<dataitem/></data>",
        "<data><dataitem memberID=\"1\">",
        "not xml at all",
        "",
    };
    for (const char* reply : replies) {
        // A new reader per reply, so no earlier list or cached reply affects the next case.
        TMemberUserInfoXmlDM_ZKQ dm;
        try {
            dm.ReadMemberList(reply);
            // Reached only if a reply that should be refused was read.
            ADD_FAILURE() << "read: " << reply;
        } catch (const XmlFormatError& e) {
            // Every kind of refusal gives this same message.
            EXPECT_STREQ(e.what(), "Parse Error: Invalid XML Format!");
        }
    }
}

TEST_F(MemberDocumentsTest, EmptyListsBlanksAndDeclaredEntities) {
    TMemberUserInfoXmlDM_ZKQ dm;
    EXPECT_EQ(dm.ReadMemberList("<data/>").Count(), 0);
    // An XML declaration, whitespace and a comment around an empty root still give zero members.
    EXPECT_EQ(dm.ReadMemberList("<?xml version=\"1.0\"?>\n<data>\n  <!-- none -->\n</data>\n").Count(), 0);
    // A document type's entities are never expanded.
    const auto& list = dm.ReadMemberList(
        "<!DOCTYPE data [<!ENTITY big \"boom\">]><data><dataitem memberName=\"&big;&amp;\"/></data>");
    ASSERT_EQ(list.Count(), 1);
    // The custom entity stays literal, while the predefined &amp; is decoded to "&".
    EXPECT_EQ(list.GetItems(0).memberName, "&big;&");
}

TEST_F(MemberDocumentsTest, AReplyEqualToTheLastIsNotReadAgain) {
    TMemberUserInfoXmlDM_ZKQ dm;
    const std::string a = "<data><dataitem memberID=\"1001\" memberName=\"孙丽\"/></data>";
    const std::string b = "<data><dataitem memberID=\"1002\" memberName=\"王芳\"/></data>";
    // The returned list can be changed, and the mark shows whether the next identical reply is
    // parsed again.
    dm.ReadMemberList(a).GetItems(0).memberName = "marked";
    EXPECT_EQ(dm.ReadMemberList(a).GetItems(0).memberName, "marked");
    // A different reply replaces the list, and going back to `a` parses it again, because only the
    // last reply is compared.
    EXPECT_EQ(dm.ReadMemberList(b).GetItems(0).memberName, "王芳");
    EXPECT_EQ(dm.ReadMemberList(a).GetItems(0).memberName, "孙丽");

    // A refused reply leaves the last list as it was.
    EXPECT_THROW(dm.ReadMemberList("<result/>"), XmlFormatError);
    // The refused reply leaves MemberList() showing the last accepted list.
    EXPECT_EQ(dm.MemberList().GetItems(0).memberID, "1001");
}

TEST_F(MemberDocumentsTest, BalanceReportRowsAndAmounts) {
    const DataPacket report = BalanceReportFromXML(
        R"(<data>
  <dataitem opearatedID="7" userName="张伟" userCode="zhangw" membername="孙丽" membermobileno="13800000001"
    paymentname="会员卡" pamount="12.5"/>
  <dataitem opearatedID="-3" userName="刘阳" userCode="liuy" pamount=""/>
  <dataitem opearatedID="8" pamount="abc"/>
  <dataitem opearatedID="9"/>
</data>)");
    // The XML attributes map in order to these columns: opearatedID to UserID through pamount to
    // PayAmount.
    const char* names[] = {"UserID", "UserName", "UserCode", "MemberName", "MemberMobileNO", "PayMentName", "PayAmount"};
    ASSERT_EQ(report.fields.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(report.fields[i].name, names[i]);
    EXPECT_EQ(report.fields[0].type, platform::FieldType::Integer);
    EXPECT_EQ(report.fields[1].size, 32);
    EXPECT_EQ(report.fields[6].type, platform::FieldType::Float);
    // Each dataitem gives one row, including the one without attributes.
    ASSERT_EQ(report.rows.size(), 4u);
    const auto& first = report.rows[0].values;
    EXPECT_EQ(first[0], Variant(std::int64_t{7}));
    EXPECT_EQ(first[1], Variant("张伟"));
    EXPECT_EQ(first[2], Variant("zhangw"));
    EXPECT_EQ(first[3], Variant("孙丽"));
    EXPECT_EQ(first[4], Variant("13800000001"));
    EXPECT_EQ(first[5], Variant("会员卡"));
    EXPECT_EQ(first[6], Variant(12.5));
    EXPECT_EQ(report.rows[1].values[0], Variant(std::int64_t{-3}));
    // An empty, non-numeric or missing pamount all become 0.0, while a bad UserID throws instead.
    for (std::size_t r = 1; r < 4; ++r) EXPECT_EQ(report.rows[r].values[6], Variant(0.0)) << r;

    // Even with no items the report keeps all seven columns.
    const DataPacket empty = BalanceReportFromXML("<data></data>");
    EXPECT_EQ(empty.fields.size(), 7u);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_THROW(BalanceReportFromXML("<result/>"), XmlFormatError);
    EXPECT_THROW(BalanceReportFromXML("<data><book/></data>"), XmlFormatError);
    EXPECT_THROW(BalanceReportFromXML("<data><dataitem opearatedID=\"x7\"/></data>"), ConvertError);
    // A UserID one past the 32-bit unsigned range is refused as well.
    EXPECT_THROW(BalanceReportFromXML("<data><dataitem opearatedID=\"4294967296\"/></data>"), ConvertError);
}

TEST_F(MemberDocumentsTest, TypedReplyDocument) {
    auto data = LoadDataFromXML(
        "<data><dataitem memberID=\"1001\" memberNum=\"80000001\" memberBalance=\"2000\" surplusCount=\"3\"/>"
        "<dataitem memberID=\"1002\"/><book><activity_name>春季演出季</activity_name><status>1</status></book></data>");
    auto item = data->Get_dataitem();
    EXPECT_EQ(item->Get_memberID(), "1001");  // the first dataitem
    EXPECT_EQ(item->Get_memberNum(), "80000001");
    EXPECT_EQ(item->Get_memberBalance(), "2000");
    EXPECT_EQ(item->Get_surplusCount(), "3");
    // An absent attribute reads as "".
    EXPECT_EQ(item->Get_Base64Image(), "");
    auto book = data->Get_book();
    EXPECT_EQ(book->Get_activity_name(), "春季演出季");
    EXPECT_EQ(book->Get_status(), "1");
    // An absent child element of book also reads as "".
    EXPECT_EQ(book->Get_date_check(), "");

    EXPECT_THROW(LoadDataFromXML("<result/>"), XmlFormatError);
    EXPECT_THROW(LoadDataFromXML("<data>"), XmlFormatError);

    auto fresh = Newdata();
    fresh->Get_dataitem()->Set_memberName("孙丽");
    // The second setter finds the same first dataitem and overwrites its attribute, so the reread
    // sees only the later value.
    fresh->Get_dataitem()->Set_memberName("王芳");  // the same node again
    fresh->Get_book()->Set_date_start("2026-12-01");
    auto reread = LoadDataFromXML(fresh->XML());
    EXPECT_EQ(reread->Get_dataitem()->Get_memberName(), "王芳");
    EXPECT_EQ(reread->Get_book()->Get_date_start(), "2026-12-01");
    EXPECT_NE(fresh->XML().find("<?xml version=\"1.0\"?>"), std::string::npos);

    // A node keeps its document alive after the document's own reference is gone.
    auto kept = LoadDataFromXML("<data><dataitem memberNum=\"80000002\"/></data>")->Get_dataitem();
    EXPECT_EQ(kept->Get_memberNum(), "80000002");

    const std::string file = dir_.File("reply.xml");
    // The file holds GBK bytes with a GB2312 declaration; Loaddata returns them as UTF-8.
    WriteBytes(file, Utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\"?><data><dataitem memberName=\"周强\"/></data>"));
    EXPECT_EQ(Loaddata(file)->Get_dataitem()->Get_memberName(), "周强");
}

// Builds a consumption record with the fields the tests check. The address, memo and the other
// unset fields stay empty, and the ware name holds an ampersand and quotes to exercise escaping.
TMemberInfoRecord_MXLW Consumption() {
    TMemberInfoRecord_MXLW c;
    c.MC_Time = "2026-12-15 19:30:00";
    c.MC_PriceSum = "640";
    c.MC_Cost = "576";
    c.MC_CostType = "M";
    c.MC_MemberID = "1001";
    c.MC_Discount = "0.9";
    c.MC_bPost = "0";
    c.MC_UserName = "孙丽";
    c.MC_PhoneNumber = "13800000001";
    c.MC_Creater = "zhangw";
    c.MC_WareCode = "P0000001";
    c.MC_WareName = "天鹅湖 & \"芭蕾\"";
    c.MC_PlaceName = "国家剧院";
    c.MC_OrderCode = "O2026121500001";
    c.MC_Isonecard = "0";
    return c;
}

// Returns the attribute names in document order, so layout order can be compared.
std::vector<std::string> AttributeNames(const pugi::xml_node& node) {
    std::vector<std::string> names;
    for (const auto& attr : node.attributes()) names.emplace_back(attr.name());
    return names;
}

TEST_F(MemberDocumentsTest, ConsumptionDocumentLayout) {
    TMemberInfoRecord_MXLW c = Consumption();
    // Brace order maps to CL_PriceLevel, CL_WarePrice, CL_WareNum and CL_CostSum, so b has level
    // "B" and cost sum "252".
    TTicketInfoRecord_MXLW b{"B", "280", "1", "252"}, a{"A", "180", "2", "324"};
    // The list holds pointers, so b and a must outlive the save below.
    c.TicketList.Add(&b);
    c.TicketList.Add(&a);
    // Saving also writes the print file, which fails without this folder.
    std::filesystem::create_directory(PrintFolder());

    const std::string text = TMemberUserInfoXmlDM_ZKQ().SaveToXmlString(c);
    // rfind at position 0 checks that the text starts with the UTF-8 declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "MemberConsume");
    // MC_CostType comes before MC_Cost, and every field appears whether or not it was set.
    const std::vector<std::string> order = {
        "MC_Time",     "MC_PriceSum",    "MC_CostType",    "MC_Cost",      "MC_MemberID",      "MC_Discount",
        "MC_bPost",    "MC_Address",     "MC_UserName",    "MC_PhoneNumber", "MC_PostMemo",    "MC_Creater",
        "MC_WareCode", "MC_WareName",    "MC_WareTime",    "MC_PlaceName", "MC_OrderCode",     "MC_OrderSource",
        "MC_SaleClassName", "MC_InvoiceHead", "MC_Isonecard", "MC_Group",   "MC_ProduceGroup"};
    EXPECT_EQ(AttributeNames(root), order);
    EXPECT_STREQ(root.attribute("MC_CostType").value(), "M");
    EXPECT_STREQ(root.attribute("MC_Cost").value(), "576");
    // The ampersand and quotes are escaped on writing and come back unchanged.
    EXPECT_STREQ(root.attribute("MC_WareName").value(), "天鹅湖 & \"芭蕾\"");
    EXPECT_TRUE(root.attribute("MC_Address"));  // empty fields are written empty
    EXPECT_STREQ(root.attribute("MC_Address").value(), "");

    std::vector<std::string> levels;
    for (const auto& line : root.children()) {
        EXPECT_STREQ(line.name(), "Consume");
        EXPECT_EQ(AttributeNames(line),
                  (std::vector<std::string>{"CL_PriceLevel", "CL_WarePrice", "CL_WareNum", "CL_CostSum"}));
        levels.emplace_back(line.attribute("CL_PriceLevel").value());
    }
    // Consume lines keep the order they were added, not the order of their levels.
    EXPECT_EQ(levels, (std::vector<std::string>{"B", "A"}));
    EXPECT_STREQ(root.child("Consume").attribute("CL_CostSum").value(), "252");

    // A record with no tickets gives a root with no child elements.
    TMemberInfoRecord_MXLW bare = Consumption();
    pugi::xml_document none;
    ASSERT_TRUE(none.load_string(TMemberUserInfoXmlDM_ZKQ().SaveToXmlString(bare).c_str()));
    EXPECT_FALSE(none.document_element().first_child());
}

TEST_F(MemberDocumentsTest, ThePrintFileIsGbkDeclaredGb2312AndHoldsTheLastConsumption) {
    std::filesystem::create_directory(PrintFolder());
    const std::string file = PrintFolder() + "/Print.xml";
    WriteBytes(file, "an earlier file anybody could read");
    // The old file is readable by everyone, so the test can show the save narrows it.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    TMemberUserInfoXmlDM_ZKQ dm;
    TMemberInfoRecord_MXLW first = Consumption();
    dm.SaveToXmlString(first);
    // It names the member and the card: the owner's only, also over an older file.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TMemberInfoRecord_MXLW second = Consumption();
    second.MC_OrderCode = "O2026121500002";
    second.MC_WareName = "胡桃夹子";
    // The second save replaces the file rather than adding to it.
    const std::string text = dm.SaveToXmlString(second);
    EXPECT_NE(text.find("胡桃夹子"), std::string::npos);

    const std::string bytes = ReadBytes(file);
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u);
    // The ware name is present in its GBK encoding only, and only the second order code remains.
    EXPECT_NE(bytes.find(Utf8ToGbk("胡桃夹子")), std::string::npos);
    EXPECT_EQ(bytes.find("胡桃夹子"), std::string::npos);  // no UTF-8 bytes
    EXPECT_EQ(bytes.find("O2026121500001"), std::string::npos);
    EXPECT_NE(bytes.find("O2026121500002"), std::string::npos);
    // The same document apart from its declaration.
    const std::string utf8 = GbkToUtf8(bytes);
    // The two texts differ only in their declarations, so both are compared from the first "?>".
    EXPECT_EQ(utf8.substr(utf8.find("?>")), text.substr(text.find("?>")));
}

TEST_F(MemberDocumentsTest, AMissingPrintFolderFailsTheWrite) {
    TMemberInfoRecord_MXLW c = Consumption();
    // Without the print folder the save throws and does not create the folder.
    EXPECT_THROW(TMemberUserInfoXmlDM_ZKQ().SaveToXmlString(c), Error);
    EXPECT_FALSE(std::filesystem::exists(PrintFolder()));
}

TEST_F(MemberDocumentsTest, TheReceiptProgramIsStartedWithAnArgumentVector) {
    // The receipt program path is the program folder plus MemberPrint_mxlw/Velmoprint.
    EXPECT_EQ(ReceiptProgramPath(), dir_.Path() + "/MemberPrint_mxlw/Velmoprint");
    std::filesystem::create_directory(PrintFolder());
    const std::string program = PrintFolder() + "/Velmoprint";
    const std::string out = PrintFolder() + "/args.txt";
    // The script writes each argument in brackets, so the output shows each argument exactly as
    // the program received it.
    WriteBytes(program, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + out + "\"\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);

    // The spaces, the semicolon and "$(id)" arrive as single literal arguments, showing that no
    // shell splits or expands them.
    const pid_t pid = StartDetachedProgram(program, {"-h", "a b; echo x", "$(id)"});
    ASSERT_GT(pid, 0);
    int status = 0;
    // waitpid can collect it, so the program runs as a direct child of the test process.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(out), "[-h][a b; echo x][$(id)]");

    // A program that does not exist gives -1 instead of a process id.
    EXPECT_EQ(StartDetachedProgram(PrintFolder() + "/missing", {"-h"}), -1);
    // With the recording starter cleared and the program removed, StartReceiptProgram still
    // returns without throwing.
    SetReceiptProgramStarter({});
    std::filesystem::remove(program);
    EXPECT_NO_THROW(StartReceiptProgram());  // a failed start goes unnoticed
}

}  // namespace
}  // namespace qor::testing
