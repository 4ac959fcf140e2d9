/*
 * Wraps a pugixml document in the IXMLDataType, IXMLDataitemType and IXMLBookType interfaces, so
 * callers read and write reply fields as plain strings. Each wrapper holds a shared_ptr to the
 * document and a node handle into it, so the document lives as long as any wrapper taken from it.
 * Loaddata, Newdata and LoadDataFromXML all end in Getdata, which checks that the root element is
 * data before wrapping it. Get_dataitem and Get_book then hand out wrappers over the first child
 * of that name. XML serialises the one shared document, so edits made through any wrapper show up
 * in its output.
 */
#include "MemberCardCheckTicket_WQEH.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "StringUtils.h"
#include "TextCodec.h"

namespace qor {

namespace {

using DocumentPtr = std::shared_ptr<pugi::xml_document>;

// Book fields are child elements. A getter on an absent child reads as empty text, because pugixml
// gives an empty node whose text is empty.
class TXMLBookType final : public IXMLBookType {
public:
    TXMLBookType(DocumentPtr document, pugi::xml_node node) : document_(std::move(document)), node_(node) {}

    std::string Get_activity_name() const override { return Child("activity_name"); }
    std::string Get_date_check() const override { return Child("date_check"); }
    std::string Get_date_start() const override { return Child("date_start"); }
    std::string Get_status() const override { return Child("status"); }
    void Set_activity_name(const std::string& value) override { SetChild("activity_name", value); }
    void Set_date_check(const std::string& value) override { SetChild("date_check", value); }
    void Set_date_start(const std::string& value) override { SetChild("date_start", value); }
    void Set_status(const std::string& value) override { SetChild("status", value); }

private:
    std::string Child(const char* name) const { return node_.child(name).text().as_string(); }
    // Creates the child on the first write and reuses it on later writes, so a fresh book gains
    // its fields in the order they are first set.
    void SetChild(const char* name, const std::string& value) {
        pugi::xml_node child = node_.child(name);
        if (!child) child = node_.append_child(name);
        child.text().set(value.c_str());
    }

    // Held only to keep the document alive; node_ is a non-owning handle that would dangle without
    // it.
    DocumentPtr document_;
    pugi::xml_node node_;
};

// Dataitem fields are attributes of the node rather than child elements, one getter/setter pair
// per name in the header's macro list.
class TXMLDataitemType final : public IXMLDataitemType {
public:
    TXMLDataitemType(DocumentPtr document, pugi::xml_node node) : document_(std::move(document)), node_(node) {}

// For X(memberID) this expands to Get_memberID, which reads attribute "memberID", and
// Set_memberID, which writes it through Set.
#define QOR_DATAITEM_ACCESS(name)                                                          \
    std::string Get_##name() const override { return node_.attribute(#name).as_string(); } \
    void Set_##name(const std::string& value) override { Set(#name, value); }
    QOR_DATAITEM_ATTRIBUTES(QOR_DATAITEM_ACCESS)
#undef QOR_DATAITEM_ACCESS

private:
    void Set(const char* name, const std::string& value) {
        pugi::xml_attribute attr = node_.attribute(name);
        // A missing attribute is appended, so on a new dataitem the attributes appear in the order
        // of the first Set calls, not in the header's list order.
        if (!attr) attr = node_.append_attribute(name);
        attr.set_value(value.c_str());
    }

    DocumentPtr document_;
    pugi::xml_node node_;
};

class TXMLDataType final : public IXMLDataType {
public:
    TXMLDataType(DocumentPtr document, pugi::xml_node node) : document_(std::move(document)), node_(node) {}

    // Each call builds a new wrapper over the same node; wrappers share state only through the
    // document.
    std::shared_ptr<IXMLDataitemType> Get_dataitem() override {
        return std::make_shared<TXMLDataitemType>(document_, Child("dataitem"));
    }
    std::shared_ptr<IXMLBookType> Get_book() override {
        return std::make_shared<TXMLBookType>(document_, Child("book"));
    }
    std::string XML() const override {
        std::ostringstream out;
        // Saves from the document node, tab-indented and in UTF-8, even when the file was loaded
        // as GBK.
        document_->save(out, "\t", pugi::format_default, pugi::encoding_utf8);
        return out.str();
    }

private:
    pugi::xml_node Child(const char* name) {
        pugi::xml_node child = node_.child(name);
        // Appends the child when it is missing, so even a read through Get_dataitem or Get_book
        // can change the document and its XML output.
        return child ? child : node_.append_child(name);
    }

    DocumentPtr document_;
    pugi::xml_node node_;
};

DocumentPtr ParseUtf8(const std::string& text) {
    auto document = std::make_shared<pugi::xml_document>();
    // Declared encodings are ignored: the text is UTF-8 already. pugixml
    // expands no DTD and no entity beyond the predefined ones.
    if (!document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
        throw XmlFormatError();
    return document;
}

}  // namespace

// A null document raises XmlFormatError, and so does a root with any other name, prefixed forms
// such as x:data included; a document with no element gives an empty name and fails the same way.
std::shared_ptr<IXMLDataType> Getdata(std::shared_ptr<pugi::xml_document> document) {
    if (!document) throw XmlFormatError();
    pugi::xml_node root = document->document_element();
    if (std::string_view(root.name()) != "data") throw XmlFormatError();
    return std::make_shared<TXMLDataType>(std::move(document), root);
}

std::shared_ptr<IXMLDataType> Loaddata(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw Error("无法打开文件: " + fileName);
    std::ostringstream bytes;
    // The file is read as raw bytes so that the encoding can be decided before any decoding takes
    // place.
    bytes << in.rdbuf();
    std::string text = bytes.str();
    // Only the declaration decides: a GBK-family file is carried to UTF-8 first.
    pugi::xml_document probe;
    // Only the declaration is parsed, as Latin-1 so that no byte sequence can fail to decode; the
    // parse result is not checked, because a failed probe just yields no encoding.
    probe.load_buffer(text.data(), text.size(), pugi::parse_declaration, pugi::encoding_latin1);
    // Upper-casing lets encoding="gbk" match; a missing declaration or attribute gives an empty
    // string and leaves the text to be parsed as UTF-8.
    const std::string declared = UpperCase(probe.child("xml").attribute("encoding").as_string());
    if (declared == "GBK" || declared == "GB2312" || declared == "GB18030") text = GbkToUtf8(text, false);
    return Getdata(ParseUtf8(text));
}

std::shared_ptr<IXMLDataType> Newdata() {
    auto document = std::make_shared<pugi::xml_document>();
    // The declaration node comes before data, and Getdata still finds data because
    // document_element skips nodes that are not elements.
    pugi::xml_node declaration = document->append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    document->append_child("data");
    return Getdata(std::move(document));
}

// Parsing and the root check both raise XmlFormatError, so callers handle a single error type.
std::shared_ptr<IXMLDataType> LoadDataFromXML(const std::string& text) { return Getdata(ParseUtf8(text)); }

}  // namespace qor
