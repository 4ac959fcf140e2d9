/*
 * Builds SOAP 1.1 RPC request envelopes as text and reads return values out of replies with
 * pugixml; TTicketManageSoap ties the two to an HTTP client. Each service method passes its
 * operation name and named string parameters to Invoke. Invoke checks the address, writes the
 * envelope, POSTs it and hands the reply body to SoapReturnText; InvokeInteger parses that text as
 * an integer. Outgoing values are checked as UTF-8 that XML can carry before they are escaped.
 * Reply elements are matched by local name plus the envelope namespace URI resolved through xmlns
 * declarations, and every failure surfaces as SoapError with a fixed text.
 */
#include "TicketManageSoap.h"

#include <pugixml.hpp>

#include <cstdint>

#include "MemberServiceHttp.h"
#include "StringUtils.h"

namespace qor {

namespace {

// A code point XML 1.0 can carry, read from valid UTF-8.
bool IsXmlText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        std::size_t length = 0;
        // The lead byte sets the sequence length and its payload bits; for example 0xE4 gives
        // length 3 and cp 4. Bytes 0x80..0xC1 and 0xF5..0xFF fall to the else branch.
        if (lead < 0x80) {
            cp = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            length = 4;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails instead of reading past it.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // For E4 B8 AD: cp starts at 4, becomes (4<<6)|0x38 = 0x138, then (0x138<<6)|0x2D =
            // 0x4E2D.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last plane.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // kSmallest is indexed by length. E0 80 80 decodes to 0, below 0x800, and is rejected as
        // overlong; ED A0 80 decodes to 0xD800 and is rejected as a surrogate.
        if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        // Refuses control characters below 0x20 other than tab, LF and CR, and also U+FFFE and
        // U+FFFF; a NUL or an ESC byte therefore fails.
        const bool allowed = cp >= 0x10000 || cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xFFFD);
        if (!allowed) return false;
        i += length;
    }
    // Empty text passes, so an empty namespace or an empty parameter value is accepted.
    return true;
}

// Serves both element text and double-quoted attribute values. Single quotes pass unescaped,
// because the one attribute written through this function is double-quoted.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // Kept as a reference, or the reader's line-end handling would eat it.
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
}

// Cuts at the first colon, so soap:Body and Body both give Body; the prefix is checked separately
// through NamespaceOf.
std::string_view LocalName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Used by IsNil, so xsi:nil matches whatever prefix the reply binds.
std::string_view LocalName(const pugi::xml_attribute& attribute) {
    std::string_view name = attribute.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace URI an element's prefix stands for, looked up on it and its ancestors.
std::string_view NamespaceOf(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const auto colon = name.find(':');
    const std::string declaration =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(name.substr(0, colon));
    // The walk stops at the document node. An undeclared prefix gives an empty view, which never
    // equals the envelope namespace. The view points into the document and is valid only while
    // that document stays loaded.
    for (pugi::xml_node at = node; at && at.type() == pugi::node_element; at = at.parent())
        if (const pugi::xml_attribute attribute = at.attribute(declaration.c_str())) return attribute.value();
    return {};
}

// Skips text, comments and processing instructions. With no element child it returns an empty
// node, whose empty name fails every later name check.
pugi::xml_node FirstElement(const pugi::xml_node& parent) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) return child;
    return {};
}

pugi::xml_node ChildByLocalName(const pugi::xml_node& parent, std::string_view local) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && LocalName(child) == local) return child;
    return {};
}

