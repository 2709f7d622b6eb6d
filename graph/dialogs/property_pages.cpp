/* The five graph property pages as a host's sheet takes them, and the modal sheet that runs them:
 * the working copy they edit, their descriptions and captions, the page state every page window
 * keeps, and what all pages share (the invalid-entry message, help, the apply protocol, the
 * child-enabling callback). */
#include "graph/dialogs/dialogs.h"

#include <cstring>
#include <string>

#include "foundation/foundation.h"
#include "graph/graph.h"
#include "graph/graph_record.h"

namespace qw::graph {

namespace {

struct PageKind {
    UINT template_id;
    DLGPROC proc;
};

// The row index is the page number that buildPages stores: 0 for the graph page, 1 to 3 for the
// axis pages, 4 for the text page. The axis pages share one template and one procedure and are
// told apart by the page field of their BGR_PAGE_PARAM.
const PageKind kPages[kPageCount] = {
    {kTemplateGraphPage, reinterpret_cast<DLGPROC>(QWBGraphDefDlgProc)},
    {kTemplateAxisPage, reinterpret_cast<DLGPROC>(QWBGraphAXDlgProc)},
    {kTemplateAxisPage, reinterpret_cast<DLGPROC>(QWBGraphAXDlgProc)},
    {kTemplateAxisPage, reinterpret_cast<DLGPROC>(QWBGraphAXDlgProc)},
    {kTemplateTextPage, reinterpret_cast<DLGPROC>(QWBGraphTextDlgProc)},
};

/* The larger of the category count and every series' point count. */
size_t maxItemCount(const Graph* g)
{
    size_t n = g->categories.size();
    for (const Series& s : g->series)
        n = std::max(n, s.items.size());
    return n;
}

/* The string resource that explains a control's invalid entry, 0 for none. */
UINT specificMessage(int control)
{
    switch (control) {
    case 1527: return 1202;
    case 1528: return 1201;
    case 1619: return 1203;
    case 1715: return 1206;
    case 1716: return 1205;
    default: return 0;
    }
}

/* The host record of the modal entries: 32-bit fields at fixed, unaligned offsets. */
uint32_t hostField(const void* record, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
    return v;
}

/* The modal sheet over a copy of the host's graph, opened on the start item's page. */
long runPropertySheet(HWND parent, long start_item, const void* host)
{
    void* graph = reinterpret_cast<void*>(static_cast<uintptr_t>(hostField(host, 146)));
    void* copy = BGR_CopyGraph(graph);
    if (!copy)
        return -1;
    BGR_PAGES_REQUEST request{};
    request.graph = graph;
    request.host_context = hostField(host, 158);
    BGR_PAGE_PARAM params[kPageCount];
    QWPROPSHEETPAGE pages[kPageCount];
    BGR_CAPTION* captions[kPageCount];
    long built = buildPages(copy, &request, start_item, params, pages, captions);
    if (built != 0) {
        BGR_DestroyGraph(copy);
        // buildPages has released its captions by now, so the copy is what remains to free. Its -1
        // becomes -11, which stays distinct from the -1 for a failed copy.
        return built - 10;
    }
    // Start items 0 to 3 are page numbers, while 4 to 12 name an element on the text page; item 7
    // therefore opens page 4.
    long start_page = start_item >= 4 ? long(kPageText) : start_item;
    QWPROPSHEETHEADER header{};
    header.dwSize = sizeof header;
    header.dwFlags = 8;
    header.hwndParent = parent;
    header.hInstance = bgrModule();
    header.pszCaption = pages[start_page].pszTitle;
    header.nPages = kPageCount;
    header.nStartPage = static_cast<UINT>(start_page);
    header.ppsp = pages;
    long result = static_cast<long>(QWPropertySheet(&header));
    BGR_DestroyGraph(copy);
    // The captions have to live until the sheet closes, because the page titles point to their
    // text. buildPages allocated them from the storage of the host's graph, which is why graph and
    // not copy is passed.
    destroyCaptions(graph, captions);
    return result;
}

} // namespace

std::string loadText(UINT id)
{
    char buffer[4096];
    int n = LoadStringA(bgrModule(), id, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

long startItemOfElement(long element)
{
    // Element 2 becomes start item 7, and elementOfStartItem turns 7 back into 2, so the two
    // tables must be changed together. The codes begin at 4, which leaves 0 free to mean that
    // there is no such element.
    static const long codes[9] = {4, 7, 8, 9, 10, 11, 12, 6, 5};
    return element >= 1 && element <= 9 ? codes[element - 1] : 0;
}

long elementOfStartItem(long code)
{
    static const long elements[9] = {1, 9, 8, 2, 3, 4, 5, 6, 7};
    return code >= 4 && code <= 12 ? elements[code - 4] : 0;
}

// Works on a partly filled array: empty slots are skipped and freed ones cleared, so buildPages
// can call it halfway and a second call does nothing. The graph must still exist, as its storage
// is used for the freeing.
void destroyCaptions(void* graph, BGR_CAPTION** captions)
{
    qwstg_context* storage = asGraph(graph)->storage;
    for (int i = 0; i < kPageCount; ++i) {
        if (!captions[i])
            continue;
        qwstg_fee(storage, captions[i]->text);
        qwstg_fee(storage, captions[i]);
        captions[i] = nullptr;
    }
}

long buildPages(void* working_copy, BGR_PAGES_REQUEST* request, long start_item, BGR_PAGE_PARAM* params,
                QWPROPSHEETPAGE* pages, BGR_CAPTION** captions)
{
    Graph* g = asGraph(request->graph);
    std::memset(pages, 0, sizeof(QWPROPSHEETPAGE) * kPageCount);
    std::memset(captions, 0, sizeof(BGR_CAPTION*) * kPageCount);
    for (int i = 0; i < kPageCount; ++i) {
        params[i] = {request, i, working_copy};
        pages[i].dwSize = sizeof(QWPROPSHEETPAGE);
        pages[i].dwFlags = 0x28;
        pages[i].hInstance = bgrModule();
        // The description keeps the address of its parameter record, so params must stay in place
        // for as long as the sheet uses the pages.
        pages[i].lParam = reinterpret_cast<LPARAM>(&params[i]);
        auto* caption = static_cast<BGR_CAPTION*>(qwstg_alc(g->storage, sizeof(BGR_CAPTION), g->pool));
        std::string text = loadText(kStrFirstCaption + i);
        char* copy = caption ? qwstg_strdup(g->storage, text.c_str(), g->pool) : nullptr;
        if (!copy) {
            // This caption has not been entered in the array yet, so it is freed separately from
            // the finished ones.
            qwstg_fee(g->storage, caption);
            destroyCaptions(request->graph, captions);
            return -1;
        }
        caption->text = copy;
        captions[i] = caption;
        pages[i].pszTitle = copy;
        pages[i].pszTemplate = MAKEINTRESOURCEA(kPages[i].template_id);
        pages[i].pfnDlgProc = kPages[i].proc;
    }
    // The text page receives the start item in place of its page number. Started on element 2, its
    // page field is 7 and not 4.
    if (start_item >= 4 && start_item <= 12)
        params[kPageText].page = static_cast<int32_t>(start_item);
    return 0;
}

BGR_PAGE_STATE* pageStateNew(HWND page, const BGR_PAGE_PARAM* param)
{
    Graph* g = asGraph(param->request->graph);
    auto* state = static_cast<BGR_PAGE_STATE*>(qwstg_alc(g->storage, sizeof(BGR_PAGE_STATE), g->pool));
    if (!state)
        return nullptr;
    // Zeroing matters to the pages: a null preview_proc or icon means that there is nothing to
    // restore or destroy, and a pending_message of 0 lets the first invalid entry be reported.
    std::memset(state, 0, sizeof *state);
    state->request = param->request;
    state->page = param->page;
    state->working_copy = param->working_copy;
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    return state;
}

BGR_PAGE_STATE* pageState(HWND page)
{
    return page ? reinterpret_cast<BGR_PAGE_STATE*>(GetWindowLongPtrA(page, DWLP_USER)) : nullptr;
}

void pageStateFree(HWND page)
{
    BGR_PAGE_STATE* state = pageState(page);
    if (!state)
        return;
    // The window's slot is cleared before the memory is freed, so messages that still arrive find
    // no state through pageState.
    SetWindowLongPtrA(page, DWLP_USER, 0);
    qwstg_fee(asGraph(state->request->graph)->storage, state);
}

void postInvalidEntry(HWND page, BGR_PAGE_STATE* state, int control)
{
    // One message at a time: focus changes around the message box can report further bad entries,
    // and these are dropped until showInvalidEntry clears the flag.
    if (state->pending_message)
        return;
    // Posted and not sent, so that the focus change or sheet notification in progress finishes
    // before a modal box opens. The control id travels in the high word.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(kCmdInvalidEntry, control), 0);
    state->pending_message = 1;
}

void showInvalidEntry(HWND page, int control)
{
    HWND item = GetDlgItem(page, control);
    char current[1024] = "";
    if (item)
        GetWindowTextA(item, current, sizeof current);
    std::string format = loadText(kStrInvalidEntry);
    std::string text;
    /* the one "%s" of the message takes the control's text; any other character stays */
    size_t at = format.find("%s");
    text = at == std::string::npos ? format : format.substr(0, at) + current + format.substr(at + 2);
    if (UINT specific = specificMessage(control)) {
        std::string more = loadText(specific);
        if (!more.empty())
            text += "\n\n" + more;
    }
    osMessageBoxOwner(page, text.c_str(), loadText(kStrGraphCaption).c_str(), MB_OK);
    if (item)
        SetFocus(item);
    // The state is looked up again because the message box runs its own message loop, during which
    // the page may have been destroyed. The flag is cleared after SetFocus, so that this focus
    // move does not raise another message.
    if (BGR_PAGE_STATE* state = pageState(page))
        state->pending_message = 0;
}

void showDialogHelp(const BGR_PAGE_STATE* state, long help_id)
{
    HMODULE library = os_open_companion("qwsys90.dll");
    if (!library) {
        osMessageBox("Error loading QWSYS.DLL", "Library Load", MB_OK);
        return;
    }
    using HelpEntry = long(QWAPI*)(uint32_t, long);
    auto entry = reinterpret_cast<HelpEntry>(reinterpret_cast<void*>(GetProcAddress(library, "QW_HelpForDialogEx")));
    if (entry)
        entry(state->request->host_context, help_id);
    FreeLibrary(library);
}

void finishApply(HWND page, BGR_PAGE_STATE* state)
{
    BGR_PAGES_REQUEST* request = state->request;
    // The flag is set before the callback runs, so the callback can already see it. The caller has
    // written the graph by then, and the sheet is notified last.
    request->applied = 1;
    if (request->apply_callback)
        request->apply_callback(request->callback_argument);
    SendMessageA(GetParent(page), kSheetUnchanged, reinterpret_cast<WPARAM>(page), 0);
}

} // namespace qw::graph

using namespace qw::graph;

QW_EXTERN_C long QWAPI BGR_GetPropertyPages(BGR_PAGES_REQUEST* request)
{
    try {
        if (!request)
            return -1;
        if (!request->graph)
            return -2;
        Graph* g = asGraph(request->graph);
        auto* block = static_cast<BGR_PAGE_BLOCK*>(qwstg_alc(g->storage, sizeof(BGR_PAGE_BLOCK), g->pool));
        if (!block)
            return -3;
        std::memset(block, 0, sizeof *block);
        block->working_copy = BGR_CopyGraph(request->graph);
        if (!block->working_copy) {
            qwstg_fee(g->storage, block);
            return -4;
        }
        /* the previews show test data when the graph has none; the graph itself stays empty */
        if (maxItemCount(asGraph(block->working_copy)) == 0)
            BGR_CreateTestData(block->working_copy);
        request->pages = block->pages;
        request->page_count = kPageCount;
        request->working_copy = block->working_copy;
        // From here on the block hangs on the request. Later error returns, such as -1 for an
        // unknown text element, leave it there for BGR_FreePropertyPages to release. The zeroed
        // captions array lets that work even when buildPages has not run.
        request->page_block = block;
        request->applied = 0;
        long start_item = 0;
        switch (request->start_kind) {
        case 1:
            request->start_page = kPageGraph;
            break;
        case 2:
            if (request->start_detail >= 0 && request->start_detail <= 2) {
                request->start_page = kPageSeriesAxis + request->start_detail;
                start_item = request->start_page;
            }
            break;
        case 3:
            request->start_page = kPageText;
            start_item = startItemOfElement(request->start_detail);
            if (start_item == 0)
                return -1;
            break;
        default:
            request->start_page = -1;
            break;
        }
        long built = buildPages(block->working_copy, request, start_item, block->params, block->pages, block->captions);
        return built != 0 ? built - 4 : 0;
    } catch (...) {
        return -3;
    }
}

QW_EXTERN_C long QWAPI BGR_FreePropertyPages(BGR_PAGES_REQUEST* request)
{
    try {
        /* a request without a block (never filled, or released already) has nothing to free */
        auto* block = request ? static_cast<BGR_PAGE_BLOCK*>(request->page_block) : nullptr;
        if (!block)
            return 0;
        if (request->working_copy)
            BGR_DestroyGraph(request->working_copy);
        request->working_copy = nullptr;
        block->working_copy = nullptr;
        // The captions array lies inside the block, so its entries are freed first. Clearing
        // page_block afterwards makes a second call return at once. The graph must outlive this
        // call, because its storage does the freeing.
        destroyCaptions(request->graph, block->captions);
        qwstg_fee(asGraph(request->graph)->storage, block);
        request->page_block = nullptr;
    } catch (...) {
    }
    return 0;
}

// Has the form of an EnumChildWindows callback, where TRUE keeps the enumeration going. Static
// controls are skipped, so labels keep their normal look while the inputs are disabled.
QW_EXTERN_C BOOL QWAPI BGR_EnableChildWindowProc(HWND window, LPARAM enable)
{
    char name[4096] = "";
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, "static") != 0)
        EnableWindow(window, enable != 0);
    return TRUE;
}

