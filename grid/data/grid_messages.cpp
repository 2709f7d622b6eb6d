/* The private grid messages 0x517 to 0x556: one dispatch table, indexed by the message number
 * minus 0x517, that the grid window procedure and rfSendMessage use. Each row names the message
 * and the operation it runs with wParam and lParam; a row without a handler goes to default
 * processing. The presentation's own messages are answered by the grid window procedure before
 * this table; here (a windowless grid, which has no presentation) they answer 0. */
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/routines.h"

using namespace qw::grid::data;

namespace {

using Handler = LRESULT (*)(RF_INSTANCE* grid, WPARAM wparam, LPARAM lparam);

struct GridMessage {
    UINT number;
    const char* name;
    Handler handler; /* null: default processing */
};

long sx16(long v) { return static_cast<int16_t>(v); }
const char* textOf(LPARAM l) { return reinterpret_cast<const char*>(l); }

/* The presentation's messages (row-pointer bitmap, edit control, scroll commands, button actions,
 * OLE data, name match, font metrics, test hook, print preparation) without a window. */
LRESULT presentationOnly(RF_INSTANCE*, WPARAM, LPARAM) { return 0; }
/* The export's data block (0x54F): its answer, -1 when the export is not there. */
LRESULT onDataBlock(RF_INSTANCE* g, WPARAM, LPARAM l)
{
    const auto& hooks = rfDataHooks();
    return hooks.data_block ? hooks.data_block(rfDataOwner(g), reinterpret_cast<const void*>(l)) : -1;
}

LRESULT onTransactionGone(RF_INSTANCE* g, WPARAM, LPARAM l)
{
    /* the transaction the grid uses went away: the grid lets go of it */
    if (g->definition && g->definition->transaction == reinterpret_cast<void*>(l))
        g->definition->transaction = nullptr;
    return 0;
}

/* The print message: the print dialog first, and the job with the message's words when it was
 * confirmed; a nested child refuses it. */
LRESULT onPrintJob(RF_INSTANCE* g, WPARAM w, LPARAM l)
{
    if (rfIsNestedChild(g))
        return -1;
    const auto dialog = rfDataHooks().print_dialog;
    if (!dialog)
        return -1;
    if (!dialog(g))
        return 0;
    return rfOpPrint(g, static_cast<long>(w), l);
}

const GridMessage kGridMessages[] = {
    {0x517, "RFM_PRINT", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return rfOpPrint(g, static_cast<long>(w), l); }},
    {0x518, "RFM_UPDATE", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return rfOpUpdate(g, static_cast<int>(w), static_cast<int>(l)); }},
    {0x519, "RFM_SAVEAS", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return rfOpSaveAs(g, static_cast<long>(w), textOf(l)); }},
    {0x51A, "RFM_RETRIEVE", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return rfOpRetrieve(g, static_cast<int>(w), reinterpret_cast<void*>(l)); }},
    {0x51B, "RFM_DELETEROW", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpDeleteRow(g, l); }},
    {0x51C, "RFM_SORT", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpSort(g); }},
    {0x51D, "RFM_SETSORT", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpSetSort(g, textOf(l)); }},
    {0x51E, "RFM_FILTER", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpFilter(g); }},
    {0x51F, "RFM_SETFILTER", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpSetFilter(g, textOf(l)); }},
    {0x520, "RFM_INSERTROW", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpInsertRow(g, l); }},
    {0x521, "RFM_GETROW", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpGetRow(g); }},
    {0x522, "RFM_GETCOLUMN", [](RF_INSTANCE* g, WPARAM w, LPARAM) -> LRESULT { return rfOpGetColumn(g, static_cast<int>(w)); }},
    {0x523, "RFM_SCROLLTOROW", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpScrollToRow(g, l); }},
    {0x524, "RFM_SCROLLNEXTROW", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpScrollNextRow(g); }},
    {0x525, "RFM_SCROLLPRIORROW", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpScrollPriorRow(g); }},
    {0x526, "RFM_SCROLLNEXTPAGE", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpScrollNextPage(g); }},
    {0x527, "RFM_SCROLLPRIORPAGE", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpScrollPriorPage(g); }},
    {0x528, "RFM_ROWCOUNT", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpRowCount(g); }},
    {0x529, "RFM_DELETEDCOUNT", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpDeletedCount(g); }},
    {0x52A, "RFM_FILTEREDCOUNT", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpFilteredCount(g); }},
    {0x52B, "RFM_MODIFIEDCOUNT", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpModifiedCount(g); }},
    {0x52C, "scroll command 6", presentationOnly},
    {0x52D, "scroll command 5", presentationOnly},
    {0x52E, "scroll command 8", presentationOnly},
    {0x52F, "scroll command 7", presentationOnly},
    {0x530, "RFM_IMPORT", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return rfOpImport(g, static_cast<long>(w), reinterpret_cast<RF_IMPORT_REQUEST*>(l)); }},
    {0x531, "RFM_RESET", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpReset(g); }},
    {0x532, "RFM_SETTABORDER", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return rfOpSetTabOrder(g, static_cast<int>(w), static_cast<int>(l)); }},
    {0x533, "default processing", nullptr},
    {0x534, "default processing", nullptr},
    {0x535, "RFM_SELECTROW", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return sx16(rfSelectRowWorker(g, l, static_cast<int>(w), 1)); }},
    {0x536, "RFM_GETSELECTEDROW", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpGetSelectedRow(g, l); }},
    {0x537, "RFM_GETCLICKEDCOLUMN", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpGetClickedColumn(g); }},
    {0x538, "RFM_GETCLICKEDROW", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpGetClickedRow(g); }},
    {0x539, "RFM_ISSELECTED", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpIsSelected(g, l); }},
    {0x53A, "RFM_ACCEPTTEXT", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return rfOpAcceptText(g, l, static_cast<long>(w)); }},
    {0x53B, "RFM_GETSQLSELECT", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpGetSQLSelect(g, reinterpret_cast<char**>(l)); }},
    {0x53C, "not supported", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpNotSupported(g); }},
    {0x53D, "RFM_SETSQLSELECT", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpSetSQLSelect(g, textOf(l)); }},
    {0x53E, "RFM_RESELECTROW", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return rfOpReselectRow(g, l); }},
    {0x53F, "RFM_GETBORDERSTYLE", [](RF_INSTANCE* g, WPARAM w, LPARAM) -> LRESULT { return rfGetBorderStyleWorker(g, static_cast<int>(w)); }},
    {0x540, "RFM_SETBORDERSTYLE", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return rfSetBorderStyleWorker(g, static_cast<int>(w), static_cast<int>(l)); }},
    {0x541, "row pointer bitmap", [](RF_INSTANCE* g, WPARAM w, LPARAM l) -> LRESULT { return sx16(rfLoadRowPointerBitmap(g, static_cast<uint32_t>(l), w)); }},
    {0x542, "hide the edit control", presentationOnly},
    {0x543, "presentation word", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return g->syschar; }},
    {0x544, "scroll command 12", presentationOnly},
    {0x545, "button action", presentationOnly},
    {0x546, "transaction gone", onTransactionGone},
    {0x547, "RFM_PRINTCANCEL", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return rfOpPrintCancel(g); }},
    {0x548, "OLE control data", presentationOnly},
    {0x549, "RFM_GETEDITWINDOW", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return reinterpret_cast<LRESULT>(rfEditWindowOfGrid(g)); }},
    {0x54A, "graph window by name", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return reinterpret_cast<LRESULT>(rfGraphWindowByName(g, textOf(l))); }},
    {0x54B, "child grid window", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return reinterpret_cast<LRESULT>(rfOpGetChildHandle(g, textOf(l))); }},
    {0x54C, "grid name match", presentationOnly},
    {0x54D, "definition word", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return sx16(g->definition->tab_column_count); }},
    {0x54E, "definition long word", [](RF_INSTANCE* g, WPARAM, LPARAM) -> LRESULT { return g->definition->nested_row_count; }},
    {0x54F, "data block", onDataBlock},
    {0x550, "deactivate OLE objects", presentationOnly},
    {0x551, "font metrics", presentationOnly},
    {0x552, "presentation test hook", presentationOnly},
    {0x553, "notify callback", [](RF_INSTANCE* g, WPARAM, LPARAM l) -> LRESULT { return DS_SetNotifyFunc(g, reinterpret_cast<RF_NOTIFY_FUNC>(l)); }},
    {0x554, "stored text", presentationOnly},
    {0x555, "instance flag", presentationOnly},
    {0x556, "print job", onPrintJob},
};
static_assert(sizeof kGridMessages / sizeof kGridMessages[0] == RF_GRID_MESSAGE_COUNT, "one row per grid message");

