/* The rich-text presentation's side of the rich-text control library: the window procedure of
 * class QWRTC80RF (the library's procedure from its control record), and the rfrte_* entries the
 * library calls to describe the input fields, read, store and format items, insert and delete
 * rows, raise notifications and exchange the print settings. A notification during which the grid
 * is torn down writes 1 into the first word of the save area the library recorded with
 * rfrte_terminate_check and answers 0: the library reads that word after the call.
 * Relies on the rows' items, notifications and retrieve, the evaluator's display texts and the
 * presentation's teardown. */
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/data/item_text.h"
#include "grid/view/paint/cells.h"
#include "grid/view/view.h"
#include "values/values.h"
#include "values/formats.h"

namespace qw::grid::view {
namespace {

// Connects the rich-text control library to the grid behind a window, in both directions: window
// messages go out to the library's procedure, and the library calls back in through exported
// entries. An entry that takes a window first looks up its grid. State shared between calls lives
// on the grid: the event words and the object reference a notification carries, and the save area
// in the rich-text settings. Notification words therefore have to be set before the notification
// is raised, and rfrte_terminate_save undoes an earlier rfrte_terminate_check.
constexpr char kProperty[] = "RTC";
// A byte offset into the library's own record. It is not a multiple of 4, which is why recordWord
// copies the value out instead of reading through a cast pointer.
constexpr size_t kProcedureOffset = 390;
constexpr size_t kHorizontalBarOffset = 116;
constexpr size_t kVerticalBarOffset = 120;
constexpr int kNotifyInputField = 256;
constexpr uint32_t kMaskInputField = 0x00200000u; /* event_mask[0]: the host wants notification 256 */
// These have to keep the values of the RF_RTE_* flags in richtext.h, since they go into the same
// flags field; fixed width is 0x80 in both.
constexpr uint16_t kInfoVisible = 0x20, kInfoAligned = 0x01, kInfoMultiline = 0x100, kInfoLineRemove = 0x40,
                   kInfoFixedWidth = 0x80, kInfoTabStop = 0x04;
constexpr uint32_t kPrintingIntoDc = 0x40u;       /* view_flags */
constexpr uint32_t kPrintCollate = 0x00080000u;   /* view_flags2 */
constexpr uint32_t kPrintPrompt = 0x10000000u;
constexpr uint32_t kNoPrintDialogs = 0x00000080u;

/* The library's control record of a window, or null. */
const unsigned char* controlRecord(HWND window)
{
    // The window property is a global memory handle whose first word points to the record. A
    // missing property, a failed lock or a null first word all end in null.
    HGLOBAL block = GetPropA(window, kProperty);
    void** words = block ? static_cast<void**>(GlobalLock(block)) : nullptr;
    const unsigned char* record = words ? static_cast<const unsigned char*>(words[0]) : nullptr;
    if (words)
        GlobalUnlock(block);
    return record;
}

template <class T>
T recordWord(const unsigned char* record, size_t offset)
{
    T value;
    memcpy(&value, record + offset, sizeof value);
    return value;
}

/* The library by full path from the runtime's folder. */
HMODULE loadLibrary() { return os_open_companion("qwrtc90.dll"); }

RF_INSTANCE* gridOf(HWND window) { return rfInstanceFromWindow(window); }

bool tagged(const RF_INSTANCE* g) { return g && memcmp(g->tag, RF_INSTANCE_TAG, RF_INSTANCE_TAG_SIZE) == 0; }

// The copy comes from the grid's storage and belongs to the caller; a null text stays null and
// does not become an empty one.
char* copyText(RF_INSTANCE* g, const char* text) { return text ? qwstg_strdup(g->stg, text, g->stg_pool) : nullptr; }

/* The object's format text as a copy, or null when it has none. */
char* formatCopy(RF_INSTANCE* g, RF_GOB* o)
{
    if (!o->format)
        return nullptr;
    // A dynamic format is an expression node behind the same pointer, so its text has to be
    // evaluated; only a fixed one has a text field to read.
    const char* text = o->format->dynamic ? rfFormatKeywordValue(g, reinterpret_cast<RF_EXPR_NODE*>(o->format))
                                          : o->format->text;
    return copyText(g, text);
}

// An absent attribute leaves its flag clear, so an object without a visible attribute is described
// as not visible.
uint16_t commonFlags(RF_INSTANCE* g, RF_GOB* o)
{
    uint16_t flags = 0;
    if (o->visible && rfAttrForRow(g, o->visible) != 0)
        flags |= kInfoVisible;
    if (o->alignment && rfAttrForRow(g, o->alignment) != 0)
        flags |= kInfoAligned;
    return flags;
}

RF_GOB* inList(RF_GOB* list, int column)
{
    for (RF_GOB* o = list; o; o = o->next)
        if (o->kind == RF_KIND_COLUMN && o->part && static_cast<RF_GOB_COLUMN*>(o->part)->column == column)
            return o;
    return nullptr;
}

bool tabStop(const RF_GOB* o)
{
    return o && o->kind == RF_KIND_COLUMN && o->part && static_cast<RF_GOB_COLUMN*>(o->part)->tab_sequence != RF_TAB_NONE;
}

RF_RICHTEXT_SETTINGS* settingsOf(RF_INSTANCE* g) { return g ? g->richtext_settings : nullptr; }

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;
using qw::grid::data::withErrorFrame;

// WM_CREATE finds the procedure by its exported name; later messages read it from the control
// record each time. An exception ends here as the answer 0, because it must not pass through the
// system's window dispatch.
QW_EXTERN_C LRESULT QWAPI rfrte_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_CREATE) {
            HMODULE library = loadLibrary();
            if (!library)
                return -1;
            LRESULT answer = 0;
            WNDPROC procedure = nullptr;
            if (FARPROC entry = GetProcAddress(library, "RTC_WndProc"))
                memcpy(&procedure, &entry, sizeof procedure);
            if (procedure)
                answer = CallWindowProcA(procedure, window, message, wparam, lparam);
            FreeLibrary(library); /* the grid keeps its own load of the library */
            // Answering -1 to WM_CREATE makes window creation fail, so that is passed on; any
            // other answer becomes 0, as does a library without the export.
            return answer == -1 ? -1 : 0;
        }
        const unsigned char* record = controlRecord(window);
        WNDPROC procedure = record ? recordWord<WNDPROC>(record, kProcedureOffset) : nullptr;
        if (message == WM_DESTROY) {
            // The library goes first, while the window still leads to a grid, because its
            // procedure can call entries here that look the grid up.
            if (procedure)
                CallWindowProcA(procedure, window, message, wparam, lparam);
            if (RF_INSTANCE* inst = gridOf(window))
                rfOnDestroy(inst);
            return DefWindowProcA(window, message, wparam, lparam);
        }
        if (!procedure)
            return DefWindowProcA(window, message, wparam, lparam);
        return CallWindowProcA(procedure, window, message, wparam, lparam);
    } catch (...) {
        return 0;
    }
}

