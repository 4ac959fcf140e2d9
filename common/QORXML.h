#pragma once
// The system's XML documents: one shape (root "qorxml" with the system's
// namespace, UTF-8) and the three kinds built on it: database connection
// entries ("DBXCfgDocument"), a persisted tree ("VSTDocument") and the
// section groups of a performance per use ("SGDocument").
//
// Texts are parsed without a DTD: no entity of a document's own is ever
// expanded. Element and attribute order is kept as written.

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QORTypes.h"

namespace qor {

// The namespace URI every document's root carries; configuration of the
// installation, set once at start-up.
const std::string& QORXMLNamespace();
void SetQORXMLNamespace(std::string uri);

class TQORXML {
public:
    TQORXML();
    virtual ~TQORXML() = default;
    TQORXML(const TQORXML&) = delete;
    TQORXML& operator=(const TQORXML&) = delete;

    // The whole document as UTF-8 text, with its XML declaration.
    std::string GetXMLString() const;
    // Replaces the document; text that is not well-formed XML raises
    // qor::Error and leaves the document as it was.
    void SetXMLString(const std::string& text);
    void LoadFromFile(const std::string& path);
    virtual void SaveToFile(const std::string& path) const;

    pugi::xml_node Root() const;

protected:
    // Around a load that replaces the document: before, the old one still stands.
    virtual void Unloading() {}
    virtual void Loaded() {}

private:
    void Take(pugi::xml_document& loaded);

    pugi::xml_document doc_;
};

// A root holding one named document element.
class TQORDocumentXML : public TQORXML {
public:
    explicit TQORDocumentXML(std::string documentName);

    const std::string& DocumentName() const { return documentName_; }
    // The document element; an empty node when the loaded text had none.
    pugi::xml_node DocumentElement() const { return documentElement_; }
    // Child elements of the document element (0 without one).
    int GetCount() const;
    // Removes every child of the document element.
    virtual void Clear();

protected:
    void Loaded() override;
    // The i-th child element of the document element; empty when there is none.
    pugi::xml_node Entry(int index) const;

private:
    std::string documentName_;
    pugi::xml_node documentElement_;
};

// "DBXCfgDocument": one DBXCfg element per connection entry. The file is
// written owner-only, since every entry holds a password.
class TQORDBXCfgDocumentXML : public TQORDocumentXML {
public:
    // A pool count read where there is none.
    static constexpr int kDefaultConnectionPoolCount = 100;

    TQORDBXCfgDocumentXML();

    void Add(const std::string& nodeCode, const std::string& dbFilePath, const std::string& userName,
             const std::string& password);
    void Add(const DBXCfgData& data);

    // Empty text when there is no entry i (or the entry lacks the element).
    std::string GetNodeCode(int index) const;
    std::string GetDBFilePath(int index) const;
    std::string GetUserName(int index) const;
    std::string GetPassword(int index) const;
    // Nothing happens when there is no entry i; an entry lacking the element gets it.
    void SetNodeCode(int index, const std::string& text);
    void SetDBFilePath(int index, const std::string& text);
    void SetUserName(int index, const std::string& text);
    void SetPassword(int index, const std::string& text);
    // 100 when there is no entry i, or it has no whole number there.
    int GetConnectionPoolCount(int index) const;
    void SetConnectionPoolCount(int index, int count);

    DBXCfgData GetData(int index) const;

    void SaveToFile(const std::string& path) const override;

private:
    std::string GetText(int index, const char* name) const;
    void SetText(int index, const char* name, const std::string& text);
};

// "VSTDocument": nested TreeNode elements.
class TQORVSTXML : public TQORDocumentXML {
public:
    TQORVSTXML();

    // A new last TreeNode under `parent` (the document element when empty).
    pugi::xml_node Add(const TreeNodeData& data, pugi::xml_node parent = {});
    // Raises qor::Error "Invalid XMLNode!" for the document element or no element.
    TreeNodeData GetData(pugi::xml_node element) const;
};

// --- the object model of the section-group document ---------------------------

class TQORXmlNode {
public:
    virtual ~TQORXmlNode();
    TQORXmlNode(const TQORXmlNode&) = delete;
    TQORXmlNode& operator=(const TQORXmlNode&) = delete;

