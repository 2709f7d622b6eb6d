/* The edit-style table of a grid: one entry per distinct edit style in use, shared by the column
 * objects that edit alike (same window styles, flags and background colour), with its in-place
 * edit window (a plain "edit" or an edit-mask "QWEDIT90" window, subclassed to rfWinProcEdit) or,
 * for check boxes and radio buttons, none. Relies on the paint side's colours and the edit-mask
 * engine's creation record. */
#include <string.h>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "values/editmask.h"

namespace {

// createEditWindow stores the entry's table index under this property name on each edit window it
// makes, so a window can be traced back to its entry.
constexpr char kPropName[] = "rfprop";
// ES_MULTILINE belongs to the base, so a plain edit is multi-line unless windowStyles takes the
// bit out again for a password edit.
constexpr uint32_t kEditBase = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | ES_MULTILINE; /* 0x46000004 */
constexpr uint32_t kMaskBase = kEditBase | ES_AUTOHSCROLL;                                  /* 0x46000084 */
constexpr uint32_t kRightToLeftEx = WS_EX_RIGHT | WS_EX_RTLREADING;                          /* 0x3000 */
// An edit window's child id is this number plus its table index, so the entry at index 3 has a
// window with id 13.
constexpr int kFirstId = 10;
constexpr uint32_t kTransparentColour = 0x20000000u;

/* Edit options and the window style bits they give. */
struct OptionBit {
    uint32_t option;
    uint32_t style;
};
// Several rows can match one flags value and their styles add up: 0x80000000 with 0x08000000 gives
// ES_UPPERCASE and ES_AUTOHSCROLL on top of kEditBase. The table holds for RF_EDIT_EDIT only,
// since the same bit means something else for another kind: 0x40000000 is lower case here,
// auto-skip in kMaskOptions and an editable list in windowStyles.
constexpr OptionBit kEditOptions[] = {
    {0x80000000u, ES_UPPERCASE}, {0x40000000u, ES_LOWERCASE}, {0x08000000u, ES_AUTOHSCROLL},
    {0x04000000u, ES_AUTOVSCROLL}, {0x02000000u, WS_HSCROLL}, {0x01000000u, WS_VSCROLL},
    {0x00200000u, ES_READONLY},
};
// Kept apart from kEditOptions because this option also has to remove style bits, which that table
// cannot express.
constexpr uint32_t kEditPassword = 0x10000000u;
// The first number is tested in the entry's flags, the second is set in the creation record's
// options; these options do not travel as window styles.
constexpr uint32_t kMaskOptions[][2] = {
    {0x40000000u, QWE_OPT_AUTOSKIP}, {0x20000000u, QWE_OPT_SPIN}, {0x10000000u, QWE_OPT_READONLY},
    {0x08000000u, QWE_OPT_CODE_TABLE},
};

// Null for a null object and for an object that is not a column, so callers test the result alone
// before they touch column fields.
RF_GOB_COLUMN* partOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

// Column numbers start at 1 and column_limit is one past the highest usable index: with a limit of
// 5, the numbers 1 to 4 are accepted. Anything else gives null, which callers have to expect.
RF_COLUMN* columnOf(RF_INSTANCE* g, RF_GOB_COLUMN* part)
{
    RF_DEFINITION* d = g->definition;
    if (!d || !d->columns || part->column < 1 || part->column >= d->column_limit)
        return nullptr;
    return &d->columns[part->column];
}

/* A grid whose plain edits get no window: drop-down children, nested and composite children,
 * label grids. */
bool noPlainEditWindow(const RF_INSTANCE* g)
{
    // Unlike ownsBrush this also looks at the presentation style, so a label grid with a window
    // can have a brush and still no plain edit window. Edit masks are not held back by this test.
    return (g->style_flags & 0x10) || (g->view_flags2 & (RF_VIEW2_NESTED_CHILD | RF_VIEW2_COMPOSITE)) ||
           g->presentation_style == RF_STYLE_LABEL || g->presentation_style == RF_STYLE_COMPOSITE;
}

// Where this is false an entry records its background colour but gets no brush.
bool ownsBrush(const RF_INSTANCE* g)
{
    return g->hwnd && !(g->style_flags & 0x10) && !(g->view_flags2 & (RF_VIEW2_NESTED_CHILD | RF_VIEW2_COMPOSITE));
}

int32_t evalFor(RF_INSTANCE* g, RF_ATTR_VALUE* attribute, int32_t absent)
{
    return attribute ? rfEvalNumericAttr(g, attribute) : absent;
}

/* The window styles of an entry for the column's flags. */
void windowStyles(RF_INSTANCE* g, RF_GOB* object, uint32_t flags, uint32_t* style, uint32_t* ex_style)
{
    // Both outputs are written on each path, because rfCreateEditControl compares them to find an
    // entry to share. Check boxes and radio buttons get style 0, so with them only the flags and
    // the background decide.
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    const int32_t alignment = evalFor(g, object->alignment, 0);
    const bool rtl = (object->flags & RF_GOBF_RIGHTTOLEFT) != 0;
    *ex_style = 0;
    if (kind == RF_EDIT_EDITMASK) {
        *style = kMaskBase;
        return;
    }
    if (kind == RF_EDIT_DDLB) {
        /* the value display, or an edit window when editing is allowed */
        *style = (flags & 0x40000000u) ? kEditBase : WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        return;
    }
    if (kind != RF_EDIT_EDIT) {
        *style = 0;
        return;
    }
    uint32_t s = kEditBase;
    for (const OptionBit& bit : kEditOptions)
        if (flags & bit.option)
            s |= bit.style;
    // Clearing 0x7 removes ES_CENTER, ES_RIGHT and ES_MULTILINE, as Windows supports ES_PASSWORD
    // on single-line edits only: 0x46000004 becomes 0x46000020. This branch is tested first, so a
    // password edit takes neither alignment nor right-to-left reading.
    if (flags & kEditPassword) {
        s = (s & ~0x7u) | ES_PASSWORD;
    } else if (rtl) {
        // Right-to-left wins over the alignment attribute: a centred column in a right-to-left
        // object is still set to the right.
        s |= ES_RIGHT;
        *ex_style = kRightToLeftEx;
    } else if (alignment == 1) {
        s |= ES_RIGHT;
    } else if (alignment == 2) {
        s |= ES_CENTER;
    }
    *style = s;
}

RF_EDIT_STYLE_TABLE* table(RF_INSTANCE* g) { return static_cast<RF_EDIT_STYLE_TABLE*>(g->edit_styles); }

/* A free entry, or a new one at the end of the grown table: its index, -1 when memory ran out. */
int newEntry(RF_INSTANCE* g)
{
    // Growing can move the table, so a pointer to an entry taken before this call must not be used
    // after it; indexes stay valid.
    RF_EDIT_STYLE_TABLE* t = table(g);
    const int count = t ? t->count : 0;
    for (int i = 0; i < count; ++i)
        if (t->entries[i].use_count == 0 && !t->entries[i].edit_hwnd)
            return i;
    // The table type is counted as having room for one entry itself, so count more make room for
    // count + 1. With a count of 2 the block holds three, and only the third is cleared.
    const size_t size = sizeof(RF_EDIT_STYLE_TABLE) + static_cast<size_t>(count) * sizeof(RF_EDIT_STYLE);
    void* grown = t ? qwstg_realc(g->stg, t, size, g->stg_pool) : qwstg_alc(g->stg, size, g->stg_pool);
    if (!grown)
        return -1;
    t = static_cast<RF_EDIT_STYLE_TABLE*>(grown);
    memset(&t->entries[count], 0, sizeof(RF_EDIT_STYLE));
    t->count = static_cast<int16_t>(count + 1);
    g->edit_styles = t;
    return count;
}

void releaseEntry(RF_INSTANCE* g, RF_EDIT_STYLE* entry)
{
    // IsWindow is asked first because Windows destroys child windows together with their parent,
    // so a stored handle may already be dead.
    if (entry->dropdown_hwnd && IsWindow(entry->dropdown_hwnd))
        DestroyWindow(entry->dropdown_hwnd);
    if (entry->dropdown_grid)
        rfDestroyDropDownGrid(entry->dropdown_grid);
    if (entry->edit_hwnd && IsWindow(entry->edit_hwnd)) {
        // DestroyWindow sends messages before it returns, so the grid's copy of the handle is
        // cleared first and code run by those messages does not find a dying window there.
        if (g->edit_hwnd == entry->edit_hwnd)
            g->edit_hwnd = nullptr;
        DestroyWindow(entry->edit_hwnd);
    }
    if (entry->back_brush)
        DeleteObject(entry->back_brush);
    if (entry->emc)
        QWE_DestroyEMC(static_cast<EMC*>(entry->emc));
    if (entry->edit_buffer)
        qwstg_fee(g->stg, entry->edit_buffer);
    // Zeroing frees the slot for newEntry and forgets the owned handles, so a later release of the
    // same slot, as rfDestroyEditStyles may do, finds nothing left to destroy. The slots are not
    // closed up, which keeps the indexes of the other columns right.
    memset(entry, 0, sizeof(*entry));
}

/* The column object's entry given up; the entry is released when nothing uses it any more. A
 * drop-down child grid replaced by another drop-down grid is set aside for the new entry. */
RF_INSTANCE* releaseColumn(RF_INSTANCE* g, RF_GOB_COLUMN* part, uint32_t new_flags)
{
    // The caller takes over the returned child grid and has to destroy it or pass it on to
    // rfCreateDropDownGrid.
    RF_INSTANCE* aside = nullptr;
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, part->edit_style_index);
    if (entry) {
        RF_DEFINITION* d = g->definition;
        // Asked before anything is released: when the column is the current one, the grid's own
        // edit state has to go together with the entry.
        const bool current = d && d->current_column >= 0 && d->tab_columns &&
                             d->current_column < d->column_object_count &&
                             partOf(d->tab_columns[d->current_column]) == part;
        // While other columns use the entry, only the count goes down; with three users the first
        // two calls leave its window and brush alone.
        if (--entry->use_count <= 0) {
            if ((entry->flags & RF_EDIT_KIND_MASK) == RF_EDIT_DDRF && (new_flags & RF_EDIT_KIND_MASK) == RF_EDIT_DDRF &&
                rfIsInstance(entry->dropdown_grid)) {
                // Taken out of the entry before releaseEntry, which would otherwise destroy the
                // child.
                aside = entry->dropdown_grid;
                entry->dropdown_grid = nullptr;
            }
            if (current && entry->edit_hwnd && (g->view_flags & RF_VIEW_EDIT_MODIFIED)) {
                /* the unsaved text is kept as the grid's pending text */
                if (char* text = rfGetEditText(g))
                    qwstg_fee(g->stg, text);
            }
            releaseEntry(g, entry);
        }
        // Done also when the entry lives on for other columns, because its window no longer stands
        // for the current column.
        if (current) {
            g->edit_style_index = -1;
            g->edit_hwnd = nullptr;
            g->edit_rect.left = g->edit_rect.top = -1;
            g->view_flags |= RF_VIEW_EDIT_HIDDEN;
        }
    }
    part->edit_style_index = -1;
    return aside;
}