LONG rfRichTextWindowStyle(HWND window)
{
    LONG style = GetWindowLongA(window, GWL_STYLE);
    RF_INSTANCE* g = gridOf(window);
    if (!g || g->presentation_style != RF_STYLE_RICHTEXT)
        return style;
    if (const unsigned char* record = controlRecord(window)) {
        if (recordWord<int32_t>(record, kHorizontalBarOffset))
            style |= WS_HSCROLL;
        if (recordWord<int32_t>(record, kVerticalBarOffset))
            style |= WS_VSCROLL;
    }
    return style;
}

RF_GOB* rfRichTextFindObject(RF_INSTANCE* g, const char* name)
{
    RF_RICHTEXT_SETTINGS* s = settingsOf(g);
    if (!s || !name)
        return nullptr;
    // The order of the lists decides when a computed field and a column share a name. The
    // comparison is exact, including case.
    for (RF_GOB* list : {s->compute_fields, s->column_fields})
        for (RF_GOB* o = list; o; o = o->next)
            if (o->name && strcmp(o->name, name) == 0)
                return o;
    return nullptr;
}

QW_EXTERN_C_BEGIN

long QWAPI rfrte_column(HWND window, RF_GOB* o, RF_RTE_COLUMN_INFO* info)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g || !o || !info)
        return 0;
    info->name = o->name;
    uint16_t flags = commonFlags(g, o);
    // A visible, unaligned column that is multi-line, has no width autosize and has a tab place
    // gets 0x20 + 0x100 + 0x80 + 0x04 = 0x1A4. Without a part only the common flags are given.
    if (auto* p = static_cast<RF_GOB_COLUMN*>(o->part)) {
        if (p->column_options & RF_COLOPT_MULTILINE)
            flags |= kInfoMultiline;
        if (p->column_options & RF_COLOPT_LINEREMOVE)
            flags |= kInfoLineRemove;
        if (!(p->column_options & RF_COLOPT_WIDTH_AUTOSIZE))
            flags |= kInfoFixedWidth;
        if (p->tab_sequence != RF_TAB_NONE)
            flags |= kInfoTabStop;
    }
    info->flags = flags;
    info->width = static_cast<int16_t>(rfAttrForRow(g, o->width));
    info->object = o;
    // Without a format text the field keeps what the caller had in it, so the caller has to set it
    // beforehand. A text given here is a fresh copy, while the name above is the grid's own
    // pointer.
    if (char* format = formatCopy(g, o))
        info->format = format;
    return 1;
}