/* The messages that change the grid's rows (as the script routines of the same names), refused
 * while the rows are lent: update (which resets the rows' flags, drops their originals and the
 * deleted rows), retrieve, delete, sort, filter, insert, the scrolls that may fetch, import, reset,
 * the SQL select set and the row reselected; as one bit per message. */
constexpr UINT kChangingRows[] = {0x518, 0x51A, 0x51B, 0x51C, 0x51E, 0x520, 0x523,
                                  0x524, 0x526, 0x530, 0x531, 0x53D, 0x53E};
constexpr uint64_t changingRowsBits()
{
    uint64_t bits = 0;
    for (UINT message : kChangingRows)
        bits |= uint64_t{1} << (message - RF_GRID_MESSAGE_FIRST);
    return bits;
}
constexpr uint64_t kChangingRowsBits = changingRowsBits();
static_assert(RF_GRID_MESSAGE_COUNT <= 64, "a bit per grid message");

} // namespace

int rfGridMessageName(UINT message, const char** name)
{
    if (message < RF_GRID_MESSAGE_FIRST || message >= RF_GRID_MESSAGE_FIRST + RF_GRID_MESSAGE_COUNT)
        return 0;
    *name = kGridMessages[message - RF_GRID_MESSAGE_FIRST].name;
    return 1;
}

