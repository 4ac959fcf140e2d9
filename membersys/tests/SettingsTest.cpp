// The member-service settings lookup, the package context and the two type tables.

#include "MemberSysTestSupport.h"

namespace qor::testing {
namespace {

// Fixture that seeds the member-service address table for each settings test; the tests rely on
// the login context starting at node "01" and group "TC001", as the first lookup below shows.
class SettingsTest : public MemberSysTest {
protected:
    void AddRow(const std::string& type, const std::string& group, const std::string& isDefault,
                const std::string& soap, const std::string& mode, const std::string& node = "01") {
        // Columns in order: node, address type, group, default flag, WSDL address (the SOAP
        // address plus "?wsdl"), SOAP address, commercial code ("C-" plus the address), password
        // key ("K-" plus the address) and connection mode. Distinct values let each package global
        // be traced back to the row it came from.
        server_->Exec("insert into QOR_SOAPSERVER_ADDRESS values ('" + node + "', '" + type + "', '" + group +
                      "', '" + isDefault + "', '" + soap + "?wsdl', '" + soap + "', 'C-" + soap + "', 'K-" + soap +
                      "', '" + mode + "')");
    }
};

// A row for the login node's own group wins over the default row. A group without its own row, and
// the empty group, fall back to the node's default row; TC009's row belongs to node "02", so for
// node "01" it counts as missing.
TEST_F(SettingsTest, GroupRowBeatsTheDefaultRowAndTheDefaultServesOtherGroups) {
    AddRow("G", "", "Y", "http://default", "N");
    AddRow("G", "TC001", "N", "http://tc001", "Y");
    AddRow("G", "TC009", "N", "http://tc009", "H", "02");  // another node's group row

    // One lookup fills all five package values from the single chosen row.
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "http://tc001");
    EXPECT_EQ(_MemberSysWSDLURL_ZKQ, "http://tc001?wsdl");
    EXPECT_EQ(_MemberCommercial_ZKQ, "C-http://tc001");
    EXPECT_EQ(_MemberPassWordKey_ZKQ, "K-http://tc001");
    EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "Y");

    for (const char* group : {"TC002", "TC009", ""}) {
        SetOperator("01", group);
        _GetMemberSysWSURL();
        EXPECT_EQ(_MemberSysSoapURL_ZKQ, "http://default") << group;
        EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "N") << group;
    }
}

TEST_F(SettingsTest, TheQueriesSendTheContextAndTheirValuesAsParameters) {
    AddRow("G", "", "Y", "http://default", "N");
    // A group code with a quote shows whether values are built into the statement text or sent
    // separately.
    SetOperator("01", "TC'01");  // a quote must not reach the statement text
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "http://default");
    // One lookup issues exactly two statements. Each carries the context string, and neither text
    // contains the group or the node code, so both travel only as parameters; the first
    // statement's parameters are node, address type and group, in that order.
    ASSERT_EQ(server_->sqlCalls.size(), 2u);
    for (const auto& call : server_->sqlCalls) {
        EXPECT_EQ(call.context, _QORContext().AsString());
        EXPECT_EQ(call.sql.find("TC'01"), std::string::npos);
        EXPECT_EQ(call.sql.find("'01'"), std::string::npos);
    }
    EXPECT_EQ(server_->sqlCalls[0].params, (std::vector<Variant>{"01", "G", "TC'01"}));

    // The doubled quote is the SQL literal escape, so the stored group equals the parameter TC'01
    // exactly, and that group's row then wins over the default.
    AddRow("G", "TC''01", "N", "http://quoted", "H");  // SQL literal: the group code TC'01
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "http://quoted");
    EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "H");
}

