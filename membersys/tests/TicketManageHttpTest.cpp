// The member SOAP service over HTTP against a fake service on 127.0.0.1: the
// request envelopes, the reply shapes and the agent in mode "N" end to end.

#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "FakePeer.h"
#include "MemberCardCheckTicket_WQEH.h"
#include "MemberServiceHttp.h"
#include "MemberSysAgentImpl_ZKQ.h"
#include "MemberSysTestSupport.h"
#include "TicketManageSoap.h"

namespace qor::testing {
namespace {

using platform::testing::FakePeer;
using platform::testing::FakeReply;
using platform::testing::FakeRequest;
using platform::testing::NameValues;

// Written to the settings file as the SOAP namespace, and expected as the namespace of every
// operation element the proxy sends.
constexpr const char* kNamespace = "urn:qor:test:members";
constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

// --- the fake service's side, written here on its own ------------------------

std::string LocalPart(std::string_view name) {
    // Drops a prefix: "soapenv:Envelope" gives "Envelope", and a name without a colon comes back
    // whole.
    const auto colon = name.find(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

// Resolves an element's prefix to its namespace URI by walking up through element ancestors to the
// nearest xmlns:prefix attribute, or to xmlns for a name without a prefix. It returns empty when
// nothing declares the namespace, which is how an unqualified operation shows up.
std::string UriOf(const pugi::xml_node& element) {
    const std::string_view name = element.name();
    const auto colon = name.find(':');
    const std::string xmlns =
        colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
    for (pugi::xml_node at = element; at.type() == pugi::node_element; at = at.parent())
        if (at.attribute(xmlns.c_str())) return at.attribute(xmlns.c_str()).value();
    return {};
}

// What the fake service reads from one request, so the tests can compare each part of the envelope
// separately.
struct SoapCall {
    std::string declaredEncoding;
    std::string envelopeUri;
    std::string encodingStyle;
    std::string operation;
    std::string operationUri;
    NameValues params;
    std::vector<std::string> types;  // xsi:type of each parameter
};

// parse_declaration keeps the XML declaration as the first child, so its encoding attribute can be
// read. Failures are recorded with EXPECT, not ASSERT, so a malformed body records a failure and
// still returns a partly filled call.
SoapCall ReadSoapCall(const std::string& body) {
    SoapCall call;
    pugi::xml_document document;
    const auto parsed = document.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_declaration);
    EXPECT_TRUE(parsed) << parsed.description();
    call.declaredEncoding = document.first_child().attribute("encoding").value();
    const pugi::xml_node envelope = document.document_element();
    EXPECT_EQ(LocalPart(envelope.name()), "Envelope");
    call.envelopeUri = UriOf(envelope);
    pugi::xml_node soapBody;
    // The Body is found by local name, whatever prefix the proxy chose.
    for (const pugi::xml_node& child : envelope.children())
        if (LocalPart(child.name()) == "Body") soapBody = child;
    EXPECT_TRUE(soapBody);
    for (const auto& attribute : soapBody.attributes())
        if (LocalPart(attribute.name()) == "encodingStyle") call.encodingStyle = attribute.value();
    // The operation is the Body's first child, and each of its children is one parameter in
    // document order; xsi:type is read by the literal prefix "xsi".
    const pugi::xml_node operation = soapBody.first_child();
    call.operation = LocalPart(operation.name());
    call.operationUri = UriOf(operation);
    for (const pugi::xml_node& param : operation.children()) {
        call.params.emplace_back(param.name(), param.text().get());
        call.types.push_back(param.attribute("xsi:type").value());
    }
    return call;
}

// An RPC reply as such services write it, the value escaped by the XML writer.
std::string ReplyEnvelope(const std::string& operation, const std::string& value, bool pretty) {
    // The reply is built with pugixml, so the value is escaped by the writer the way a real
    // service would escape it. The response element is the operation name plus "Response" in the
    // test namespace, and it holds an unqualified "<operation>Return" element typed xsd:string.
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node envelope = document.append_child("soapenv:Envelope");
    envelope.append_attribute("xmlns:soapenv") = kEnvelopeNs;
    envelope.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    envelope.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    pugi::xml_node response = envelope.append_child("soapenv:Body").append_child(("ns1:" + operation + "Response").c_str());
    response.append_attribute("xmlns:ns1") = kNamespace;
    pugi::xml_node result = response.append_child((operation + "Return").c_str());
    result.append_attribute("xsi:type") = "xsd:string";
    result.text() = value.c_str();
    std::ostringstream out;
    // Indented output puts whitespace text between the elements, which the proxy's reply reader
    // must skip.
    document.save(out, "  ", pretty ? pugi::format_indent : pugi::format_raw);
    return out.str();
}

std::string FaultEnvelope(const std::string& faultString) {
    // The fault text is spliced in as is, so callers pass text without markup characters.
    return std::string("<soapenv:Envelope xmlns:soapenv=\"") + kEnvelopeNs +
           "\"><soapenv:Body><soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>" + faultString +
           "</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>";
}

// Wraps a body as a SOAP 1.1 reply: text/xml with UTF-8, and status 200 unless given.
FakeReply Xml(std::string body, int status = 200) { return {status, std::move(body), "text/xml; charset=utf-8"}; }

// Drives the real HTTP proxy against FakePeer on a local port, with the namespace and timeout
// taken from the settings file.
class TicketManageHttpTest : public MemberSysTest {
protected:
    void SetUp() override {
        MemberSysTest::SetUp();
        SetTicketManageFactory({});  // the real proxy
        peer_.Start();
        // The settings are read when a proxy is made, so a rewrite affects only proxies made
        // afterwards, as the timeout test relies on.
        WriteSettingsFile(std::string("[SOAP]\r\nNamespace=") + kNamespace + "\r\nTimeoutMs=5000\r\n");
    }

    // The path the requests are expected to use on the fake service.
    std::string Address() const { return peer_.BaseAddress() + "/services/TicketManage"; }

    // The member-service row of node "01" pointing at the fake service.
    void AddServiceRow(const std::string& mode) {
        // The default "G" row of node "01", with an empty WSDL address and the SOAP address
        // pointing at the fake; the mode column decides how the agent reaches the service.
        server_->Exec("insert into QOR_SOAPSERVER_ADDRESS values ('01', 'G', '', 'Y', '', '" + Address() +
                      "', 'M001|S01', 'k3y', '" + mode + "')");
    }

    // Returns the what() text of the SoapError that the call raises. If nothing is raised, it
    // records a failure and returns empty; any other exception type passes through.
    std::string CallError(const std::function<void()>& call) {
        try {
            call();
        } catch (const SoapError& error) {
            return error.what();
        }
        ADD_FAILURE() << "no SoapError";
        return {};
    }

    FakePeer peer_;
};

// Values that need escaping, a CR LF that must survive, text in Chinese.
const std::vector<std::string> kArgs = {"1001",  "A&B <c> \"d\" 'e'", "王芳", "line1\r\nline2",
                                        "  padded  ", "",             "x>y",  "80000001"};

// Takes the first count values of kArgs, so an operation with n parameters gets n distinct values,
// including ones that need escaping; getUserInfo2 uses all eight.
std::vector<std::string> Args(std::size_t count) { return {kArgs.begin(), kArgs.begin() + count}; }

// Table of every proxy operation: the parameter names in the order and spelling the service
// expects, the call, the value the fake returns and the value the proxy must hand back.
TEST_F(TicketManageHttpTest, EveryOperationSendsItsEnvelopeAndReadsItsReturn) {
    using Call = std::function<std::string(TicketManage&, const std::vector<std::string>&)>;
    struct Case {
        const char* operation;
        std::vector<std::string> names;
        Call call;
        std::string returned;  // the service's return value
        std::string expected;  // what the proxy hands back
    };
    const std::string memberList = "<data><dataitem memberID=\"1002\" memberName=\"王芳\"/></data>";
    const std::string reply = "<data><dataitem memberNum=\"80000001\" memberBalance=\"12.5\"/></data>";
    const std::string report = "<data><dataitem opearatedID=\"7\" pamount=\"20.5\"/></data>";
    const Case cases[] = {
        {"getUserInfo2",
         {"memberID", "memberNum", "memberName", "certificateType", "certficateNum", "sPhoneNum", "sMobileNum",
          "sMemberGroup"},
         [](TicketManage& t, const auto& a) { return t.getUserInfo2(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); },
         memberList, memberList},
        {"getSurplus", {"memberNum"}, [](TicketManage& t, const auto& a) { return t.getSurplus(a[0]); }, reply, reply},
        {"getSurplusByImage", {"strMemberNum"},
         [](TicketManage& t, const auto& a) { return t.getSurplusByImage(a[0]); }, reply, reply},
        {"getMemberInfo", {"strMemberNum"}, [](TicketManage& t, const auto& a) { return t.getMemberInfo(a[0]); },
         reply, reply},
        {"ComsumeInfoPost", {"sConsumeInfo"},
         [](TicketManage& t, const auto& a) { return std::to_string(t.ComsumeInfoPost(a[0])); }, "1", "1"},
        {"CheckConsumeMoney", {"OrderCode", "MemberID", "OperatedBy", "LastTicketCode"},
         [](TicketManage& t, const auto& a) { return std::to_string(t.CheckConsumeMoney(a[0], a[1], a[2], a[3])); },
         "0", "0"},
        {"getBalancerReport", {"GroupCode", "UserCode", "BeginTime", "EndTime"},
         [](TicketManage& t, const auto& a) { return t.getBalancerReport(a[0], a[1], a[2], a[3]); }, report, report},
        // Not called by the agent, but declared with the service's own spellings.
        {"getUserInfo",
         {"memberID", "memberNum", "memberName", "certificateType", "certficateNum", "sPhoneNum", "sMobileNum"},
         [](TicketManage& t, const auto& a) { return t.getUserInfo(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); },
         "ok", "ok"},
        {"ValidMember", {"memberType", "certificateType", "certificateNum", "memberNum", "menberPWD", "validType"},
         [](TicketManage& t, const auto& a) { return t.ValidMember(a[0], a[1], a[2], a[3], a[4], a[5]); }, "1", "1"},
        {"getTokenUserInfo", {"token"}, [](TicketManage& t, const auto& a) { return t.getTokenUserInfo(a[0]); },
         "ok", "ok"},
        {"SyncOrderData", {"MemberBook"}, [](TicketManage& t, const auto& a) { return t.SyncOrderData(a[0]); }, "ok",
         "ok"},
    };
    // One proxy serves every case, so it must stay usable after each call.
    const std::shared_ptr<TicketManage> proxy = NewTicketManage(Address());
    bool pretty = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Alternating indented and raw replies means half the operations are read from a
        // pretty-printed envelope.
        pretty = !pretty;
        peer_.SetReply(Xml(ReplyEnvelope(c.operation, c.returned, pretty)));
        const std::vector<std::string> args = Args(c.names.size());
        // ComsumeInfoPost and CheckConsumeMoney return integers, so the service's "1" or "0" comes
        // back as a number and is turned into text again here for the comparison.
        EXPECT_EQ(c.call(*proxy, args), c.expected);

        const FakeRequest request = peer_.LastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/services/TicketManage");
        // The SOAPAction header is an empty quoted string, and the body is declared as UTF-8
        // text/xml.
        EXPECT_EQ(request.Header("SOAPAction"), "\"\"");
        EXPECT_EQ(request.Header("Content-Type"), "text/xml; charset=utf-8");
        const SoapCall call = ReadSoapCall(request.body);
        EXPECT_EQ(call.declaredEncoding, "UTF-8");
        EXPECT_EQ(call.envelopeUri, kEnvelopeNs);
        // RPC-encoded style: encodingStyle sits on the Body, and the operation element is in the
        // configured namespace.
        EXPECT_EQ(call.encodingStyle, "http://schemas.xmlsoap.org/soap/encoding/");
        EXPECT_EQ(call.operation, c.operation);
        EXPECT_EQ(call.operationUri, kNamespace);
        // Every parameter is sent, even the empty one, under its exact name and typed xsd:string;
        // each value reads back unchanged after unescaping, CR LF and outer blanks included.
        ASSERT_EQ(call.params.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(call.params[i].first, c.names[i]);
            EXPECT_EQ(call.params[i].second, args[i]) << c.names[i];
            EXPECT_EQ(call.types[i], "xsd:string");
        }
    }
    // Exactly one request per case, so nothing is retried or fetched beforehand.
    EXPECT_EQ(peer_.RequestCount(), std::size(cases));
}

// A whole XML document travels as the text of one parameter: it is escaped instead of being
// embedded as elements, and after one unescape the fake gets the same text back, with its own
// declaration and "&amp;" still in it.
TEST_F(TicketManageHttpTest, AConsumptionDocumentTravelsAsEscapedText) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MemberConsume MC_WareName=\"剧 &amp; 乐\" MC_Cost=\"100\"/>";
    peer_.SetReply(Xml(ReplyEnvelope("ComsumeInfoPost", "1", false)));
    EXPECT_EQ(NewTicketManage(Address())->ComsumeInfoPost(document), 1);
    const FakeRequest request = peer_.LastRequest();
    // One text parameter, not markup inside the envelope.
    EXPECT_EQ(request.body.find("<MemberConsume"), std::string::npos);
    EXPECT_EQ(ReadSoapCall(request.body).params.at(0).second, document);
}

// An empty SOAP section sets no namespace, so the operation element carries none and UriOf finds
// nothing.
TEST_F(TicketManageHttpTest, WithoutANamespaceSettingTheOperationIsUnqualified) {
    WriteSettingsFile("[SOAP]\r\n");
    peer_.SetReply(Xml(ReplyEnvelope("getSurplus", "<data/>", false)));
    EXPECT_EQ(NewTicketManage(Address())->getSurplus("80000001"), "<data/>");
    const SoapCall call = ReadSoapCall(peer_.LastRequest().body);
    EXPECT_EQ(call.operation, "getSurplus");
    EXPECT_EQ(call.operationUri, "");
}

// Each case feeds one reply to ComsumeInfoPost or to getSurplus. Values come out of indented
// replies, an integer with blanks around it, an href resolved to the multiRef with the matching
// id, CDATA, and xsi:nil as empty text. A fault raises one fixed text whatever the status; other
// error statuses raise a second; anything that is not a complete SOAP 1.1 envelope with one plain
// string return, or a non-integer for an integer operation, raises a third.
TEST_F(TicketManageHttpTest, ReplyShapes) {
    const std::string env = std::string("<s:Envelope xmlns:s=\"") + kEnvelopeNs +
                            "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>";
    const std::string end = "</s:Body></s:Envelope>";
    struct Case {
        const char* name;
        FakeReply reply;
        bool integer;  // asked through ComsumeInfoPost, else getSurplus
        const char* value;  // nullptr: an error is expected
        const char* error;
    };
    const Case cases[] = {
        {"pretty-printed", Xml(ReplyEnvelope("getSurplus", "<data/>", true)), false, "<data/>", nullptr},
        {"integer with blanks around",
         Xml(env + "\n  <r:ComsumeInfoPostResponse xmlns:r=\"x\">\n    <ret>\n      1\n    </ret>\n  </r:ComsumeInfoPostResponse>\n" + end),
         true, "1", nullptr},
        {"multi-reference",
         Xml(env + "<r:getSurplusResponse xmlns:r=\"x\"><ret href=\"#id0\"/></r:getSurplusResponse>"
                   "<multiRef id=\"id0\">&lt;data/&gt;</multiRef>" + end),
         false, "<data/>", nullptr},
        {"CDATA", Xml(env + "<r:getSurplusResponse xmlns:r=\"x\"><ret><![CDATA[<data a=\"1\"/>]]></ret></r:getSurplusResponse>" + end),
         false, "<data a=\"1\"/>", nullptr},
        {"nil", Xml(env + "<r:getSurplusResponse xmlns:r=\"x\"><ret xsi:nil=\"true\"/></r:getSurplusResponse>" + end),
         false, "", nullptr},
        {"fault with 500", Xml(FaultEnvelope("card 80000001 password 135790 refused"), 500), false, nullptr,
         "会员服务拒绝了请求"},
        {"fault with 200", Xml(FaultEnvelope("busy")), true, nullptr, "会员服务拒绝了请求"},
        {"500 without a fault", {500, "<html>oops 135790</html>", "text/html"}, false, nullptr,
         "会员服务返回错误"},
        {"404", {404, "not here", "text/plain"}, false, nullptr, "会员服务返回错误"},
        {"no XML", {200, "hello", "text/plain"}, false, nullptr, "会员服务的应答无法识别"},
        {"cut short", Xml(env + "<r:getSurplusResponse xmlns:r=\"x\"><ret>1</ret>"), false, nullptr,
         "会员服务的应答无法识别"},
        {"not an envelope", Xml("<data/>"), false, nullptr, "会员服务的应答无法识别"},
        {"SOAP 1.2 envelope",
         Xml("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><r xmlns=\"x\"><ret>1</ret></r>"
             "</e:Body></e:Envelope>"),
         false, nullptr, "会员服务的应答无法识别"},
        {"DTD with an entity",
         Xml("<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY x \"boom\">]>" + env +
             "<r:getSurplusResponse xmlns:r=\"x\"><ret>&x;</ret></r:getSurplusResponse>" + end),
         false, nullptr, "会员服务的应答无法识别"},
        {"empty body", Xml(env + end), false, nullptr, "会员服务的应答无法识别"},
        {"no return", Xml(env + "<r:getSurplusResponse xmlns:r=\"x\"/>" + end), false, nullptr,
         "会员服务的应答无法识别"},
        {"structured return",
         Xml(env + "<r:getSurplusResponse xmlns:r=\"x\"><ret><a>1</a></ret></r:getSurplusResponse>" + end), false,
         nullptr, "会员服务的应答无法识别"},
        {"dangling reference",
         Xml(env + "<r:getSurplusResponse xmlns:r=\"x\"><ret href=\"#id9\"/></r:getSurplusResponse>" + end), false,
         nullptr, "会员服务的应答无法识别"},
        {"integer that is none", Xml(ReplyEnvelope("ComsumeInfoPost", "yes", false)), true, nullptr,
         "会员服务的应答无法识别"},
    };
    const std::shared_ptr<TicketManage> proxy = NewTicketManage(Address());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(c.reply);
        // "135790" is both the request value and part of the fault and 500 bodies, so an exact
        // error text shows that neither the request nor the reply reaches the message.
        auto call = [&] { return c.integer ? std::to_string(proxy->ComsumeInfoPost("135790")) : proxy->getSurplus("135790"); };
        if (c.value) {
            EXPECT_EQ(call(), c.value);
        } else {
            // The fixed text only: nothing of the reply or the request in it.
            EXPECT_EQ(CallError(call), c.error);
        }
    }
}