long QWAPI rfrte_compute(HWND window, RF_GOB* o, RF_RTE_COMPUTE_INFO* info)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g || !o || !info)
        return 0;
    info->name = o->name;
    auto* p = static_cast<RF_GOB_COMPUTE*>(o->part);
    info->expression = p && p->expression ? reinterpret_cast<RF_EXPR_ROOT*>(p->expression)->text : nullptr;
    info->flags = static_cast<uint16_t>(commonFlags(g, o) | kInfoFixedWidth);
    info->width = static_cast<int16_t>(rfAttrForRow(g, o->width));
    info->object = o;
    if (char* format = formatCopy(g, o))
        info->format = format;
    return 1;
}

RF_GOB* QWAPI rfrte_next_column(RF_GOB* o) { return o ? o->next : nullptr; }

char* QWAPI rfrte_column_name(RF_GOB* list, long column)
{
    RF_GOB* o = inList(list, static_cast<int>(column));
    return o ? o->name : nullptr;
}

long QWAPI rfrte_column_updateable(RF_GOB* list, long column)
{
    // This does not stop at the first match as inList does: a column may stand in the list several
    // times, and one place with a tab stop is enough.
    for (RF_GOB* o = list; o; o = o->next)
        if (o->kind == RF_KIND_COLUMN && o->part && static_cast<RF_GOB_COLUMN*>(o->part)->column == column && tabStop(o))
            return 1;
    return 0;
}

long QWAPI rfrte_check_gobcol_update(RF_GOB* o) { return tabStop(o) ? 1 : 0; }

long QWAPI rfrte_check_tblcol_compute(HWND window, long column)
{
    RF_INSTANCE* g = gridOf(window);
    RF_DEFINITION* d = g ? g->definition : nullptr;
    // Columns count from 1 and the limit is exclusive: with a limit of 4, columns 1 to 3 pass,
    // while 0 and 4 answer 0.
    if (!d || column < 1 || column >= d->column_limit)
        return 0;
    return d->columns[column].compute ? 1 : 0;
}

char* QWAPI rfrte_get_initial_value(HWND window, long column)
{
    RF_INSTANCE* g = gridOf(window);
    RF_DEFINITION* d = g ? g->definition : nullptr;
    if (!d || column < 1 || column >= d->column_limit)
        return nullptr;
    return d->columns[column].initial;
}