// ADDRESSTYPE under the WSDLCONFIGURE section picks which address type is looked up, and "G"
// applies when the file or the key is absent. The file is read again at every lookup, so a rewrite
// takes effect on the next call.
TEST_F(SettingsTest, TheSettingsFileChoosesTheAddressTypeAndIsReadAtEachLookup) {
    AddRow("G", "", "Y", "http://type-g", "N");
    AddRow("W", "", "Y", "http://type-w", "Y");

    _GetMemberSysWSURL();  // no file: "G"
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "http://type-g");

    WriteSettingsFile("[WSDLCONFIGURE]\r\nADDRESSTYPE=W\r\n");
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "http://type-w");
    EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "Y");

    WriteSettingsFile("[OTHER]\r\nADDRESSTYPE=W\r\n");  // key not in its section: "G"
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "http://type-g");

    // A type that has no rows at all leaves every value empty instead of falling back to "G".
    WriteSettingsFile("[WSDLCONFIGURE]\r\nADDRESSTYPE=X\r\n");  // a type without rows
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "");
    EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "");
}

// The commercial code, the key and the mode are trimmed at both ends, with inner blanks kept
// ("M001 | S01"); the WSDL and SOAP addresses come back exactly as stored, blanks included.
TEST_F(SettingsTest, CodesAreTrimmedAndAddressesKeptAsStored) {
    server_->Exec("insert into QOR_SOAPSERVER_ADDRESS values ('01', 'G', '', 'Y', ' http://wsdl ', "
                  "' http://soap/ ', '  M001 | S01  ', ' key ', ' H ')");
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberSysWSDLURL_ZKQ, " http://wsdl ");
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, " http://soap/ ");
    EXPECT_EQ(_MemberCommercial_ZKQ, "M001 | S01");
    EXPECT_EQ(_MemberPassWordKey_ZKQ, "key");
    EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "H");
}

// A lookup that finds no row clears the values of an earlier lookup instead of keeping them, so
// node "02" with no rows ends with five empty strings.
TEST_F(SettingsTest, NoRowEmptiesTheValuesOfAnEarlierLookup) {
    AddRow("G", "", "Y", "http://default", "N");
    _GetMemberSysWSURL();
    ASSERT_EQ(_MemberConnectJexByDB_ZKQ, "N");

    SetOperator("02", "TC001");
    _GetMemberSysWSURL();
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "");
    EXPECT_EQ(_MemberSysWSDLURL_ZKQ, "");
    EXPECT_EQ(_MemberCommercial_ZKQ, "");
    EXPECT_EQ(_MemberPassWordKey_ZKQ, "");
    EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "");
}

// With no server, the ServerError passes out of the lookup and is not turned into empty values.
TEST_F(SettingsTest, AFailingServerPassesToTheCaller) {
    platform::SetServer(nullptr);
    EXPECT_THROW(_GetMemberSysWSURL(), platform::ServerError);
}

// The identity-type table is cached only once it has rows: each access while the answer is empty
// queries again, so two accesses make two queries, the first non-empty read makes the third, and
// later lookups are served from the cache even after the table is emptied.
TEST_F(SettingsTest, IdentityTypesAreAskedForOnceWhenTheAnswerHasRowsAndAgainWhileEmpty) {
    EXPECT_TRUE(_GetCertificateTypeInfoArr_ZKQ().empty());
    EXPECT_EQ(GetCertificateTypeDisplayName("1"), "");
    EXPECT_EQ(server_->CallsTo("QOR_MEMBER_IDENTTYPE"), 2);

    server_->Exec("insert into QOR_MEMBER_IDENTTYPE values ('01', 3, '军官证', '3'), ('01', 1, '身份证', '1'), "
                  "('01', 2, '护照', '2'), ('02', 4, '其他节点', '9')");
    const auto& table = _GetCertificateTypeInfoArr_ZKQ();
    // The rows come ordered by IDENTTYPEID (1, 2, 3, although they were inserted as 3, 1, 2) and
    // filtered to the login node, whose code is the only parameter sent.
    ASSERT_EQ(table.size(), 3u);  // ordered by IDENTTYPEID, only the login node
    EXPECT_EQ(table[0].code, "1");
    EXPECT_EQ(table[0].displayName, "身份证");
    EXPECT_EQ(table[1].displayName, "护照");
    EXPECT_EQ(table[2].code, "3");
    EXPECT_EQ(server_->CallsTo("QOR_MEMBER_IDENTTYPE"), 3);
    EXPECT_EQ(server_->sqlCalls.back().params, std::vector<Variant>{"01"});

    server_->Exec("delete from QOR_MEMBER_IDENTTYPE");
    // The lookup goes by code, the fourth column; "9" belongs only to node "02", so it is not in
    // the cached table and comes back empty, as does the empty code.
    EXPECT_EQ(GetCertificateTypeDisplayName("2"), "护照");
    EXPECT_EQ(GetCertificateTypeDisplayName("9"), "");
    EXPECT_EQ(GetCertificateTypeDisplayName(""), "");
    EXPECT_EQ(server_->CallsTo("QOR_MEMBER_IDENTTYPE"), 3);
}

