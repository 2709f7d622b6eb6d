/* Inside grid/export/xml: the export services, the export settings record, the template items,
 * the template parsers, the XML Schema and DTD models and the renderers that the files of this
 * folder share. Texts are std::string in the conversion code page of the document object; an
 * empty text stands for none. Allocation failures inside a rendering travel as std::bad_alloc
 * and are turned into kFail by the operation the Parts name as the catching one. */
#ifndef QW_GRID_EXPORT_XML_XML_INTERNAL_H
#define QW_GRID_EXPORT_XML_XML_INTERNAL_H

#include <memory>
#include <string>
#include <vector>

#include "grid/export/export.h"
#include "grid/export/xml/xml.h"
#include "grid/expr/eval/eval.h"
#include "grid/data/data.h"

namespace qw::grid::xml {

// ---- Names the export writes.
inline constexpr char kBand[] = "__qwband";
inline constexpr char kDetail[] = "detail";
inline constexpr char kGroup[] = "group";
inline constexpr char kSchemaNamespace[] = "http://www.w3.org/2001/XMLSchema";
inline constexpr char kInstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

// ---- Services.
/* The shared names: counted by the parsers; the first acquire makes the default locale name. */
long rfXMLPoolAcquire();
void rfXMLPoolRelease();
/* ".%d" of the system's ANSI code page. */
const std::string& rfXMLDefaultLocale();

std::string rfText(StringValue* value);
IRF_DataTemplateList* rfXMLGetExportTemplateList(RF_INSTANCE* grid);
IRF_ExportDataXMLTemplate* rfXMLFindExportTemplate(RF_INSTANCE* grid);
std::string rfXMLMetadataFileName(const std::string& file, long type);
bool rfXMLIsValidRootName(const std::string& name);
bool rfXMLIsBandMarker(const std::string& name, const std::string& value);
RF_GOB* rfXMLFindControl(RF_INSTANCE* grid, const std::string& name);
std::string rfXMLDefaultEncoding();
bool rfIsDoubleByteCodePage();
unsigned rfCodePageOfCharset(int charset);
int rfControlFontCharset(RF_INSTANCE* grid, RF_GOB* object);
std::string rfXMLQualifiedName(const std::string& prefix, const std::string& name);
/* ISO forms; false (out unchanged) for a null date. */
bool rfXMLFormatDate(const PSH_TIME* value, std::string* out);
bool rfXMLFormatDateTime(const PSH_TIME* value, bool t, std::string* out);
/* The definition that holds the grid's primary rows, and their count. */
RF_DEFINITION* rfXMLRowSource(RF_INSTANCE* grid);
int32_t rfXMLRowCount(RF_INSTANCE* grid);
/* The 1-based level of the outermost group that begins at the 0-based row, 0 when none does. */
int rfXMLGroupStartLevel(RF_INSTANCE* grid, int32_t row);
int rfXMLGroupCount(RF_INSTANCE* grid);
/* The grid column of that name (byte comparison), 0 when none. */
int rfXMLColumnByName(RF_INSTANCE* grid, const std::string& name);
std::string rfTrimBlanks(const std::string& text);
/* One result column of the grid's SQL source as the database describes it: its name, the
 * driver's type code and its null code (20 nulls allowed, 21 not null). */
struct RF_XML_SOURCE_COLUMN {
    std::string name;
    int32_t type = 0;
    int32_t nulls = 0;
};
typedef std::vector<RF_XML_SOURCE_COLUMN> RF_XML_SOURCE_DESCRIPTION;
/* The description of the grid's SELECT by the database connection the grid was given (on a
 * cursor session of that connection, closed again; no connection is made for it): empty without
 * one, for a grid of another source, or when the database cannot describe the statement. */
RF_XML_SOURCE_DESCRIPTION rfXMLDescribeSource(RF_INSTANCE* grid);
/* The entry of the column a column object shows (by its place among the fetched columns), or
 * null. */
const RF_XML_SOURCE_COLUMN* rfXMLSourceColumnOfControl(RF_INSTANCE* grid, const RF_XML_SOURCE_DESCRIPTION& source,
                                                       RF_GOB* control);
/* The entry of that column name (blanks around it ignored), or null. */
const RF_XML_SOURCE_COLUMN* rfXMLSourceColumnByName(const RF_XML_SOURCE_DESCRIPTION& source, const std::string& name);
/* Whether a template value (a control's name or a column name) comes from a source column that
 * allows nulls. */
bool rfXMLSourceNullable(RF_INSTANCE* grid, const RF_XML_SOURCE_DESCRIPTION& source, const std::string& value);

// ---- Export settings.
class CrfXMLSchema;
struct RF_XML_EXPORT_SETTINGS {
    RF_INSTANCE* grid = nullptr;
    CrfXML* document = nullptr;
    CrfXMLSchema* metadata = nullptr;
    std::string version;
    std::string encoding;
    std::string template_xml;
    std::string metadata_file;
    std::string root_name;
    std::string namespace_uri;
    std::string prefix;
    std::string dtd_text;
    std::string document_name;
    long metadata_type = 0;
    long save_metadata = 0;
    long head_groups = 1;
    long include_whitespace = 0;
    RF_XML_EXPORT_SETTINGS* outer = nullptr;
    Node outer_node;
    std::string nested_name;
    ~RF_XML_EXPORT_SETTINGS();
};
void rfXMLSettingsCreate(RF_XML_EXPORT_SETTINGS* settings, RF_INSTANCE* grid);
// The settings of a nested report's export inside the outer one (the DTD's or the schema's):
// the nested grid's own settings with the given metadata type, on the outer document, under the
// element's name.
std::unique_ptr<RF_XML_EXPORT_SETTINGS> rfXMLNestedSettings(RF_XML_EXPORT_SETTINGS* outer, RF_INSTANCE* child,
                                                            long metadata_type, const std::string& name);
void rfXMLReadTemplateOptions(RF_XML_EXPORT_SETTINGS* settings, const std::string& options);

// ---- Expression context of the items and the schema model.
struct RF_XML_ITEM_CONTEXT {
    RF_INSTANCE* grid = nullptr;
    RF_EXPR_CONTEXT* parse = nullptr;
};
void rfXMLItemContextInit(RF_XML_ITEM_CONTEXT* context, RF_INSTANCE* grid);
/* A typed root of the text for the grid (any result type), or null when it does not compile. */
RF_EXPR_NODE* rfXMLCompile(RF_XML_ITEM_CONTEXT* context, const std::string& text);

// ---- Value texts.
std::string rfXMLControlText(RF_INSTANCE* grid, RF_GOB* control, int32_t row, bool t,
                             RF_XML_EXPORT_SETTINGS* settings, const Node& parent);
std::string rfXMLExprText(RF_INSTANCE* grid, RF_EXPR_NODE* expression, int32_t row, bool t);

// ---- Template items.
enum ItemType : long {
    kItemElement = 1,
    kItemAttribute = 2,
    kItemCData = 4,
    kItemInstruction = 7,
    kItemComment = 8,
    kItemControl = 100,
    kItemControlAttribute = 101,
    kItemExprText = 102,
    kItemExprAttribute = 103,
    kItemExprCData = 104,
    kItemGroupDetail = 105,
};

class CrfXMLItem {
public:
    virtual ~CrfXMLItem() = default;
    virtual long GetItemType() const = 0;
    virtual long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) = 0;
};

