/* Drop-down list columns: the entry's windows (the value display or an edit window, and the list
 * window filled from the column's value list), opening and closing by click, F4 and Alt+Up/Down,
 * Up and Down moving the list's selection, the list placed below or above its cell and shown
 * without taking the activation (the host may veto the opening), the value part of the cell, and
 * the cell drawn with its arrow button. A drop-down child grid takes the same ways when its entry
 * has one. Relies on the list and static windows of grid/view/window, the paint side's
 * rectangles, bevels and colours, and the rows' notifications. */
#include <mbstring.h>
#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "database/dbi/dbi.h"
#include "grid/data/item_text.h"
#include "grid/view/paint/cells.h"
#include "grid/view/view.h"

namespace {

// Window property set on the windows made here. On a value window and a list window it holds the
// entry's index, on a child grid's window the handle of the parent grid's window, so a reader must
// know which kind of window it asks.
constexpr char kPropName[] = "rfprop";
// A value window's control id is this plus the entry's index, so entry 3 has id 13. The same sum
// goes into the WM_COMMAND messages sent to the grid, and the query list's id 7 lies below that
// range so the two cannot be confused.
constexpr int kFirstId = 10;
constexpr int kQueryListId = 7;
/* list options of a drop-down list (a drop-down grid's are normalised to them) */
constexpr uint32_t kSorted = 0x80000000u;
// The same bits mean other things in a drop-down grid's raw flags: 0x40000000 is editing here but
// horizontal auto scroll there, and 0x10000000 is the scroll bar here but the shown list there.
// Test these constants against list flags or against the result of normalised().
constexpr uint32_t kAllowEdit = 0x40000000u;
constexpr uint32_t kAutoHScroll = 0x20000000u;
constexpr uint32_t kVScroll = 0x10000000u;
constexpr uint32_t kShowList = 0x08000000u;
constexpr uint32_t kArrowBorder = 0x04000000u;
constexpr uint32_t kUpper = 0x02000000u;
constexpr uint32_t kLower = 0x01000000u;
/* a drop-down grid's own bits */
constexpr uint32_t kGridAllowEdit = 0x80000000u;
constexpr uint32_t kGridShowList = 0x10000000u;
constexpr uint32_t kGridArrowBorder = 0x00200000u;
constexpr uint32_t kView2QueryWindows = 0x40000000u;
constexpr uint32_t kWishDropDown = 0x01000000u;
constexpr int kNotifyDropDown = 2327;
constexpr UINT kMsgNameInChain = 1356;
// The mode of rfShowDropDown that opens. Every other value closes, such as the 128 passed in this
// code.
constexpr int kShow = 64;
constexpr uint32_t kStaticBase = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;  /* 0x46000000 */
constexpr uint32_t kEditBase = kStaticBase | ES_MULTILINE;                       /* 0x46000004 */
constexpr uint32_t kListBase = WS_POPUP | WS_BORDER;                             /* 0x80800000 */
constexpr uint32_t kListRightToLeftEx = WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR; /* 0x6000 */
constexpr uint32_t kViewNamesMode = 0x00000020u;
constexpr UINT kPositionFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE; /* 0x1D */

// Private messages of two window classes whose numbers overlap: 0x401 adds a text when sent to the
// list window but attaches the list when sent to the value display. The receiver's class decides
// the meaning, so the static messages go out only where the value window is known to be a display
// and not an edit window.
enum : UINT {
    kListAdd = 0x401,
    kListFindExact = 0x402,
    kListCount = 0x403,
    kListSelection = 0x404,
    kListReset = 0x406,
    kListSelect = 0x407,
    kListEndFilling = 0x408,
    kListFindPrefix = 0x40A,
    kStaticAttach = 0x401,
    kStaticShown = 0x402,
    kStaticReading = 0x403,
};

// The kind is tested before the cast, since part is a column part for column objects only. A null
// object or another kind gives null, which leaves callers a single test.
RF_GOB_COLUMN* partOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

// In this state the grid's single query list stands in for the windows of the current entry, and
// the drop-down functions treat the column as a list whatever its own edit style is. Rows count
// from 0 here.
bool queryFirstRow(const RF_INSTANCE* g)
{
    return (g->view_flags & RF_VIEW_QUERY_MODE) && (g->view_flags2 & kView2QueryWindows) && g->definition &&
           g->definition->current_row == 0;
}

/* A drop-down grid's flags in the bit meanings of a drop-down list. */
uint32_t normalised(uint32_t flags)
{
    // To be applied once, to raw flags. The result still has the grid kind, so a second pass would
    // look for editing at 0x80000000, not find it at 0x40000000, and drop it. Bits without a
    // counterpart are lost: grid kind with 0x90000000 becomes grid kind with 0x48000000.
    if ((flags & RF_EDIT_KIND_MASK) != RF_EDIT_DDRF)
        return flags;
    uint32_t out = RF_EDIT_DDRF;
    if (flags & kGridAllowEdit)
        out |= kAllowEdit;
    if (flags & kGridShowList)
        out |= kShowList;
    if (flags & kGridArrowBorder)
        out |= kArrowBorder;
    return out;
}

// The flags come back raw, so a caller testing options of a drop-down grid runs them through
// normalised() first. In query mode the column's flags are asked for instead of read from its
// entry. A column without an entry gives 0.
uint32_t flagsOf(RF_INSTANCE* g, RF_GOB* object)
{
    if (g->view_flags & RF_VIEW_QUERY_MODE)
        return rfColumnEditFlags(g, object);
    RF_GOB_COLUMN* part = partOf(object);
    RF_EDIT_STYLE* entry = part ? rfEditStyleAt(g, part->edit_style_index) : nullptr;
    return entry ? entry->flags : 0;
}

RF_EDIT_STYLE* currentEntry(RF_INSTANCE* g)
{
    RF_GOB_COLUMN* part = partOf(rfCurrentColumnObject(g));
    return part ? rfEditStyleAt(g, part->edit_style_index) : nullptr;
}

/* The window of the current drop-down: the query list on the first query row, else the entry's
 * list or child grid window. */
HWND currentDropDown(RF_INSTANCE* g)
{
    if (queryFirstRow(g))
        return g->query_list_hwnd;
    RF_EDIT_STYLE* entry = currentEntry(g);
    if (!entry)
        return nullptr;
    // A child without a window of its own falls through to the list window, so the result may be
    // null and callers test it.
    if (entry->dropdown_grid && entry->dropdown_grid->hwnd)
        return entry->dropdown_grid->hwnd;
    return entry->dropdown_hwnd;
}

RF_CODE_TABLE* codeTableOf(RF_INSTANCE* g, RF_GOB* object)
{
    RF_GOB_COLUMN* part = partOf(object);
    RF_DEFINITION* d = g->definition;
    // Columns count from 1 and column_limit is the first number out of range: with a limit of 5,
    // columns 1 to 4 are accepted.
    if (!part || !d || !d->columns || part->column < 1 || part->column >= d->column_limit)
        return nullptr;
    return d->columns[part->column].code_table;
}

/* The gate of every value change. */
RF_GOB* gate(RF_INSTANCE* g)
{
    RF_DEFINITION* d = g->definition;
    // No object comes back without rows, without a current column, in print preview or while the
    // grid is busy. current_column is an index into the tab order, not a column number.
    if (!d || rfPrimaryRowCount(g) <= 0 || d->current_column < 0 || !d->column_object_count || !d->tab_columns ||
        (g->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_BUSY)))
        return nullptr;
    return d->tab_columns[d->current_column];
}

