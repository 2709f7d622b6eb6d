// The XML Schema of the data an export template describes: every template element gets a
// declaration, elements that carry data a simple type (from the referenced control's column or
// expression, a column of the text's name, or the text parsed as an expression; else xs:string),
// plain attributes string attributes, and the elements that repeat per row or group unbounded
// occurrences. The base class keeps the leaf records that the DTD model shares.
// Relies on the document object and the export services of this folder.
#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {
namespace {

// A null result means the code gives no schema type. resolveType then goes on to its next source
// of a type instead of stopping here.
const char* columnSchemaType(int coltype)
{
    switch (coltype) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_BLOB_UNTYPED:
        return "xs:string";
    case RF_COLTYPE_NUMBER:
        return "xs:double";
    case RF_COLTYPE_DATETIME:
        return "xs:dateTime";
    case RF_COLTYPE_DATE:
        return "xs:date";
    case RF_COLTYPE_TIME:
        return "xs:time";
    case RF_COLTYPE_BLOB:
        return "xs:hexBinary";
    case 9:
        return "xs:boolean";
    case RF_COLTYPE_DECIMAL:
        return "xs:decimal";
    case RF_COLTYPE_REAL:
        return "xs:float";
    case RF_COLTYPE_LONG:
        return "xs:int";
    case RF_COLTYPE_ULONG:
        return "xs:unsignedInt";
    default:
        return nullptr;
    }
}

/* The null code of a described column that allows nulls. */
constexpr int32_t kNullsAllowed = 20;

/* The schema type of a driver type code of the source description, null for codes without one. */
const char* sourceSchemaType(int32_t code)
{
    struct Entry {
        int32_t code;
        const char* type;
    };
    static constexpr Entry kTypes[] = {
        {1, "xs:string"},   {2, "xs:string"},   {14, "xs:string"},        {3, "xs:double"},
        {16, "xs:byte"},    {4, "xs:decimal"},  {17, "xs:decimal"},       {5, "xs:int"},
        {22, "xs:int"},     {6, "xs:short"},    {11, "xs:byte"},          {7, "xs:date"},
        {8, "xs:time"},     {9, "xs:dateTime"}, {15, "xs:hexBinary"},     {19, "xs:unsignedShort"},
        {20, "xs:unsignedInt"}, {21, "xs:float"},
    };
    // A code without an entry, such as 10, runs off the end of the table and yields null, so the
    // control or the text gets a chance to decide the type.
    for (const Entry& e : kTypes)
        if (e.code == code)
            return e.type;
    return nullptr;
}

// Maps the result type of a compiled expression, both for computed fields and for template text
// that compiles. Integers share xs:double with other numbers, and bitmaps are declared as strings.
const char* rootSchemaType(int code)
{
    switch (code) {
    case RF_ROOT_BOOLEAN:
    case RF_ROOT_STRING:
    case RF_ROOT_BITMAP:
        return "xs:string";
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER:
        return "xs:double";
    case RF_ROOT_DATE:
        return "xs:date";
    case RF_ROOT_TIME:
        return "xs:time";
    case RF_ROOT_DATETIME:
        return "xs:dateTime";
    default:
        return nullptr;
    }
}

}  // namespace

// ---- The base: leaf records and the small tests on template elements.

CrfXMLSchema::CrfXMLSchema(RF_INSTANCE* grid, RF_XML_EXPORT_SETTINGS* settings) : grid_(grid), settings_(settings)
{
}

// Read from the settings on each call and not cached, because the template parser replaces the
// settings' document when it makes the metadata document.
CrfXML* CrfXMLSchema::document() const { return settings_->document; }

bool CrfXMLSchema::HasBandMarker(const Node& element)
{
    const long n = element.attributeCount();
    for (long i = 0; i < n; ++i) {
        const Node a = element.attribute(i);
        if (rfXMLIsBandMarker(a.name(), a.value()))
            return true;
    }
    return false;
}