TEST_F(TicketManageHttpTest, TransportFailuresAndBadRequestsRaiseFixedTexts) {
    // Nothing is sent without an address or with a value XML cannot carry.
    EXPECT_EQ(CallError([] { NewTicketManage("")->getSurplus("80000001"); }), "未设置会员服务地址");
    const auto proxy = NewTicketManage(Address());
    // Byte 0x01 is not allowed in XML 1.0 text and "\xC3(" is not valid UTF-8; both are refused
    // before sending, which the zero request count confirms.
    EXPECT_EQ(CallError([&] { proxy->getSurplus(std::string("8000\x01", 5)); }), "会员服务的请求含有无法发送的字符");
    EXPECT_EQ(CallError([&] { proxy->getSurplus("\xC3("); }), "会员服务的请求含有无法发送的字符");
    EXPECT_EQ(peer_.RequestCount(), 0u);

    // The shorter timeout applies only to the proxy made after this rewrite.
    WriteSettingsFile(std::string("[SOAP]\r\nNamespace=") + kNamespace + "\r\nTimeoutMs=200\r\n");
    const auto impatient = NewTicketManage(Address());
    // While the fake holds its replies, the 200 ms timeout expires; once it is stopped, the
    // connection fails and a different fixed text appears.
    peer_.HoldReplies();
    EXPECT_EQ(CallError([&] { impatient->getSurplus("80000001"); }), "会员服务访问超时");
    peer_.Stop();
    EXPECT_EQ(CallError([&] { impatient->getSurplus("80000001"); }), "会员服务无法访问");
}