bool isStaticWindow(HWND window)
{
    // Room for 40 characters. A longer class name is cut off and cannot equal the eight characters
    // compared below.
    char name[41] = "";
    if (!window || !GetClassNameA(window, name, sizeof name))
        return false;
    if (IsDBCS())
        return _mbscmp(reinterpret_cast<const unsigned char*>(name), reinterpret_cast<const unsigned char*>("qwrfst90")) == 0;
    return strcmp(name, "qwrfst90") == 0;
}

// The flag marks a drop-down just opened by click or key. The first call after such an opening
// uses up the flag and leaves the window on screen; the next call finds no flag and hides it.
// Filling and counting the list both pass through here, so neither leaves the state untouched.
void toggledOffOrHide(RF_INSTANCE* g, HWND list)
{
    if (g->view_flags & RF_VIEW_DROPDOWN_TOGGLED)
        g->view_flags &= ~RF_VIEW_DROPDOWN_TOGGLED;
    else if (list)
        ShowWindow(list, SW_HIDE);
}

// The id under which a list reports a selection to the grid: 7 on the first query row, otherwise
// the id of the current entry's value window.
int reportId(RF_INSTANCE* g) { return queryFirstRow(g) ? kQueryListId : kFirstId + g->edit_style_index; }

} // namespace

namespace {

/* The value display of a drop-down entry, or an edit window when editing is allowed (flags in the
 * drop-down list's meanings), subclassed to the edit window procedure. */
HWND createValueWindow(RF_INSTANCE* g, RF_GOB* object, RF_EDIT_STYLE* entry, int index, uint32_t flags)
{
    const bool rtl = (object->flags & RF_GOBF_RIGHTTOLEFT) != 0;
    HINSTANCE module = rfEngineModule() ? rfEngineModule() : GetModuleHandleA(nullptr);
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + index));
    HWND edit = nullptr;
    // The caller's flags decide the class: a real edit window when the user may type, else the
    // static display. Only the display class is handed the grid as its creation parameter.
    if (flags & kAllowEdit) {
        uint32_t style = kEditBase;
        if (flags & kUpper)
            style |= ES_UPPERCASE;
        if (flags & kLower)
            style |= ES_LOWERCASE;
        if (flags & kAutoHScroll)
            style |= ES_AUTOHSCROLL;
        if (rtl)
            style |= ES_RIGHT;
        edit = CreateWindowExA(rtl ? WS_EX_RIGHT | WS_EX_RTLREADING : 0, "edit", "", style, 0, 0, 0, 0, g->hwnd, id,
                               module, nullptr);
    } else {
        edit = CreateWindowExA(0, "qwrfst90", "", kStaticBase, 0, 0, 0, 0, g->hwnd, id, module, g);
    }
    if (!edit)
        return nullptr;
    SetPropA(edit, kPropName, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(index)));
    // The class's own procedure is read before it is replaced. Read afterwards it would be
    // rfWinProcEdit itself, and the way to the original behaviour would be gone. The index
    // property is set earlier still, so it is in place when the first message reaches
    // rfWinProcEdit.
    entry->class_proc = reinterpret_cast<WNDPROC>(GetWindowLongA(edit, GWL_WNDPROC));
    SetWindowLongA(edit, GWL_WNDPROC, reinterpret_cast<LONG>(rfWinProcEdit));
    ShowWindow(edit, SW_HIDE);
    return edit;
}

/* A drop-down grid's own option bits and the grid window styles they give its child. */
constexpr uint32_t kGridAutoHScroll = 0x40000000u;
constexpr uint32_t kGridVScroll = 0x20000000u;
constexpr uint32_t kGridHScroll = 0x02000000u;
constexpr uint32_t kGridSplitScroll = 0x01000000u;
constexpr uint32_t kGridParentTransaction = 0x00100000u;
constexpr uint32_t kChildBase = WS_POPUP | WS_BORDER | 0x12; /* a drop-down child, row focus */
constexpr uint32_t kChildShowList = 0x20;
constexpr uint32_t kChildSplitScroll = 0x100001;
constexpr uint32_t kChildRightToLeft = 0x800;
constexpr uint32_t kChildWindowless = 0x400;
/* Owners are walked at most this far: a chain longer than any real one is taken as a loop. */
constexpr int kMaxChain = 64;
/* The settings of a grid's own transaction (RF_DEFINITION.db_settings). */
constexpr int kSettings = 8;

// Case does not count, and the comparison is made by multibyte characters.
bool sameName(const char* a, const char* b)
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
}

/* The definition of a drop-down child: from the report file the loading grid came from (alone
 * when its open storage is kept, with the library list as fallback when only its name is), else
 * from the loading grid's library list with its session. */
RF_INSTANCE* loadChildDefinition(RF_INSTANCE* loader, const char* name)
{
    const RF_VIEW_HOOKS& h = rfViewHooks();
    const int source = h.report_file_source ? h.report_file_source(loader) : 0;
    if (source && h.load_report_child) {
        if (RF_INSTANCE* child = h.load_report_child(loader, name))
            return child;
        // The value 2 ends the search when the report has no such child; any other nonzero answer
        // goes on to the library list below.
        if (source == 2)
            return nullptr;
    }
    if (!h.load_library || !loader->library_list || loader->library_count <= 0)
        return nullptr;
    return h.load_library(static_cast<const char* const*>(loader->library_list), loader->library_count, name,
                          loader->session);
}

void destroyChild(RF_INSTANCE* child)
{
    if (!rfIsInstance(child))
        return;
    // Without a live window no destroy message would arrive, so the child is then taken down by a
    // direct call.
    if (child->hwnd && IsWindow(child->hwnd))
        DestroyWindow(child->hwnd);
    else
        rfOnDestroy(child);
}

/* A new child takes over the rows, filter and transaction of the child it replaces. */
void carryOver(RF_INSTANCE* old_child, RF_INSTANCE* child)
{
    RF_DEFINITION* from = old_child->definition;
    RF_DEFINITION* to = child->definition;
    if (!from || !to)
        return;
    rfSetTransWorker(child, from->app_session);
    // A child that shared its rows is attached to the same owner again. The rows are the owner's,
    // so there is no filter to set and nothing to move, and the function ends here.
    if (from->share_owner) {
        rfShareDataWorker(from->share_owner, child);
        return;
    }
    if (from->filter_text && from->filter_text[0])
        rfSetFilterExpr(child, from->filter_text);
    // Rows move buffer by buffer, from row 1 to the count, and only into an empty buffer, so rows
    // the new child already has are not mixed with the old ones.
    for (int buffer : {RF_PRIMARY, RF_FILTER, RF_DELETE}) {
        const RF_BUFFER* source = rfBuffer(old_child, buffer);
        const RF_BUFFER* target = rfBuffer(child, buffer);
        if (source && target && source->count > 0 && target->count == 0)
            rfRowsMoveWorker(old_child, 1, source->count, buffer, child, 1, buffer, 0);
    }
    // Done last so that it also covers the rows just moved in.
    rfResetUpdateFlags(child);
}

} // namespace