// Counts down from the full number: three attributes, one of them a band marker, give 2. A nonzero
// result makes DeclareChildReference give the element a type of its own instead of a plain
// reference.
long CrfXMLSchema::CountPlainAttributes(const Node& element)
{
    const long n = element.attributeCount();
    long plain = n;
    for (long i = 0; i < n; ++i) {
        const Node a = element.attribute(i);
        if (rfXMLIsBandMarker(a.name(), a.value()))
            --plain;
    }
    return plain;
}

// Looks at the direct text children only. If several of them name report controls, the last one
// wins; null means the element holds ordinary data.
RF_GOB* CrfXMLSchema::nestedReport(const Node& element)
{
    RF_GOB* report = nullptr;
    for (Node c = element.firstChild(); c; c = c.nextSibling())
        if (c.type() == kNodeText)
            if (RF_GOB* control = rfXMLFindControl(grid_, c.value()); control && control->kind == RF_KIND_REPORT)
                report = control;
    return report;
}

// True for the document element of a template when the grid has groups and head_groups is 1.
// DeclareElement then lets the children ahead of the marked one repeat, since they come once per
// group.
bool CrfXMLSchema::groupedRoot(const Node& node)
{
    if (!rfXMLGroupCount(grid_) || settings_->head_groups != 1)
        return false;
    const Node parent = node.parent();
    return parent && parent.type() == kNodeDocument;
}

// Records an element without element children for Generate to declare later. The work is put off
// because the type needs the text, the control and the attributes together.
void CrfXMLSchema::RegisterLeaf(const Node& element)
{
    const std::string name = element.name();
    // The first element of a name wins. Global declarations in a schema must have unique names, so
    // a second record would produce a duplicate declaration.
    for (const CrfXMLSchemaInfo& leaf : leaves_)
        if (leaf.name == name)
            return;
    CrfXMLSchemaInfo info;
    info.name = name;
    bool text_seen = false;
    for (Node c = element.firstChild(); c; c = c.nextSibling()) {
        const int t = c.type();
        // An element child means this is no leaf; leaving here drops the half-filled record before
        // it reaches the list.
        if (t == kNodeElement)
            return;
        if (t != kNodeText)
            continue;
        const std::string value = c.value();
        // The text comes from the first text node, while the control below comes from the last
        // text node that names one. With several text nodes the two can therefore stem from
        // different nodes.
        if (!text_seen) {
            info.text = value;
            text_seen = true;
        }
        if (RF_GOB* control = rfXMLFindControl(grid_, value)) {
            info.control = control;
            // a computed field that only names a control stands for that control
            auto* part = control->kind == RF_KIND_COMPUTE ? static_cast<RF_GOB_COMPUTE*>(control->part) : nullptr;
            auto* root = part ? reinterpret_cast<RF_EXPR_ROOT*>(part->expression) : nullptr;
            if (root && root->text)
                if (RF_GOB* named = rfXMLFindControl(grid_, root->text))
                    info.control = named;
        }
    }
    const long n = element.attributeCount();
    for (long i = 0; i < n; ++i) {
        const Node a = element.attribute(i);
        if (!rfXMLIsBandMarker(a.name(), a.value()))
            info.attributes.push_back(a.name());
    }
    leaves_.push_back(std::move(info));
}

// ---- The 2001 XML Schema.

CrfXMLSchema2001::CrfXMLSchema2001(RF_INSTANCE* grid, RF_XML_EXPORT_SETTINGS* settings)
    : CrfXMLSchema(grid, settings)
{
    // Binds the expression context to the grid once; resolveType passes it to each compilation of
    // a leaf's text.
    rfXMLItemContextInit(&context_, grid);
}

// Creates an element in the metadata document and appends it when a parent is given. Appending at
// once means that the order of the calls is the order of the nodes in the schema.
Node CrfXMLSchema2001::make(const std::string& name, const Node& parent)
{
    Node e;
    document()->CreateElement(name, &e);
    if (e && parent)
        parent.append(e);
    return e;
}

