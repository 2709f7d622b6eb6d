// The export template parser: walks a template document's top-level nodes, makes the output
// document (with its XML declaration, document type and, for an inline XML Schema, the data
// element under the root), copies the header with control references and expressions evaluated
// once, turns the detail element and its following siblings into a tree of items and renders that
// tree once per row where the detail element stood. It also makes the inline metadata.
// Relies on the template items, the schema and DTD models and the export services of this folder.
#include <new>

#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {
namespace {

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The node's type, with the XML declaration (an instruction "xml" in the DOM server) as 13.
int kindOf(const Node& node)
{
    const int t = node.type();
    return t == kNodeInstruction && node.name() == "xml" ? kNodeDeclaration : t;
}

}  // namespace

// root_ is a container for the row items: BuildRowTemplate hangs the detail element and its
// following siblings below it, and RenderRows walks its children without making a node for root_
// itself. The expression items are given the address of context_, so it must be filled here,
// before the first item is made.
CrfXMLRFTemplateParser::CrfXMLRFTemplateParser(RF_XML_EXPORT_SETTINGS* settings)
    : root_(new CrfXMLElementItem(settings->document_name)), settings_(settings), grid_(settings->grid)
{
    rfXMLItemContextInit(&context_, grid_);
    rfXMLPoolAcquire();
    // The source description serves nullable(), which CopyHeader and AddLeafItem ask only while
    // the metadata type is 1.
    if (settings->metadata_type == 1)
        source_ = rfXMLDescribeSource(grid_);
}

CrfXMLRFTemplateParser::~CrfXMLRFTemplateParser()
{
    // The item tree is deleted before the pool reference taken in the constructor is given back.
    delete root_;
    rfXMLPoolRelease();
}

// Gives the name of a row element. The prefix is used only when the namespace is set too, since a
// prefix needs a namespace declaration to be valid. A nested rendering gets plain names, because
// CreateOutputDocument sets its metadata type to 0.
std::string CrfXMLRFTemplateParser::elementName(const std::string& name) const
{
    if (settings_->metadata_type == 1 && !settings_->namespace_uri.empty() && !settings_->prefix.empty())
        return rfXMLQualifiedName(settings_->prefix, name);
    return name;
}

bool CrfXMLRFTemplateParser::nullable(const std::string& value) { return rfXMLSourceNullable(grid_, source_, value); }

// Decides what an attribute value means, in this order: the name of a control, then an expression,
// then literal text. For a literal the result is null unless literal_too is set, and the caller
// then writes the attribute directly. Header callers pass false and delete the item after one use;
// BuildAttributeItems passes true, because a row attribute has to be produced again for each row.
CrfXMLItem* CrfXMLRFTemplateParser::attributeItem(const std::string& name, const std::string& value,
                                                  bool literal_too)
{
    if (RF_GOB* control = rfXMLFindControl(grid_, value))
        return new CrfXMLRFAttributeItem(grid_, control, 0, name);
    std::string prefix, expression;
    if (rfXMLSplitExpressionValue(value, &prefix, &expression))
        return new CrfXMLRFExprAttributeItem(&context_, grid_, expression, 0, name);
    return literal_too ? new CrfXMLAttributeItem(name, value) : nullptr;
}

// Unlike attributeItem this does not return null: text that names no control becomes an expression
// text item, whatever it holds.
CrfXMLItem* CrfXMLRFTemplateParser::textItem(const std::string& value)
{
    if (RF_GOB* control = rfXMLFindControl(grid_, value)) {
        auto* item = new CrfXMLRFControlItem(grid_, control, itemFlag());
        // nestedReport renders nothing without settings, so an item for a report control is given
        // those of this parser.
        if (control->kind == RF_KIND_REPORT)
            item->SetExportSettings(settings_);
        return item;
    }
    return new CrfXMLRFExprTextItem(&context_, grid_, value, itemFlag());
}