void rfCreateDropDownList(RF_INSTANCE* g, RF_GOB* object, RF_EDIT_STYLE* entry, int index)
{
    const uint32_t flags = entry->flags;
    const bool rtl = (object->flags & RF_GOBF_RIGHTTOLEFT) != 0;
    HINSTANCE module = rfEngineModule() ? rfEngineModule() : GetModuleHandleA(nullptr);
    HWND edit = createValueWindow(g, object, entry, index, flags);
    uint32_t list_style = kListBase;
    if (flags & kSorted)
        list_style |= 0x1;
    if (flags & kShowList)
        list_style |= 0x2;
    if (flags & kVScroll)
        list_style |= WS_VSCROLL;
    if (rtl)
        list_style |= 0x4;
    // A popup is not clipped to the grid as a child window would be, so the list can reach beyond
    // the grid's edge. The grid's window becomes its owner.
    HWND list = CreateWindowExA(rtl ? kListRightToLeftEx : 0, "qwrflb90", "", list_style, 0, 0, 0, 0, g->hwnd, nullptr,
                                module, g);
    if (list)
        SetPropA(list, kPropName, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(index)));
    // Stored before the filling at the end, because rfFillDropDownList takes no window and finds
    // the list through the column's entry.
    entry->dropdown_hwnd = list;
    // Only the static display understands these messages. The last argument of the first one tells
    // the two kinds apart: 0 for a list, 1 for a child grid.
    if (edit && !(flags & kAllowEdit)) {
        SendMessageA(edit, kStaticAttach, reinterpret_cast<WPARAM>(list), 0);
        SendMessageA(edit, kStaticReading, 0, rtl ? 1 : 0);
    }
    entry->edit_hwnd = edit;
    rfFillDropDownList(g, object, 0);
}

// Answers whether loading name below g would repeat a drop-down already open above it. If grid b
// drops down c, and c in turn names b, the walk from c meets c and then b and answers 1. The walk
// stops at the first grid that is not a drop-down child, whose name is not compared. The 65th step
// also answers 1, which refuses the load and so ends a loop of owners.
int rfDropDownInChain(RF_INSTANCE* g, const char* name)
{
    int steps = 0;
    for (RF_INSTANCE* at = g; at && (at->style_flags & RF_WSF_DROPDOWN_CHILD); at = at->dropdown_owner) {
        if (++steps > kMaxChain || (at->dropdown_name && sameName(at->dropdown_name, name)))
            return 1;
    }
    return 0;
}

// The same question asked through windows: each grid compares its own name and passes the question
// to its parent. GetParent gives a popup's owner, which here is the parent grid. SendMessage
// returns only after the answer, so the pointer to the name stays valid throughout.
LRESULT rfDropDownNameInChain(RF_INSTANCE* g, const char* name)
{
    if (!name || !(g->style_flags & RF_WSF_DROPDOWN_CHILD) || !g->dropdown_name)
        return 0;
    if (sameName(g->dropdown_name, name))
        return 1;
    HWND parent = g->hwnd ? GetParent(g->hwnd) : nullptr;
    if (!parent)
        return 0;
    return SendMessageA(parent, kMsgNameInChain, 0, reinterpret_cast<LPARAM>(name));
}

void rfCreateDropDownGrid(RF_INSTANCE* g, RF_GOB* object, RF_EDIT_STYLE* entry, int index, RF_INSTANCE* old_child)
{
    RF_GOB_COLUMN* part = partOf(object);
    const uint32_t own = entry->flags;
    const bool rtl = (object->flags & RF_GOBF_RIGHTTOLEFT) != 0;
    uint32_t shown = normalised(own);
    // normalised() keeps three options only, so the auto scroll bit a value window needs is added
    // by hand.
    if (own & kGridAutoHScroll)
        shown |= kAutoHScroll;
    if (g->hwnd)
        entry->edit_hwnd = createValueWindow(g, object, entry, index, shown);
    /* A definition is only compiled, not yet given a window or set up: its children wait for
     * that, so that the chain of owners is known when they are loaded. */
    const char* name = part ? part->edit.name : nullptr;
    RF_INSTANCE* child = nullptr;
    // The chain test stops a definition that names itself, directly or through others, from
    // loading children without end. When it refuses, the entry simply has no child grid.
    if (name && *name && (g->hwnd || (g->style_flags & RF_WSF_WINDOWLESS)) && !rfDropDownInChain(g, name))
        child = loadChildDefinition(g, name);
    if (child) {
        // Name and owner must be set before the window is created: the child's own drop-downs are
        // loaded once it has a window, and their chain test reads both. The name is copied into
        // the child's memory, so it does not depend on the parent's part.
        child->dropdown_name = qwstg_strdup(child->stg, name, child->stg_pool);
        child->dropdown_owner = g;
        uint32_t style = kChildBase;
        if (own & kGridShowList)
            style |= kChildShowList;
        if (own & kGridVScroll)
            style |= WS_VSCROLL;
        if (own & kGridHScroll)
            style |= WS_HSCROLL;
        if (own & kGridSplitScroll)
            style |= kChildSplitScroll;
        if (rtl)
            style |= kChildRightToLeft;
        if (!g->hwnd)
            style |= kChildWindowless;
        HWND window = rfCreateWindow(nullptr, "", style, 0, 0, 0, 0, g->hwnd, nullptr, nullptr, child);
        if (window)
            SetPropA(window, kPropName, reinterpret_cast<HANDLE>(g->hwnd));
        else if (g->hwnd) {
            // For a grid with a window, a failed creation discards the child. For a grid without
            // one a null window is expected, and the child is kept to work without a window.
            rfFree(child);
            child = nullptr;
        }
    }
    entry->dropdown_percent = part ? part->edit.percent_width : 0;
    entry->dropdown_grid = child;
    if (entry->edit_hwnd && !(shown & kAllowEdit)) {
        SendMessageA(entry->edit_hwnd, kStaticAttach, reinterpret_cast<WPARAM>(child ? child->hwnd : nullptr), 1);
        SendMessageA(entry->edit_hwnd, kStaticReading, 0, rtl ? 1 : 0);
    }
    // The new child takes over first, since rows are moved out of the old one and cannot be
    // fetched after its destruction. The old child goes even when no new one could be loaded. The
    // entry already points to the new child, so forgetting the old one cannot clear it.
    if (old_child) {
        if (child)
            carryOver(old_child, child);
        destroyChild(old_child);
    }
}

void rfDestroyDropDownGrid(RF_INSTANCE* child) { destroyChild(child); }

// Clears every entry of the owner that still points to this child, so that later calls find null
// and not a dead grid. The owner may itself be gone already, hence the test before its table is
// read.
void rfForgetDropDownGrid(RF_INSTANCE* child)
{
    RF_INSTANCE* owner = child ? child->dropdown_owner : nullptr;
    if (!rfIsInstance(owner))
        return;
    auto* table = static_cast<RF_EDIT_STYLE_TABLE*>(owner->edit_styles);
    for (int i = 0; table && i < table->count; ++i)
        if (table->entries[i].dropdown_grid == child)
            table->entries[i].dropdown_grid = nullptr;
}