LRESULT rfGridDispatch(RF_INSTANCE* grid, HWND window, UINT message, WPARAM wparam, LPARAM lparam, int* handled)
{
    *handled = 0;
    if (message < RF_GRID_MESSAGE_FIRST || message >= RF_GRID_MESSAGE_FIRST + RF_GRID_MESSAGE_COUNT)
        return 0;
    const GridMessage& row = kGridMessages[message - RF_GRID_MESSAGE_FIRST];
    if (!row.handler)
        return DefWindowProcA(window, message, wparam, lparam);
    *handled = 1;
    if (((kChangingRowsBits >> (message - RF_GRID_MESSAGE_FIRST)) & 1) && rfRowsChangeRefusedAtEntry(grid))
        return -1;
    return atEntryEdge(grid, -1, [&]() -> long { return static_cast<long>(row.handler(grid, wparam, lparam)); });
}

LRESULT QWAPI rfSendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        RF_INSTANCE* grid = rfInstanceFromWindow(window);
        if (grid && grid->presentation_style == RF_STYLE_RICHTEXT)
            return SendMessageA(window, message, wparam, lparam);
        /* the window procedure answers every other handle, a window that is no grid by default */
        if (rfDataHooks().window_proc)
            return rfDataHooks().window_proc(window, message, wparam, lparam);
        if (!grid)
            return 0;
        int handled = 0;
        return rfGridDispatch(grid, window, message, wparam, lparam, &handled);
    } catch (...) {
        return 0;
    }
}