class CrfXMLElementItem : public CrfXMLItem {
public:
    explicit CrfXMLElementItem(std::string name) : name_(std::move(name)) {}
    ~CrfXMLElementItem() override;
    long GetItemType() const override { return kItemElement; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;
    void AddAttribute(CrfXMLItem* item) { attributes.push_back(item); }
    void AddChild(CrfXMLItem* item) { children.push_back(item); }
    /* Takes the last child out of the list (not deleted). */
    CrfXMLItem* TakeLastChild();
    const std::string& name() const { return name_; }

    std::vector<CrfXMLItem*> attributes;
    std::vector<CrfXMLItem*> children;
    long nillable = 0;
    long holds_band = 0; /* group element items: the header element that holds the first band */

private:
    std::string name_;
};

class CrfXMLAttributeItem : public CrfXMLItem {
public:
    CrfXMLAttributeItem(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
    long GetItemType() const override { return kItemAttribute; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;

private:
    std::string name_, value_;
};

class CrfXMLCDATASectionItem : public CrfXMLItem {
public:
    explicit CrfXMLCDATASectionItem(std::string text) : text_(std::move(text)) {}
    long GetItemType() const override { return kItemCData; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;

private:
    std::string text_;
};

class CrfXMLCommentItem : public CrfXMLItem {
public:
    explicit CrfXMLCommentItem(std::string text) : text_(std::move(text)) {}
    long GetItemType() const override { return kItemComment; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;

private:
    std::string text_;
};

class CrfXMLProcessingInstructionItem : public CrfXMLItem {
public:
    CrfXMLProcessingInstructionItem(std::string target, std::string data)
        : target_(std::move(target)), data_(std::move(data))
    {
    }
    long GetItemType() const override { return kItemInstruction; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;

private:
    std::string target_, data_;
};

class CrfXMLRFControlItem : public CrfXMLItem {
public:
    CrfXMLRFControlItem(RF_INSTANCE* grid, RF_GOB* control, long t);
    long GetItemType() const override { return kItemControl; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;
    void SetExportSettings(RF_XML_EXPORT_SETTINGS* settings) { settings_ = settings; }
    RF_GOB* control() const { return control_; }

protected:
    std::string valueText(int32_t* row);

    RF_GOB* control_;
    RF_INSTANCE* grid_;
    int32_t row_ = 1;
    long t_;
    std::string locale_;
    RF_XML_EXPORT_SETTINGS* settings_ = nullptr;
    Node parent_;
};

class CrfXMLRFAttributeItem : public CrfXMLRFControlItem {
public:
    CrfXMLRFAttributeItem(RF_INSTANCE* grid, RF_GOB* control, long t, std::string name)
        : CrfXMLRFControlItem(grid, control, t), name_(std::move(name))
    {
    }
    long GetItemType() const override { return kItemControlAttribute; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;

private:
    std::string name_;
};

class CrfXMLRFExprTextItem : public CrfXMLItem {
public:
    CrfXMLRFExprTextItem(RF_XML_ITEM_CONTEXT* context, RF_INSTANCE* grid, std::string text, long t);
    ~CrfXMLRFExprTextItem() override;
    long GetItemType() const override { return kItemExprText; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;

protected:
    /* The text for the item's row (the row then advances), or the literal text. */
    std::string result(int32_t* row);

    RF_INSTANCE* grid_;
    RF_EXPR_NODE* expression_ = nullptr;
    std::string text_;
    int32_t row_ = 1;
    long t_;
};

class CrfXMLRFExprAttributeItem : public CrfXMLRFExprTextItem {
public:
    CrfXMLRFExprAttributeItem(RF_XML_ITEM_CONTEXT* context, RF_INSTANCE* grid, std::string text, long t,
                              std::string name)
        : CrfXMLRFExprTextItem(context, grid, std::move(text), t), name_(std::move(name))
    {
    }
    long GetItemType() const override { return kItemExprAttribute; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;

private:
    std::string name_;
};

class CrfXMLRFExprCDATASectionItem : public CrfXMLRFExprTextItem {
public:
    using CrfXMLRFExprTextItem::CrfXMLRFExprTextItem;
    long GetItemType() const override { return kItemExprCData; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;
};

class CrfXMLGroupDetailItem : public CrfXMLItem {
public:
    CrfXMLGroupDetailItem(RF_INSTANCE* grid, CrfXMLElementItem* container, long level)
        : grid_(grid), container_(container), level_(level)
    {
    }
    ~CrfXMLGroupDetailItem() override { delete container_; }
    long GetItemType() const override { return kItemGroupDetail; }
    long CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out) override;

private:
    RF_INSTANCE* grid_;
    CrfXMLElementItem* container_;
    long level_;
};

/* 1 when the item is a control or expression text item whose node's text is empty. */
bool rfXMLIsEmptyValueNode(const CrfXMLItem* item, const Node& node);
/* Splits at the first "~t": true with the text after it in *expression. */
bool rfXMLSplitExpressionValue(const std::string& text, std::string* prefix, std::string* expression);
/* Renders the child items of an element item into its node for one row, then its attributes. */
long rfXMLRenderElementChildren(CrfXML* xml, CrfXMLElementItem* item, const Node& node, int32_t* row);
long rfXMLRenderAttributes(CrfXML* xml, CrfXMLElementItem* item, const Node& node, bool single_empty, int32_t row);

// ---- Template parsers.
class CrfXMLRFTemplateParser {
public:
    explicit CrfXMLRFTemplateParser(RF_XML_EXPORT_SETTINGS* settings);
    virtual ~CrfXMLRFTemplateParser();
    virtual long Generate(CrfXML* templ);
    virtual long GenerateMetadata(CrfXML* templ, CrfXML* output, long external);

    long CreateOutputDocument(CrfXML* templ, const std::string& version, const std::string& encoding,
                              std::string standalone, std::string doctype, std::string publicId,
                              std::string systemId, Node* content, Node* documentNode);

protected:
    /* The walk of the template's top-level nodes; the root element's content goes to copy. */
    long walk(CrfXML* templ, Node* content_out);
    virtual long copyRootContent(CrfXML* templ, CrfXML* output, const Node& root, const Node& content);
    long CopyHeader(CrfXML* templ, CrfXML* output, const Node& element, const Node& out);
    /* start: the position among the element's children of the first child handled (0: all). */
    long BuildRowTemplate(CrfXMLElementItem* parent, const Node& element, long start);
    void BuildAttributeItems(CrfXMLElementItem* item, const Node& element);
    /* The item of a template node that is not an element (text, CDATA, processing instruction,
     * comment) added to parent; other kinds add nothing. */
    void AddLeafItem(CrfXMLElementItem* parent, const Node& n);
    long RenderRows(CrfXML* output, const Node& parent);
    /* An item for an attribute of the template (control reference, expression or literal). */
    CrfXMLItem* attributeItem(const std::string& name, const std::string& value, bool literal_too);
    /* An item for a text node of the template. */
    CrfXMLItem* textItem(const std::string& value);
    bool nullable(const std::string& value);
    std::string elementName(const std::string& name) const;
    void setAttributesOnce(CrfXML* output, const Node& from, const Node& to);
    long itemFlag() const { return settings_->metadata_type == 1 ? 1 : 0; }

    CrfXMLElementItem* root_;
    RF_XML_EXPORT_SETTINGS* settings_;
    RF_INSTANCE* grid_;
    RF_XML_ITEM_CONTEXT context_;
    /* in XML Schema mode the grid's SQL source as described, for the values that may be null */
    RF_XML_SOURCE_DESCRIPTION source_;
};

class CrfXMLRFGroupTemplateParser : public CrfXMLRFTemplateParser {
public:
    explicit CrfXMLRFGroupTemplateParser(RF_XML_EXPORT_SETTINGS* settings);
    ~CrfXMLRFGroupTemplateParser() override;
    long Generate(CrfXML* templ) override;

protected:
    long copyRootContent(CrfXML* templ, CrfXML* output, const Node& root, const Node& content) override;
    long CopyGroupHeader(CrfXML* templ, CrfXML* output, CrfXMLElementItem* header, const Node& element,
                         const Node& out);
    long BuildBandTemplate(CrfXML* templ, CrfXMLElementItem* parent, const Node& element, long start);
    long RenderGroupRows(CrfXML* output, const Node& parent);

    CrfXMLElementItem* header_;
    Node content_;
    long band_counter_ = 0;
};

class CrfXMLSchemaRFTemplateParser {
public:
    explicit CrfXMLSchemaRFTemplateParser(RF_XML_EXPORT_SETTINGS* settings);
    ~CrfXMLSchemaRFTemplateParser();
    long CreateMetadataDocument(CrfXML* templ);
    long GenerateMetadata(CrfXML* templ);

private:
    RF_XML_EXPORT_SETTINGS* settings_;
    RF_INSTANCE* grid_;
};

// ---- XML Schema and DTD models.
struct CrfXMLSchemaInfo {
    RF_GOB* control = nullptr;
    std::string name;
    std::string text;
    std::vector<std::string> attributes;
};

class CrfXMLSchema {
public:
    CrfXMLSchema(RF_INSTANCE* grid, RF_XML_EXPORT_SETTINGS* settings);
    virtual ~CrfXMLSchema() = default;
    virtual long Begin(long external, Node* out) = 0;
    virtual long Generate(CrfXML* templ, const Node& node, long external, std::string* text) = 0;
    virtual long End(long external) = 0;
    virtual long SetSchemaLocation(const Node& root, const std::string& file) = 0;

protected:
    void RegisterLeaf(const Node& element);
    static bool HasBandMarker(const Node& element);
    static long CountPlainAttributes(const Node& element);
    /* The report object a text child of the element names, or null. */
    RF_GOB* nestedReport(const Node& element);
    bool groupedRoot(const Node& node);

    CrfXML* document() const;
    RF_INSTANCE* grid_;
    RF_XML_EXPORT_SETTINGS* settings_;
    std::vector<CrfXMLSchemaInfo> leaves_;
};

class CrfXMLSchema2001 : public CrfXMLSchema {
public:
    CrfXMLSchema2001(RF_INSTANCE* grid, RF_XML_EXPORT_SETTINGS* settings);
    long Begin(long external, Node* out) override;
    long Generate(CrfXML* templ, const Node& node, long external, std::string* text) override;
    long End(long) override { return kNotImplemented; }
    long SetSchemaLocation(const Node& root, const std::string& file) override;
    void SetNamespace(const std::string& prefix, const std::string& uri)
    {
        prefix_ = prefix;
        uri_ = uri;
    }

private:
    void DeclareElement(const Node& node, const Node& parent);
    void DeclareAttributes(const Node& element, const Node& complexType);
    void DeclareChildReference(const Node& child, const Node& sequence, const std::string& name, int occurrence);
    void DeclareSimpleContentType(const Node& parent, const std::string& typeName, const std::string& base,
                                  const CrfXMLSchemaInfo& info);
    void DeclareAttributeType(const Node& element, const Node& declaration);
    std::string resolveType(const CrfXMLSchemaInfo& info);
    Node make(const std::string& name, const Node& parent);

    RF_XML_ITEM_CONTEXT context_;
    std::string prefix_, uri_;
    RF_XML_SOURCE_DESCRIPTION source_; /* made by Generate */
};

class CrfXMLDTD : public CrfXMLSchema {
public:
    CrfXMLDTD(RF_INSTANCE* grid, RF_XML_EXPORT_SETTINGS* settings) : CrfXMLSchema(grid, settings) {}
    long Begin(long, Node* out) override
    {
        out->reset();
        return kNotImplemented;
    }
    long Generate(CrfXML* templ, const Node& node, long external, std::string* text) override;
    long End(long) override { return kNotImplemented; }
    long SetSchemaLocation(const Node&, const std::string&) override { return kNotImplemented; }

private:
    struct Record {
        std::string name;
        bool mixed = false;
        long marked = 0;
        std::vector<std::pair<std::string, int>> children;
        std::vector<std::string> attributes;
        std::string raw;
    };
    void DeclareElement(const Node& node);
    void writeRecord(const Record& record);

    std::vector<Record> records_; /* front: the head of the list */
    std::string text_;
};

// ---- Renderers.
class CrfRenderer {
public:
    explicit CrfRenderer(RF_XML_EXPORT_SETTINGS* settings) : grid_(settings->grid), settings_(settings) {}
    virtual ~CrfRenderer() { delete settings_; }
    long Render();
    virtual long SaveToFile(const std::string& file, const std::string& encoding) = 0;
    virtual long GetText(std::string* text) = 0;
    virtual long Build() = 0;
    long MakeDefaultTemplate(const std::string& root, std::string* text);
    RF_XML_EXPORT_SETTINGS* settings() const { return settings_; }

protected:
    RF_INSTANCE* grid_;
    RF_XML_EXPORT_SETTINGS* settings_;
};

class CrfXMLRenderer : public CrfRenderer {
public:
    using CrfRenderer::CrfRenderer;
    long SaveToFile(const std::string& file, const std::string& encoding) override;
    long GetText(std::string* text) override;
    long Build() override;

private:
    long subset();
};

class CrfXSDRenderer : public CrfRenderer {
public:
    using CrfRenderer::CrfRenderer;
    long SaveToFile(const std::string& file, const std::string& encoding) override;
    long GetText(std::string* text) override;
    long Build() override;
};

class CrfDTDRenderer : public CrfRenderer {
public:
    using CrfRenderer::CrfRenderer;
    long SaveToFile(const std::string& file, const std::string& encoding) override;
    long GetText(std::string* text) override;
    long Build() override;
};

/* Runs a renderer with the grid's evaluation row saved and set to 0. */
class CrfRenderScope {
public:
    CrfRenderScope(CrfRenderer* renderer, RF_INSTANCE* grid) : renderer_(renderer), grid_(grid) {}
    long Run();

private:
    CrfRenderer* renderer_;
    RF_INSTANCE* grid_;
};

/* Builds the metadata of a schema or DTD model through a scratch template document. */
long rfXMLBuildMetadata(RF_XML_EXPORT_SETTINGS* settings);

}  // namespace qw::grid::xml

#endif