// The Body of a SOAP 1.1 envelope, or an empty node when the text is none.
pugi::xml_node LoadBody(std::string_view reply, pugi::xml_document& document) {
    // parse_doctype keeps a DOCTYPE in the tree so that the loop below can see it and refuse the
    // reply; without the flag it would be dropped silently.
    const pugi::xml_parse_result parsed = document.load_buffer(
        reply.data(), reply.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed) return {};
    for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_doctype) return {};
    const pugi::xml_node envelope = document.document_element();
    // The local name and the resolved URI must both match, so an Envelope in the SOAP 1.2
    // namespace is refused.
    if (LocalName(envelope) != "Envelope" || NamespaceOf(envelope) != kSoapEnvelopeNamespace) return {};
    // Matching by name lets a Header before Body be skipped; only the first Body counts.
    const pugi::xml_node body = ChildByLocalName(envelope, "Body");
    if (!body || NamespaceOf(body) != kSoapEnvelopeNamespace) return {};
    return body;
}

// A multi-reference accessor points at an element of the body with that id.
pugi::xml_node Dereference(const pugi::xml_node& body, const pugi::xml_node& accessor) {
    const std::string_view href = accessor.attribute("href").value();
    // Without an href, the accessor holds its own value.
    if (href.empty()) return accessor;
    // Only same-document references of the form "#id" are followed; any other href is a bad reply.
    if (href.front() != '#') throw SoapError(kMemberServiceBadReplyText);
    const std::string_view id = href.substr(1);
    // find_node searches the whole body depth-first, so for href="#id1" the target can sit
    // anywhere under it, and with duplicate ids the first in document order wins.
    const pugi::xml_node target = body.find_node([&](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && id == node.attribute("id").value();
    });
    if (!target) throw SoapError(kMemberServiceBadReplyText);
    return target;
}

bool IsNil(const pugi::xml_node& node) {
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        // The first attribute with the local name nil decides; any value other than true or 1
        // means the value is present.
        if (LocalName(attribute) != "nil") continue;
        const std::string_view value = attribute.value();
        return value == "true" || value == "1";
    }
    return false;
}

}  // namespace

std::string SoapRequestEnvelope(const std::string& nameSpace, std::string_view operation,
                                std::initializer_list<SoapParam> params) {
    // Operation and parameter names go out unescaped and unchecked, so callers must pass valid XML
    // names; only the namespace and the values are validated.
    if (!IsXmlText(nameSpace)) throw SoapError(kMemberServiceBadRequestText);
    // With a namespace, the operation is prefixed m: and m is declared on that element; getSurplus
    // with "urn:x" becomes <m:getSurplus xmlns:m="urn:x">.
    const std::string element = nameSpace.empty() ? std::string(operation) : "m:" + std::string(operation);
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += "<soap:Envelope xmlns:soap=\"";
    out += kSoapEnvelopeNamespace;
    out += "\" xmlns:soapenc=\"";
    out += kSoapEncodingNamespace;
    // xsi and xsd are declared on the envelope so that every parameter's xsi:type="xsd:string"
    // resolves.
    out += "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    out += "<soap:Body soap:encodingStyle=\"";
    out += kSoapEncodingNamespace;
    out += "\"><";
    out += element;
    if (!nameSpace.empty()) {
        out += " xmlns:m=\"";
        AppendEscaped(out, nameSpace);
        out += '"';
    }
    out += '>';
    for (const SoapParam& param : params) {
        // Each value is checked before it is appended; a bad one throws, and the partly built
        // string is discarded with it.
        if (!IsXmlText(param.value)) throw SoapError(kMemberServiceBadRequestText);
        out += '<';
        out += param.name;
        out += " xsi:type=\"xsd:string\">";
        AppendEscaped(out, param.value);
        out += "</";
        out += param.name;
        out += '>';
    }
    out += "</";
    out += element;
    out += "></soap:Body></soap:Envelope>";
    return out;
}

