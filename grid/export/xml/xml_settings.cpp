// The export settings record of one rendering: filled from the grid's XML export settings and the
// export template they name (its XML text, its name, and for an XML Schema the root name, prefix
// and namespace of its options text).
// Relies on the export services of this folder and the document object.
#include <stdlib.h>

#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {
namespace {

long numericSetting(RF_INSTANCE* grid, long value, StringValue* expression)
{
    const std::string text = rfText(expression);
    if (text.empty())
        return value;
    char* result = rfDescribeEvaluate(grid, text.c_str(), grid->eval_row + 1);
    const long out = result ? atol(result) : value;
    if (result)
        qwstg_fee(grid->stg, result);
    return out;
}

// The children rootname, prefix and uri of one schema element of the options.
void applySchemaOptions(RF_XML_EXPORT_SETTINGS* settings, CrfXML* options, const Node& schema)
{
    for (Node c = schema.firstChild(); c; c = c.nextSibling()) {
        if (c.type() != kNodeElement)
            continue;
        const std::string name = c.name();
        std::string* target = name == "rootname" ? &settings->root_name
                              : name == "prefix" ? &settings->prefix
                              : name == "uri"    ? &settings->namespace_uri
                                                 : nullptr;
        if (target)
            options->GetElementText(c, target);
    }
}

}  // namespace

RF_XML_EXPORT_SETTINGS::~RF_XML_EXPORT_SETTINGS()
{
    delete metadata;
    if (!outer)
        delete document;
}

std::unique_ptr<RF_XML_EXPORT_SETTINGS> rfXMLNestedSettings(RF_XML_EXPORT_SETTINGS* outer, RF_INSTANCE* child,
                                                            long metadata_type, const std::string& name)
{
    auto nested = std::make_unique<RF_XML_EXPORT_SETTINGS>();
    rfXMLSettingsCreate(nested.get(), child);
    nested->metadata_type = metadata_type;
    nested->outer = outer;
    nested->nested_name = name;
    nested->document = outer->document;
    return nested;
}

void rfXMLReadTemplateOptions(RF_XML_EXPORT_SETTINGS* settings, const std::string& options)
{
    if (options.empty())
        return;
    CrfXML document;
    if (document.LoadFromString(options) < 0)
        return;
    Node root;
    document.GetDocumentElement(&root);
    for (Node c = root.firstChild(); c; c = c.nextSibling())
        if (c.type() == kNodeElement && c.name() == "schema")
            applySchemaOptions(settings, &document, c);
}

void rfXMLSettingsCreate(RF_XML_EXPORT_SETTINGS* s, RF_INSTANCE* grid)
{
    s->grid = grid;
    if (IRF_DataTemplateList* list = rfXMLGetExportTemplateList(grid)) {
        if (auto* props = static_cast<IRF_ExportDataXMLTemplateListProp*>(list->GetProperties())) {
            s->metadata_type = props->GetMetadataType();
            s->save_metadata = props->GetSaveMetadata();
            s->head_groups = numericSetting(grid, props->GetHeadGroups(), props->GetHeadGroupsExpression());
            s->include_whitespace = numericSetting(grid, props->GetIncludeWhitespace(),
                                                   props->GetIncludeWhitespaceExpression());
        }
    }
    if (IRF_ExportDataXMLTemplate* t = rfXMLFindExportTemplate(grid)) {
        s->template_xml = rfText(t->GetXml());
        s->document_name = rfText(t->GetName());
        if (s->metadata_type == 1)
            rfXMLReadTemplateOptions(s, rfText(t->GetOptions()));
    }
    s->version = "1.0";
    if (s->root_name.empty())
        s->root_name = "table";
}

void rfXMLItemContextInit(RF_XML_ITEM_CONTEXT* context, RF_INSTANCE* grid)
{
    context->grid = grid;
    context->parse = grid ? (grid->expr_context ? grid->expr_context : rfExprContext(grid)) : nullptr;
}

RF_EXPR_NODE* rfXMLCompile(RF_XML_ITEM_CONTEXT* context, const std::string& text)
{
    if (!context->parse || text.empty())
        return nullptr;
    context->parse->text = text.c_str();
    char message[RF_EXPR_MESSAGE_SIZE];
    RF_EXPR_NODE* root = rfExprParse(context->parse, RF_ANY_ROOT, 0, message);
    context->parse->text = nullptr;
    // the text has no constant part: a null value stays null
    if (root && root->code == RF_ROOT_NUMBER)
        reinterpret_cast<RF_EXPR_ROOT_NUMBER*>(root)->constant = RF_NULL_NUMBER;
    return root;
}

}  // namespace qw::grid::xml
