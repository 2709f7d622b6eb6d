// The metadata template parser of the XML Schema and DTD renderers: makes the metadata document
// (an "xs:schema" root, or the template's root for a DTD, behind an XML declaration and without a
// document type) and lets the schema or DTD model generate from the template. A nested export
// renames the template's root after the element the nested data goes under.
// Relies on the schema and DTD models and the export services of this folder.
#include <new>

#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {

CrfXMLSchemaRFTemplateParser::CrfXMLSchemaRFTemplateParser(RF_XML_EXPORT_SETTINGS* settings)
    : settings_(settings), grid_(settings->grid)
{
    rfXMLPoolAcquire();
}

CrfXMLSchemaRFTemplateParser::~CrfXMLSchemaRFTemplateParser() { rfXMLPoolRelease(); }

long CrfXMLSchemaRFTemplateParser::CreateMetadataDocument(CrfXML* templ)
{
    RF_XML_EXPORT_SETTINGS* s = settings_;
    if (s->metadata_type != 1 && s->metadata_type != 2)
        return 0;
    try {
        IRF_ExportDataXMLTemplate* record = rfXMLFindExportTemplate(grid_);
        const std::string encoding = record ? rfText(record->GetEncoding()) : "";
        s->encoding = encoding;
        if (s->document && !s->outer)
            delete s->document;
        s->document = s->outer ? s->outer->document : new CrfXML;
        Node templateRoot;
        templ->GetDocumentElement(&templateRoot);
        if (!s->outer) {
            const std::string rootName = s->metadata_type == 1 ? "xs:schema" : templateRoot.name();
            Node root;
            s->document->CreateDocument(s->metadata_type == 1 ? "xs" : "", rootName, rootName, "", "", &root);
            Node documentNode = root.parent();
            Node type = root.previousSibling();
            if (type && type.type() != kNodeDocumentType)
                type.reset();
            Node declaration;
            s->document->CreateXMLDecl("1.0", encoding, "", &declaration);
            documentNode.insertBefore(declaration, type ? type : root);
            if (type)
                documentNode.remove(type);
            return 0;
        }
        if (templateRoot.name() != s->nested_name) {
            Node renamed;
            templ->CreateElement(s->nested_name, &renamed);
            while (templateRoot.hasChildren()) {
                Node first = templateRoot.firstChild();
                if (templateRoot.remove(first) < 0 || renamed.append(first) < 0)
                    break;
            }
            Node documentNode = templateRoot.parent();
            documentNode.remove(templateRoot);
            documentNode.append(renamed);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return kFail;
    }
}

long CrfXMLSchemaRFTemplateParser::GenerateMetadata(CrfXML* templ)
{
    try {
        CrfXMLSchema* model = nullptr;
        if (settings_->metadata_type == 1) {
            auto* schema = new CrfXMLSchema2001(grid_, settings_);
            schema->SetNamespace(settings_->prefix, settings_->namespace_uri);
            model = schema;
        } else {
            model = new CrfXMLDTD(grid_, settings_);
        }
        delete settings_->metadata;
        settings_->metadata = model;
        Node a;
        std::string b;
        model->Begin(1, &a);
        model->Generate(templ, a, 1, &b);
        model->End(1);
        if (settings_->metadata_type == 2)
            settings_->dtd_text = b;
        return 0;
    } catch (const std::bad_alloc&) {
        return kFail;
    }
}

}  // namespace qw::grid::xml
