/*
 * Builds and reads the system's XML documents with pugixml. TQORXML holds one pugi document shaped
 * as a namespaced root, and TQORDocumentXML keeps a handle to the named element under that root. A
 * load parses into a separate document, then Take swaps it in between the Unloading and Loaded
 * hooks, which subclasses use to drop and rebuild handles into the tree. The connection and tree
 * documents read and write entries directly by position or node. The section-group document
 * instead keeps a tree of wrapper objects, and destroying an owning object removes its element, so
 * objects must go before their elements do.
 */
#include "QORXML.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "PrivateFile.h"
#include "QORError.h"

namespace qor {
namespace {

constexpr const char* kRootName = "qorxml";
// Whitespace is kept as written; a DOCTYPE is skipped, never read.
constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_doctype;

// A function-local static, built on first use; MakeShape reads it only when a document is created,
// so a later change affects only documents made afterwards.
std::string& NamespaceSetting() {
    static std::string uri = "urn:qor:xml";
    return uri;
}

// reset empties the document, and the new root carries the current namespace; a loaded text
// replaces this shape entirely, keeping whatever root and xmlns it had.
void MakeShape(pugi::xml_document& doc) {
    doc.reset();
    pugi::xml_node root = doc.append_child(kRootName);
    root.append_attribute("xmlns") = QORXMLNamespace().c_str();
}

// Gives an empty string when parent or the child is missing, because pugixml's empty nodes yield
// empty text; an empty Entry therefore reads as "".
std::string ChildText(pugi::xml_node parent, const char* name) { return parent.child(name).text().get(); }

void AppendTextChild(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

}  // namespace

const std::string& QORXMLNamespace() { return NamespaceSetting(); }
void SetQORXMLNamespace(std::string uri) { NamespaceSetting() = std::move(uri); }

// --- TQORXML ------------------------------------------------------------------

TQORXML::TQORXML() { MakeShape(doc_); }

// The declaration is written here and pugixml's own is suppressed, so the output has exactly one,
// naming UTF-8, followed by the tree indented by two spaces.
std::string TQORXML::GetXMLString() const {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    doc_.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// Parses into a separate document first, so a parse failure throws before doc_ or either hook is
// touched.
void TQORXML::SetXMLString(const std::string& text) {
    pugi::xml_document loaded;
    const pugi::xml_parse_result result =
        loaded.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) throw Error(std::string("XML 文档无法解析: ") + result.description());
    Take(loaded);
}

// Binary mode hands the bytes to the UTF-8 parser unchanged; the whole file is read into memory
// first.
void TQORXML::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("无法读取文件: " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    SetXMLString(bytes.str());
}

// Truncates any existing file; a failure to open, write or flush raises qor::Error.
void TQORXML::SaveToFile(const std::string& path) const {
    const std::string text = GetXMLString();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
        throw Error("无法写入文件: " + path);
}

// Looked up by name on each call, so after a load it is empty when the text's root is not named
// qorxml.
pugi::xml_node TQORXML::Root() const { return doc_.child(kRootName); }

void TQORXML::Take(pugi::xml_document& loaded) {
    // The declaration is written afresh on saving.
    for (pugi::xml_node n = loaded.first_child(); n;) {
        // next is taken before the removal, since remove_child frees n.
        pugi::xml_node next = n.next_sibling();
        if (n.type() == pugi::node_declaration) loaded.remove_child(n);
        n = next;
    }
    // Unloading runs while doc_ still holds the old tree, so subclasses can release objects tied
    // to its elements; reset then copies loaded into doc_, and only Loaded sees the new tree.
    Unloading();
    doc_.reset(loaded);
    Loaded();
}

// --- TQORDocumentXML ------------------------------------------------------------

TQORDocumentXML::TQORDocumentXML(std::string documentName) : documentName_(std::move(documentName)) {
    // The base constructor has already made the root, so the document element goes directly under
    // it.
    documentElement_ = Root().append_child(documentName_.c_str());
}

// Handles into the old tree are stale after a load, so the element is found again by name; it is
// empty when missing, which makes GetCount 0 and Entry empty.
void TQORDocumentXML::Loaded() { documentElement_ = Root().child(documentName_.c_str()); }

// Counts only element children, skipping text and comments between entries, so the count matches
// Entry's numbering.
int TQORDocumentXML::GetCount() const {
    int count = 0;
    for (pugi::xml_node n = documentElement_.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) ++count;
    return count;
}

// Takes the first child until none is left, so text and comment nodes go as well as entries.
void TQORDocumentXML::Clear() {
    while (pugi::xml_node n = documentElement_.first_child()) documentElement_.remove_child(n);
}

pugi::xml_node TQORDocumentXML::Entry(int index) const {
    if (index < 0) return {};
    int at = 0;
    for (pugi::xml_node n = documentElement_.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        // For children [comment, DBXCfg A, DBXCfg B], Entry(1) skips the comment, counts A as 0
        // and returns B; an index past the end falls through to an empty node.
        if (at++ == index) return n;
    }
    return {};
}

// --- TQORDBXCfgDocumentXML ------------------------------------------------------

namespace {
// The children of an entry, in the order they stand.
constexpr const char* kEntryFields[] = {"NodeCode", "DBFilePath", "UserName", "Password", "ConnectionPoolCount"};
}  // namespace

TQORDBXCfgDocumentXML::TQORDBXCfgDocumentXML() : TQORDocumentXML("DBXCfgDocument") {}

// Writes the four fields in kEntryFields order but no ConnectionPoolCount, so a new entry reads
// the default pool count until one is set.
void TQORDBXCfgDocumentXML::Add(const std::string& nodeCode, const std::string& dbFilePath,
                                const std::string& userName, const std::string& password) {
    pugi::xml_node entry = DocumentElement().append_child("DBXCfg");
    AppendTextChild(entry, "NodeCode", nodeCode);
    AppendTextChild(entry, "DBFilePath", dbFilePath);
    AppendTextChild(entry, "UserName", userName);
    AppendTextChild(entry, "Password", password);
}

void TQORDBXCfgDocumentXML::Add(const DBXCfgData& data) { Add(data.NodeCode, data.DBFilePath, data.UserName, data.Password); }

std::string TQORDBXCfgDocumentXML::GetText(int index, const char* name) const {
    return ChildText(Entry(index), name);
}

void TQORDBXCfgDocumentXML::SetText(int index, const char* name, const std::string& text) {
    pugi::xml_node entry = Entry(index);
    if (!entry) return;
    pugi::xml_node element = entry.child(name);
    if (!element) {
        // In its place among the fields: after the last one before it that is there.
        pugi::xml_node after;
        // Example: setting UserName on an entry that holds NodeCode and Password records NodeCode,
        // stops at UserName, and inserts the new element after NodeCode, ahead of Password; when
        // no earlier field is present, the element is prepended.
        for (const char* field : kEntryFields) {
            if (std::string_view(field) == name) break;
            if (pugi::xml_node f = entry.child(field)) after = f;
        }
        element = after ? entry.insert_child_after(name, after) : entry.prepend_child(name);
    }
    element.text().set(text.c_str());
}

std::string TQORDBXCfgDocumentXML::GetNodeCode(int i) const { return GetText(i, "NodeCode"); }
std::string TQORDBXCfgDocumentXML::GetDBFilePath(int i) const { return GetText(i, "DBFilePath"); }
std::string TQORDBXCfgDocumentXML::GetUserName(int i) const { return GetText(i, "UserName"); }
std::string TQORDBXCfgDocumentXML::GetPassword(int i) const { return GetText(i, "Password"); }
void TQORDBXCfgDocumentXML::SetNodeCode(int i, const std::string& t) { SetText(i, "NodeCode", t); }
void TQORDBXCfgDocumentXML::SetDBFilePath(int i, const std::string& t) { SetText(i, "DBFilePath", t); }
void TQORDBXCfgDocumentXML::SetUserName(int i, const std::string& t) { SetText(i, "UserName", t); }
void TQORDBXCfgDocumentXML::SetPassword(int i, const std::string& t) { SetText(i, "Password", t); }

int TQORDBXCfgDocumentXML::GetConnectionPoolCount(int index) const {
    const std::string text = GetText(index, "ConnectionPoolCount");
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars reads an optional minus and decimal digits, and the whole text must be consumed:
    // "20" gives 20 and "-5" gives -5, while " 20", "20x", a value beyond int, or an empty text
    // from a missing entry give 100.
    if (text.empty() || ec != std::errc() || ptr != end) return kDefaultConnectionPoolCount;
    return value;
}

// Goes through SetText, so a missing ConnectionPoolCount element is inserted after the last field
// present before it in kEntryFields.
void TQORDBXCfgDocumentXML::SetConnectionPoolCount(int index, int count) {
    SetText(index, "ConnectionPoolCount", std::to_string(count));
}

// The pool count is not part of DBXCfgData and must be read separately.
DBXCfgData TQORDBXCfgDocumentXML::GetData(int index) const {
    return {GetNodeCode(index), GetDBFilePath(index), GetUserName(index), GetPassword(index)};
}

// Written with WriteOwnerOnlyFile instead of the base's stream, since entries carry passwords.
void TQORDBXCfgDocumentXML::SaveToFile(const std::string& path) const { WriteOwnerOnlyFile(path, GetXMLString()); }

// --- TQORVSTXML -----------------------------------------------------------------

namespace {
constexpr const char* kTreeNode = "TreeNode";
}

TQORVSTXML::TQORVSTXML() : TQORDocumentXML("VSTDocument") {}

// The data goes into attributes, not child elements; the new node is returned so a caller can pass
// it as parent for nested nodes.
pugi::xml_node TQORVSTXML::Add(const TreeNodeData& data, pugi::xml_node parent) {
    pugi::xml_node node = (parent ? parent : DocumentElement()).append_child(kTreeNode);
    node.append_attribute("NodeKind") = data.NodeKind.c_str();
    node.append_attribute("NodeLevel") = data.NodeLevel.c_str();
    node.append_attribute("NodeText") = data.NodeText.c_str();
    node.append_attribute("NodeExtraData") = data.NodeExtraData.c_str();
    return node;
}

TreeNodeData TQORVSTXML::GetData(pugi::xml_node element) const {
    // An empty node or the document element has no TreeNode attributes; on a TreeNode, any missing
    // attribute reads as "".
    if (!element || element == DocumentElement()) throw Error("Invalid XMLNode!");
    return {element.attribute("NodeKind").value(), element.attribute("NodeLevel").value(),
            element.attribute("NodeText").value(), element.attribute("NodeExtraData").value()};
}

// --- the section-group object model ---------------------------------------------

TQORXmlNode::TQORXmlNode(pugi::xml_node parent, const char* name, bool owning)
    : element_(parent.append_child(name)), outer_(element_), owning_(owning) {}

// In the creating constructor, outer_ is initialised from element_, which is declared first, and
// so is the new element itself; this constructor lets outer differ, as with a Sections wrapper
// around a Section.
TQORXmlNode::TQORXmlNode(pugi::xml_node element, pugi::xml_node outer, bool owning)
    : element_(element), outer_(outer), owning_(owning) {}

// Non-owning objects, such as the two container kinds, leave their element in the document.
TQORXmlNode::~TQORXmlNode() {
    if (owning_) FreeElement();
}

// Removing outer_ also takes element_ when it lies inside it. A detached or already-freed node is
// skipped, and both handles are emptied, so a second call does nothing, for example an owning
// destructor running after ClearAndFreeXmlNode.
void TQORXmlNode::FreeElement() {
    if (outer_ && outer_.parent()) outer_.parent().remove_child(outer_);
    outer_ = element_ = pugi::xml_node();
}

TQORBranchXmlNode::~TQORBranchXmlNode() {
    // Children first: an owning child removes its element from ours.
    children_.clear();
}

// Children stand in adoption order; dynamic_cast gives nullptr when child i is of the other kind.
TQORBranchXmlNode* TQORBranchXmlNode::GetBranchXmlNode(int index) const {
    if (index < 0 || index >= GetXmlNodeCount()) return nullptr;
    return dynamic_cast<TQORBranchXmlNode*>(children_[static_cast<std::size_t>(index)].get());
}

TQORLeafXmlNode* TQORBranchXmlNode::GetLeafXmlNode(int index) const {
    if (index < 0 || index >= GetXmlNodeCount()) return nullptr;
    return dynamic_cast<TQORLeafXmlNode*>(children_[static_cast<std::size_t>(index)].get());
}

// Owning children remove their elements as they are destroyed, so this clears that XML too;
// non-owning children leave theirs.
void TQORBranchXmlNode::Clear() { children_.clear(); }

// FreeElement runs whatever owning_ holds, so even a non-owning container removes its own element.
void TQORBranchXmlNode::ClearAndFreeXmlNode() {
    Clear();
    FreeElement();
}

namespace {
constexpr const char* kSection = "Section";
}

// Here outer_ is the new Section itself; when the section joins a group,
// TsgvXmlNode::AddLeafXmlNode replaces it with the wrapper.
TsecXmlNode::TsecXmlNode(pugi::xml_node parent, const SectionData& data, bool owning)
    : TQORLeafXmlNode(parent, kSection, owning) {
    element_.append_attribute("Code") = data.Code.c_str();
    element_.append_attribute("Name") = data.Name.c_str();
    element_.append_attribute("ShowText") = data.ShowText.c_str();
    element_.append_attribute("Description") = data.Description.c_str();
}

TsecXmlNode::TsecXmlNode(pugi::xml_node element, pugi::xml_node outer, bool owning)
    : TQORLeafXmlNode(element, outer, owning) {}

SectionData TsecXmlNode::GetData() const {
    return {element_.attribute("Code").value(), element_.attribute("Name").value(),
            element_.attribute("ShowText").value(), element_.attribute("Description").value()};
}

// Code and Name are text child elements, unlike a Section's attributes; each section gets its own
// Sections wrapper through AddLeafXmlNode.
TsgvXmlNode::TsgvXmlNode(pugi::xml_node parent, const SectionGroupData& data, bool owning)
    : TQORBranchXmlNode(parent, "SectionGroup", owning) {
    AppendTextChild(element_, "Code", data.Code);
    AppendTextChild(element_, "Name", data.Name);
    for (const SectionData& s : data.Sections) AddLeafXmlNode(s);
}

// Only the first Section in each Sections wrapper is adopted, with the wrapper as outer, so
// freeing it removes both; a wrapper with no Section is skipped.
TsgvXmlNode::TsgvXmlNode(pugi::xml_node element, bool owning) : TQORBranchXmlNode(element, element, owning) {
    for (pugi::xml_node wrapper : element_.children("Sections"))
        if (pugi::xml_node section = wrapper.child(kSection)) Adopt<TsecXmlNode>(section, wrapper, true);
}

// Example: a group with two sections becomes SectionGroup > Code, Name, Sections > Section,
// Sections > Section. outer_ is set to the wrapper after construction, so freeing the leaf removes
// its wrapper too.
TsecXmlNode* TsgvXmlNode::AddLeafXmlNode(const SectionData& data) {
    pugi::xml_node wrapper = element_.append_child("Sections");
    TsecXmlNode* leaf = Adopt<TsecXmlNode>(wrapper, data, true);
    leaf->outer_ = wrapper;
    return leaf;
}

// Returns nullptr once the element is freed; the sections come from the child objects, not the
// XML, so they follow adoption order.
std::unique_ptr<SectionGroupData> TsgvXmlNode::GetBranchData() const {
    if (!element_) return nullptr;
    auto data = std::make_unique<SectionGroupData>();
    data->Code = ChildText(element_, "Code");
    data->Name = ChildText(element_, "Name");
    for (int i = 0; i < GetXmlNodeCount(); ++i)
        if (auto* leaf = dynamic_cast<TsecXmlNode*>(GetLeafXmlNode(i))) data->Sections.push_back(leaf->GetData());
    return data;
}

// The container itself is non-owning and stays when the object is destroyed, while each adopted
// group is owning and takes its element along.
TsgnXmlNode::TsgnXmlNode(pugi::xml_node element) : TQORBranchXmlNode(element, element, false) {
    for (pugi::xml_node group : element_.children("SectionGroup")) Adopt<TsgvXmlNode>(group, true);
}

TsgvXmlNode* TsgnXmlNode::AddBranchXmlNode(const SectionGroupData& data) {
    return Adopt<TsgvXmlNode>(element_, data, true);
}

// Here sections stand directly under the container with no wrapper, so each is its own outer, both
// when loaded and when added.
TugsnXmlNode::TugsnXmlNode(pugi::xml_node element) : TQORBranchXmlNode(element, element, false) {
    for (pugi::xml_node section : element_.children(kSection)) Adopt<TsecXmlNode>(section, section, true);
}

TsecXmlNode* TugsnXmlNode::AddLeafXmlNode(const SectionData& data) { return Adopt<TsecXmlNode>(element_, data, true); }

// --- TQORSgXml ------------------------------------------------------------------

TQORSgXml::TQORSgXml() : TQORDocumentXML("SGDocument") {
    // Each of the three class elements starts with both containers present and empty, so
    // BuildObjects finds all six and builds an object for each.
    for (const char* name : kClassNames) {
        pugi::xml_node cls = DocumentElement().append_child(name);
        cls.append_child("SectionGroups");
        cls.append_child("UnGroupSections");
    }
    BuildObjects();
}

// classes_ is destroyed before the base's pugi document, so owning objects still remove their
// elements from a living tree.
TQORSgXml::~TQORSgXml() = default;

// The objects go with the old document, while its elements still stand.
void TQORSgXml::Unloading() { classes_.clear(); }

// Objects go first, because destroying owning groups and sections removes their elements, which
// the base Clear would otherwise destroy under them. Afterwards no class element exists, so
// BuildObjects leaves every container null.
void TQORSgXml::Clear() {
    classes_.clear();
    TQORDocumentXML::Clear();
    BuildObjects();
}

// The base re-finds the document element first, because BuildObjects reads from it.
void TQORSgXml::Loaded() {
    TQORDocumentXML::Loaded();
    BuildObjects();
}

// Makes one ClassNodes per name, indexed as kClassNames, even when the document lacks that class;
// its element is then empty and both containers null.
void TQORSgXml::BuildObjects() {
    classes_.clear();
    for (const char* name : kClassNames) {
        ClassNodes c;
        c.element = DocumentElement().child(name);
        if (pugi::xml_node groups = c.element.child("SectionGroups"))
            c.groups.reset(new TsgnXmlNode(groups));
        if (pugi::xml_node ungrouped = c.element.child("UnGroupSections"))
            c.ungrouped.reset(new TugsnXmlNode(ungrouped));
        classes_.push_back(std::move(c));
    }
}

pugi::xml_node TQORSgXml::GetClassElement(int index) const {
    if (index < 0 || index >= static_cast<int>(classes_.size())) return {};
    return classes_[static_cast<std::size_t>(index)].element;
}

// The emptiness check keeps an empty argument from matching a class whose element is also empty;
// an element that matches no class gives nullptr.
TsgnXmlNode* TQORSgXml::GetsgnxmlNode(pugi::xml_node classElement) const {
    for (const ClassNodes& c : classes_)
        if (classElement && c.element == classElement) return c.groups.get();
    return nullptr;
}

TugsnXmlNode* TQORSgXml::GetugsnxmlNode(pugi::xml_node classElement) const {
    for (const ClassNodes& c : classes_)
        if (classElement && c.element == classElement) return c.ungrouped.get();
    return nullptr;
}

}  // namespace qor
