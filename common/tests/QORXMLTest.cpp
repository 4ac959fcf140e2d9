// The system's XML documents: their shapes written and read back through
// text and files, the answers for entries that are not there, and the
// section-group document's object model.

#include "QORXML.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "QORError.h"
#include "TempFiles.h"

namespace qor {
namespace {

using platform::testing::ReadBytes;
using platform::testing::TempDir;

// Every document's saved text begins with this declaration and a root element carrying the system
// namespace; the expected texts below add a two-space-indented body and the closing root tag.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qorxml xmlns=\"" + QORXMLNamespace() + "\">\n";

TEST(QORXMLTest, ANewSectionGroupDocumentHasTheThreeClassesWithEmptyContainers) {
    TQORSgXml doc;
    EXPECT_EQ(doc.GetXMLString(), kHead +
                                      "  <SGDocument>\n"
                                      "    <CheckTicketClass>\n"
                                      "      <SectionGroups />\n"
                                      "      <UnGroupSections />\n"
                                      "    </CheckTicketClass>\n"
                                      "    <TicketTemplitClass>\n"
                                      "      <SectionGroups />\n"
                                      "      <UnGroupSections />\n"
                                      "    </TicketTemplitClass>\n"
                                      "    <SectionWebSaleClass>\n"
                                      "      <SectionGroups />\n"
                                      "      <UnGroupSections />\n"
                                      "    </SectionWebSaleClass>\n"
                                      "  </SGDocument>\n"
                                      "</qorxml>\n");
    // The count is of class elements, so a new document reports three.
    EXPECT_EQ(doc.GetCount(), 3);
    // Each class element must give a group container with no groups and an ungrouped container;
    // index 1 is TicketTemplitClass, as the next test's text check shows.
    for (int c = 0; c < 3; ++c) {
        ASSERT_NE(doc.GetsgnxmlNode(doc.GetClassElement(c)), nullptr) << c;
        EXPECT_EQ(doc.GetsgnxmlNode(doc.GetClassElement(c))->GetXmlNodeCount(), 0);
        ASSERT_NE(doc.GetugsnxmlNode(doc.GetClassElement(c)), nullptr) << c;
    }
    // The SGDocument element itself is not a class element, so it gives no container, and neither
    // does a null node.
    EXPECT_EQ(doc.GetsgnxmlNode(doc.DocumentElement()), nullptr);
    EXPECT_EQ(doc.GetugsnxmlNode(pugi::xml_node()), nullptr);
}

TEST(QORXMLTest, SectionGroupsAndSectionsAreWrittenInOrderAndReadBackFromTextAndFile) {
    TQORSgXml doc;
    // The second section has an empty show text and description, and the third's description holds
    // <, & and double quotes, so escaping is checked on write and on read.
    const SectionGroupData stalls{"G01", "池座", {{"S1", "池座一区", "一区", "前排"}, {"S2", "池座二区", "", ""},
                                                 {"S3", "池座三区", "三区", "<后排> & \"边\""}}};
    // One group with three sections goes under class 1's group container, and one loose section
    // goes under its ungrouped container.
    TsgvXmlNode* group = doc.GetsgnxmlNode(doc.GetClassElement(1))->AddBranchXmlNode(stalls);
    doc.GetugsnxmlNode(doc.GetClassElement(1))->AddLeafXmlNode({"S9", "包厢", "VIP", "二层"});
    EXPECT_EQ(group->GetXmlNodeCount(), 3);
    // Reading the group back must give exactly the data it was added with, section order included.
    EXPECT_EQ(*group->GetBranchData(), stalls);

    const std::string text = doc.GetXMLString();
    // Each section gets its own Sections wrapper rather than all of them sharing one, and inside
    // attributes only <, & and the double quote are escaped while > stays literal.
    EXPECT_NE(text.find("    <TicketTemplitClass>\n"
                        "      <SectionGroups>\n"
                        "        <SectionGroup>\n"
                        "          <Code>G01</Code>\n"
                        "          <Name>池座</Name>\n"
                        "          <Sections>\n"
                        "            <Section Code=\"S1\" Name=\"池座一区\" ShowText=\"一区\" Description=\"前排\" />\n"
                        "          </Sections>\n"
                        "          <Sections>\n"
                        "            <Section Code=\"S2\" Name=\"池座二区\" ShowText=\"\" Description=\"\" />\n"
                        "          </Sections>\n"
                        "          <Sections>\n"
                        "            <Section Code=\"S3\" Name=\"池座三区\" ShowText=\"三区\" "
                        "Description=\"&lt;后排> &amp; &quot;边&quot;\" />\n"
                        "          </Sections>\n"
                        "        </SectionGroup>\n"
                        "      </SectionGroups>\n"
                        "      <UnGroupSections>\n"
                        "        <Section Code=\"S9\" Name=\"包厢\" ShowText=\"VIP\" Description=\"二层\" />\n"
                        "      </UnGroupSections>\n"
                        "    </TicketTemplitClass>\n"),
              std::string::npos)
        << text;

    TempDir dir;
    doc.SaveToFile(dir.File("sg.xml"));
    // The saved file holds exactly the same bytes as GetXMLString, so both load paths below start
    // from identical text.
    EXPECT_EQ(ReadBytes(dir.File("sg.xml")), text);
    // Loading from text and loading from the file must both give the same text and the same object
    // model.
    for (bool fromFile : {false, true}) {
        TQORSgXml back;
        if (fromFile)
            back.LoadFromFile(dir.File("sg.xml"));
        else
            back.SetXMLString(text);
        // The round trip must be byte-identical, including indentation and escaping.
        EXPECT_EQ(back.GetXMLString(), text) << fromFile;
        // The object model is built afresh over the loaded elements.
        TsgnXmlNode* groups = back.GetsgnxmlNode(back.GetClassElement(1));
        ASSERT_NE(groups, nullptr);
        ASSERT_EQ(groups->GetXmlNodeCount(), 1);
        // The cast shows that loading builds each group as the concrete group type, not a bare
        // base object.
        auto* loaded = dynamic_cast<TsgvXmlNode*>(groups->GetBranchXmlNode(0));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(*loaded->GetBranchData(), stalls);
        TugsnXmlNode* ungrouped = back.GetugsnxmlNode(back.GetClassElement(1));
        ASSERT_EQ(ungrouped->GetXmlNodeCount(), 1);
        EXPECT_EQ(dynamic_cast<TsecXmlNode*>(ungrouped->GetLeafXmlNode(0))->GetData(),
                  (SectionData{"S9", "包厢", "VIP", "二层"}));
        // Nothing was added to class 0, so its loaded group container stays empty.
        EXPECT_EQ(back.GetsgnxmlNode(back.GetClassElement(0))->GetXmlNodeCount(), 0);
    }
}

TEST(QORXMLTest, ChildObjectsTakeTheirElementsAlongWhenFreed) {
    TQORSgXml doc;
    const pugi::xml_node cls = doc.GetClassElement(0);
    TsgnXmlNode* groups = doc.GetsgnxmlNode(cls);
    // Group A gets one section and B none, so the container holds two branches.
    TsgvXmlNode* a = groups->AddBranchXmlNode({"A", "甲", {{"S1", "一区", "", ""}}});
    groups->AddBranchXmlNode({"B", "乙", {}});
    // A group's children are leaves, the container's are branches.
    EXPECT_EQ(a->GetBranchXmlNode(0), nullptr);
    EXPECT_NE(a->GetLeafXmlNode(0), nullptr);
    EXPECT_EQ(groups->GetLeafXmlNode(0), nullptr);
    EXPECT_EQ(groups->GetBranchXmlNode(2), nullptr);
    EXPECT_EQ(groups->GetBranchXmlNode(-1), nullptr);

    // Clearing a group removes its section objects and their Sections elements but keeps its Code
    // and Name elements.
    a->Clear();
    EXPECT_EQ(a->GetXmlNodeCount(), 0);
    EXPECT_FALSE(a->Element().child("Sections"));
    EXPECT_EQ(a->Element().child("Name").text().get(), std::string("甲"));

    // Clearing the container empties SectionGroups but keeps the element itself.
    groups->Clear();
    EXPECT_EQ(groups->GetXmlNodeCount(), 0);
    EXPECT_FALSE(cls.child("SectionGroups").first_child());
    // This call also removes the SectionGroups element, while the sibling UnGroupSections element
    // stays in place.
    groups->ClearAndFreeXmlNode();
    EXPECT_FALSE(cls.child("SectionGroups"));
    EXPECT_TRUE(cls.child("UnGroupSections"));
}

TEST(QORXMLTest, ConnectionEntriesKeepTheirFieldsInOrderAndTheFileIsOwnerOnly) {
    TQORDBXCfgDocumentXML doc;
    doc.Add("0101", "/srv/qor/box.db", "box", "pw-one");
    doc.Add(DBXCfgData{"0102", "/srv/qor/web.db", "web", "pw-two"});
    // Only the first entry gets a pool count, so the second is written with no ConnectionPoolCount
    // element at all.
    doc.SetConnectionPoolCount(0, 12);
    EXPECT_EQ(doc.GetCount(), 2);
    const std::string text = doc.GetXMLString();
    EXPECT_EQ(text, kHead +
                        "  <DBXCfgDocument>\n"
                        "    <DBXCfg>\n"
                        "      <NodeCode>0101</NodeCode>\n"
                        "      <DBFilePath>/srv/qor/box.db</DBFilePath>\n"
                        "      <UserName>box</UserName>\n"
                        "      <Password>pw-one</Password>\n"
                        "      <ConnectionPoolCount>12</ConnectionPoolCount>\n"
                        "    </DBXCfg>\n"
                        "    <DBXCfg>\n"
                        "      <NodeCode>0102</NodeCode>\n"
                        "      <DBFilePath>/srv/qor/web.db</DBFilePath>\n"
                        "      <UserName>web</UserName>\n"
                        "      <Password>pw-two</Password>\n"
                        "    </DBXCfg>\n"
                        "  </DBXCfgDocument>\n"
                        "</qorxml>\n");

    TempDir dir;
    const std::string file = dir.File("dbx.xml");
    // The file already exists with the wider 0644 mode, so the check shows that saving narrows the
    // permissions of an existing file, not just that a new file is created at 0600.
    platform::testing::WriteBytes(file, "old");
    ::chmod(file.c_str(), 0644);
    doc.SaveToFile(file);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the permission bits are compared: the owner may read and write, and group and others
    // get nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TQORDBXCfgDocumentXML back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.GetXMLString(), text);
    // GetData returns all four text fields of one entry by index, here the second.
    const DBXCfgData second = back.GetData(1);
    EXPECT_EQ(second.NodeCode, "0102");
    EXPECT_EQ(second.DBFilePath, "/srv/qor/web.db");
    EXPECT_EQ(second.UserName, "web");
    EXPECT_EQ(second.Password, "pw-two");
    EXPECT_EQ(back.GetConnectionPoolCount(0), 12);
    // The setters change existing fields in place, and the getters see the new values at once.
    back.SetPassword(1, "pw-new");
    back.SetDBFilePath(0, "/srv/qor/box2.db");
    EXPECT_EQ(back.GetPassword(1), "pw-new");
    EXPECT_EQ(back.GetDBFilePath(0), "/srv/qor/box2.db");
}

TEST(QORXMLTest, ConnectionEntriesThatAreNotThereAnswerEmptyTextAndPool100) {
    TQORDBXCfgDocumentXML doc;
    doc.Add("0101", "/srv/qor/box.db", "box", "pw-one");
    const std::string before = doc.GetXMLString();
    // Index 1 is just past the end, 5 is far past it and -1 is negative, and all three count as
    // missing.
    for (int i : {1, 5, -1}) {
        EXPECT_EQ(doc.GetNodeCode(i), "") << i;
        EXPECT_EQ(doc.GetDBFilePath(i), "") << i;
        EXPECT_EQ(doc.GetUserName(i), "") << i;
        EXPECT_EQ(doc.GetPassword(i), "") << i;
        // A missing entry reads as empty text, and its pool count falls back to 100.
        EXPECT_EQ(doc.GetConnectionPoolCount(i), 100) << i;
        EXPECT_EQ(doc.GetData(i).NodeCode, "") << i;
        // Setting fields on a missing entry must be ignored; it must not create an entry.
        doc.SetNodeCode(i, "X");
        doc.SetDBFilePath(i, "X");
        doc.SetUserName(i, "X");
        doc.SetPassword(i, "X");
        doc.SetConnectionPoolCount(i, 7);
    }
    // The text is unchanged, so none of the setters above added anything to the document.
    EXPECT_EQ(doc.GetXMLString(), before);
    // An entry made by Add has no pool count until one is set.
    EXPECT_EQ(doc.GetConnectionPoolCount(0), 100);
}

TEST(QORXMLTest, AFieldAnEntryLacksIsReadEmptyAndSetInItsPlace) {
    TQORDBXCfgDocumentXML doc;
    // This hand-written entry lacks NodeCode, UserName and Password, and its pool count is not a
    // number.
    doc.SetXMLString("<qorxml><DBXCfgDocument><DBXCfg><DBFilePath>a.db</DBFilePath>"
                     "<ConnectionPoolCount>many</ConnectionPoolCount></DBXCfg></DBXCfgDocument></qorxml>");
    EXPECT_EQ(doc.GetNodeCode(0), "");
    EXPECT_EQ(doc.GetConnectionPoolCount(0), 100);  // not a whole number
    // A missing field is inserted at its place in the standard order, not appended: Password lands
    // before the pool count, and NodeCode before DBFilePath.
    doc.SetPassword(0, "p");
    doc.SetNodeCode(0, "0101");
    // The bad pool count is replaced in place rather than joined by a second element.
    doc.SetConnectionPoolCount(0, 5);
    pugi::xml_node entry = doc.DocumentElement().first_child();
    std::string order;
    for (pugi::xml_node f : entry.children()) order += std::string(f.name()) + "=" + f.text().get() + " ";
    // UserName is still absent, which shows that only the fields that were set get created.
    EXPECT_EQ(order, "NodeCode=0101 DBFilePath=a.db Password=p ConnectionPoolCount=5 ");
}

TEST(QORXMLTest, TreeNodesNestWithTheirFourAttributesInOrder) {
    TQORVSTXML doc;
    // Add with no parent puts the node under the document element, and with a parent it puts it
    // under that node; it returns the new element so that more nodes can nest inside it.
    const pugi::xml_node top = doc.Add({"sgtn_CheckTicketClass", "1", "检票", ""});
    const pugi::xml_node child = doc.Add({"sgtn_SecGroupName", "2", "组", ""}, top);
    doc.Add({"sgtn_UnGroupSecName", "2", "未分组", ""}, top);
    doc.Add({"sgtn_SecGroupValue", "3", "池座", "G01"}, child);
    // GetCount counts only top-level nodes, which is one here, not the four added.
    EXPECT_EQ(doc.GetCount(), 1);
    const std::string text = doc.GetXMLString();
    EXPECT_EQ(text, kHead +
                        "  <VSTDocument>\n"
                        "    <TreeNode NodeKind=\"sgtn_CheckTicketClass\" NodeLevel=\"1\" NodeText=\"检票\" NodeExtraData=\"\">\n"
                        "      <TreeNode NodeKind=\"sgtn_SecGroupName\" NodeLevel=\"2\" NodeText=\"组\" NodeExtraData=\"\">\n"
                        "        <TreeNode NodeKind=\"sgtn_SecGroupValue\" NodeLevel=\"3\" NodeText=\"池座\" NodeExtraData=\"G01\" />\n"
                        "      </TreeNode>\n"
                        "      <TreeNode NodeKind=\"sgtn_UnGroupSecName\" NodeLevel=\"2\" NodeText=\"未分组\" NodeExtraData=\"\" />\n"
                        "    </TreeNode>\n"
                        "  </VSTDocument>\n"
                        "</qorxml>\n");
    TQORVSTXML back;
    back.SetXMLString(text);
    // The path goes three levels down: the top node, its first child, then that child's only
    // child, the group value.
    const pugi::xml_node group = back.DocumentElement().first_child().first_child().first_child();
    EXPECT_EQ(back.GetData(group), (TreeNodeData{"sgtn_SecGroupValue", "3", "池座", "G01"}));

    // The document element is not a TreeNode and a null node is nothing, so both must throw Error
    // rather than return empty data.
    for (const pugi::xml_node& bad : {back.DocumentElement(), pugi::xml_node()}) {
        try {
            back.GetData(bad);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Invalid XMLNode!");
        }
    }
}

TEST(QORXMLTest, LoadedTextIsTakenWithoutDtdAndBadTextChangesNothing) {
    TQORDBXCfgDocumentXML doc;
    doc.Add("0101", "a.db", "u", "p");
    const std::string before = doc.GetXMLString();
    // An unclosed element, empty text and text that is not XML each fail to parse, and the content
    // from before the failed load must survive.
    for (const char* bad : {"<qorxml><DBXCfgDocument>", "", "not xml"}) {
        EXPECT_THROW(doc.SetXMLString(bad), Error) << bad;
        EXPECT_EQ(doc.GetXMLString(), before) << bad;
    }
    // A missing file is also an Error, not an empty document.
    EXPECT_THROW(doc.LoadFromFile("/nonexistent/dbx.xml"), Error);

    // An entity the text declares is never expanded.
    doc.SetXMLString("<?xml version=\"1.0\"?><!DOCTYPE qorxml [<!ENTITY e \"expanded\">]>"
                     "<qorxml><DBXCfgDocument><DBXCfg><NodeCode>&e;&amp;</NodeCode></DBXCfg></DBXCfgDocument></qorxml>");
    // The declared entity stays as literal text, while the predefined &amp; still decodes to &.
    EXPECT_EQ(doc.GetNodeCode(0), "&e;&");
    // The DOCTYPE is not kept in the document, so it is never written back out.
    EXPECT_EQ(doc.GetXMLString().find("DOCTYPE"), std::string::npos);

    // Without the document element the document is empty and adds nothing.
    doc.SetXMLString("<qorxml><Other><DBXCfg/></Other></qorxml>");
    // The root holds no DBXCfgDocument, so there is no document element to read from.
    EXPECT_FALSE(doc.DocumentElement());
    EXPECT_EQ(doc.GetCount(), 0);
    // Clear does not create the missing element either, so Add still has nowhere to put the entry
    // and reads stay empty.
    doc.Clear();
    doc.Add("0101", "a.db", "u", "p");
    EXPECT_EQ(doc.GetCount(), 0);
    EXPECT_EQ(doc.GetNodeCode(0), "");
    EXPECT_EQ(doc.GetConnectionPoolCount(0), 100);

    // Only TicketTemplitClass exists, with SectionGroups but no UnGroupSections, so loading
    // creates neither the missing classes nor the missing container.
    TQORSgXml sg;
    sg.SetXMLString("<qorxml><SGDocument><TicketTemplitClass><SectionGroups/></TicketTemplitClass></SGDocument></qorxml>");
    EXPECT_FALSE(sg.GetClassElement(0));
    EXPECT_EQ(sg.GetsgnxmlNode(sg.GetClassElement(0)), nullptr);
    EXPECT_NE(sg.GetsgnxmlNode(sg.GetClassElement(1)), nullptr);
    EXPECT_EQ(sg.GetugsnxmlNode(sg.GetClassElement(1)), nullptr);
}

TEST(QORXMLTest, ClearEmptiesTheDocumentElement) {
    TQORSgXml doc;
    // A group is added first so that Clear is seen removing real content.
    doc.GetsgnxmlNode(doc.GetClassElement(0))->AddBranchXmlNode({"A", "甲", {}});
    TQORDBXCfgDocumentXML dbx;
    dbx.Add("1", "a", "b", "c");
    dbx.Add("2", "a", "b", "c");
    dbx.Clear();
    EXPECT_EQ(dbx.GetCount(), 0);
    // Clear removes every child entry, leaving a self-closed document element.
    EXPECT_EQ(dbx.GetXMLString(), kHead + "  <DBXCfgDocument />\n</qorxml>\n");
    doc.Clear();
    EXPECT_EQ(doc.GetCount(), 0);
    // With the class elements gone, GetClassElement finds nothing and so gives no container.
    EXPECT_EQ(doc.GetsgnxmlNode(doc.GetClassElement(0)), nullptr);
    // Unlike a new document, a cleared one does not get its three class elements back.
    EXPECT_EQ(doc.GetXMLString(), kHead + "  <SGDocument />\n</qorxml>\n");
}

}  // namespace
}  // namespace qor