// The root element's attributes on the content element, evaluated once (for the first row).
void CrfXMLRFTemplateParser::setAttributesOnce(CrfXML* output, const Node& from, const Node& to)
{
    const long n = from.attributeCount();
    for (long i = 0; i < n; ++i) {
        const Node a = from.attribute(i);
        const std::string name = a.name(), value = a.value();
        CrfXMLItem* item = attributeItem(name, value, false);
        if (!item) {
            output->SetAttribute(to, name, value);
            continue;
        }
        Node made;
        item->CreateNode(output, Node(), nullptr, &made);
        // An item may leave the node empty; the attribute is then omitted rather than written as
        // an empty one.
        if (made)
            output->SetAttributeNode(to, made);
        delete item;
    }
}

// Prepares settings_->document and returns in content the node that receives the template root's
// attributes and children. A top-level rendering gets a new document whose shape depends on the
// metadata type (1 is XML Schema, 2 is DTD) and on whether the metadata is saved to a file. A
// nested one borrows the outer document and leaves documentNode empty.
long CrfXMLRFTemplateParser::CreateOutputDocument(CrfXML* templ, const std::string& version,
                                                  const std::string& encoding, std::string standalone,
                                                  std::string doctype, std::string publicId, std::string systemId,
                                                  Node* content, Node* documentNode)
{
    content->reset();
    documentNode->reset();
    try {
        RF_XML_EXPORT_SETTINGS* s = settings_;
        s->encoding = encoding;
        // A nested rendering must not delete the document, which belongs to the outer settings.
        // The pointer is cleared before the new document is allocated, so a failed allocation does
        // not leave the settings' destructor a deleted object.
        if (s->document && !s->outer)
            delete s->document;
        s->document = nullptr;
        const bool nested = s->outer != nullptr;
        if (nested) {
            s->document = s->outer->document;
            // With type 0 the nested part gets no prefixes, no xsi:nil marks and no metadata of
            // its own.
            s->metadata_type = 0;
        } else {
            s->document = new CrfXML;
        }
        CrfXML* out = s->document;
        Node templateRoot;
        templ->GetDocumentElement(&templateRoot);
        const std::string rootName = templateRoot.name();
        // Remembers whether the template declared a document type, since doctype is filled with
        // the root's name next and the removal below depends on the difference.
        const std::string doctypeGiven = doctype;
        if (doctype.empty())
            doctype = rootName;
        Node root, data;
        const bool qualified = !s->namespace_uri.empty() && !s->prefix.empty();
        if (!nested) {
            // Schema saved to its own file: the template's root stays the document's root and
            // carries the schema location.
            if (s->metadata_type == 1 && s->save_metadata == 1) {
                if (qualified) {
                    const std::string q = rfXMLQualifiedName(s->prefix, rootName);
                    out->CreateDocument(s->prefix, q, q, publicId, systemId, &root);
                } else {
                    out->CreateDocument("", rootName, doctype, publicId, systemId, &root);
                }
                auto* schema = new CrfXMLSchema2001(grid_, s);
                // The old model is deleted only after the new one exists, so a failed allocation
                // leaves the settings with a valid pointer.
                delete s->metadata;
                s->metadata = schema;
                schema->SetNamespace(s->prefix, s->namespace_uri);
                schema->SetSchemaLocation(root, s->metadata_file);
            } else if (s->metadata_type == 2 && s->save_metadata == 1) {
                // For a DTD saved to a file, the document type points to that file unless the
                // template record gave a system id.
                if (systemId.empty())
                    systemId = s->metadata_file;
                out->CreateDocument("", rootName, doctype, publicId, systemId, &root);
            } else if (s->metadata_type == 1 && s->save_metadata == 0) {
                // Inline schema: the document gets an extra root, and the template's root becomes
                // the data element below it. With root name "table", a template root "orders",
                // prefix "p" and a namespace set, "orders" is written with the prefix "p" under
                // "table", and the namespace is declared on that data element.
                out->CreateDocument("", s->root_name, s->root_name, publicId, systemId, &root);
                out->CreateElement(qualified ? rfXMLQualifiedName(s->prefix, rootName) : rootName, &data);
                root.append(data);
                out->SetAttribute(data, "xmlns:xsi", kInstanceNamespace);
                if (!s->namespace_uri.empty())
                    out->SetAttribute(data, rfXMLQualifiedName("xmlns", s->prefix), s->namespace_uri);
            } else {
                // An inline DTD leaves the document without outside declarations, so it is
                // declared standalone whatever the template said.
                if (s->metadata_type == 2 && s->save_metadata == 0)
                    standalone = "yes";
                out->CreateDocument("", rootName, doctype, publicId, systemId, &root);
            }
            *documentNode = root.parent();
            // The document type, if one was created, stands directly before the root; any other
            // sibling is ignored.
            Node type = root.previousSibling();
            if (type && type.type() != kNodeDocumentType)
                type.reset();
            if (!version.empty() || !encoding.empty() || !standalone.empty()) {
                Node declaration;
                out->CreateXMLDecl(version, encoding, standalone, &declaration);
                // The XML declaration has to be the first node of a document, hence before the
                // document type when there is one.
                documentNode->insertBefore(declaration, type ? type : root);
            }
            IRF_ExportDataXMLTemplate* record = rfXMLFindExportTemplate(grid_);
            const std::string subset = record ? rfText(record->GetInternalSubset()) : "";
            // Drops a document type that holds nothing but the name derived from the root. It
            // stays if the template declared one, if an id or an internal subset is given, or if
            // the metadata is a DTD.
            if (type && (s->metadata_type == 0 || s->metadata_type == 1) && doctypeGiven.empty() &&
                systemId.empty() && publicId.empty() && subset.empty())
                documentNode->remove(type);
        }
        // The content node is the data element for an inline schema, the root for other top-level
        // documents, and for a nested report the outer element that nestedReport stored in
        // outer_node.
        if (data)
            *content = data;
        else if (!nested)
            *content = root;
        else
            *content = s->outer_node;
        return 0;
    } catch (const std::bad_alloc&) {
        content->reset();
        documentNode->reset();
        return kFail;
    }
}