std::string SoapReturnText(std::string_view reply) {
    pugi::xml_document document;
    // The document is local, and the result is copied into a std::string, so nothing points into
    // the document after the function returns.
    const pugi::xml_node body = LoadBody(reply, document);
    if (!body) throw SoapError(kMemberServiceBadReplyText);
    const pugi::xml_node response = FirstElement(body);
    if (!response) throw SoapError(kMemberServiceBadReplyText);
    // A fault is recognised by local name alone, before any accessor is looked for.
    if (LocalName(response) == "Fault") throw SoapError(kMemberServiceFaultText);
    // The return accessor is the first element child of the response, whatever its name.
    const pugi::xml_node accessor = FirstElement(response);
    if (!accessor) throw SoapError(kMemberServiceBadReplyText);
    const pugi::xml_node value = Dereference(body, accessor);
    // A nil value and an empty string both come back as "", so callers cannot tell them apart.
    if (IsNil(value)) return {};
    std::string text;
    // Text and CDATA pieces are joined in order and comments are ignored. A nested element means a
    // structured value, which this string-only reader refuses.
    for (pugi::xml_node child = value.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) throw SoapError(kMemberServiceBadReplyText);
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

// Never throws: text that does not parse, or that is not an envelope, simply reads as no fault.
bool IsSoapFault(std::string_view reply) {
    pugi::xml_document document;
    const pugi::xml_node body = LoadBody(reply, document);
    // A body with no element child gives an empty local name, so the result is false.
    return body && LocalName(FirstElement(body)) == "Fault";
}

TTicketManageSoap::TTicketManageSoap(std::string address, std::string nameSpace, platform::HttpSettings http)
    : address_(std::move(address)), nameSpace_(std::move(nameSpace)), httpSettings_(std::move(http)) {}

TTicketManageSoap::~TTicketManageSoap() = default;

std::string TTicketManageSoap::Invoke(std::string_view operation, std::initializer_list<SoapParam> params) {
    // Checked before the envelope is built, so a missing address is reported even when the
    // parameters are also bad.
    if (address_.empty()) throw SoapError(kMemberServiceNoAddressText);
    const std::string envelope = SoapRequestEnvelope(nameSpace_, operation, params);
    platform::HttpResponse response;
    try {
        // Created lazily inside the try, so any HttpError thrown while creating it is mapped like
        // a request failure; later calls reuse the same client.
        if (!http_) http_ = std::make_unique<platform::THttpClient>(httpSettings_);
        // SOAPAction carries the quoted empty action the service registers.
        response = http_->Post(address_, envelope, "text/xml; charset=utf-8", {{"SOAPAction", kTicketManageSoapAction}});
    } catch (const platform::HttpError& error) {
        // A fault travels with status 500; its text is the service's and stays out of ours.
        if (error.GetKind() == platform::HttpError::Kind::Status && IsSoapFault(error.Body()))
            throw SoapError(kMemberServiceFaultText);
        // Every other HttpError, including a status error whose body is no fault, maps to a text
        // by its kind.
        throw SoapError(MemberServiceFailureText(error));
    }
    // A reply that raised no HttpError still passes through SoapReturnText, which gives the fault
    // text when the reply carries a Fault.
    return SoapReturnText(response.body);
}

int TTicketManageSoap::InvokeInteger(std::string_view operation, std::initializer_list<SoapParam> params) {
    // Surrounding whitespace is trimmed first; any text TryStrToInt cannot parse raises the
    // bad-reply text.
    const auto value = TryStrToInt(Trim(Invoke(operation, params)));
    if (!value) throw SoapError(kMemberServiceBadReplyText);
    return *value;
}

std::string TTicketManageSoap::getUserInfo(const std::string& memberID, const std::string& memberNum,
                                           const std::string& memberName, const std::string& certificateType,
                                           const std::string& certficateNum, const std::string& sPhoneNum,
                                           const std::string& sMobileNum) {
    // The parameter names are the element names written on the wire, taken as they stand, and the
    // elements go out in the order listed.
    return Invoke("getUserInfo", {{"memberID", memberID},
                                  {"memberNum", memberNum},
                                  {"memberName", memberName},
                                  {"certificateType", certificateType},
                                  {"certficateNum", certficateNum},
                                  {"sPhoneNum", sPhoneNum},
                                  {"sMobileNum", sMobileNum}});
}

std::string TTicketManageSoap::getUserInfo2(const std::string& memberID, const std::string& memberNum,
                                            const std::string& memberName, const std::string& certificateType,
                                            const std::string& certficateNum, const std::string& sPhoneNum,
                                            const std::string& sMobileNum, const std::string& sMemberGroup) {
    // The same parameters as getUserInfo, followed by sMemberGroup as the last element.
    return Invoke("getUserInfo2", {{"memberID", memberID},
                                   {"memberNum", memberNum},
                                   {"memberName", memberName},
                                   {"certificateType", certificateType},
                                   {"certficateNum", certficateNum},
                                   {"sPhoneNum", sPhoneNum},
                                   {"sMobileNum", sMobileNum},
                                   {"sMemberGroup", sMemberGroup}});
}

std::string TTicketManageSoap::getSurplus(const std::string& memberNum) {
    // A single-parameter call; the reply text is returned unchanged.
    return Invoke("getSurplus", {{"memberNum", memberNum}});
}

std::string TTicketManageSoap::ValidMember(const std::string& memberType, const std::string& certificateType,
                                           const std::string& certificateNum, const std::string& memberNum,
                                           const std::string& menberPWD, const std::string& validType) {
    // menberPWD travels as ordinary escaped element text inside the envelope.
    return Invoke("ValidMember", {{"memberType", memberType},
                                  {"certificateType", certificateType},
                                  {"certificateNum", certificateNum},
                                  {"memberNum", memberNum},
                                  {"menberPWD", menberPWD},
                                  {"validType", validType}});
}

std::string TTicketManageSoap::getTokenUserInfo(const std::string& token) {
    // A single-parameter call passed straight to Invoke.
    return Invoke("getTokenUserInfo", {{"token", token}});
}

std::string TTicketManageSoap::getSurplusByImage(const std::string& strMemberNum) {
    // The same shape as getSurplus, but with the parameter element named strMemberNum.
    return Invoke("getSurplusByImage", {{"strMemberNum", strMemberNum}});
}

std::string TTicketManageSoap::SyncOrderData(const std::string& MemberBook) {
    // MemberBook is sent as one string value, so any markup it holds arrives escaped.
    return Invoke("SyncOrderData", {{"MemberBook", MemberBook}});
}

std::string TTicketManageSoap::getMemberInfo(const std::string& strMemberNum) {
    // A single-parameter call; the reply text is returned unchanged.
    return Invoke("getMemberInfo", {{"strMemberNum", strMemberNum}});
}

int TTicketManageSoap::ComsumeInfoPost(const std::string& sConsumeInfo) {
    // The return is parsed as an integer, so a reply that is not a number raises SoapError instead
    // of returning.
    return InvokeInteger("ComsumeInfoPost", {{"sConsumeInfo", sConsumeInfo}});
}

int TTicketManageSoap::CheckConsumeMoney(const std::string& OrderCode, const std::string& MemberID,
                                         const std::string& OperatedBy, const std::string& LastTicketCode) {
    // The four values go out in the order listed and the reply is read as an integer.
    return InvokeInteger("CheckConsumeMoney", {{"OrderCode", OrderCode},
                                               {"MemberID", MemberID},
                                               {"OperatedBy", OperatedBy},
                                               {"LastTicketCode", LastTicketCode}});
}

std::string TTicketManageSoap::getBalancerReport(const std::string& GroupCode, const std::string& UserCode,
                                                 const std::string& BeginTime, const std::string& EndTime) {
    // BeginTime and EndTime are sent as given, with no date parsing or checking here.
    return Invoke("getBalancerReport", {{"GroupCode", GroupCode},
                                        {"UserCode", UserCode},
                                        {"BeginTime", BeginTime},
                                        {"EndTime", EndTime}});
}

}  // namespace qor