// --- the proxy factory ---------------------------------------------------------

// A service description as such services publish it, naming `location` as the
// SOAP address of one port of one service.
std::string Description(const std::string& service, const std::string& port, const std::string& location) {
    // A decoy service also has a port named TicketManage, pointing elsewhere, so the right address
    // is found only by matching both the service name and the port name.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
           "xmlns:wsdlsoap=\"http://schemas.xmlsoap.org/wsdl/soap/\" targetNamespace=\"" +
           std::string(kNamespace) +
           "\"><wsdl:service name=\"OtherService\"><wsdl:port name=\"TicketManage\">"
           "<wsdlsoap:address location=\"http://127.0.0.1:1/wrong\"/></wsdl:port></wsdl:service>"
           "<wsdl:service name=\"" +
           service + "\"><wsdl:port binding=\"impl:TicketManageSoapBinding\" name=\"" + port +
           "\"><wsdlsoap:address location=\"" + location + "\"/></wsdl:port></wsdl:service></wsdl:definitions>";
}

// Calls go to the endpoint given, or to the address the description names
// for the port; a caller's proxy is the one pointed; no address is the default.
TEST_F(TicketManageHttpTest, GetTicketManagePointsTheProxyAtTheEndpointOrTheDescribedPort) {
    const std::string surplus = "<data><dataitem memberNum=\"80000001\"/></data>";
    const std::string described = peer_.BaseAddress() + "/services/TicketManageImpl";
    // Answers GET with the description and every other request with a getSurplus reply, so one
    // fake serves both the description fetch and the call.
    const auto serve = [&](const std::string& description) {
        peer_.SetHandler([description, reply = ReplyEnvelope("getSurplus", surplus, false)](const FakeRequest& request) {
            return Xml(request.method == "GET" ? description : reply);
        });
    };
    serve(Description("TicketManageService", "TicketManage", described));
    struct Case {
        const char* name;
        bool useWSDL;
        std::string address;
        std::vector<std::string> sent;  // method and target of each request, the call last
    };
    // The endpoint case posts straight to the address. The description case first gets the "?wsdl"
    // address and then posts to the location that the description names for service
    // TicketManageService, port TicketManage.
    const Case cases[] = {
        {"endpoint", false, Address(), {"POST /services/TicketManage"}},
        {"description", true, Address() + "?wsdl",
         {"GET /services/TicketManage?wsdl", "POST /services/TicketManageImpl"}},
    };
    // Each case runs once with the caller's THTTPRIO and once with null, in which case
    // GetTicketManage makes its own proxy.
    for (const bool ownProxy : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ownProxy ? ", the caller's proxy" : ", a proxy made for it"));
            const std::size_t before = peer_.RequestCount();
            const auto proxy = ownProxy ? std::make_shared<THTTPRIO>() : nullptr;
            const std::shared_ptr<TicketManage> intf = GetTicketManage(c.useWSDL, c.address, proxy);
            ASSERT_NE(intf, nullptr);
            EXPECT_EQ(intf->getSurplus("80000001"), surplus);
            std::vector<std::string> sent;
            const auto requests = peer_.Requests();
            for (std::size_t i = before; i < requests.size(); ++i)
                sent.push_back(requests[i].method + " " + requests[i].target);
            EXPECT_EQ(sent, c.sent);
            // The caller's proxy ends up set either by URL or by WSDL location with service and
            // port, and the other set is left empty.
            if (proxy) {
                EXPECT_EQ(proxy->URL, c.useWSDL ? "" : c.address);
                EXPECT_EQ(proxy->WSDLLocation, c.useWSDL ? c.address : "");
                EXPECT_EQ(proxy->Service, c.useWSDL ? "TicketManageService" : "");
                EXPECT_EQ(proxy->Port, c.useWSDL ? "TicketManage" : "");
            }
        }
    }

    // Without an address: the default endpoint, and its description with "?wsdl".
    const auto proxy = std::make_shared<THTTPRIO>();
    // An empty address without a description means the default local endpoint.
    GetTicketManage(false, "", proxy);
    EXPECT_EQ(proxy->URL, "http://localhost:8080/services/TicketManage");
    EXPECT_EQ(proxy->WSDLLocation, "");
    // The description is read at the call; nothing serves the default host here.
    const auto toDescription = std::make_shared<THTTPRIO>();
    // Fetching the default description fails because nothing serves the default host; the error is
    // caught only so the settings applied to the proxy beforehand can be checked.
    try {
        GetTicketManage(true, "", toDescription);
    } catch (const SoapError&) {
    }
    EXPECT_EQ(toDescription->WSDLLocation, "http://localhost:8080/services/TicketManage?wsdl");
    EXPECT_EQ(toDescription->URL, "");

    // A description without the port, or no description at all: no reference,
    // and the made proxy goes with the error (the sanitizer run sees a leak).
    const std::string withoutPort = Description("TicketManageService", "OtherPort", described);
    // A description without the wanted port, a reply that is not XML, and a description with a DTD
    // entity all give the unrecognized-reply text, with or without the caller's proxy. The
    // caller's proxy still keeps the WSDL location set before the fetch.
    for (const std::string& reply : {withoutPort, std::string("<html>404</html>"),
                                     std::string("<!DOCTYPE x [<!ENTITY e \"x\">]><wsdl:definitions/>")}) {
        serve(reply);
        const std::size_t before = peer_.RequestCount();
        EXPECT_EQ(CallError([&] { GetTicketManage(true, Address() + "?wsdl"); }), "会员服务的应答无法识别");
        const auto caller = std::make_shared<THTTPRIO>();
        EXPECT_EQ(CallError([&] { GetTicketManage(true, Address() + "?wsdl", caller); }), "会员服务的应答无法识别");
        EXPECT_EQ(caller->WSDLLocation, Address() + "?wsdl");
        EXPECT_EQ(peer_.RequestCount(), before + 2);  // the two descriptions read, nothing called
    }
    peer_.Stop();
    // With the fake stopped, the description fetch itself fails with the unreachable text.
    EXPECT_EQ(CallError([&] { GetTicketManage(true, Address() + "?wsdl"); }), "会员服务无法访问");
}

