/* Front door of the grid's XML export (grid/export/xml): SaveAs of a grid as an XML document with
 * an XML Schema or a DTD, inline or in a file of its own, Describe's DATA.XML, DATA.XMLSCHEMA and
 * DATA.XMLDTD, and the XML document object that the export and the XML importer share.
 * The document object sits on the platform's XML DOM server (reached through COM); the export
 * reads the grid's rows (grid/data), evaluates its expressions (grid/expr/eval) and takes its
 * options from the grid's XML export settings (grid/export). Nothing here throws out of an entry:
 * every entry answers a status or a result code. */
#ifndef QW_GRID_EXPORT_XML_XML_H
#define QW_GRID_EXPORT_XML_XML_H

#include <string>
#include <utility>

#include "foundation/qwapi.h"

struct RF_INSTANCE;
struct RF_SYNTAX_WRITER;
struct StringValue;
struct IXMLDOMNode;
struct IXMLDOMDocument2;

namespace qw::grid::xml {

/* The node types of the DOM that the export reads. */
enum : int {
    kNodeElement = 1,
    kNodeAttribute = 2,
    kNodeText = 3,
    kNodeCData = 4,
    kNodeInstruction = 7,
    kNodeComment = 8,
    kNodeDocument = 9,
    kNodeDocumentType = 10,
    kNodeDeclaration = 13, /* the XML declaration, which the DOM server keeps as an instruction "xml" */
};

/* The export's own failure status. */
inline constexpr long kFail = static_cast<long>(0x80004005L);
inline constexpr long kNotImplemented = static_cast<long>(0x80004001L);

/* A counted node of the DOM server; the holder releases it. */
class Node {
public:
    Node() = default;
    explicit Node(IXMLDOMNode* taken) : p_(taken) {}
    Node(const Node& other);
    Node(Node&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    Node& operator=(Node other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Node() { reset(); }
    IXMLDOMNode* get() const { return p_; }
    IXMLDOMNode** put()
    {
        reset();
        return &p_;
    }
    void reset();
    explicit operator bool() const { return p_ != nullptr; }

    /* The DOM node operations the export uses; a missing node answers the empty or none value. */
    int type() const;
    std::string name() const;
    std::string value() const;
    Node parent() const;
    Node firstChild() const;
    Node nextSibling() const;
    Node previousSibling() const;
    bool hasChildren() const;
    long attributeCount() const;
    Node attribute(long index) const;
    long append(const Node& child) const;
    long insertBefore(const Node& child, const Node& before) const;
    long remove(const Node& child) const;

private:
    IXMLDOMNode* p_ = nullptr;
};

/* The XML document object: one document of the DOM server and the operations the export needs.
 * Texts are in the current conversion code page (the system's ANSI code page unless SetLocale
 * names another). Statuses: negative failure, 0 or positive success. Without the DOM server every
 * operation answers kFail and leaves its outputs none. */
class CrfXML {
public:
    CrfXML();
    ~CrfXML();
    CrfXML(const CrfXML&) = delete;
    CrfXML& operator=(const CrfXML&) = delete;

    long CreateDocument(const std::string& ns, const std::string& root, const std::string& doctype,
                        const std::string& publicId, const std::string& systemId, Node* outRoot);
    long CreateElement(const std::string& name, Node* out);
    long CreateAttribute(const std::string& name, Node* out);
    long CreateTextNode(const std::string& text, Node* out);
    long CreateXMLDecl(const std::string& version, const std::string& encoding, const std::string& standalone,
                       Node* out);
    long CreateProcessingInstruction(const std::string& target, const std::string& data, Node* out);
    long CreateCDATASection(const std::string& text, Node* out);
    long CreateComment(const std::string& text, Node* out);
    long CreateDocumentFragment(Node* out);
    long GetXMLDeclInfo(const Node& node, std::string* version, std::string* encoding, std::string* standalone);
    long GetDocumentTypeInfo(const Node& node, std::string* name, std::string* publicId, std::string* systemId,
                             std::string* subset);
    long GetProcessingInstructionInfo(const Node& node, std::string* target, std::string* data);
    long GetCharacterData(const Node& node, std::string* text);
    long AppendText(const Node& parent, const std::string& text);
    long GetElementText(const Node& node, std::string* text, bool* found = nullptr);
    long SetAttribute(const Node& element, const std::string& name, const std::string& value);
    long GetAttribute(const Node& element, const std::string& name, std::string* value);
    long SetAttributeNode(const Node& element, const Node& attribute);
    long RemoveAttributeNode(const Node& element, const Node& attribute);
    /* By name, with no node of the attribute held: the server frees a removed attribute under
     * the node objects that still refer to it. */
    long RemoveAttribute(const Node& element, const std::string& name);
    long LoadFromFile(const std::string& path);
    long LoadFromString(const std::string& text);
    long SaveToFile(const std::string& path, const std::string& encoding, long whitespace);
    long SaveToString(long whitespace, std::string* text);
    long GetDocumentElement(Node* out);
    long GetDocumentNode(Node* out);
    long GetErrorText(std::string* text);
    /* The last parse's error: true with its reason, source, line and position (0 when unknown). */
    bool GetParseError(std::string* reason, std::string* source, long* line, long* position);
    /* Gives the document's type declaration the internal subset (the text with its brackets);
     * success without a node when the document has none. */
    long SetInternalSubset(const std::string& subset, Node* out);
    long StringToFileEncoded(const std::string& text, const std::string& file, const std::string& encoding);
    long IsEncodingSupported(const std::string& encoding, long* flag);
    long SetLocale(long category, const std::string& locale);

    bool ready() const { return doc_ != nullptr; }

private:
    long serialise(long whitespace, std::wstring* out);

    IXMLDOMDocument2* doc_ = nullptr;
    bool com_started_ = false;
    bool has_subset_ = false;
    std::string subset_;
};

/* The code page of an encoding name (case-insensitive), 0 when none is known. */
unsigned rfXMLCodePageOfEncoding(const std::string& encoding);
/* The conversion code page of the export's texts (0: the ANSI code page). */
unsigned rfXMLConversionCodePage();

}  // namespace qw::grid::xml

/* SaveAs type 17: 1, -1 on failure, -5 without a grid. */
long rfSaveAsXML(RF_INSTANCE* grid, const char* file);
/* Describe's DATA.XML, DATA.XMLDTD and DATA.XMLSCHEMA: appends the text; 1, or 0 when nothing was
 * made. */
int rfDescribeDataXML(RF_INSTANCE* grid, RF_SYNTAX_WRITER* out);
int rfDescribeDataDTD(RF_INSTANCE* grid, RF_SYNTAX_WRITER* out);
int rfDescribeDataXSD(RF_INSTANCE* grid, RF_SYNTAX_WRITER* out);

QW_EXTERN_C_BEGIN
/* The default encoding of XML documents: "UTF-8" on a single-byte ANSI code page, else the
 * registry's body charset of the code page. 0, or E_OUTOFMEMORY. */
long QWAPI rfXMLGetDefaultEncoding(StringValue** out);
QW_EXTERN_C_END

#endif
