/* The import entry: the importer chosen by the request's format flags or the file's extension,
 * and the open-file dialog of an import without a request. */
#include "grid/export/import/import.h"

#include <initializer_list>
#include <new>
#include <string.h>
#include <windows.h>


namespace {

constexpr uint16_t kMsgFilterList = 152;
constexpr uint16_t kMsgSelectFile = 149;
constexpr uint16_t kFormatBits = RF_IMPORT_TEXT | RF_IMPORT_DBASE | RF_IMPORT_XML | RF_IMPORT_CSV;

/* The flags a file's extension gives, 0 for none that an importer handles. */
uint16_t kindOfExtension(const char* name)
{
    // The last dot counts, so data.old.csv is a .csv file. For a dot in a folder name the rest of
    // the path is compared too and matches nothing, which gives 0.
    const char* dot = name ? strrchr(name, '.') : nullptr;
    static const struct {
        const char* extension;
        uint16_t kind;
    } kExtensions[] = {{".txt", RF_IMPORT_TEXT | RF_IMPORT_FILE},
                       {".csv", RF_IMPORT_CSV | RF_IMPORT_FILE},
                       {".dbf", RF_IMPORT_DBASE | RF_IMPORT_FILE},
                       {".xml", RF_IMPORT_XML | RF_IMPORT_FILE}};
    for (const auto& e : kExtensions)
        if (dot && lstrcmpiA(dot, e.extension) == 0)
            return e.kind;
    return 0;
}

/* The importer the flags ask for (null with *result for none). */
CRF_ImportData* makeImporter(RF_INSTANCE* g, RF_IMPORT_REQUEST* r, long* result)
{
    uint16_t kind = r->kind;
    // The extension is consulted only when the flags are exactly the untyped file value.
    if (!(kind & kFormatBits) && kind == RF_IMPORT_FILE_UNTYPED) {
        kind = kindOfExtension(r->source);
        if (!kind) {
            *result = RF_IMPORT_E_EXTENSION;
            return nullptr;
        }
        // Written back before the importer is constructed from this same request.
        r->kind = kind;
    }
    uint16_t format = 0;
    // If several format bits are set, the first in this order wins: text, XML, dBase, then CSV.
    for (uint16_t f : {RF_IMPORT_TEXT, RF_IMPORT_XML, RF_IMPORT_DBASE, RF_IMPORT_CSV})
        if (!format && (kind & f))
            format = f;
    // A bare source flag with no format bit is read as text.
    const bool plain = !format && (kind == RF_IMPORT_FILE || kind == RF_IMPORT_CLIPBOARD || kind == RF_IMPORT_STRING);
    *result = RF_IMPORT_E_RANGE;
    if (format == RF_IMPORT_TEXT || format == RF_IMPORT_CSV || plain)
        return new (std::nothrow) CRF_ImportDataTXT(g, g->stg, g->stg_pool, r);
    if (format == RF_IMPORT_DBASE)
        return new (std::nothrow) CRF_ImportDataDBF(g, g->stg, g->stg_pool, r);
    if (format == RF_IMPORT_XML)
        return new (std::nothrow) CRF_ImportDataXML(g, g->stg, g->stg_pool, r);
    return nullptr;
}

char* poolCopy(RF_INSTANCE* g, const char* text)
{
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(qwstg_alc(g->stg, n, g->stg_pool));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

} // namespace

// Builds an untyped file request from the user's choice, leaving the format to makeImporter. Null
// also results when dialogs are switched off or memory runs out, and rfImportFile treats all of
// these as cancelled.
RF_IMPORT_REQUEST* rfImportFileDialog(RF_INSTANCE* g)
{
    if (g->view_flags2 & RF_VIEW2_NO_DIALOGS)
        return nullptr;
    char* filter = rfLoadMessageText(g->stg, g->stg_pool, kMsgFilterList, nullptr);
    char* title = rfLoadMessageText(g->stg, g->stg_pool, kMsgSelectFile, nullptr);
    /* the filter list ends with two NULs: the text's own and one more */
    size_t filter_length = filter ? strlen(filter) : 0;
    // The message separates its parts with tabs, where the dialog wants NULs. A 10-character text
    // takes 12 bytes, the last two both NUL; without a message the list is just those two NULs.
    char* pairs = static_cast<char*>(qwstg_alc(g->stg, filter_length + 2, g->stg_pool));
    if (pairs) {
        for (size_t i = 0; i < filter_length; ++i)
            pairs[i] = filter[i] == '\t' ? '\0' : filter[i];
        pairs[filter_length] = pairs[filter_length + 1] = 0;
    }
    char path[256] = {}, file_title[256] = {};
    char extension[] = "*.txt";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    // The owner is the top-level window, not the grid's own, because a modal dialog disables its
    // owner.
    ofn.hwndOwner = g->hwnd ? GetAncestor(g->hwnd, GA_ROOT) : nullptr;
    ofn.lpstrFilter = pairs;
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrFileTitle = file_title;
    ofn.nMaxFileTitle = sizeof file_title;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = extension;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_EXTENSIONDIFFERENT | OFN_ENABLEHOOK;
    if (g->help_file && *g->help_file)
        ofn.Flags |= OFN_SHOWHELP; /* the hook shows the grid's help keyword */
    // Gives the hook procedure access to the grid.
    ofn.lCustData = reinterpret_cast<LPARAM>(g);
    ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(RF_ImportDlgProc);
    const int chosen = osFileGetOpenFileName(&ofn);
    // The dialog has closed, so its texts are released here once for both outcomes, chosen or
    // cancelled.
    qwstg_fee(g->stg, filter);
    qwstg_fee(g->stg, title);
    qwstg_fee(g->stg, pairs);
    if (!chosen)
        return nullptr;
    auto* r = static_cast<RF_IMPORT_REQUEST*>(qwstg_alc(g->stg, sizeof(RF_IMPORT_REQUEST), g->stg_pool));
    // The path is in a local array and has to outlive this function.
    char* source = poolCopy(g, path);
    // Either allocation may have failed alone, so both are handed back.
    if (!r || !source) {
        qwstg_fee(g->stg, r);
        qwstg_fee(g->stg, source);
        return nullptr;
    }
    *r = RF_IMPORT_REQUEST{source, RF_IMPORT_FILE_UNTYPED, 1, 0, 1, 0, 1};
    return r;
}

long rfImportFile(RF_INSTANCE* g, RF_IMPORT_REQUEST* request)
{
    if (!g)
        return RF_IMPORT_E_RANGE;
    // Set only for a request made here. It marks what must be freed at the end; a caller's own
    // request is left to the caller.
    RF_IMPORT_REQUEST* asked = nullptr;
    if (!request && !(request = asked = rfImportFileDialog(g)))
        return 0;
    long result = RF_IMPORT_E_RANGE;
    {
        // Begins after the file dialog has closed and lasts until the importer is deleted.
        RF_WAIT_CURSOR wait;
        // When no importer can be made, makeImporter has already put the code to return in result.
        if (CRF_ImportData* importer = makeImporter(g, request, &result)) {
            result = rfImportRows(importer);
            delete importer;
        }
    }
    // Comes after the importer's deletion, because the importer was built from this request.
    if (asked) {
        qwstg_fee(g->stg, const_cast<char*>(asked->source));
        qwstg_fee(g->stg, asked);
    }
    return result;
}