long CrfXMLSchema2001::SetSchemaLocation(const Node& root, const std::string& file)
{
    CrfXML* xml = document();
    xml->SetAttribute(root, "xmlns:xsi", kInstanceNamespace);
    if (uri_.empty()) {
        xml->SetAttribute(root, "xsi:noNamespaceSchemaLocation", file);
    } else {
        // With prefix "p" this declares "xmlns:p"; with an empty prefix the qualified name is
        // plain "xmlns", so the URI becomes the default namespace.
        xml->SetAttribute(root, rfXMLQualifiedName("xmlns", prefix_), uri_);
        // The schemaLocation attribute takes pairs of namespace and location separated by a blank,
        // hence the URI in front of the file name.
        xml->SetAttribute(root, "xsi:schemaLocation", uri_ + " " + file);
    }
    return 0;
}

long CrfXMLSchema2001::Begin(long external, Node* out)
{
    out->reset();
    CrfXML* xml = document();
    // An inline schema becomes the first child of the data document's root, ahead of the data it
    // describes.
    if (!external) {
        Node root, schema;
        xml->GetDocumentElement(&root);
        xml->CreateElement("xs:schema", &schema);
        xml->SetAttribute(schema, "xmlns:xs", kSchemaNamespace);
        if (!uri_.empty()) {
            xml->SetAttribute(schema, "targetNamespace", uri_);
            xml->SetAttribute(schema, rfXMLQualifiedName("xmlns", prefix_), uri_);
            xml->SetAttribute(schema, "elementFormDefault", "qualified");
            xml->SetAttribute(schema, "attributeFormDefault", "unqualified");
        }
        root.insertBefore(schema, root.firstChild());
        *out = schema;
        return 0;
    }
    // A nested export writes straight into the node its outer export supplied. That schema element
    // already carries its namespaces, so nothing is set on it here.
    if (settings_->outer) {
        *out = settings_->outer_node;
        return 0;
    }
    xml->GetDocumentElement(out);
    xml->SetAttribute(*out, "xmlns:xs", kSchemaNamespace);
    if (!uri_.empty()) {
        xml->SetAttribute(*out, "targetNamespace", uri_);
        // The target namespace is also the default one, so that the unprefixed names in the ref
        // and type attributes resolve to the declarations of this schema.
        xml->SetAttribute(*out, "xmlns", uri_);
        xml->SetAttribute(*out, "elementFormDefault", "qualified");
        xml->SetAttribute(*out, "attributeFormDefault", "unqualified");
    }
    return 0;
}

// Tries the most exact knowledge first: the described source column, then the control, a grid
// column of the text's name, and the text as an expression. Each step that yields null falls
// through to the next, and xs:string ends the chain, so the result is never empty.
std::string CrfXMLSchema2001::resolveType(const CrfXMLSchemaInfo& info)
{
    RF_DEFINITION* def = grid_->definition;
    const RF_XML_SOURCE_COLUMN* source = rfXMLSourceColumnOfControl(grid_, source_, info.control);
    if (!source)
        source = rfXMLSourceColumnByName(source_, info.text);
    if (source)
        if (const char* t = sourceSchemaType(source->type))
            return t;
    if (RF_GOB* control = info.control) {
        if (control->kind == RF_KIND_COMPUTE) {
            auto* part = static_cast<RF_GOB_COMPUTE*>(control->part);
            if (part && part->expression)
                if (const char* t = rootSchemaType(part->expression->code))
                    return t;
        } else if (control->kind == RF_KIND_COLUMN || control->kind == RF_KIND_TABLEBLOB) {
            const int column = control->kind == RF_KIND_COLUMN
                                   ? static_cast<RF_GOB_COLUMN*>(control->part)->column
                                   : static_cast<RF_GOB_TABLEBLOB*>(control->part)->column;
            // Grid columns count from 1 and column_limit is exclusive: with a limit of 4, columns
            // 1 to 3 are valid. Other numbers fall through to the lookup by name.
            if (column >= 1 && column < def->column_limit)
                if (const char* t = columnSchemaType(def->columns[column].coltype))
                    return t;
        }
    }
    if (const int column = rfXMLColumnByName(grid_, info.text))
        if (const char* t = columnSchemaType(def->columns[column].coltype))
            return t;
    if (RF_EXPR_NODE* root = rfXMLCompile(&context_, info.text)) {
        const RF_EXPR_NODE* inner = reinterpret_cast<RF_EXPR_ROOT*>(root)->expr;
        // A bare date column is declared xs:date whatever type code the root of the expression
        // carries; other expressions go by that code.
        const char* t = inner && inner->code == RF_COL_DATE ? "xs:date" : rootSchemaType(root->code);
        // Both codes are read before the tree is freed. The type points to a string literal, so it
        // stays valid afterwards.
        rfExprFree(grid_->stg, root);
        if (t)
            return t;
    }
    return "xs:string";
}