    pugi::xml_node Element() const { return element_; }
    bool Owning() const { return owning_; }

protected:
    // Creates an element `name` under `parent`.
    TQORXmlNode(pugi::xml_node parent, const char* name, bool owning);
    // Stands for an element that is there already; `outer` is what goes with it.
    TQORXmlNode(pugi::xml_node element, pugi::xml_node outer, bool owning);

    // Removes the element this object made (with everything under it).
    void FreeElement();

    pugi::xml_node element_;
    pugi::xml_node outer_;
    bool owning_;
};

class TQORLeafXmlNode : public TQORXmlNode {
protected:
    using TQORXmlNode::TQORXmlNode;
};

class TQORBranchXmlNode : public TQORXmlNode {
public:
    ~TQORBranchXmlNode() override;

    // Child i when it is a branch / a leaf, else nullptr.
    TQORBranchXmlNode* GetBranchXmlNode(int index) const;
    TQORLeafXmlNode* GetLeafXmlNode(int index) const;
    int GetXmlNodeCount() const { return static_cast<int>(children_.size()); }
    // Frees the child objects (owning children take their elements along).
    void Clear();
    // Clear, and also frees this object's own element.
    void ClearAndFreeXmlNode();

protected:
    using TQORXmlNode::TQORXmlNode;
    template <class T, class... A>
    T* Adopt(A&&... args) {
        auto child = std::unique_ptr<T>(new T(std::forward<A>(args)...));
        T* raw = child.get();
        children_.push_back(std::move(child));
        return raw;
    }

    std::vector<std::unique_ptr<TQORXmlNode>> children_;
};

class TsecXmlNode : public TQORLeafXmlNode {
public:
    SectionData GetData() const;

private:
    friend class TQORBranchXmlNode;
    friend class TugsnXmlNode;
    friend class TsgvXmlNode;
    // A new Section element under `parent` with the data's four attributes.
    TsecXmlNode(pugi::xml_node parent, const SectionData& data, bool owning);
    TsecXmlNode(pugi::xml_node element, pugi::xml_node outer, bool owning);
};

// A SectionGroup: Code, Name, then one Sections element per section.
class TsgvXmlNode : public TQORBranchXmlNode {
public:
    // Adds a Sections element holding one Section.
    TsecXmlNode* AddLeafXmlNode(const SectionData& data);
    // The group as the document holds it: code, name and its sections in order.
    std::unique_ptr<SectionGroupData> GetBranchData() const;

private:
    friend class TQORBranchXmlNode;
    friend class TsgnXmlNode;
    TsgvXmlNode(pugi::xml_node parent, const SectionGroupData& data, bool owning);
    // Over a loaded SectionGroup element.
    TsgvXmlNode(pugi::xml_node element, bool owning);
};

// The SectionGroups container of a class.
class TsgnXmlNode : public TQORBranchXmlNode {
public:
    TsgvXmlNode* AddBranchXmlNode(const SectionGroupData& data);

private:
    friend class TQORSgXml;
    explicit TsgnXmlNode(pugi::xml_node element);
};

// The UnGroupSections container of a class.
class TugsnXmlNode : public TQORBranchXmlNode {
public:
    TsecXmlNode* AddLeafXmlNode(const SectionData& data);

private:
    friend class TQORSgXml;
    explicit TugsnXmlNode(pugi::xml_node element);
};

// "SGDocument": the three class elements, each with SectionGroups and
// UnGroupSections. The document owns the six container objects and builds
// them afresh from a loaded text.
class TQORSgXml : public TQORDocumentXML {
public:
    // The class element names, in document order.
    static constexpr const char* kClassNames[3] = {"CheckTicketClass", "TicketTemplitClass", "SectionWebSaleClass"};

    TQORSgXml();
    ~TQORSgXml() override;

    // Class element i (0 to 2 in the order above); empty when the document lacks it.
    pugi::xml_node GetClassElement(int index) const;
    TsgnXmlNode* GetsgnxmlNode(pugi::xml_node classElement) const;
    TugsnXmlNode* GetugsnxmlNode(pugi::xml_node classElement) const;
    // Removes the class elements too, and with them the container objects.
    void Clear() override;

protected:
    void Unloading() override;
    void Loaded() override;

private:
    struct ClassNodes {
        pugi::xml_node element;
        std::unique_ptr<TsgnXmlNode> groups;
        std::unique_ptr<TugsnXmlNode> ungrouped;
    };
    void BuildObjects();

    std::vector<ClassNodes> classes_;
};

}  // namespace qor