HWND createEditWindow(RF_INSTANCE* g, RF_GOB* object, RF_GOB_COLUMN* part, RF_EDIT_STYLE* entry, int index)
{
    // Meant for RF_EDIT_EDIT and RF_EDIT_EDITMASK only, as any other kind would be created as a
    // mask. On success the entry's class_proc is set, but storing the returned window in edit_hwnd
    // is left to the caller.
    const uint32_t kind = entry->flags & RF_EDIT_KIND_MASK;
    HINSTANCE module = rfEngineModule() ? rfEngineModule() : GetModuleHandleA(nullptr);
    HWND window = nullptr;
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + index));
    if (kind == RF_EDIT_EDIT) {
        window = CreateWindowExA(entry->ex_style, "edit", "", entry->window_style, 0, 0, 0, 0, g->hwnd, id, module,
                                 nullptr);
    } else {
        WNDCLASSA info{};
        // The mask class has to be registered before the first mask column is made; otherwise the
        // result is null and the entry stays without a window.
        if (!GetClassInfoA(module, QWE_CLASS_NAME, &info) && !GetClassInfoA(nullptr, QWE_CLASS_NAME, &info))
            return nullptr;
        RF_COLUMN* column = columnOf(g, part);
        QWE_CREATE_RECORD record{};
        record.storage = g->stg;
        record.pool = g->stg_pool;
        const int32_t alignment = evalFor(g, object->alignment, 0);
        record.align = alignment == 1 ? QWE_ALIGN_RIGHT : alignment == 2 ? QWE_ALIGN_CENTER : 0;
        record.mask = part->edit.mask ? rfEvalStringAttr(g, part->edit.mask) : nullptr;
        record.kind = rfMaskKindOfColumn(column);
        record.spin_range = part->edit.spin_range;
        record.spin_increment = part->edit.spin_increment;
        record.code_table = column ? column->values : nullptr;
        for (const auto& bit : kMaskOptions)
            if (entry->flags & bit[0])
                record.options |= bit[1];
        window = CreateWindowExA(entry->ex_style, QWE_CLASS_NAME, "", entry->window_style, 0, 0, 0, 0, g->hwnd, id,
                                 module, &record);
    }
    if (!window)
        return nullptr;
    SetPropA(window, kPropName, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(index)));
    // The window's own procedure must be read before it is replaced; read afterwards it would be
    // rfWinProcEdit itself.
    entry->class_proc = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(rfWinProcEdit));
    return window;
}

} // namespace

