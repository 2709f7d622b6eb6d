// The XML export driver: SaveAs type 17 writes the grid's XML document, with its XML Schema or
// DTD inline or in a file beside it (same name, extension .xsd or .dtd, referred to by its bare
// name), and Describe answers the data as XML, as an XML Schema and as a DTD.
// Relies on the renderers and the export settings of this folder.
#include <new>

#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {
namespace {

// A template that declares its own document type: no DTD is generated.
void dropOwnDoctypeDtd(RF_XML_EXPORT_SETTINGS* s)
{
    if (s->metadata_type != 2)
        return;
    IRF_ExportDataXMLTemplate* t = rfXMLFindExportTemplate(s->grid);
    if (t && (!rfText(t->GetPublicId()).empty() || !rfText(t->GetSystemId()).empty() ||
              !rfText(t->GetInternalSubset()).empty()))
        s->metadata_type = 0;
}

std::string afterLastBackslash(const std::string& path)
{
    const size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

long saveAs(RF_INSTANCE* grid, const std::string& file)
{
    auto* settings = new RF_XML_EXPORT_SETTINGS;
    CrfXMLRenderer renderer(settings);
    rfXMLSettingsCreate(settings, grid);
    long result = -1;
    if (settings->document_name.empty()) {
        std::string base = afterLastBackslash(file);
        if (base.size() > 512)
            base.erase(512);
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos)
            base.erase(dot);
        for (char& c : base)
            if (c == ' ')
                c = '_';
        if (rfXMLIsValidRootName(base))
            settings->document_name = base;
    }
    dropOwnDoctypeDtd(settings);
    std::string metadata_file;
    if (settings->metadata_type != 0 && settings->save_metadata == 1) {
        metadata_file = rfXMLMetadataFileName(file, settings->metadata_type);
        settings->metadata_file = afterLastBackslash(metadata_file);
    }
    if (CrfRenderScope(&renderer, grid).Run() >= 0)
        result = 1;
    if (result == 1 && renderer.SaveToFile(file, settings->encoding) < 0)
        result = -1;
    if (result == 1 && settings->save_metadata == 1 &&
        (settings->metadata_type == 1 || settings->metadata_type == 2)) {
        auto* second = new RF_XML_EXPORT_SETTINGS;
        rfXMLSettingsCreate(second, grid);
        second->metadata_type = settings->metadata_type;
        if (second->document_name.empty())
            second->document_name = settings->document_name;
        CrfRenderer* metadata = settings->metadata_type == 1
                                    ? static_cast<CrfRenderer*>(new CrfXSDRenderer(second))
                                    : new CrfDTDRenderer(second);
        if (CrfRenderScope(metadata, grid).Run() < 0 ||
            metadata->SaveToFile(metadata_file, settings->encoding) < 0)
            result = -1;
        delete metadata;
    }
    return result;
}

// Appends a renderer's text to Describe's answer; 1, or 0 when nothing was made.
int describe(CrfRenderer* renderer, RF_INSTANCE* grid, RF_SYNTAX_WRITER* out)
{
    if (CrfRenderScope(renderer, grid).Run() < 0)
        return 0;
    std::string text;
    if (renderer->GetText(&text) < 0)
        return 0;
    rfWriterAppend(out, text.c_str());
    return 1;
}

}  // namespace
}  // namespace qw::grid::xml

using namespace qw::grid::xml;

long rfSaveAsXML(RF_INSTANCE* grid, const char* file)
{
    if (!grid)
        return -5;
    try {
        return saveAs(grid, file ? file : "");
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int rfDescribeDataXML(RF_INSTANCE* grid, RF_SYNTAX_WRITER* out)
{
    if (!grid)
        return 0;
    try {
        auto* settings = new RF_XML_EXPORT_SETTINGS;
        CrfXMLRenderer renderer(settings);
        rfXMLSettingsCreate(settings, grid);
        dropOwnDoctypeDtd(settings);
        if (settings->metadata_type != 0 && settings->save_metadata == 1)
            settings->metadata_file = rfXMLMetadataFileName(settings->document_name, settings->metadata_type);
        return describe(&renderer, grid, out);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int rfDescribeDataDTD(RF_INSTANCE* grid, RF_SYNTAX_WRITER* out)
{
    if (!grid)
        return 0;
    try {
        auto* settings = new RF_XML_EXPORT_SETTINGS;
        CrfDTDRenderer renderer(settings);
        rfXMLSettingsCreate(settings, grid);
        settings->metadata_type = 2;
        return describe(&renderer, grid, out);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int rfDescribeDataXSD(RF_INSTANCE* grid, RF_SYNTAX_WRITER* out)
{
    if (!grid)
        return 0;
    try {
        auto* settings = new RF_XML_EXPORT_SETTINGS;
        CrfXSDRenderer renderer(settings);
        rfXMLSettingsCreate(settings, grid);
        settings->metadata_type = 1;
        return describe(&renderer, grid, out);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
