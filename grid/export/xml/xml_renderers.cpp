// The three renderers of a grid's XML: the data document, its XML Schema and its DTD. Each works
// from the grid's export template, or from a default template written here from the grid's
// columns and groups; the data renderer parses it and lets the plain or the group template parser
// build the output, the schema and DTD renderers let the metadata parser do it.
// Relies on the template parsers, the models and the document object of this folder.
#include <stdio.h>

#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {
namespace {

// Produces the XML data document, the schema and the DTD of a grid from one template.
// CrfRenderScope::Run puts the grid on row 0 and calls Render, which makes sure settings_ holds a
// template and then calls the Build of the concrete renderer. Build parses the template into a
// scratch document and lets a template parser fill the shared settings. SaveToFile and GetText
// read their result from those settings, so they come after a successful run.
template <typename F>
void eachBand(RF_INSTANCE* inst, F&& f)
{
    // The visiting order matters: the default template of a composite grid lists its nested
    // reports in the order in which their bands are visited here.
    if (inst->background_band)
        f(inst->background_band);
    for (RF_BAND* b = inst->header_bands; b; b = b->next)
        f(b);
    for (RF_BAND* b : {inst->detail_band, inst->footer_band, inst->summary_band, inst->foreground_band})
        if (b)
            f(b);
    for (RF_GROUP* g = inst->groups; g; g = g->next) {
        if (g->header_band)
            f(g->header_band);
        if (g->trailer_band)
            f(g->trailer_band);
    }
}

// Fills up to three %s places. A format with fewer places ignores the surplus arguments, which
// lets one helper serve both opening tags and whole elements.
std::string piece(const char* format, const std::string& a, const std::string& b = {}, const std::string& c = {})
{
    char text[1024];
    snprintf(text, sizeof text, format, a.c_str(), b.c_str(), c.c_str());
    return text;
}

// Blob columns, columns flagged as not written and computed columns stay out of the default
// template.
bool eligible(const RF_COLUMN& column)
{
    return column.coltype != RF_COLTYPE_BLOB && !(column.flags & RF_COLF_NOT_WRITTEN) && !column.compute;
}

void setGridError(RF_INSTANCE* grid, const std::string& text)
{
    // The old text is freed first because the grid owns a single error text, allocated from its
    // own storage.
    if (grid->error_text)
        qwstg_fee(grid->stg, grid->error_text);
    grid->error_text = qwstg_strdup(grid->stg, text.c_str(), grid->stg_pool);
}

}  // namespace

long CrfRenderScope::Run()
{
    // Rendering starts at row 0, while the grid's own eval_row is put back afterwards, also when
    // memory runs out and the result is kFail.
    const int32_t saved = grid_->eval_row;
    grid_->eval_row = 0;
    long result = kFail;
    try {
        result = renderer_->Render();
    } catch (const std::bad_alloc&) {
        result = kFail;
    }
    grid_->eval_row = saved;
    return result;
}

long CrfRenderer::Render()
{
    grid_ = settings_->grid;
    // A template already present is used as it is. That includes one generated by an earlier call,
    // since it is stored in the settings below; later changes to the grid's columns do not reach
    // it until template_xml is cleared.
    if (!settings_->template_xml.empty())
        return Build();
    // The root element takes the given document name, then the grid's object name, then "data".
    if (settings_->document_name.empty())
        settings_->document_name = grid_->object_name && *grid_->object_name ? grid_->object_name : "data";
    std::string text;
    MakeDefaultTemplate(settings_->document_name, &text);
    settings_->template_xml = text;
    return Build();
}