void rfShareParentTransaction(RF_INSTANCE* g, RF_GOB* only)
{
    RF_DEFINITION* d = g->definition;
    RF_EDIT_STYLE_TABLE* table = static_cast<RF_EDIT_STYLE_TABLE*>(g->edit_styles);
    if (!d || !table)
        return;
    // A grid that shares another's data uses the session of that owner, since the connection
    // belongs with the rows.
    RF_INSTANCE* owner = d->share_owner ? d->share_owner : g;
    DBI_SESSION* session = owner->definition ? owner->definition->app_session : nullptr;
    int first = 0, last = table->count;
    // With an object given, only its entry is handled; null handles the whole table. A column
    // whose index lies outside the table is left alone.
    if (only) {
        RF_GOB_COLUMN* part = partOf(only);
        if (!part || part->edit_style_index < 0 || part->edit_style_index >= table->count)
            return;
        first = part->edit_style_index;
        last = first + 1;
    }
    for (int i = first; i < last; ++i) {
        RF_EDIT_STYLE* entry = &table->entries[i];
        RF_INSTANCE* child = entry->dropdown_grid;
        if ((entry->flags & RF_EDIT_KIND_MASK) != RF_EDIT_DDRF || !(entry->flags & kGridParentTransaction) ||
            !rfIsInstance(child) || !child->definition)
            continue;
        RF_DEFINITION* cd = child->definition;
        // A child that has rows, even if all are filtered out, is not retrieved again, so repeated
        // calls do not fetch twice. Children that share data are skipped too, as is everything in
        // query mode.
        if (rfBuffer(child, RF_PRIMARY)->count > 0 || rfBuffer(child, RF_FILTER)->count > 0 ||
            (g->view_flags & RF_VIEW_QUERY_MODE) || cd->share_owner || (d->share_owner && cd->share_list))
            continue;
        bool own_settings = false;
        // One setting that is present is enough, even an empty text: a non-null pointer counts.
        for (char* text : cd->db_settings)
            own_settings = own_settings || text;
        if (own_settings) {
            /* the parent's connection in the child's own settings, in their order: DBMS, log id,
             * log password, server, database, user id, database password, DBParm. They hold the
             * log-in texts: kept in the child's memory only. A parent without a DBParm that
             * reached a named data source gives the child that data source as its DBParm. */
            const char* texts[kSettings] = {};
            // Declared beside texts because texts[7] may point into it, so it has to live until
            // the settings loop has run. A data source named abc gives DSN=abc.
            std::string source_parm;
            if (session && (!session->dbparm || !*session->dbparm) && session->data_source &&
                *session->data_source)
                source_parm = std::string("DSN=") + session->data_source;
            if (session) {
                texts[0] = session->dbms;
                texts[1] = session->login_b;
                texts[2] = session->login_c;
                texts[3] = session->login_a;
                texts[4] = session->connect_a;
                texts[5] = session->connect_b;
                texts[6] = session->connect_c;
                texts[7] = source_parm.empty() ? session->dbparm : source_parm.c_str();
            }
            // All eight are written, with an empty text for a missing one, so that no earlier
            // setting of the child stays among the parent's.
            for (int k = 0; k < kSettings; ++k)
                rfSetDBSettingWorker(child, k, texts[k] ? texts[k] : "");
            rfOpRetrieve(child, 0, nullptr);
        } else {
            // The parent's session is lent for this one retrieval: set, used and taken back. The
            // order matters, as the retrieval needs the session in place.
            rfSetTransWorker(child, session);
            rfOpRetrieve(child, 0, nullptr);
            rfResetTransWorker(child);
        }
        // The child's retrieval ran on the parent's connection, so its outcome is wiped from the
        // status the parent's code reads.
        if (session)
            session->status = 0;
    }
}

void rfFillDropDownList(RF_INSTANCE* g, RF_GOB* object, int first)
{
    RF_GOB_COLUMN* part = partOf(object);
    RF_EDIT_STYLE* entry = part ? rfEditStyleAt(g, part->edit_style_index) : nullptr;
    HWND list = entry ? entry->dropdown_hwnd : nullptr;
    toggledOffOrHide(g, list);
    // A start of 0 empties the list and fills it anew. A start of 5 keeps what is there and
    // appends from entry 5 on. A negative start goes through all entries without emptying. The
    // emptying comes before the table test, so a column that has lost its values does not keep old
    // lines.
    if (first == 0 && list)
        SendMessageA(list, kListReset, 0, 0);
    RF_CODE_TABLE* table = codeTableOf(g, object);
    if (!table || !list)
        return;
    for (int i = first < 0 ? 0 : first; i < table->count; ++i) {
        const RF_CODE_ENTRY& e = table->entries[i];
        /* a display text once: only the entry the hashes find for itself */
        if (!e.display || rfCodeTableFind(table, e.display, 1) != &e)
            continue;
        // The data value is held to the same rule. Of two entries with data 1 and displays Yes and
        // Ja, only the one that a lookup of 1 returns is listed.
        if (e.data && rfCodeTableFind(table, e.data, 0) != &e)
            continue;
        SendMessageA(list, kListAdd, 0, reinterpret_cast<LPARAM>(e.display));
    }
    SendMessageA(list, kListEndFilling, 0, 0);
}

void rfDropDownItemChanged(RF_INSTANCE* g, RF_GOB* object, int32_t row)
{
    RF_GOB_COLUMN* part = partOf(object);
    RF_DEFINITION* d = g->definition;
    // Only the current cell has its drop-down kept in step; a change anywhere else ends here. row
    // counts from 0, while the text calls below count from 1, hence row + 1.
    if (!part || !d || d->current_row != row || rfCurrentColumnObject(g) != object)
        return;
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, part->edit_style_index);
    const uint32_t kind = entry ? entry->flags & RF_EDIT_KIND_MASK : 0;
    char shown[512] = "";
    if (kind == RF_EDIT_DDLB) {
        if (!entry->dropdown_hwnd)
            return;
        /* the display text of the item's data value in this grid's own value list */
        char value[512] = "";
        const long answer = rfGetItemTextWorker(g, row + 1, part->column, value, sizeof value - 1, RF_PRIMARY, 0);
        // A failed read, such as a null item, is looked up under the data value null!, so a value
        // list can give null a display text. Without a matching entry the raw value itself is
        // searched in the list.
        const RF_CODE_ENTRY* coded = rfCodeTableFind(codeTableOf(g, object), answer == RF_OK ? value : "null!", 0);
        lstrcpynA(shown, coded && coded->display ? coded->display : value, sizeof shown);
        const LRESULT found =
            SendMessageA(entry->dropdown_hwnd, kListFindExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(shown));
        SendMessageA(entry->dropdown_hwnd, kListSelect, static_cast<WPARAM>(found), 0);
        return;
    }
    RF_INSTANCE* child = kind == RF_EDIT_DDRF ? entry->dropdown_grid : nullptr;
    if (!child || !rfIsInstance(child))
        return;
    char value[512] = "";
    if (rfGetItemTextWorker(g, row + 1, part->column, value, sizeof value - 1, RF_PRIMARY, 0) != RF_OK)
        value[0] = 0;
    const int32_t found = rfDropDownFindRow(g, value, object, 0);
    // The old selection is dropped through row 0 before the found row is marked. When no row
    // matches, the child is left with nothing selected and is not scrolled.
    rfSelectRowWorker(child, 0, 0, 1);
    if (found >= 1) {
        rfSelectRowWorker(child, found, 1, 1);
        rfOpScrollToRow(child, found);
    }
    // Selecting and scrolling in the child can run event code, so the grid is tested again before
    // its members are read.
    if (!rfIsInstance(g) || !g->edit_hwnd)
        return;
    rfDisplayValueOfItem(g, shown, sizeof shown, row, part->column);
    // The flag is raised while the text is set, to mark the change as the grid's own and not the
    // user's typing. It is lowered only if it was down on entry, so a caller that had raised it
    // keeps it, and only if the grid still exists.
    const uint32_t had = g->view_flags & RF_VIEW_EDIT_LOADING;
    g->view_flags |= RF_VIEW_EDIT_LOADING;
    SetWindowTextA(g->edit_hwnd, shown);
    if (rfIsInstance(g) && !had)
        g->view_flags &= ~RF_VIEW_EDIT_LOADING;
}

// Besides counting, this ends the toggled state or hides the list. An entry without a list window
// counts 0.
int rfDropDownLineCount(RF_INSTANCE* g)
{
    RF_EDIT_STYLE* entry = currentEntry(g);
    HWND list = entry ? entry->dropdown_hwnd : nullptr;
    toggledOffOrHide(g, list);
    return list ? static_cast<int>(SendMessageA(list, kListCount, 0, 0)) : 0;
}