char* QWAPI rfrte_format_column(HWND window, const void* mask, long column, long row, long* result)
{
    RF_INSTANCE* g = gridOf(window);
    RF_DEFINITION* d = g ? g->definition : nullptr;
    if (!d)
        return nullptr;
    // At least one byte, so that the terminator written below fits even with a text limit of 0.
    const int size = d->text_limit > 0 ? d->text_limit : 1;
    auto* out = static_cast<char*>(qwstg_alc(g->stg, static_cast<size_t>(size), g->stg_pool));
    if (!out)
        return nullptr;
    out[0] = 0;
    const RF_BUFFER& primary = d->buffers[RF_PRIMARY];
    // An item outside the data gives an empty text and leaves *result unwritten.
    if (column < 1 || column >= d->column_limit || row < 0 || row >= primary.count || !primary.rows[row])
        return out;
    const int mode = d->storage_mode;
    void* v = rfItemValueFetch(g, static_cast<int>(column), mode, primary.rows[row]->items[column]);
    // The formatter is called for a null item too. It gets the null flag with a zero, or for texts
    // and dates a null pointer, in place of the value.
    const int null = v ? 0 : 1;
    long answer = 0;
    switch (d->columns[column].coltype) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        answer = shformatString(out, size, mask, static_cast<const char*>(v), null);
        break;
    case RF_COLTYPE_NUMBER:
        answer = shformatDouble(out, size, mask, v ? *static_cast<const double*>(v) : 0.0, null);
        break;
    case RF_COLTYPE_LONG:
        answer = shformatDouble(out, size, mask, v ? *static_cast<const int32_t*>(v) : 0.0, null);
        break;
    case RF_COLTYPE_ULONG:
        answer = shformatDouble(out, size, mask, v ? *static_cast<const uint32_t*>(v) : 0.0, null);
        break;
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME:
        answer = shformatDateTime(out, size, mask, static_cast<const PSH_TIME*>(v), null);
        break;
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC zero;
        answer = shformatDecimal(out, size, mask, v ? static_cast<const PSH_DEC*>(v) : ZeroDecimal(&zero), null);
        break;
    }
    case RF_COLTYPE_REAL: {
        float none = 0;
        answer = shformatReal(out, size, mask, v ? static_cast<const float*>(v) : &none, null);
        break;
    }
    default:
        break; /* blobs and unknown kinds: an empty text */
    }
    if (v)
        rfItemValueRelease(g, static_cast<int>(column), mode, v);
    if (result)
        *result = answer;
    return out;
}

char* QWAPI rfrte_expr_compute(HWND window, RF_GOB* o, long row)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g || !o)
        return nullptr;
    try {
        // The row set for the evaluator stays set after the call.
        g->eval_row = row;
        long result = 0;
        return rfFormatValue(g, o, &result);
    } catch (...) {
        return nullptr;
    }
}

// Converts the text, lets the host judge it, and stores the value only when the host answers 0 or
// is not asked. Row 3 is stored at index 2, while the event still reports 3.
long QWAPI rfrte_update_inputfield(HWND window, long row, long column, const char* text, RF_GOB* list, long notify,
                                   long new_row)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g || row < 1)
        return 0;
    // Taken before anything runs, since the settings that hold the pointer cannot be read once a
    // handler has destroyed the grid.
    int32_t* area = settingsOf(g) ? settingsOf(g)->save_area : nullptr;
    long answer = 0;
    const long framed = withErrorFrame(g, [&]() -> long {
        // A new row's item is first stored without a value, so that it holds none if the host
        // turns the text down.
        if (new_row)
            rfRowStoreItem(g, row - 1, static_cast<int>(column), nullptr);
        char* copy = copyText(g, text ? text : "");
        int valid = 1;
        RF_GOB* object = inList(list, static_cast<int>(column));
        void* value = rfTextToItemValue(g, copy, row - 1, static_cast<int>(column), object, &valid, 0);
        qwstg_fee(g->stg, copy);
        long host = 0;
        // The host is asked only if the caller wants it, the column has an object in the list and
        // the mask has the bit; otherwise host stays 0.
        if (notify && object && (g->event_mask[0] & kMaskInputField)) {
            g->event_args[0] = static_cast<uint32_t>(row);
            g->pending_ref = rfObjectVmInstance(g, object);
            g->event_args[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g->pending_ref));
            // The caller's text, because the copy has been freed by now.
            g->event_args[2] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
            host = rfNotifyAfterEvent(g, kNotifyInputField);
            // The handler may have destroyed the grid. Throwing leaves the lambda before the store
            // below could touch it.
            if (!rfGridAlive(g, window))
                throw qw::grid::data::GridGone{g, kNotifyInputField};
        }
        if (host == 0) {
            if (value)
                rfRowStoreItem(g, row - 1, static_cast<int>(column), value);
            answer = valid;
        } else {
            answer = host == 1 ? 0 : 1;
        }
        return 0;
    });
    // A result of -1 alone does not prove that the grid is gone, so the instance is checked too.
    if (framed == -1 && !rfIsInstance(g)) {
        if (area)
            *area = 1;
        return 0;
    }
    return answer;
}