// A missing column counts as character, and a type without a case ends up as a string too, so the
// null of columnOf can be passed straight in. Four numeric types share one mask kind, while
// decimal has its own.
int rfMaskKindOfColumn(const RF_COLUMN* column)
{
    switch (column ? static_cast<int>(column->coltype) : static_cast<int>(RF_COLTYPE_CHAR)) {
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG: return QWE_KIND_NUMBER;
    case RF_COLTYPE_DATE: return QWE_KIND_DATE;
    case RF_COLTYPE_TIME: return QWE_KIND_TIME;
    case RF_COLTYPE_DATETIME: return QWE_KIND_DATETIME;
    case RF_COLTYPE_DECIMAL: return QWE_KIND_DECIMAL;
    default: return QWE_KIND_STRING;
    }
}

// Mode and flag bit are tested on the raw value, before rfResolveColor. A column with mode 1, or
// with 0x20000000 set in its colour, takes the grid's background and can therefore share an entry
// with a column that names that colour.
COLORREF rfEditBackColor(RF_INSTANCE* g, RF_GOB* object)
{
    const int32_t mode = object->background.mode ? rfEvalNumericAttr(g, object->background.mode) : 0;
    uint32_t back = object->background.color ? static_cast<uint32_t>(rfEvalNumericAttr(g, object->background.color))
                                             : g->background_color;
    if (mode == 1 || (back & kTransparentColour))
        back = g->background_color;
    return rfResolveColor(back);
}