// Goes through the template's top-level nodes in order. The output document is not made at the
// start but by the first document type, instruction, comment or element, because the declaration
// and the document type name must be read before they can be passed to CreateOutputDocument.
long CrfXMLRFTemplateParser::walk(CrfXML* templ, Node* content_out)
{
    std::string version, encoding, standalone, doctype;
    Node content, documentNode;
    bool made = false;
    long result = 0;
    Node templateDocument;
    templ->GetDocumentNode(&templateDocument);
    IRF_ExportDataXMLTemplate* record = rfXMLFindExportTemplate(grid_);
    auto make = [&](const std::string& publicId, const std::string& systemId) {
        // Later calls change nothing: the first node that needs the document fixes its ids and
        // document type.
        if (made)
            return true;
        made = true;
        if (CreateOutputDocument(templ, version, encoding, standalone, doctype, publicId, systemId, &content,
                                 &documentNode) < 0) {
            result = kFail;
            return false;
        }
        return true;
    };
    for (Node n = templateDocument.firstChild(); n; n = n.nextSibling()) {
        switch (kindOf(n)) {
        case kNodeDeclaration: {
            templ->GetXMLDeclInfo(n, &version, &encoding, &standalone);
            // The template record's encoding replaces the declared one, even when it is empty; the
            // declared one counts only without a record.
            if (record)
                encoding = rfText(record->GetEncoding());
            if (!encoding.empty()) {
                encoding = upper(encoding);
                // Both sides are in upper case, so "utf-8" and "UTF-8" compare equal. The default
                // encoding is accepted without asking; any other must be supported, or generation
                // fails here.
                if (encoding != upper(rfXMLDefaultEncoding())) {
                    long supported = 0;
                    templ->IsEncodingSupported(encoding, &supported);
                    if (!supported)
                        return kFail;
                }
            }
            break;
        }
        case kNodeDocumentType: {
            std::string ignoredPublic, ignoredSystem, ignoredSubset;
            templ->GetDocumentTypeInfo(n, &doctype, &ignoredPublic, &ignoredSystem, &ignoredSubset);
            // Only the document type's name comes from the template text; the public and system
            // ids come from the template record.
            if (!make(record ? rfText(record->GetPublicId()) : "", record ? rfText(record->GetSystemId()) : ""))
                return result;
            break;
        }
        case kNodeInstruction:
        case kNodeComment: {
            if (!make("", ""))
                return result;
            CrfXML* out = settings_->document;
            Node copy;
            if (n.type() == kNodeInstruction) {
                std::string target, data;
                templ->GetProcessingInstructionInfo(n, &target, &data);
                out->CreateProcessingInstruction(target, data, &copy);
            } else {
                std::string text;
                templ->GetCharacterData(n, &text);
                out->CreateComment(text, &copy);
            }
            if (documentNode)
                documentNode.insertBefore(copy, content);
            else if (settings_->outer && content)
                content.append(copy);
            break;
        }
        case kNodeElement: {
            if (!make("", ""))
                return result;
            CrfXML* out = settings_->document;
            // The template's root is not created here, as CreateOutputDocument has already chosen
            // the content node. In a nested report this means the child template's root element
            // disappears: its attributes and children go straight onto the outer element.
            setAttributesOnce(out, n, content);
            copyRootContent(templ, out, n, content);
            break;
        }
        default:
            break;
        }
    }
    if (content_out)
        *content_out = content;
    return result;
}