// --- the agent in mode "N" ----------------------------------------------------

class SoapAgentTest : public TicketManageHttpTest {
protected:
    // The agent reaches the service in mode "N". The handler answers each operation with its
    // stored value, pretty-printed, or with a 500 fault when no answer is set.
    void SetUp() override {
        TicketManageHttpTest::SetUp();
        AddServiceRow("N");
        std::filesystem::create_directories(PrintFolder());
        peer_.SetHandler([this](const FakeRequest& request) {
            const std::string operation = ReadSoapCall(request.body).operation;
            // The handler reads answers_ while the test thread writes to it, so both sides lock
            // mutex_.
            std::lock_guard lock(mutex_);
            const auto answer = answers_.find(operation);
            if (answer == answers_.end()) return Xml(FaultEnvelope("no such operation"), 500);
            return Xml(ReplyEnvelope(operation, answer->second, true));
        });
    }

    void Answer(const std::string& operation, const std::string& value) {
        std::lock_guard lock(mutex_);
        answers_[operation] = value;
    }
    void ForgetAnswers() {
        std::lock_guard lock(mutex_);
        answers_.clear();
    }
    // Parses every request the fake received, in the order they came.
    std::vector<SoapCall> Calls() const {
        std::vector<SoapCall> calls;
        for (const FakeRequest& request : peer_.Requests()) calls.push_back(ReadSoapCall(request.body));
        return calls;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
};

// The search sends all eight getUserInfo2 parameters; memberNameNull blanks the given name, and
// the group comes from the login context. In the reply, isfeesmember "1" becomes "Y", memberValid
// and IsOneCard "1" become true, the eleven-digit ID is stored as "-1", and "&amp;" reads as "&".
TEST_F(SoapAgentTest, SearchFindsTheMembersOfTheReply) {
    Answer("getUserInfo2", "<data>\n  <dataitem memberID=\"1002\" memberNum=\"80000002\" memberValid=\"1\" memberName=\"王芳\" "
        "memberType=\"2\" memberTypeName=\"银卡会员\" memberBalance=\"350.5\" isfeesmember=\"1\" Points=\"80\" "
        "PayPassword=\"e14fcd72fc01736928c70c08a0328de5\" IsOneCard=\"1\" cardstatus=\"2\"/>\n"
        "  <dataitem memberID=\"99999999999\" memberNum=\"80000009\" memberValid=\"0\" memberName=\"A&amp;B\"/>\n"
        "</data>");
    const auto agent = MemberSysAgentIntf();
    TQueryUserInfoConditionRecord_ZKQ criteria;
    criteria.memberNum = "80000002";
    criteria.mobileNum = "13800000002";
    criteria.memberName = "ignored";
    criteria.memberNameNull = true;
    const auto list = agent->GetUserInfo(criteria, "N");

    const std::vector<SoapCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "getUserInfo2");
    EXPECT_EQ(calls[0].params, (NameValues{{"memberID", ""},
                                            {"memberNum", "80000002"},
                                            {"memberName", ""},
                                            {"certificateType", ""},
                                            {"certficateNum", ""},
                                            {"sPhoneNum", ""},
                                            {"sMobileNum", "13800000002"},
                                            {"sMemberGroup", "TC001"}}));
    ASSERT_EQ(list->Count(), 2);
    const TMemberUserInfoRecord_ZKQ& first = list->GetItems(0);
    EXPECT_EQ(first.memberID, "1002");
    EXPECT_EQ(first.memberNum, "80000002");
    EXPECT_TRUE(first.memberValid);
    EXPECT_EQ(first.memberName, "王芳");
    EXPECT_EQ(first.memberTypeName, "银卡会员");
    EXPECT_EQ(first.memberBalance, "350.5");
    EXPECT_EQ(first.isFeesMember, "Y");
    EXPECT_EQ(first.payPassword, "e14fcd72fc01736928c70c08a0328de5");
    EXPECT_TRUE(first.isOneCard);
    EXPECT_EQ(list->GetItems(1).memberID, "-1");
    EXPECT_EQ(list->GetItems(1).memberName, "A&B");
    EXPECT_TRUE(dialogs_->Empty());
}