long CrfXMLSchema2001::Generate(CrfXML* templ, const Node& schema, long, std::string* text)
{
    text->clear();
    Node root;
    templ->GetDocumentElement(&root);
    // The description must be there before the walk, because DeclareChildReference reads it to
    // decide on nillable.
    source_ = rfXMLDescribeSource(grid_);
    // This walk writes the declarations of elements with children and fills the leaf list; the
    // loop below can only run after it.
    DeclareElement(root, schema);
    CrfXML* xml = document();
    for (const CrfXMLSchemaInfo& leaf : leaves_) {
        const std::string type = resolveType(leaf);
        // A leaf without attributes gets a global element, the target of a ref. One with
        // attributes gets a global type named after it, such as "city_type" for "city", which
        // DeclareChildReference names in its type attribute.
        if (leaf.attributes.empty()) {
            Node e = make("xs:element", schema);
            xml->SetAttribute(e, "name", leaf.name);
            xml->SetAttribute(e, "type", type);
            const RF_XML_SOURCE_COLUMN* source = rfXMLSourceColumnOfControl(grid_, source_, leaf.control);
            if (!source)
                source = rfXMLSourceColumnByName(source_, leaf.text);
            if (source && source->nulls == kNullsAllowed)
                xml->SetAttribute(e, "nillable", "true");
        } else {
            DeclareSimpleContentType(schema, leaf.name + "_type", type, leaf);
        }
    }
    return 0;
}

// Recursive walk of the template. The parent is the schema node at every depth, so declarations
// lie flat beneath it and refer to each other by name instead of nesting.
void CrfXMLSchema2001::DeclareElement(const Node& node, const Node& parent)
{
    if (!node.hasChildren()) {
        RegisterLeaf(node);
        return;
    }
    long elements = 0, marked = 0;
    bool text = false;
    for (Node c = node.firstChild(); c; c = c.nextSibling()) {
        if (c.type() == kNodeElement) {
            ++elements;
            // Keeps the position, counted from 1, of the last marked child; 0 means that no child
            // is marked.
            if (HasBandMarker(c))
                marked = elements;
        } else if (c.type() == kNodeText) {
            text = true;
        }
    }
    CrfXML* xml = document();
    if (!elements) {
        RF_GOB* report = nestedReport(node);
        if (!report) {
            RegisterLeaf(node);
            return;
        }
        RF_INSTANCE* child = rfNestResolve(grid_, 0, report);
        if (!child)
            return;
        const auto nested = rfXMLNestedSettings(settings_, child, 1, node.name());
        // The nested export adds its declarations to the same schema node. Its root is renamed to
        // this element's name, so a reference to that name finds the nested root.
        nested->outer_node = parent;
        {
            CrfXSDRenderer renderer(nested.get());
            CrfRenderScope(&renderer, child).Run();
        }
        rfNestRelease(child);
        return;
    }
    Node element = make("xs:element", parent);
    xml->SetAttribute(element, "name", node.name());
    Node complexType = make("xs:complexType", element);
    if (text)
        xml->SetAttribute(complexType, "mixed", "true");
    Node sequence = make("xs:sequence", complexType);
    Node inner;
    long k = 0;
    const bool grouped = groupedRoot(node);
    for (Node c = node.firstChild(); c; c = c.nextSibling()) {
        if (c.type() != kNodeElement)
            continue;
        ++k;
        const std::string name = c.name();
        // For children a, b and c with b marked, marked is 2 and elements is 3: a is declared in
        // the outer sequence, b opens the inner one and c joins it. If b were the last child, it
        // would repeat by itself without an inner sequence.
        if (marked == 0 || k < marked) {
            DeclareChildReference(c, sequence, name, grouped ? 2 : 0);
        } else if (k == marked && k == elements) {
            DeclareChildReference(c, sequence, name, 2);
        } else if (k == marked) {
            // The marked child and those after it repeat together as one unit, so the occurrence
            // limits go on the sequence around them and not on each child.
            inner = make("xs:sequence", sequence);
            xml->SetAttribute(inner, "minOccurs", "0");
            xml->SetAttribute(inner, "maxOccurs", "unbounded");
            DeclareChildReference(c, inner, name, 0);
        } else {
            DeclareChildReference(c, inner, name, 0);
        }
        // The child's own declaration goes under the schema node, beside this one, where the
        // reference just written can find it.
        DeclareElement(c, parent);
    }
    // Attributes come last because a complexType requires its attribute declarations after the
    // content model.
    DeclareAttributes(node, complexType);
}