long QWAPI rfrte_insert_row(HWND window, long row)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g)
        return -5;
    try {
        RF_INSTANCE* owner = rfDataOwner(g);
        // When the rows belong to another grid the insert is made there, and the requested row is
        // answered whatever the owner's operation returned.
        if (owner && owner != g) {
            rfOpInsertRow(owner, row);
            return row;
        }
        return rfInsertRow(g, row);
    } catch (...) {
        return -5;
    }
}

long QWAPI rfrte_delete_row(HWND window, long row)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g)
        return 0;
    try {
        RF_INSTANCE* owner = rfDataOwner(g);
        // The owner's operation gets the row as the library counts it, the local delete a 0-based
        // one: row 3 becomes index 2. An exception is swallowed, so the answer 1 only says that
        // there was a grid.
        if (owner && owner != g)
            rfOpDeleteRow(owner, row);
        else
            rfRowDelete(g, row - 1, 0);
    } catch (...) {
    }
    return 1;
}

long QWAPI rfrte_retrieve_as_required(HWND window)
{
    RF_INSTANCE* g = gridOf(window);
    return g && g->definition && (g->definition->retrieve_flags & RF_RETRIEVE_AS_NEEDED) ? 1 : 0;
}

long QWAPI rfrte_retrieve_pending(HWND window)
{
    RF_INSTANCE* g = gridOf(window);
    constexpr uint32_t kCursorOpen = 0x04000000u;
    // Nothing is fetched unless the cursor bit is set. An answer of 1 means that a fetch was
    // attempted, not that rows arrived.
    if (!g || !g->definition || !(g->definition->retrieve_flags & kCursorOpen))
        return 0;
    try {
        rfRetrieveMore(g, 0);
    } catch (...) {
    }
    return 1;
}

long QWAPI rfrte_notify(HWND window, long code)
{
    RF_INSTANCE* g = gridOf(window);
    if (!tagged(g))
        return 0;
    int32_t* area = settingsOf(g) ? settingsOf(g)->save_area : nullptr;
    long answer = 0;
    const long framed = withErrorFrame(g, [&]() -> long {
        // The host's answer is kept apart from the lambda's own 0, so that a host answering -1 is
        // not taken for a failed frame.
        answer = rfNotifyAfterEvent(g, static_cast<int>(code));
        if (!rfGridAlive(g, window))
            throw qw::grid::data::GridGone{g, static_cast<int>(code)};
        return 0;
    });
    if (framed == -1 && !rfIsInstance(g)) {
        if (area)
            *area = 1; /* the grid died during the notification */
        return 0;
    }
    return answer;
}

long QWAPI rfrte_set_notifyarg(HWND window, long index, long value)
{
    RF_INSTANCE* g = gridOf(window);
    if (!tagged(g) || index < 0 || index > 5)
        return 0;
    g->event_args[index] = static_cast<uint32_t>(value);
    return 1;
}

long QWAPI rfrte_set_notifyarg_rfo(HWND window, long index, RF_GOB* list, long column)
{
    RF_INSTANCE* g = gridOf(window);
    if (!tagged(g) || index < 0 || index > 5)
        return 0;
    // A column that is not in the list leaves the word as it was and still answers 1. There is one
    // pending_ref, so the last call decides it, while each index keeps its own word.
    if (RF_GOB* o = inList(list, static_cast<int>(column))) {
        g->pending_ref = rfObjectVmInstance(g, o);
        g->event_args[index] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g->pending_ref));
    }
    return 1;
}

long QWAPI rfrte_terminate_check(HWND window, int32_t* save_area)
{
    RF_RICHTEXT_SETTINGS* s = settingsOf(gridOf(window));
    if (s) {
        // One earlier area is kept: after A and then B are recorded, B is current and A is
        // previous. The word is cleared so that a 1 found later stands for a grid that ended.
        s->previous_save_area = s->save_area;
        s->save_area = save_area;
        if (save_area)
            *save_area = 0;
    }
    return 0;
}