// The customer types are a fixed table of three codes with exact matching, so "4", the empty code,
// " 2" and "02" all give an empty name.
TEST_F(SettingsTest, CustomerTypesAndTheValidFlag) {
    const auto& table = _GetCustomerTypeInfoArr_ZKQ();
    ASSERT_EQ(table.size(), 3u);
    const std::pair<const char*, const char*> names[] = {
        {"1", "会员"}, {"2", "用户"}, {"3", "普通购票者"}, {"4", ""}, {"", ""}, {" 2", ""}, {"02", ""}};
    for (const auto& [code, name] : names) EXPECT_EQ(GetCustomerTypeDisplayName(code), name) << code;

    // The valid flag is written as "1" or "0", and only the exact text "1" reads back as valid:
    // "01", " 1", "true", "Y" and the empty text all read as not valid.
    EXPECT_EQ(GetIsValidMemberTypeValue_ZKQ(true), "1");
    EXPECT_EQ(GetIsValidMemberTypeValue_ZKQ(false), "0");
    EXPECT_TRUE(GetIsValidMemberType_ZKQ("1"));
    for (const char* text : {"0", "01", " 1", "true", "Y", ""}) EXPECT_FALSE(GetIsValidMemberType_ZKQ(text)) << text;
}

// Finalizing releases the agent held by the package, empties the five address values, replaces the
// context with an empty one and drops the identity-type cache, so the next lookup queries the
// table again.
TEST_F(SettingsTest, FinalizeClearsThePackage) {
    AddRow("G", "", "Y", "http://default", "N");
    server_->Exec("insert into QOR_MEMBER_IDENTTYPE values ('01', 1, '身份证', '1')");
    auto agent = MemberSysAgentIntf();
    // The weak pointer shows whether anything besides the test still holds the agent once the
    // test's own reference is dropped.
    std::weak_ptr<IMemberSysAgent_ZKQ> kept = agent;
    agent.reset();
    ASSERT_FALSE(kept.expired());  // the package holds the latest agent
    ASSERT_EQ(GetCertificateTypeDisplayName("1"), "身份证");
    ASSERT_EQ(_MemberConnectJexByDB_ZKQ, "N");
    const int identQueries = server_->CallsTo("QOR_MEMBER_IDENTTYPE");

    FinalizeMemberSys_ZKQ();
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(_MemberSysSoapURL_ZKQ, "");
    EXPECT_EQ(_MemberSysWSDLURL_ZKQ, "");
    EXPECT_EQ(_MemberCommercial_ZKQ, "");
    EXPECT_EQ(_MemberPassWordKey_ZKQ, "");
    EXPECT_EQ(_MemberConnectJexByDB_ZKQ, "");
    EXPECT_EQ(_QORContext().LoginNodeCode(), "");  // a new, empty context
    SetOperator("01", "TC001");
    EXPECT_EQ(GetCertificateTypeDisplayName("1"), "身份证");
    EXPECT_EQ(server_->CallsTo("QOR_MEMBER_IDENTTYPE"), identQueries + 1);
}

}  // namespace
}  // namespace qor::testing
