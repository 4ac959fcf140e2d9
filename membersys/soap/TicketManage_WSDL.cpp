/*
 * Resolves the member service's endpoint and builds TicketManage references from it.
 * THTTPRIO::Endpoint returns URL as it stands, or fetches the service description over HTTP and
 * reads the SOAP address of the named service and port out of it. GetTicketManage sets a proxy up
 * for one of the two modes, asks NewTicketManage for an interface at the resolved endpoint, and
 * returns a pointer that keeps proxy and interface alive together. NewTicketManage uses a factory
 * set through SetTicketManageFactory, else builds the SOAP proxy from the settings file.
 */
#include "TicketManage_WSDL.h"

#include <pugixml.hpp>

#include <string_view>

#include "HttpClient.h"
#include "MemberServiceHttp.h"
#include "TicketManageSoap.h"

namespace qor {

namespace {

// Function-local static, built on first use; while it holds an empty function, NewTicketManage
// builds the SOAP proxy.
TicketManageFactory& Factory() {
    static TicketManageFactory factory;
    return factory;
}

// Drops any prefix up to the first colon: "wsdl:service" gives "service", and "service" stays as
// it is.
std::string_view LocalName(const char* name) {
    const std::string_view text = name;
    const auto colon = text.find(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// Returns the first element child with local name `local` whose name attribute equals `name`, any
// name when `name` is empty, or a null node. A null parent has no children, so lookups can chain.
pugi::xml_node ChildNamed(const pugi::xml_node& parent, std::string_view local, const std::string& name) {
    for (const pugi::xml_node& child : parent.children())
        if (child.type() == pugi::node_element && LocalName(child.name()) == local &&
            (name.empty() || name == child.attribute("name").value()))
            return child;
    return {};
}

// The SOAP address of the port of the service in a description; empty when
// the text is no description or names no such port.
std::string PortAddress(const std::string& description, const std::string& service, const std::string& port) {
    pugi::xml_document document;
    // parse_doctype keeps a doctype as a node so that the loop below can see it and give up.
    if (!document.load_buffer(description.data(), description.size(), pugi::parse_default | pugi::parse_doctype))
        return {};
    for (const pugi::xml_node& child : document.children())
        if (child.type() == pugi::node_doctype) return {};  // no entities of the peer's are ever expanded
    const pugi::xml_node root = document.document_element();
    // The prefix is ignored, so "wsdl:definitions" and "definitions" both pass.
    if (LocalName(root.name()) != "definitions") return {};
    const pugi::xml_node portNode = ChildNamed(ChildNamed(root, "service", service), "port", port);
    // A missing service, port or address ends in a null node whose attribute value is empty, which
    // Endpoint reports as a bad reply.
    return ChildNamed(portNode, "address", {}).attribute("location").value();
}

}  // namespace

std::string THTTPRIO::Endpoint() const {
    // Without a description the URL goes back unchecked and nothing is fetched.
    if (WSDLLocation.empty()) return URL;
    platform::HttpResponse response;
    try {
        // Settings are read and the description fetched on every call, so each Endpoint call costs
        // one HTTP request.
        platform::THttpClient http(ReadMemberHttpSettings(kSoapSettingsSection));
        response = http.Get(WSDLLocation);
    } catch (const platform::HttpError& error) {
        throw SoapError(MemberServiceFailureText(error));
    }
    std::string address = PortAddress(response.body, Service, Port);
    if (address.empty()) throw SoapError(kMemberServiceBadReplyText);
    return address;
}

std::shared_ptr<TicketManage> GetTicketManage(bool useWSDL, const std::string& address,
                                              std::shared_ptr<THTTPRIO> proxy) {
    std::string where = address;
    // With an empty address the default is used, plus "?wsdl" in description mode.
    if (where.empty()) where = useWSDL ? std::string(kTicketManageDefaultURL) + "?wsdl" : kTicketManageDefaultURL;
    // A proxy made here lives only as long as the reference taken from it.
    std::shared_ptr<THTTPRIO> rio = proxy ? std::move(proxy) : std::make_shared<THTTPRIO>();
    if (useWSDL) {
        rio->WSDLLocation = where;
        rio->Service = kTicketManageServiceName;
        rio->Port = kTicketManagePortName;
        // The other mode's field is cleared so that Endpoint follows only the chosen mode, even on
        // a reused proxy.
        rio->URL.clear();
    } else {
        rio->WSDLLocation.clear();
        rio->URL = where;
    }
    struct Held {
        std::shared_ptr<THTTPRIO> proxy;
        std::shared_ptr<TicketManage> intf;
    };
    auto held = std::make_shared<Held>();
    // Endpoint or the factory may throw; rio and held then go out of scope, releasing a proxy made
    // here.
    held->intf = NewTicketManage(rio->Endpoint());
    if (!held->intf) throw SoapError("no proxy for the member service");
    held->proxy = std::move(rio);
    // Aliasing constructor: the pointer shows intf but shares ownership of held, so the proxy
    // lives as long as any copy of the reference.
    return std::shared_ptr<TicketManage>(held, held->intf.get());
}

void SetTicketManageFactory(TicketManageFactory factory) { Factory() = std::move(factory); }

std::shared_ptr<TicketManage> NewTicketManage(const std::string& address) {
    // A set factory takes every request, including empty addresses.
    if (const auto& factory = Factory()) return factory(address);
    // The settings file is read for every proxy, as the address lookup is.
    return std::make_shared<TTicketManageSoap>(address, ReadTicketManageNamespace(),
                                               ReadMemberHttpSettings(kSoapSettingsSection));
}

}  // namespace qor