void rfSelectDropDownText(RF_INSTANCE* g, const char* text)
{
    RF_EDIT_STYLE* entry = currentEntry(g);
    HWND list = entry ? entry->dropdown_hwnd : nullptr;
    if (!list)
        return;
    // A list just opened by click or key stays up, as does one that is to be shown at all times;
    // otherwise the list is hidden. The flag is cleared in either case, so it protects the list
    // from one call only.
    if (!(entry->flags & kShowList) && !(g->view_flags & RF_VIEW_DROPDOWN_TOGGLED))
        ShowWindow(list, SW_HIDE);
    g->view_flags &= ~RF_VIEW_DROPDOWN_TOGGLED;
    // A null text searches nothing and passes -1 on as the selection.
    const LRESULT found = text ? SendMessageA(list, kListFindExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) : -1;
    SendMessageA(list, kListSelect, static_cast<WPARAM>(found), 0);
}

// Answers 1 when the key was used here and 0 when it is free for other handling. The key also
// counts as used when the opening is then refused for lack of focus or by the host's veto.
int rfToggleDropDownKey(RF_INSTANCE* g, WPARAM key)
{
    RF_GOB* object = rfCurrentColumnObject(g);
    RF_GOB_COLUMN* part = partOf(object);
    if (!part)
        return 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    if (!(key == VK_F4 || ((key == VK_UP || key == VK_DOWN) && alt)))
        return 0;
    uint32_t flags;
    if (queryFirstRow(g)) {
        flags = RF_EDIT_DDLB;
    } else {
        if ((g->view_flags & RF_VIEW_QUERY_MODE) && rfUsesQueryWindow(g, object))
            return 0;
        flags = normalised(flagsOf(g, object));
    }
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    // A list that is permanently shown has no button and cannot be toggled, so the key is left to
    // others.
    if ((kind != RF_EDIT_DDLB && kind != RF_EDIT_DDRF) || (flags & kShowList))
        return 0;
    HWND window = currentDropDown(g);
    if (!window)
        return 0;
    if (!IsWindowVisible(window)) {
        // Set before the call, so that the flag is already up while the host's event runs inside
        // rfShowDropDown.
        g->view_flags |= RF_VIEW_DROPDOWN_TOGGLED;
        rfShowDropDown(g, kShow);
    } else {
        g->view_flags &= ~RF_VIEW_DROPDOWN_TOGGLED;
        rfShowDropDown(g, 128);
    }
    return 1;
}

// The answer is the reverse of the toggle's: 1 means the key is not for a drop-down and the caller
// may go on, 0 means it has been dealt with, even if nothing moved. Any key other than Down counts
// as a step up.
int rfDropDownArrowKey(RF_INSTANCE* g, WPARAM key)
{
    RF_GOB* object = rfCurrentColumnObject(g);
    if (!object)
        return 1;
    const uint32_t kind = queryFirstRow(g) ? RF_EDIT_DDLB : flagsOf(g, object) & RF_EDIT_KIND_MASK;
    if (kind != RF_EDIT_DDLB && kind != RF_EDIT_DDRF)
        return 1;
    if (g->view_flags & RF_VIEW_BUSY)
        return 0;
    const int step = key == VK_DOWN ? 1 : -1;
    if (kind == RF_EDIT_DDLB) {
        HWND list = currentDropDown(g);
        if (!list)
            return 0;
        const LRESULT count = SendMessageA(list, kListCount, 0, 0);
        LRESULT selection = SendMessageA(list, kListSelection, 0, 0);
        LRESULT next;
        if (selection < 0 || selection >= 65535) {
            char text[256] = "";
            if (g->edit_hwnd)
                GetWindowTextA(g->edit_hwnd, text, sizeof text);
            next = SendMessageA(list, kListFindPrefix, 0, reinterpret_cast<LPARAM>(text));
            if (next < 0)
                next = 0;
        } else if (selection < count - 1) {
            next = selection + step;
        } else {
            next = step < 0 ? selection - 1 : selection;
        }
        if (next < 0 || next >= count || next == selection)
            return 0;
        SendMessageA(list, kListSelect, static_cast<WPARAM>(next), 0);
        // Selecting by message changes the list alone, so the grid is told as if the user had
        // picked the line. The code 1 equals LBN_SELCHANGE.
        if (g->hwnd)
            SendMessageA(g->hwnd, WM_COMMAND, MAKEWPARAM(reportId(g), 1), reinterpret_cast<LPARAM>(list));
        return 0;
    }
    /* a drop-down child grid */
    RF_EDIT_STYLE* entry = currentEntry(g);
    RF_INSTANCE* child = entry ? entry->dropdown_grid : nullptr;
    if (!child)
        return 0;
    const int32_t row = rfOpGetRow(child);
    const int32_t rows = rfOpRowCount(child);
    int32_t target;
    // The first press selects the child's current row without moving, taking row 1 if there is
    // none. Once it is selected, presses move: with 5 rows and row 5 selected, Up goes to 4, while
    // Down asks for more rows and leaves the selection as it is.
    if (!rfOpIsSelected(child, row)) {
        target = row < 1 ? 1 : row;
    } else if (row < rows) {
        target = row + step;
    } else if (step < 0) {
        target = row - 1;
    } else {
        rfRetrieveMore(child, 0);
        return 0;
    }
    if (target < 1 || target > rows)
        return 0;
    rfSelectRowWorker(child, 0, 0, 0);
    rfSelectRowWorker(child, target, 1, 1);
    rfOpScrollToRow(child, target);
    if (rfIsInstance(g) && g->hwnd)
        SendMessageA(g->hwnd, WM_COMMAND, MAKEWPARAM(kFirstId + g->edit_style_index, 0x801),
                     reinterpret_cast<LPARAM>(child->hwnd));
    return 0;
}

// Works out the arrow area and the button inside it, and returns the button's width. The width
// comes from a vertical scroll bar, the height from r less one pixel at top and bottom. For r 22
// high and a 17 wide scroll bar, with insets left at 2, the area is 17 by 20 and the button 13 by
// 16. Each of the three results may be null if not wanted.
int rfDropDownArrowMetrics(RF_INSTANCE* g, const RECT* r, POINT* insets, SIZE* button, SIZE* arrow)
{
    POINT a{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL)};
    int scaled[4] = {0, 0, 0, 0};
    rfBorderInsets(g, 0, scaled, &a);
    if (a.x < 1)
        a.x = 1;
    a.y = r->bottom - r->top - 2;
    if (a.y < 1)
        a.y = 1;
    POINT i{0, 0};
    // Low cells get thinner bevels: an area 3 or 4 high has insets of 1, and one below 3 has none.
    if (a.y >= 3 && a.y <= 4) {
        i = POINT{1, 1};
    } else if (a.y > 4) {
        i = POINT{2, 2};
        rfBorderInsets(g, 0, scaled, &i);
        // Scaled insets can use up the whole height. They are then cut so that at least one line
        // of button remains: height 5 with insets 3 gives insets 2 and a button 1 high.
        if (a.y - 2 * i.y <= 0)
            i.x = i.y = (a.y - 1) / 2;
    }
    const SIZE b{a.x - 2 * i.x, a.y - 2 * i.y};
    if (insets)
        *insets = i;
    if (button)
        *button = b;
    if (arrow)
        *arrow = SIZE{a.x, a.y};
    return b.cx;
}