// Writes the child's entry in its parent's sequence. An occurrence of 2 means zero or more; with 0
// no limits are written, and the schema default of exactly one applies.
void CrfXMLSchema2001::DeclareChildReference(const Node& child, const Node& sequence, const std::string& name,
                                             int occurrence)
{
    CrfXML* xml = document();
    Node e;
    xml->CreateElement("xs:element", &e);
    bool element_children = false;
    for (Node c = child.firstChild(); c; c = c.nextSibling())
        if (c.type() == kNodeElement)
            element_children = true;
    const long plain = CountPlainAttributes(child);
    // Tested first because an empty element also has no element children and would otherwise match
    // the next case. It has no text to type, so its attributes go into an unnamed type in place.
    if (!child.hasChildren() && plain) {
        xml->SetAttribute(e, "name", name);
        DeclareAttributeType(child, e);
    } else if (!element_children && plain) {
        xml->SetAttribute(e, "name", name);
        // The name must be built just as in Generate, which declares this type once the walk is
        // over.
        xml->SetAttribute(e, "type", name + "_type");
        for (Node c = child.firstChild(); c; c = c.nextSibling())
            if (c.type() == kNodeText) {
                const RF_XML_SOURCE_COLUMN* source =
                    rfXMLSourceColumnOfControl(grid_, source_, rfXMLFindControl(grid_, c.value()));
                if (source && source->nulls == kNullsAllowed)
                    xml->SetAttribute(e, "nillable", "true");
                // The first text node alone decides whether the element is nillable.
                break;
            }
    } else {
        xml->SetAttribute(e, "ref", name);
    }
    if (occurrence == 2) {
        xml->SetAttribute(e, "minOccurs", "0");
        xml->SetAttribute(e, "maxOccurs", "unbounded");
    }
    sequence.append(e);
}

void CrfXMLSchema2001::DeclareAttributeType(const Node& element, const Node& declaration)
{
    Node complexType = make("xs:complexType", declaration);
    DeclareAttributes(element, complexType);
}

void CrfXMLSchema2001::DeclareAttributes(const Node& element, const Node& complexType)
{
    const long n = element.attributeCount();
    for (long i = 0; i < n; ++i) {
        const Node a = element.attribute(i);
        // A band marker steers the repetition and is no data, so it gets no declaration.
        if (rfXMLIsBandMarker(a.name(), a.value()))
            continue;
        Node attr = make("xs:attribute", complexType);
        document()->SetAttribute(attr, "name", a.name());
        document()->SetAttribute(attr, "type", "xs:string");
    }
}

// Text with attributes needs simple content: the extension keeps the base type for the text and
// adds the attributes. For base xs:int and attribute "unit", the element holds an integer and a
// string attribute "unit".
void CrfXMLSchema2001::DeclareSimpleContentType(const Node& parent, const std::string& typeName,
                                                const std::string& base, const CrfXMLSchemaInfo& info)
{
    CrfXML* xml = document();
    Node complexType = make("xs:complexType", parent);
    xml->SetAttribute(complexType, "name", typeName);
    Node content = make("xs:simpleContent", complexType);
    Node extension = make("xs:extension", content);
    xml->SetAttribute(extension, "base", base);
    for (const std::string& name : info.attributes) {
        Node attr = make("xs:attribute", extension);
        xml->SetAttribute(attr, "name", name);
        xml->SetAttribute(attr, "type", "xs:string");
    }
}

}  // namespace qw::grid::xml
