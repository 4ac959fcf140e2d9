#pragma once
// Typed access to the member service's reply document: a `data` element with
// its first `dataitem` (member attributes) and its first `book` (child
// elements). Every node keeps its document alive.

#include <memory>
#include <string>

#include "QORError.h"

namespace pugi {
class xml_document;
}

namespace qor {

inline constexpr const char* _SE_InvalidXMLFormat_ZKQ = "Parse Error: Invalid XML Format!";

// A reply document that is not the expected layout (or no XML at all).
class XmlFormatError : public Error {
public:
    XmlFormatError() : Error(_SE_InvalidXMLFormat_ZKQ) {}
};

class IXMLBookType {
public:
    static constexpr const char* IID = "{96B96089-9B73-41F3-B219-24D8AB732599}";
    virtual ~IXMLBookType() = default;
    virtual std::string Get_activity_name() const = 0;
    virtual std::string Get_date_check() const = 0;
    virtual std::string Get_date_start() const = 0;
    virtual std::string Get_status() const = 0;
    virtual void Set_activity_name(const std::string& value) = 0;
    virtual void Set_date_check(const std::string& value) = 0;
    virtual void Set_date_start(const std::string& value) = 0;
    virtual void Set_status(const std::string& value) = 0;
};

// The attributes of `dataitem`, in document order.
#define QOR_DATAITEM_ATTRIBUTES(X) \
    X(memberID) \
    X(memberNum) \
    X(memberValid) \
    X(memberName) \
    X(memberType) \
    X(certificateType) \
    X(certificateNum) \
    X(phoneNum) \
    X(mobileNum) \
    X(sAddress) \
    X(sEmail) \
    X(surplusCount) \
    X(Base64Image) \
    X(sImageType) \
    X(iEntryNumber) \
    X(memberBalance)

// Attributes read as text; a missing attribute reads as empty text.
class IXMLDataitemType {
public:
    static constexpr const char* IID = "{03CC92B8-B8D5-4B31-A390-C6E485388D20}";
    virtual ~IXMLDataitemType() = default;
#define QOR_DATAITEM_DECLARE(name)              \
    virtual std::string Get_##name() const = 0; \
    virtual void Set_##name(const std::string& value) = 0;
    QOR_DATAITEM_ATTRIBUTES(QOR_DATAITEM_DECLARE)
#undef QOR_DATAITEM_DECLARE
};

class IXMLDataType {
public:
    static constexpr const char* IID = "{6B00E90C-ED36-4ECE-AA07-D05DDF3A9CEF}";
    virtual ~IXMLDataType() = default;
    // The first child of that name; made when the document has none.
    virtual std::shared_ptr<IXMLDataitemType> Get_dataitem() = 0;
    virtual std::shared_ptr<IXMLBookType> Get_book() = 0;
    // The whole document as UTF-8 text.
    virtual std::string XML() const = 0;
};

// The `data` node of an existing document; XmlFormatError when its document
// element is not `data`.
std::shared_ptr<IXMLDataType> Getdata(std::shared_ptr<pugi::xml_document> document);
// A document from a file (UTF-8, or GBK / GB2312 when it says so).
std::shared_ptr<IXMLDataType> Loaddata(const std::string& fileName);
// A new document, XML version "1.0", with an empty `data` element.
std::shared_ptr<IXMLDataType> Newdata();
// A document from UTF-8 text; XmlFormatError when it is not XML or not a `data` document.
std::shared_ptr<IXMLDataType> LoadDataFromXML(const std::string& text);

}  // namespace qor