int rfDropDownButtonRect(RF_INSTANCE* g, RF_GOB* object, int32_t row, RECT* rect)
{
    RF_GOB_COLUMN* part = partOf(object);
    RECT r{};
    if (!part || !g->definition || rfPrimaryRowCount(g) <= 0 ||
        !rfItemRect(g, &r, row, object, (g->view_flags & RF_VIEW_FOCUS_RIGHT_PANE) != 0))
        return 0;
    const uint32_t flags = normalised(flagsOf(g, object));
    if (flags & kShowList)
        return 0;
    /* the area the drawing gives the arrow: the cell with its frame, as rfDrawDropDownCell hands
       it to drawArrow */
    const RECT outer{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    SIZE button{}, arrow{};
    rfDropDownArrowMetrics(g, &outer, nullptr, &button, &arrow);
    // An editable column leaves a gap of half a button between text and arrow, and the gap belongs
    // to the button's rectangle. With an area 17 wide, a button 13 wide and a cell from 100 to
    // 200, the rectangle begins at 183 for a fixed value and at 177 for an editable one. Failure
    // returns 0 and leaves rect as it was.
    const int half = (flags & kAllowEdit) ? button.cx / 2 : 0;
    if (object->flags & RF_GOBF_RIGHTTOLEFT)
        *rect = RECT{outer.left + 1, outer.top + 1, outer.left + arrow.cx + 1 + half, outer.bottom - 1};
    else
        *rect = RECT{outer.right - arrow.cx - 1 - half, outer.top + 1, outer.right - 1, outer.bottom - 1};
    return 1;
}

int rfDropDownEditRect(RF_INSTANCE* g, int32_t row, int column, RECT* rect, int min_height)
{
    RF_DEFINITION* d = g->definition;
    if (!d || rfPrimaryRowCount(g) <= 0 || column < 0 || !d->column_object_count || !d->tab_columns ||
        column >= d->tab_column_count)
        return 0;
    RF_GOB* object = d->tab_columns[column];
    RECT r{};
    if (!rfItemRect(g, &r, row, object, (g->view_flags & RF_VIEW_FOCUS_RIGHT_PANE) != 0))
        return 0;
    const uint32_t flags = normalised(flagsOf(g, object));
    // An edit window needs room for a line of text, so a low cell is extended downwards: a cell 12
    // high with a minimum of 18 becomes 18. This comes before the arrow is measured, since the
    // measures depend on the height.
    if ((flags & kAllowEdit) && min_height && r.bottom - r.top < min_height)
        r.bottom = r.top + min_height;
    SIZE arrow{};
    const int button = rfDropDownArrowMetrics(g, &r, nullptr, nullptr, &arrow);
    if (!(flags & kShowList)) {
        // Keeps the value clear of the arrow on the side where it is drawn. A permanently shown
        // list has no arrow, so its cell keeps the full width.
        const int off = arrow.cx + ((flags & kAllowEdit) ? button / 2 : 0);
        if (object->flags & RF_GOBF_RIGHTTOLEFT)
            r.left += off;
        else
            r.right -= off;
    }
    *rect = r;
    return 0;
}

void rfPositionDropDown(RF_INSTANCE* g, HWND window, const RECT* cell, int height, int min_height)
{
    RF_EDIT_STYLE* entry = currentEntry(g);
    int percent = entry ? entry->dropdown_percent : 0;
    // The query list replaces whatever window was passed in and takes the cell's width, since the
    // percentage belongs to the entry.
    if (queryFirstRow(g)) {
        window = g->query_list_hwnd;
        percent = 0;
    } else if (!window) {
        window = currentDropDown(g);
    }
    if (!window || !g->hwnd || !cell)
        return;
    const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    POINT tl{cell->left - 1, cell->top - 1}, br{cell->right + 1, cell->bottom + 1};
    ClientToScreen(g->hwnd, &tl);
    ClientToScreen(g->hwnd, &br);
    const uint32_t flags = entry ? entry->flags : 0;
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    // The raw flags are tested here, so the editing bit has to be chosen by kind.
    const bool editable = (kind == RF_EDIT_DDRF && (flags & kGridAllowEdit)) || (kind == RF_EDIT_DDLB && (flags & kAllowEdit));
    if (editable && min_height && br.y - tl.y < min_height)
        br.y = tl.y + min_height;
    int top;
    // Placed below the cell with one pixel of overlap if it fits, else above, but not beyond the
    // top of the screen. On a screen 768 high, with the cell from 680 to 700 and a height of 100,
    // the bottom would be 800, so the window goes to 580.
    if (br.y + height <= screen_h)
        top = br.y - 1;
    else
        top = tl.y - height > 0 ? tl.y - height : 0;
    int left = tl.x;
    int width = br.x - tl.x;
    // The percentage applies to the framed cell: 150 wide at 200 percent gives 300. On a screen
    // 1024 wide a cell starting at 900 would overrun, so the window moves left to 724. If it is
    // wider than the screen it starts at 0 and takes the full width.
    if (percent) {
        width = static_cast<int16_t>(width * percent / 100);
        if (left + width > screen_w) {
            left = screen_w - width;
            if (left < 0) {
                left = 0;
                width = screen_w;
            }
        }
    }
    MoveWindow(window, left, top, width, height + 1, TRUE);
}

int rfShowDropDown(RF_INSTANCE* g, int mode)
{
    HWND window = currentDropDown(g);
    HWND edit = g->edit_hwnd;
    if (!window)
        return 0;
    if (mode != kShow) {
        // The cell is repainted on closing, whether or not the window was visible.
        if (RF_GOB* object = rfCurrentColumnObject(g))
            if (g->definition)
                rfObjectInvalidate(g, object, g->definition->current_row, 1);
        ShowWindow(window, SW_HIDE);
        return isStaticWindow(edit) ? static_cast<int>(SendMessageA(edit, kStaticShown, 0, 0)) : 0;
    }
    int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    if (GetSystemMetrics(SM_CMONITORS) > 1) {
        screen_w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        screen_h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    // A grid without the focus does not open its drop-down.
    if (!(g->view_flags & RF_VIEW_HAS_FOCUS))
        return 0;
    if (g->event_mask[0] & kWishDropDown) {
        HWND grid_window = g->hwnd;
        const LRESULT veto = rfNotifyAfterEvent(g, kNotifyDropDown);
        // The host's event may have destroyed the grid or its window, so both are checked before
        // anything else of g is touched. A nonzero answer is the veto and is passed on to the
        // caller.
        if (!rfIsInstance(g) || (grid_window && !rfGridAlive(g, grid_window)))
            return static_cast<int>(veto);
        if (veto)
            return static_cast<int>(veto);
    }
    RECT drop{}, grid{}, field{};
    GetWindowRect(window, &drop);
    if (g->hwnd)
        GetWindowRect(g->hwnd, &grid);
    if (edit)
        GetWindowRect(edit, &field);
    const int wd = drop.right - drop.left, hd = drop.bottom - drop.top;
    int x = field.left;
    if (drop.left < grid.left && drop.left > field.left)
        x = drop.left;
    // Below the field if there is room, else above it. With the field from 480 to 500, a window
    // 300 high and a screen of 768, the bottom would be 801, so y becomes 178 and the window is
    // set at 179.
    int y = field.bottom;
    if (field.bottom + hd + 1 > screen_h) {
        y = field.top - 2 - hd;
        if (y < 0)
            y = 0;
    }
    RF_GOB* object = rfCurrentColumnObject(g);
    // For right-to-left columns the right edges are lined up instead of the left ones, so a wide
    // drop-down grows to the left.
    if (object && (object->flags & RF_GOBF_RIGHTTOLEFT))
        x = field.right - wd + 4;
    if (x + wd > screen_w)
        x = screen_w - wd;
    // Only the place changes here. The size is the one the window already has, so
    // rfPositionDropDown has to have sized it beforehand.
    SetWindowPos(window, nullptr, x - 2, y + 1, 0, 0, kPositionFlags);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // The value display is told 1 on opening and 0 on closing, and its answer becomes the result.
    // An edit window is not told, and the result is 0.
    return isStaticWindow(edit) ? static_cast<int>(SendMessageA(edit, kStaticShown, 1, 0)) : 0;
}

// Toggles on a click in the current cell and closes on a click elsewhere. Coordinates of -1 count
// as elsewhere, which lets a caller close an open drop-down without a real click.
void rfDropDownClick(RF_INSTANCE* g, int x, int y)
{
    RF_GOB* object = gate(g);
    if (!object)
        return;
    const uint32_t flags = normalised(queryFirstRow(g) ? RF_EDIT_DDLB : flagsOf(g, object));
    HWND window = currentDropDown(g);
    if ((flags & kShowList) || !window)
        return;
    RECT r{};
    const int pane = g->split_x && x > g->split_x ? 1 : 0;
    if (!rfItemRect(g, &r, g->definition->current_row, object, pane))
        return;
    const POINT p{x, y};
    if (x != -1 && y != -1 && PtInRect(&r, p)) {
        // In an editable cell a click on the text is meant for typing, so only a strip as wide as
        // a scroll bar reacts. With the cell's right edge at 200 and a width of 17, that is from x
        // 183 on.
        if (flags & kAllowEdit) {
            const int w = static_cast<int16_t>(GetSystemMetrics(SM_CXVSCROLL));
            const bool on_arrow = (object->flags & RF_GOBF_RIGHTTOLEFT) ? x <= r.left + w : x >= r.right - w;
            if (!on_arrow)
                return;
        }
        if (IsWindowVisible(window)) {
            g->view_flags &= ~RF_VIEW_DROPDOWN_TOGGLED;
            rfShowDropDown(g, 128);
        } else {
            // Outstanding painting of the grid is finished before the drop-down comes up over it.
            if (g->hwnd)
                UpdateWindow(g->hwnd);
            g->view_flags |= RF_VIEW_DROPDOWN_TOGGLED;
            rfShowDropDown(g, kShow);
        }
        return;
    }
    if (IsWindowVisible(window)) {
        g->view_flags &= ~RF_VIEW_DROPDOWN_TOGGLED;
        rfShowDropDown(g, 128);
    }
}

void rfRepositionDropDown(RF_INSTANCE* g)
{
    // Nothing to move without a current edit style or while the edit rectangle is unset, which a
    // left of -1 marks.
    if (g->edit_style_index < 0 || !g->edit_styles || g->edit_rect.left == -1)
        return;
    RF_GOB* object = rfCurrentColumnObject(g);
    if (!object)
        return;
    const uint32_t flags = queryFirstRow(g) ? RF_EDIT_DDLB : flagsOf(g, object);
    if (!(flags & (RF_EDIT_DDLB | RF_EDIT_DDRF)))
        return;
    HWND window = currentDropDown(g);
    if (!window)
        return;
    RECT now{};
    GetWindowRect(window, &now);
    // The 1 taken off here is put back by rfPositionDropDown, which makes the window one pixel
    // higher than asked. Without it the drop-down would grow with each move.
    rfPositionDropDown(g, window, &g->edit_rect, now.bottom - now.top - 1, rfDropDownMinHeight(g, object));
}

// The height of the object's font plus 2, so a font 16 high gives 18. Without a window, a font or
// a device context it is 0, which callers take as no minimum.
int rfDropDownMinHeight(RF_INSTANCE* g, RF_GOB* object)
{
    if (!g->hwnd || !object || !object->font)
        return 0;
    HDC dc = GetDC(g->hwnd);
    if (!dc)
        return 0;
    RF_PAINT_CONTEXT context;
    rfPaintContextInit(&context, dc);
    rfSetMapModeText(g, dc);
    RF_FONT_ENTRY* font = rfGetControlFont(g, object->font, &context, 0);
    int height = 0;
    if (font && font->screen_font) {
        HGDIOBJ old = SelectObject(dc, font->screen_font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        height = tm.tmHeight;
        // The former font goes back before the context is closed and released, so the device
        // context is returned as it was received.
        SelectObject(dc, old);
    }
    rfPaintContextEnd(&context);
    ReleaseDC(g->hwnd, dc);
    return height + 2;
}

namespace {

/* The raised (style 7) or sunken (8) bevel round an arrow button. */
void drawButtonBevel(HDC dc, int ring, const RECT* button, POINT insets, int style)
{
    // With insets below 1 there is no room round the button for a bevel, so a very low cell shows
    // a plain button.
    if ((style != 7 && style != 8) || insets.x < 1 || insets.y < 1)
        return;
    RECT inner{button->left - 1, button->top - 1, button->right, button->bottom};
    RECT outer{button->left - insets.x, button->top - insets.y, button->right - 1 + insets.x, button->bottom - 1 + insets.y};
    if (style == 7)
        rfDrawBevel(dc, ring, &outer, &inner, nullptr, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DLIGHT),
                    GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW));
    else
        rfDrawBevel(dc, ring, &outer, &inner, nullptr, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DLIGHT),
                    GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

constexpr int kThemedArrowNormal = 1;
constexpr int kThemedArrowHot = 2;

/* The cell is under the mouse for the themed arrow: the draw service's hot object and row,
 * outside print preview, a tab stop and not protected (the pane is not compared). */
bool hotArrow(RF_INSTANCE* g, CRFCTRL_DrawService* service, RF_GOB* object, int32_t row)
{
    // The part is used without a null test, so object has to be a column; rfDrawDropDownCell has
    // checked that before the drawing gets here.
    RF_GOB_COLUMN* part = partOf(object);
    const RF_DRAW_TRACKING& t = service->tracking;
    if ((g->view_flags & RF_VIEW_PRINT_PREVIEW) || t.object != reinterpret_cast<int32_t>(object) || t.row != row ||
        part->tab_sequence == RF_TAB_NONE)
        return false;
    return !part->protect || rfAttrForRow(g, part->protect) == 0;
}

/* The arrow button at the arrow side of r, whose room it takes off r: themed through the draw
 * service, else by hand. */
void drawArrow(RF_INSTANCE* g, RF_GOB* object, HDC dc, uint32_t flags, RECT* r, bool highlighted, COLORREF back,
               int32_t row)
{
    if (flags & kShowList)
        return;
    POINT insets{};
    SIZE button{}, arrow{};
    rfDropDownArrowMetrics(g, r, &insets, &button, &arrow);
    const bool rtl = (object->flags & RF_GOBF_RIGHTTOLEFT) != 0;
    const int half = (flags & kAllowEdit) ? button.cx / 2 : 0;
    // The inner edge of the arrow's room, by the same sum as in rfDropDownButtonRect. The two must
    // change together, or the rectangle handed out would no longer match the button drawn.
    const int edge = rtl ? r->left + arrow.cx + 1 + half : r->right - arrow.cx - 1 - half;
    RECT area{rtl ? r->left + 1 : edge, r->top + 1, rtl ? edge : r->right - 1, r->bottom - 1};
    // The themed way returns before any pen or brush is made, so it has nothing to clean up beyond
    // narrowing r.
    if (CRFCTRL_DrawService* service = qw::grid::view::cellDrawService(g)) {
        service->DrawDropDownButton(dc, hotArrow(g, service, object, row) ? kThemedArrowHot : kThemedArrowNormal, &area);
        if (rtl)
            r->left = edge;
        else
            r->right = edge;
        return;
    }
    RECT bt;
    bt.top = area.top + insets.y;
    bt.bottom = area.bottom - insets.y;
    if (rtl) {
        bt.left = area.left + insets.x;
        bt.right = bt.left + button.cx;
    } else {
        bt.right = area.right - insets.x;
        bt.left = bt.right - button.cx;
    }
    // With the null pen Rectangle falls one pixel short on the right and at the bottom, which the
    // + 1 in the calls below makes up for.
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH fill = CreateSolidBrush(back);
    HGDIOBJ old_brush = SelectObject(dc, fill);
    // On a selected row the top and bottom lines of the area are left unpainted; otherwise its
    // full height is filled.
    if (highlighted)
        Rectangle(dc, area.left - 1, area.top + 1, area.right + 1, area.bottom);
    else
        Rectangle(dc, area.left - 1, area.top, area.right + 1, area.bottom + 1);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    SelectObject(dc, face);
    Rectangle(dc, bt.left, bt.top, bt.right + 1, bt.bottom + 1);
    const double scale = rfDeviceScaleMin(g);
    // The line width grows with the device: scales below 3 give 1, a scale of 3 gives 2 and one of
    // 6.25 gives 3.
    const int ring = scale >= 3.0 ? (static_cast<int>(scale) + 1) / 2 : 1;
    drawButtonBevel(dc, ring, &bt, insets, 7);
    // The arrow's size follows the smaller of two thirds of the button's width and nearly twice
    // its height. A button 13 by 14 gives 8 and 27, so b is 8 and the top line is 7 wide. An odd
    // width lets the triangle end in a single pixel.
    int t1 = (2 * button.cx) / 3, t2 = 2 * button.cy - 1;
    if (t1 < 3)
        t1 = 2;
    if (t2 < 3)
        t2 = 2;
    const int b = t1 < t2 ? t1 : t2;
    int line = (b & ~1) - 1;
    if (line < 3)
        line = 2;
    if (b / 2 > 0) {
        int y = bt.top + (button.cy - b / 2 + 1) / 2;
        int x1 = bt.left + (button.cx - line) / 2;
        int x2 = x1 + line;
        HPEN pen = CreatePen(PS_SOLID, ring, RGB(0, 0, 0));
        SelectObject(dc, pen);
        // Each line is shorter by ring at both ends. A top line of 7 is followed by 5, 3 and 1,
        // four lines in all, which is the b / 2 used to centre the arrow.
        while (x1 < x2) {
            MoveToEx(dc, x1, y, nullptr);
            LineTo(dc, x2, y);
            x1 += ring;
            x2 -= ring;
            y += ring;
        }
        // A pen cannot be deleted while it is selected, so a stock pen takes its place first.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    // The caller places its text by this edge, so the hand-drawn way narrows r just as the themed
    // way does.
    if (rtl)
        r->left = edge;
    else
        r->right = edge;
    // The original pen and brush are selected again before the two made here are deleted.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(fill);
    DeleteObject(face);
}

} // namespace

// Paints one cell in a fixed order: background and colours, selection highlight, border, arrow,
// then the text in what the arrow leaves. row counts from 0, as the test for a selected row adds
// 1.
void rfDrawDropDownCell(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* object, RECT* rect, int32_t row, int)
{
    RF_GOB_COLUMN* part = partOf(object);
    if (!part || !rect || !c)
        return;
    const RECT r = *rect;
    RECT outer{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    // The frame lies one pixel outside the cell, so the update region is tested against the larger
    // rectangle. A metafile has no such region to respect and gets every cell.
    if (!(g->view_flags2 & RF_VIEW2_METAFILE) && c->update_region && !RectInRegion(c->update_region, &outer))
        return;
    if (object->font)
        rfGetControlFont(g, object->font, c, 0);
    const uint32_t flags = normalised(flagsOf(g, object));
    rfSetBackground(g, &object->background, c);
    char none[1] = {0};
    // Without a scratch buffer a single byte takes its place with a size of 1, so the formatting
    // calls have room for the empty text only.
    char* text = c->scratch ? c->scratch : none;
    const size_t size = c->scratch && g->definition && g->definition->text_limit > 0 ? g->definition->text_limit : 1;
    text[0] = 0;
    if (g->view_flags & kViewNamesMode) {
        const char* name = object->name ? object->name : "";
        lstrcpynA(text, name, static_cast<int>(size));
    } else if ((flags & RF_EDIT_KIND_MASK) == RF_EDIT_DDRF) {
        rfDisplayValueOfItem(g, text, size, row, part->column);
    } else {
        rfFormatItemForDisplay(g, text, size, row, part->column);
    }
    const bool high = object->band == g->detail_band && !(g->view_flags & RF_VIEW_PRINTING) && rfOpIsSelected(g, row + 1) > 0;
    rfSetTextColor(g, high ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                           : object->color ? static_cast<uint32_t>(rfEvalNumericAttr(g, object->color)) : 0,
                   c);
    // The text of a selected row is drawn without its own background, so that it does not paint
    // over the highlight.
    if (high) {
        c->transparent = 1;
        SetBkMode(c->hdc, TRANSPARENT);
    }
    if (g->selection)
        rfSelectionHighlight(g, c, object, &r);
    if (!qw::grid::view::cellDrawService(g) && (!object->border || rfEvalNumericAttr(g, object->border) == 0))
        rfDrawBorder(g, c, object, &r, 2, nullptr);
    // The colour painted behind a hand-drawn arrow. A cell without a background of its own takes
    // the grid's, because the area has to be filled with something.
    COLORREF back;
    if (c->transparent == 1 && !high)
        back = rfResolveColor(g->background_color) & 0xFFFFFF;
    else if (high && (c->bk_color & 0x20000000u))
        back = rfResolveColor(g->background_color) & 0xFFFFFF;
    else
        back = c->bk_color & 0xFFFFFF;
    // drawArrow moves the inner edge of outer, and the text rectangle is cut to it below. For a
    // cell from 100 to 200 with a 17 wide arrow and a fixed value, outer.right becomes 183 and the
    // text ends at 182. With a permanently shown list outer stays as it is and the text ends at
    // 200.
    drawArrow(g, object, c->hdc, flags, &outer, high, back, row);
    RECT t = r;
    t.right = outer.right - 1;
    const bool rtl = (object->flags & RF_GOBF_RIGHTTOLEFT) != 0;
    if (rtl)
        t.left = outer.left + 1;
    t.left += 1;
    if (!(flags & (kAllowEdit | kShowList)))
        t.left += 1;
    const UINT format = rtl ? DT_RTLREADING | DT_NOPREFIX | DT_RIGHT : DT_NOPREFIX;
    if (c->transparent == 1) {
        SetBkMode(c->hdc, TRANSPARENT);
        DrawTextA(c->hdc, text, -1, &t, format);
    } else {
        // DrawText would colour only the ground behind the letters, so the whole text area is
        // filled first and the text is then drawn transparently over it.
        HBRUSH brush = CreateSolidBrush(c->bk_color & 0xFFFFFF);
        HGDIOBJ old = SelectObject(c->hdc, brush);
        PatBlt(c->hdc, t.left, t.top, t.right - t.left, t.bottom - t.top, PATCOPY);
        SelectObject(c->hdc, old);
        DeleteObject(brush);
        SetBkMode(c->hdc, TRANSPARENT);
        DrawTextA(c->hdc, text, -1, &t, format);
        SetBkMode(c->hdc, OPAQUE);
    }
    // Pens, brushes and colours were selected here directly, past the context's record of them.
    // The record is reset so that the next object sets its own and does not rely on stale values.
    c->transparent = -1;
    c->bk_color = static_cast<uint32_t>(-1);
    c->current_brush = nullptr;
    c->current_pen = nullptr;
}