// A fault reaches the caller as SoapError. A reply that is not a data document raises
// XmlFormatError with a fixed message, and so does a data document containing an unknown element.
// Raising it a second time for the same reply shows that nothing from the refused reply was kept.
TEST_F(SoapAgentTest, ASearchFailureReachesTheCaller) {
    const auto agent = MemberSysAgentIntf();
    TQueryUserInfoConditionRecord_ZKQ criteria;
    // No answer set: the service faults.
    EXPECT_THROW(agent->GetUserInfo(criteria, "N"), SoapError);
    Answer("getUserInfo2", "<result/>");
    try {
        agent->GetUserInfo(criteria, "N");
        ADD_FAILURE() << "no error";
    } catch (const XmlFormatError& error) {
        EXPECT_STREQ(error.what(), "Parse Error: Invalid XML Format!");
    }
    // A reply refused half-way is not kept: the same reply is refused again.
    Answer("getUserInfo2", "<data><dataitem memberID=\"1\"/><book/></data>");
    EXPECT_THROW(agent->GetUserInfo(criteria, "N"), XmlFormatError);
    EXPECT_THROW(agent->GetUserInfo(criteria, "N"), XmlFormatError);
}

// Six operations make one request each, in call order. The consumption record is posted as an XML
// document whose escaped ware name parses back intact, and the report maps opearatedID to an int64
// in column 0, userName to text in column 1 and pamount to a double in column 6.
TEST_F(SoapAgentTest, BalanceQueriesPostsChecksAndTheReport) {
    Answer("getSurplus", "<data><dataitem memberNum=\"80000002\" memberBalance=\"350.5\"/></data>");
    Answer("getSurplusByImage", "<data><dataitem memberNum=\"80000002\" sImageType=\"jpg\"/></data>");
    Answer("getMemberInfo", "<data><dataitem memberNum=\"80000002\" memberName=\"王芳\"/></data>");
    Answer("CheckConsumeMoney", "1");
    Answer("ComsumeInfoPost", "1");
    Answer("getBalancerReport", "<data><dataitem opearatedID=\"7\" userName=\"张伟\" userCode=\"zhangw\" membername=\"王芳\" "
        "membermobileno=\"13800000002\" paymentname=\"储值\" pamount=\"20.5\"/></data>");
    const auto agent = MemberSysAgentIntf();

    EXPECT_EQ(agent->GetSurplus("80000002")->Get_dataitem()->Get_memberBalance(), "350.5");
    EXPECT_EQ(agent->getSurplusByImage("80000002")->Get_dataitem()->Get_sImageType(), "jpg");
    EXPECT_EQ(agent->getMemberInfo("80000002")->Get_dataitem()->Get_memberName(), "王芳");
    EXPECT_TRUE(agent->CheckConsumeMoney("D0001", "1002", "zhangw", "T9"));

    TMemberInfoRecord_MXLW consume;
    consume.MC_OrderCode = "D0001";
    consume.MC_WareName = "剧目 & 乐";
    EXPECT_TRUE(agent->ComsumeInfoPost(consume, true, false));

    const DataPacket report = agent->getMemberBalanceReport("TC001", "zhangw", "2026-12-01", "2026-12-15");
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].values[0], Variant(std::int64_t{7}));
    EXPECT_EQ(report.rows[0].values[1], Variant("张伟"));
    EXPECT_EQ(report.rows[0].values[6], Variant(20.5));
    EXPECT_TRUE(dialogs_->Empty());

    const std::vector<SoapCall> calls = Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].params, (NameValues{{"memberNum", "80000002"}}));
    EXPECT_EQ(calls[1].params, (NameValues{{"strMemberNum", "80000002"}}));
    EXPECT_EQ(calls[2].params, (NameValues{{"strMemberNum", "80000002"}}));
    EXPECT_EQ(calls[3].params, (NameValues{{"OrderCode", "D0001"},
                                            {"MemberID", "1002"},
                                            {"OperatedBy", "zhangw"},
                                            {"LastTicketCode", "T9"}}));
    ASSERT_EQ(calls[4].params.size(), 1u);
    EXPECT_EQ(calls[4].params[0].first, "sConsumeInfo");
    pugi::xml_document posted;
    ASSERT_TRUE(posted.load_string(calls[4].params[0].second.c_str()));
    EXPECT_STREQ(posted.child("MemberConsume").attribute("MC_WareName").value(), "剧目 & 乐");
    EXPECT_EQ(calls[5].params, (NameValues{{"GroupCode", "TC001"},
                                            {"UserCode", "zhangw"},
                                            {"BeginTime", "2026-12-01"},
                                            {"EndTime", "2026-12-15"}}));
}