QW_EXTERN_C long QWAPI BGR_Graph3DDlg(HWND parent, const void* host)
{
    try {
        return runPropertySheet(parent, kPageGraph, host);
    } catch (...) {
        return -1;
    }
}

QW_EXTERN_C long QWAPI BGR_GraphDefDlg(HWND parent, const void* host)
{
    return BGR_Graph3DDlg(parent, host);
}

QW_EXTERN_C long QWAPI BGR_GraphGalleryDlg(HWND parent, const void* host)
{
    return BGR_Graph3DDlg(parent, host);
}

QW_EXTERN_C long QWAPI BGR_GraphAXDlg(HWND parent, const void* host)
{
    try {
        // The signed cast turns 0xFFFFFFFF into -1, which the range check rejects. Axes 0 to 2
        // open pages 1 to 3.
        auto axis = static_cast<int32_t>(hostField(host, 154));
        if (axis < 0 || axis > 2)
            return -1;
        return runPropertySheet(parent, kPageSeriesAxis + axis, host);
    } catch (...) {
        return -1;
    }
}

QW_EXTERN_C long QWAPI BGR_GraphTextDlg(HWND parent, const void* host)
{
    try {
        // An element number outside 1 to 9 comes back as 0 and ends the call with -1 before the
        // graph is copied.
        long code = startItemOfElement(static_cast<int32_t>(hostField(host, 174)));
        if (code == 0)
            return -1;
        return runPropertySheet(parent, code, host);
    } catch (...) {
        return -1;
    }
}