// The entry keeps ownership of the brush: callers must not delete it, and must not hold it past a
// call with another colour, which deletes it. A new colour also changes back_color, one of the
// values by which rfCreateEditControl picks an entry to share.
HBRUSH rfEditStyleBrush(RF_INSTANCE* g, RF_EDIT_STYLE* entry, COLORREF background)
{
    if (!entry || !ownsBrush(g))
        return nullptr;
    if (entry->back_brush && entry->back_color == background)
        return entry->back_brush;
    if (entry->back_brush)
        DeleteObject(entry->back_brush);
    entry->back_brush = CreateSolidBrush(background);
    entry->back_color = background;
    return entry->back_brush;
}

// Can be called again for a column that already has a style: the old entry is given up first, so
// its slot may be reused at once for the new one.
void rfCreateEditControl(RF_INSTANCE* g, RF_GOB* object)
{
    RF_GOB_COLUMN* part = partOf(object);
    if (!part)
        return;
    /* 1. the flags */
    uint32_t flags = part->edit_flags;
    // Zero flags mean that no style was chosen: a column with a non-empty value list gets the
    // default for lists, any other a plain edit.
    if (!flags) {
        RF_COLUMN* column = columnOf(g, part);
        flags = column && column->values && column->values[0] ? RF_EDIT_DEFAULT_WITH_VALUES : RF_EDIT_EDIT;
    }
    /* 2. a replaced style gives its entry up */
    RF_INSTANCE* old_child = part->edit_style_index >= 0 ? releaseColumn(g, part, flags) : nullptr;
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    if (!kind) {
        rfDestroyDropDownGrid(old_child);
        return;
    }
    const bool dropdown = kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF;
    uint32_t style = 0, ex_style = 0;
    windowStyles(g, object, flags, &style, &ex_style);
    const COLORREF back = rfEditBackColor(g, object);
    /* 3. a shared entry: only plain edits, check boxes and radio buttons share (an edit mask
     * keeps its own mask and kind, a drop-down its own list or child grid) */
    const bool shares = kind == RF_EDIT_EDIT || kind == RF_EDIT_CHECKBOX || kind == RF_EDIT_RADIOBUTTONS;
    // The early return in this search loses no child grid: releaseColumn sets one aside only when
    // the new kind is RF_EDIT_DDRF, and that kind does not share.
    if (RF_EDIT_STYLE_TABLE* t = shares ? table(g) : nullptr) {
        for (int i = 0; i < t->count; ++i) {
            RF_EDIT_STYLE& e = t->entries[i];
            if (e.use_count > 0 && e.window_style == style && e.ex_style == ex_style && e.flags == flags &&
                e.back_color == back) {
                ++e.use_count;
                part->edit_style_index = static_cast<int16_t>(i);
                /* an entry made before the grid had its window gets the window now */
                if (!e.edit_hwnd && g->hwnd && kind == RF_EDIT_EDIT && !noPlainEditWindow(g)) {
                    e.edit_hwnd = createEditWindow(g, object, part, &e, i);
                    if (e.edit_hwnd)
                        ShowWindow(e.edit_hwnd, SW_HIDE);
                }
                return;
            }
        }
    }
    /* 4. a new entry */
    const int index = newEntry(g);
    if (index < 0) {
        rfDestroyDropDownGrid(old_child);
        return;
    }
    // Looked up by index after newEntry, since the table may have moved.
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, index);
    entry->window_style = style;
    entry->ex_style = ex_style;
    entry->flags = flags;
    entry->back_color = back;
    entry->use_count = 1;
    entry->dropdown_percent = dropdown ? part->edit.percent_width : 0;
    if (ownsBrush(g))
        entry->back_brush = CreateSolidBrush(back);
    part->edit_style_index = static_cast<int16_t>(index);
    /* 5. its window */
    const bool windowed = g->hwnd != nullptr;
    if (kind == RF_EDIT_EDIT && windowed && !noPlainEditWindow(g)) {
        entry->edit_hwnd = createEditWindow(g, object, part, entry, index);
    } else if (kind == RF_EDIT_EDITMASK) {
        if (windowed) {
            entry->edit_hwnd = createEditWindow(g, object, part, entry, index);
        } else {
            // Without a grid window the mask engine gets a record made from storage, mask and kind
            // alone; alignment, spin values, code table and options stay zero. The entry owns the
            // result, and releaseEntry ends it.
            RF_COLUMN* column = columnOf(g, part);
            QWE_CREATE_RECORD record{};
            record.storage = g->stg;
            record.pool = g->stg_pool;
            record.mask = part->edit.mask ? rfEvalStringAttr(g, part->edit.mask) : nullptr;
            record.kind = rfMaskKindOfColumn(column);
            entry->emc = QWE_CreateEMC_NoWinHandle(&record);
        }
    }
    if (kind == RF_EDIT_DDLB && windowed)
        rfCreateDropDownList(g, object, entry, index);
    if (kind == RF_EDIT_DDRF)
        rfCreateDropDownGrid(g, object, entry, index, old_child);
    else
        rfDestroyDropDownGrid(old_child);
    if (entry->edit_hwnd)
        ShowWindow(entry->edit_hwnd, SW_HIDE);
    /* the current column's window follows */
    if (RF_GOB* current = rfCurrentColumnObject(g))
        if (current == object) {
            g->edit_style_index = static_cast<int16_t>(index);
            g->edit_hwnd = entry->edit_hwnd;
        }
}

// Releases every entry whatever its use count. The columns' edit_style_index values are not reset
// here and refer to nothing afterwards.
void rfDestroyEditStyles(RF_INSTANCE* g)
{
    RF_EDIT_STYLE_TABLE* t = table(g);
    if (!t)
        return;
    for (int i = 0; i < t->count; ++i)
        releaseEntry(g, &t->entries[i]);
    qwstg_fee(g->stg, t);
    g->edit_styles = nullptr;
    g->edit_hwnd = nullptr;
    g->edit_style_index = -1;
}