// A "0" from the check or the post is a refusal: false, with no dialog and no receipt started. A
// fault also gives false, but shows one warning per operation in call order, and the report comes
// back with no fields.
TEST_F(SoapAgentTest, RefusalsAndFaultsOfTheCheckedOperations) {
    Answer("CheckConsumeMoney", "0");
    Answer("ComsumeInfoPost", "0");
    const auto agent = MemberSysAgentIntf();
    TMemberInfoRecord_MXLW consume;
    // A refusal is no failure: no message, false.
    EXPECT_FALSE(agent->CheckConsumeMoney("D0001", "1002", "zhangw", "T9"));
    EXPECT_FALSE(agent->ComsumeInfoPost(consume, true, true));
    EXPECT_TRUE(dialogs_->Empty());
    EXPECT_TRUE(receiptStarts_.empty());

    // A fault shows each operation's own warning.
    ForgetAnswers();
    EXPECT_FALSE(agent->CheckConsumeMoney("D0001", "1002", "zhangw", "T9"));
    EXPECT_FALSE(agent->ComsumeInfoPost(consume, true, true));
    EXPECT_TRUE(agent->getMemberBalanceReport("TC001", "zhangw", "2026-12-01", "2026-12-15").fields.empty());
    using platform::DialogKind;
    using platform::DialogRecord;
    EXPECT_EQ(dialogs_->Records(),
              (std::vector<DialogRecord>{{DialogKind::Warning, "会员校验失败，请与管理员联系", "警告"},
                                         {DialogKind::Warning, "会员购票信息保存失败!，请与管理员联系", "警告"},
                                         {DialogKind::Warning, "会员储入信息查询失败!，请与管理员联系", "警告"}}));
    EXPECT_TRUE(receiptStarts_.empty());
}

}  // namespace
}  // namespace qor::testing