// Writes one of three shapes: an element per nested report for a composite grid, a single detail
// row for a grid without groups, or nested group elements. For root "data" and the columns id and
// name, the ungrouped form is a data_row element inside data, holding an id element with the text
// id and a name element with the text name.
long CrfRenderer::MakeDefaultTemplate(const std::string& root, std::string* out)
{
    RF_DEFINITION* def = grid_->definition;
    std::string t = piece("<?xml version=\"%s\" encoding=\"%s\" standalone=\"no\"?>", settings_->version,
                          rfXMLDefaultEncoding());
    t += piece("<%s>", root);
    auto column = [&](const std::string& name) { t += piece("<%s>%s</%s>", name, name, name); };
    if (grid_->presentation_style == RF_STYLE_COMPOSITE) {
        eachBand(grid_, [&](RF_BAND* band) {
            for (RF_GOB* g = band->first_object; g; g = g->next)
                if (g->kind == RF_KIND_REPORT && g->part) {
                    // The element is named after the report's data object and contains the name of
                    // the control.
                    const char* data = static_cast<RF_GOB_REPORT*>(g->part)->dataobject;
                    t += piece("<%s>%s</%s>", data ? data : "", g->name ? g->name : "", data ? data : "");
                }
        });
    } else if (!grid_->groups) {
        t += piece("<%s_row %s=\"%s\">", root, kBand, kDetail);
        // Columns are counted from 1, and column_limit itself is excluded.
        for (int c = 1; c < def->column_limit; ++c)
            if (eligible(def->columns[c]) && def->columns[c].name)
                column(def->columns[c].name);
        t += piece("</%s_row>", root);
    } else {
        // The row element repeats per group of the first level (marked as a group band), holding
        // that group's keys and its inner groups' elements: written once, unmarked, it held the
        // first group's keys over every row of every group.
        std::vector<std::string> used;
        t += piece("<%s_row %s=\"%s\">", root, kBand, kGroup);
        std::string closing;
        int n = 0;
        for (RF_GROUP* g = grid_->groups; g; g = g->next) {
            ++n;
            for (uint16_t k = 0; k < g->key_count; ++k) {
                const char* key = g->key_texts ? g->key_texts[k] : nullptr;
                if (!key)
                    continue;
                // Only a key that names a column control gets an element; any other key, such as a
                // computed one, is passed over.
                RF_GOB* object = rfXMLFindControl(grid_, key);
                if (!object || object->kind != RF_KIND_COLUMN)
                    continue;
                const std::string name = rfTrimBlanks(key);
                // Remembered so that the innermost level does not write the key column a second
                // time.
                used.push_back(name);
                column(name);
            }
            char group[256];
            snprintf(group, sizeof group, "%s_group%d", root.c_str(), n);
            // The keys of a group are written before its own element opens. With root "data" and
            // two groups, the keys of the first stand directly in data_row, those of the second
            // inside data_group1, and the remaining columns inside data_group2. Only this last
            // element is marked as detail.
            t += piece("<%s %s=\"%s\">", group, kBand, g->next ? kGroup : kDetail);
            // Putting each new end tag in front closes the innermost group first: data_group2,
            // then data_group1.
            closing = piece("</%s>", group) + closing;
            if (!g->next)
                for (int c = 1; c < def->column_limit; ++c) {
                    const RF_COLUMN& col = def->columns[c];
                    if (!eligible(col) || !col.name)
                        continue;
                    bool seen = false;
                    for (const std::string& u : used)
                        seen = seen || u == col.name;
                    if (!seen)
                        column(col.name);
                }
        }
        t += closing;
        t += piece("</%s_row>", root);
    }
    t += piece("</%s>", root);
    *out = t;
    return 0;
}

long CrfXMLRenderer::Build()
{
    if (settings_->template_xml.empty())
        return 0;
    CrfXML scratch;
    long hr = scratch.LoadFromString(settings_->template_xml);
    if (hr < 0) {
        std::string error;
        scratch.GetErrorText(&error);
        // The parse error is left on the grid, where the caller can read it; the return value
        // carries only the code.
        setGridError(grid_, error);
        return hr;
    }
    // The group parser needs both a grid with groups and a head_groups of exactly 1; every other
    // combination takes the plain parser.
    CrfXMLRFTemplateParser* parser = grid_->groups && settings_->head_groups == 1
                                         ? new CrfXMLRFGroupTemplateParser(settings_)
                                         : new CrfXMLRFTemplateParser(settings_);
    hr = parser->Generate(&scratch);
    // Metadata goes into the data document itself, so it has to wait until Generate has succeeded.
    // It is left out when save_metadata is not 0.
    if (hr >= 0 && settings_->metadata_type != 0 && settings_->save_metadata == 0)
        hr = parser->GenerateMetadata(&scratch, settings_->document, 0);
    delete parser;
    return hr;
}