long QWAPI rfrte_terminate_save(HWND window, int32_t*)
{
    RF_RICHTEXT_SETTINGS* s = settingsOf(gridOf(window));
    if (s) {
        // With A previous and B current, A becomes current again and the previous slot is emptied;
        // a second call in a row leaves no area recorded.
        s->save_area = s->previous_save_area;
        s->previous_save_area = nullptr;
    }
    return 0;
}

long QWAPI rfrte_print_info(HWND window, RF_RTE_PRINT_INFO* info)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g || !info)
        return 0;
    // The four texts are the grid's own, not copies. rfrte_print_info_set frees the document name
    // and rfrte_print_cleanup the device and port, so the pointers must not be used after those
    // calls.
    info->page_range = g->page_range_text;
    info->document_name = g->print_document_name;
    info->device = g->printer_device;
    info->port = g->printer_port;
    info->margin_left = g->print_margin_left;
    info->margin_right = g->print_margin_right;
    info->margin_top = g->print_margin_top;
    info->margin_bottom = g->print_margin_bottom;
    info->copies = g->print_copies;
    info->range_include = g->page_range_include;
    info->paper_size = g->print_paper_size;
    info->paper_source = g->print_paper_source;
    info->orientation = g->print_orientation;
    info->collate = (g->view_flags2 & kPrintCollate) ? 1 : 0;
    info->printing_into_dc = (g->view_flags & kPrintingIntoDc) ? 1 : 0;
    info->prompt = (g->view_flags2 & kPrintPrompt) ? 1 : 0;
    info->no_dialogs = (g->view_flags2 & kNoPrintDialogs) ? 1 : 0;
    return 1;
}

// Takes back only orientation, paper size and source, prompt and document name. The other fields
// are ignored; margins have an entry of their own.
long QWAPI rfrte_print_info_set(HWND window, const RF_RTE_PRINT_INFO* info)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g || !info)
        return 0;
    g->print_orientation = info->orientation;
    g->print_paper_size = info->paper_size;
    g->print_paper_source = info->paper_source;
    if (info->prompt)
        g->view_flags2 |= kPrintPrompt;
    else
        g->view_flags2 &= ~kPrintPrompt;
    // The new name is copied before the old one is freed, because the record may still carry the
    // grid's own pointer from rfrte_print_info. If the copy fails the old name stays; a null name
    // clears it.
    char* name = copyText(g, info->document_name);
    if (name || !info->document_name) {
        qwstg_fee(g->stg, g->print_document_name);
        g->print_document_name = name;
    }
    return 1;
}

long QWAPI rfrte_print_info_set_margins(HWND window, long left, long right, long top, long bottom)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g)
        return 0;
    g->print_margin_left = left;
    g->print_margin_right = right;
    g->print_margin_top = top;
    g->print_margin_bottom = bottom;
    return 1;
}

long QWAPI rfrte_print_preview_set(HWND window, long on)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g)
        return 0;
    if (on)
        g->view_flags |= RF_VIEW_PRINT_PREVIEW;
    else
        g->view_flags &= ~RF_VIEW_PRINT_PREVIEW;
    return 1;
}

long QWAPI rfrte_printingmore_off(HWND window)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g)
        return 0;
    g->view_flags &= ~kPrintingIntoDc;
    return 1;
}

long QWAPI rfrte_print_cleanup(HWND window)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g)
        return 0;
    rfFreeBrushCache(g, 0);
    qwstg_fee(g->stg, g->print_time);
    g->print_time = nullptr;
    // Each pointer is set to null after it is freed, so that a later rfrte_print_info gives out
    // null and not freed memory.
    for (char** text : {&g->printer_driver, &g->printer_device, &g->printer_port}) {
        qwstg_fee(g->stg, *text);
        *text = nullptr;
    }
    return 1;
}

long QWAPI rfrte_set_units(HWND window, long measure)
{
    RF_INSTANCE* g = gridOf(window);
    if (!g)
        return 0;
    g->units = measure == 1000 ? 2 : 3;
    return 1;
}

QW_EXTERN_C_END