// Runs the walk and turns a failed allocation into kFail. The result is left in
// settings_->document.
long CrfXMLRFTemplateParser::Generate(CrfXML* templ)
{
    try {
        return walk(templ, nullptr);
    } catch (const std::bad_alloc&) {
        return kFail;
    }
}

long CrfXMLRFTemplateParser::copyRootContent(CrfXML* templ, CrfXML* output, const Node& root, const Node& content)
{
    return CopyHeader(templ, output, root, content);
}

// Copies the children of one element, recursively, until it meets the detail element. That element
// and the siblings after it are not copied but turned into items and rendered per row, which ends
// this level. With a null output nothing is written or rendered, and only the item tree is built.
long CrfXMLRFTemplateParser::CopyHeader(CrfXML* templ, CrfXML* output, const Node& element, const Node& out)
{
    long index = -1;
    for (Node n = element.firstChild(); n; n = n.nextSibling()) {
        // Counts nodes of every type, because BuildRowTemplate counts the same way to find the
        // detail element again.
        ++index;
        switch (n.type()) {
        case kNodeElement: {
            Node made;
            if (output) {
                // The element is created before its attributes are read, and only they show
                // whether it is the detail element. If it is, this copy is removed again below,
                // and RenderRows makes one for each row.
                output->CreateElement(n.name(), &made);
                if (out)
                    out.append(made);
            }
            bool detail = false;
            const long count = n.attributeCount();
            for (long i = 0; i < count; ++i) {
                const Node a = n.attribute(i);
                const std::string name = a.name(), value = a.value();
                // The band attribute steers the export: its detail and group values are markers
                // and are not copied to the output.
                if (name == kBand && value == kDetail) {
                    detail = true;
                    continue;
                }
                if (name == kBand && value == kGroup)
                    continue;
                if (!output)
                    continue;
                if (CrfXMLItem* item = attributeItem(name, value, false)) {
                    Node attr;
                    item->CreateNode(output, Node(), nullptr, &attr);
                    if (attr)
                        output->SetAttributeNode(made, attr);
                    delete item;
                } else {
                    output->SetAttribute(made, name, value);
                }
            }
            if (!detail) {
                CopyHeader(templ, output, n, made);
                break;
            }
            // Passes the parent and the detail's position, not the detail itself, so that the
            // following siblings become items too.
            BuildRowTemplate(root_, element, index);
            if (out)
                out.remove(made);
            if (output)
                RenderRows(output, out);
            return 0;
        }
        case kNodeText: {
            if (!output)
                break;
            const std::string value = n.value();
            CrfXMLItem* item = textItem(value);
            Node made;
            // A control item gets the real parent because a report control writes its nested XML
            // into it; the other items get an empty node.
            if (item->GetItemType() == kItemControl)
                item->CreateNode(output, out, nullptr, &made);
            else
                item->CreateNode(output, Node(), nullptr, &made);
            if (made)
                out.append(made);
            // A nullable value that came out empty is marked as nil on the enclosing element,
            // which tells it apart from an empty string.
            if (settings_->metadata_type == 1 && nullable(value) && made.value().empty())
                output->SetAttribute(out, "xsi:nil", "true");
            delete item;
            break;
        }
        case kNodeCData: {
            if (!output)
                break;
            std::string text, prefix, expression;
            templ->GetCharacterData(n, &text);
            Node made;
            // A section that is an expression is evaluated once here; other text is copied as it
            // stands.
            if (rfXMLSplitExpressionValue(text, &prefix, &expression)) {
                CrfXMLRFExprCDATASectionItem item(&context_, grid_, expression, 0);
                item.CreateNode(output, Node(), nullptr, &made);
            } else {
                output->CreateCDATASection(text, &made);
            }
            out.append(made);
            break;
        }
        case kNodeInstruction: {
            if (!output)
                break;
            std::string target, data;
            templ->GetProcessingInstructionInfo(n, &target, &data);
            Node made;
            output->CreateProcessingInstruction(target, data, &made);
            out.append(made);
            break;
        }
        case kNodeComment: {
            if (!output)
                break;
            std::string text;
            templ->GetCharacterData(n, &text);
            Node made;
            output->CreateComment(text, &made);
            out.append(made);
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

// Turns the children of an element into items below parent, skipping those before position start.
// If the detail element is the third child, start is 2: positions 0 and 1 are header nodes already
// copied, and building begins with the detail itself. The recursive calls pass 0, since inside a
// row element everything belongs to the row.
long CrfXMLRFTemplateParser::BuildRowTemplate(CrfXMLElementItem* parent, const Node& element, long start)
{
    long position = 0;
    for (Node n = element.firstChild(); n; n = n.nextSibling()) {
        if (position++ < start)
            continue;
        switch (n.type()) {
        case kNodeElement: {
            auto* item = new CrfXMLElementItem(elementName(n.name()));
            // The item joins the tree before it is filled, so it can still be reached from root_
            // if a later allocation throws.
            parent->AddChild(item);
            BuildRowTemplate(item, n, 0);
            BuildAttributeItems(item, n);
            break;
        }
        default:
            AddLeafItem(parent, n);
            break;
        }
    }
    return 0;
}

void CrfXMLRFTemplateParser::AddLeafItem(CrfXMLElementItem* parent, const Node& n)
{
    switch (n.type()) {
    case kNodeText: {
        const std::string value = n.value();
        parent->AddChild(textItem(value));
        // Whether the value is empty is known only per row, so the element is just flagged here,
        // where CopyHeader can write xsi:nil at once.
        if (settings_->metadata_type == 1 && nullable(value))
            parent->nillable = 1;
        break;
    }
    case kNodeCData: {
        std::string text = n.value(), prefix, expression;
        if (rfXMLSplitExpressionValue(text, &prefix, &expression))
            parent->AddChild(new CrfXMLRFExprCDATASectionItem(&context_, grid_, expression, 0));
        else
            parent->AddChild(new CrfXMLCDATASectionItem(text));
        break;
    }
    case kNodeInstruction:
        parent->AddChild(new CrfXMLProcessingInstructionItem(n.name(), n.value()));
        break;
    case kNodeComment:
        parent->AddChild(new CrfXMLCommentItem(n.value()));
        break;
    default:
        break;
    }
}

void CrfXMLRFTemplateParser::BuildAttributeItems(CrfXMLElementItem* item, const Node& element)
{
    const long count = element.attributeCount();
    for (long i = 0; i < count; ++i) {
        const Node a = element.attribute(i);
        const std::string name = a.name(), value = a.value();
        // The detail marker is for the parser alone and must not appear on each rendered row.
        if (name == kBand && value == kDetail)
            continue;
        item->AddAttribute(attributeItem(name, value, true));
    }
}

// Renders the whole item list once per row, so siblings after the detail repeat with it: two rows
// of a detail D followed by a comment C give D C D C. With no rows nothing is written, and a
// composite grid counts as having none.
long CrfXMLRFTemplateParser::RenderRows(CrfXML* output, const Node& parent)
{
    const int32_t last = grid_->presentation_style == RF_STYLE_COMPOSITE ? 0 : rfXMLRowCount(grid_);
    for (int32_t index = 0; index < last; ++index) {
        int32_t row = index + 1;
        for (CrfXMLItem* item : root_->children) {
            Node node;
            item->CreateNode(output, parent, nullptr, &node);
            if (node)
                parent.append(node);
            if (item->GetItemType() != kItemElement)
                continue;
            auto* element = static_cast<CrfXMLElementItem*>(item);
            // The row is kept before the children are rendered, because rfXMLRenderElementChildren
            // gets a pointer to row and may change it, while the attributes belong to the row the
            // element started with.
            const int32_t at = row;
            bool single_empty = false;
            for (CrfXMLItem* child : element->children) {
                Node made;
                child->CreateNode(output, node, nullptr, &made);
                if (child->GetItemType() == kItemElement)
                    rfXMLRenderElementChildren(output, static_cast<CrfXMLElementItem*>(child), made, &row);
                if (made)
                    node.append(made);
                // Holds only for an element with a single child, so the loop sets it at most once.
                if (element->children.size() == 1)
                    single_empty = rfXMLIsEmptyValueNode(child, made);
            }
            // Attributes come after the children because they need single_empty, which is known
            // only then.
            rfXMLRenderAttributes(output, element, node, single_empty, at);
        }
    }
    return 0;
}

// Builds the schema or DTD model from the template and runs Begin, Generate and End on it in that
// order; the node set by Begin is where Generate works. For other metadata types it returns 0 and
// leaves the settings as they are.
long CrfXMLRFTemplateParser::GenerateMetadata(CrfXML* templ, CrfXML*, long external)
{
    try {
        CrfXMLSchema* model = nullptr;
        if (settings_->metadata_type == 1) {
            auto* schema = new CrfXMLSchema2001(grid_, settings_);
            schema->SetNamespace(settings_->prefix, settings_->namespace_uri);
            model = schema;
        } else if (settings_->metadata_type == 2) {
            model = new CrfXMLDTD(grid_, settings_);
        } else {
            return 0;
        }
        // Replaces a model left from before, such as the one CreateOutputDocument makes for a
        // saved schema. The settings own the new one before it runs, so it is not lost if a step
        // throws.
        delete settings_->metadata;
        settings_->metadata = model;
        Node a;
        std::string b;
        model->Begin(external, &a);
        model->Generate(templ, a, external, &b);
        model->End(external);
        if (settings_->metadata_type == 2)
            settings_->dtd_text = b;
        return 0;
    } catch (const std::bad_alloc&) {
        return kFail;
    }
}

}  // namespace qw::grid::xml