// Sets the document's internal DTD subset just before output. The subset of the grid's export
// template comes first, then dtd_text; when both are empty the document stays as it is. The
// brackets are added here, so the stored text must not contain them.
long CrfXMLRenderer::subset()
{
    if (!settings_->document)
        return 0;
    IRF_ExportDataXMLTemplate* record = rfXMLFindExportTemplate(grid_);
    std::string subset = record ? rfText(record->GetInternalSubset()) : "";
    if (subset.empty())
        subset = settings_->dtd_text;
    if (subset.empty())
        return 0;
    Node type;
    return settings_->document->SetInternalSubset("[" + subset + "]", &type);
}

long CrfXMLRenderer::SaveToFile(const std::string& file, const std::string& encoding)
{
    // Without a document nothing is written, yet the result is 0, so success alone does not prove
    // that a file exists.
    if (!settings_->document)
        return 0;
    const long hr = subset();
    if (hr < 0)
        return hr;
    return settings_->document->SaveToFile(file, encoding, settings_->include_whitespace);
}

long CrfXMLRenderer::GetText(std::string* text)
{
    text->clear();
    if (!settings_->document)
        return 0;
    const long hr = subset();
    if (hr < 0)
        return hr;
    return settings_->document->SaveToString(settings_->include_whitespace, text);
}

// Serves both the schema and the DTD renderer. It receives nothing but the settings, so whatever
// tells the two apart must be set there before Build runs.
long rfXMLBuildMetadata(RF_XML_EXPORT_SETTINGS* settings)
{
    if (settings->template_xml.empty())
        return 0;
    CrfXML scratch;
    long hr = scratch.LoadFromString(settings->template_xml);
    if (hr < 0)
        return hr;
    CrfXMLSchemaRFTemplateParser parser(settings);
    // The same parser first creates the metadata document and then fills it; a failure in the
    // first step skips the second.
    hr = parser.CreateMetadataDocument(&scratch);
    if (hr >= 0)
        hr = parser.GenerateMetadata(&scratch);
    return hr;
}

long CrfXSDRenderer::Build() { return rfXMLBuildMetadata(settings_); }

long CrfXSDRenderer::SaveToFile(const std::string& file, const std::string& encoding)
{
    return settings_->document ? settings_->document->SaveToFile(file, encoding, settings_->include_whitespace)
                               : 0;
}

long CrfXSDRenderer::GetText(std::string* text)
{
    // Cleared first, so that a missing document yields an empty text with the result 0.
    text->clear();
    return settings_->document ? settings_->document->SaveToString(settings_->include_whitespace, text) : 0;
}

long CrfDTDRenderer::Build() { return rfXMLBuildMetadata(settings_); }

long CrfDTDRenderer::SaveToFile(const std::string& file, const std::string& encoding)
{
    // The document serves only as the writer here; the content comes from dtd_text.
    if (!settings_->document)
        return 0;
    std::string name = encoding.empty() ? rfXMLDefaultEncoding() : encoding;
    const std::string text = "<?xml version=\"" + settings_->version + "\" encoding=\"" + name + "\"?>" +
                             settings_->dtd_text;
    // The declaration above keeps the encoding name as given, while the writer gets it in
    // capitals: "utf-8" is declared, "UTF-8" is passed on. The cast to unsigned char is needed
    // because toupper is undefined for negative values.
    for (char& c : name)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return settings_->document->StringToFileEncoded(text, file, name);
}

// Needs no document, unlike SaveToFile, and always declares the default encoding because the
// caller cannot pass one.
long CrfDTDRenderer::GetText(std::string* text)
{
    *text = "<?xml version=\"" + settings_->version + "\" encoding=\"" + rfXMLDefaultEncoding() + "\"?>" +
            settings_->dtd_text;
    return 0;
}

}  // namespace qw::grid::xml
