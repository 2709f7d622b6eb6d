/* OLE objects of a definition (kind 12): the one control each object owns, made from the object's
 * stored data and fed with the rows of its range when it is drawn; its opening on double-click;
 * the grid's in-place activation record shared with the host, with the deactivation, activation,
 * resize and hit-test entries; the reset after data changes; the control layer's notification
 * callback; the temporary compound file of a nested data store. Relies on qwcore's control entries
 * (ole/ole.h), the rows (grid/data) and the paint half of this folder. */
#include <string.h>
#include <wchar.h>

#include <new>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "ole/ole.h"

namespace {

constexpr char kContainerName[] = "Rowframe";
constexpr int16_t kSendFailed = -8;

// Null for no object and for other kinds, so that calls can be chained:
// firstControl(oleOf(ip->active_object)) is simply null when nothing is active.
RF_GOB_OLE* oleOf(RF_GOB* o) { return o && o->kind == RF_KIND_OLE ? static_cast<RF_GOB_OLE*>(o->part) : nullptr; }

RF_OLE_CONTROL_ENTRY* firstEntry(RF_GOB_OLE* part)
{
    // The array has one slot. An entry may exist without a control, as it does after an empty
    // range, when it only keeps the rectangle.
    return part && part->controls ? static_cast<RF_OLE_CONTROL_ENTRY*>(part->controls[0]) : nullptr;
}

void* firstControl(RF_GOB_OLE* part)
{
    RF_OLE_CONTROL_ENTRY* e = firstEntry(part);
    return e ? e->control : nullptr;
}

RF_OLE_INPLACE* inplaceOf(RF_INSTANCE* g) { return g ? static_cast<RF_OLE_INPLACE*>(g->ole_inplace) : nullptr; }

RF_OLE_INPLACE* ensureInplace(RF_INSTANCE* g)
{
    // Made on first use and zeroed, so no object is active in a new record. It stays null when
    // memory runs out, and callers must test for that.
    if (!g->ole_inplace) {
        g->ole_inplace = qwstg_alc(g->stg, sizeof(RF_OLE_INPLACE), g->stg_pool);
        if (g->ole_inplace)
            memset(g->ole_inplace, 0, sizeof(RF_OLE_INPLACE));
    }
    return inplaceOf(g);
}

RF_INSTANCE* gridOfWindow(HWND window)
{
    // The handle comes from the host and may be of a closed or foreign window, so the pointer kept
    // in its window bytes is used only if rfIsInstance accepts it.
    if (!window || !IsWindow(window))
        return nullptr;
    auto* g = reinterpret_cast<RF_INSTANCE*>(GetWindowLongA(window, 0));
    return rfIsInstance(g) ? g : nullptr;
}

/* The session word the control keeps as its host value: the third word of the session record. */
void* sessionWord(obthis* session) { return session ? reinterpret_cast<void**>(session)[2] : nullptr; }

/* Repaint of an object's notifications: not while the object is being drawn. */
void repaintObject(RF_INSTANCE* g, RF_GOB_OLE* part)
{
    // An invalidation raised by the drawing itself would bring another paint, and that one the
    // same notifications again.
    if (g->hwnd && IsWindowVisible(g->hwnd) && !(part->ole_flags & RF_OLEF_DRAWING))
        rfInvalidate(g, nullptr, 1);
}

/* A rectangle of the grid window mapped to the parent's client coordinates. */
void toParent(RF_INSTANCE* g, RECT* r)
{
    HWND parent = GetParent(g->hwnd);
    // A RECT is handed over as its two corner points, hence the count of 2.
    MapWindowPoints(g->hwnd, parent, reinterpret_cast<POINT*>(r), 2);
}

bool mapsRects(RF_INSTANCE* g, RF_GOB* o, RF_GOB_OLE* part)
{
    // Mapping applies only to an object sized to the display, while one is in-place active, and
    // not for an OCX. In the other cases rectangles stay in the grid's own coordinates.
    if (!(o->flags & RF_GOBF_SIZETODISPLAY) || !(g->view_flags2 & RF_VIEW2_OLE_INPLACE))
        return false;
    int ocx = 0;
    QWROI_ControlGetIsOCX(firstControl(part), &ocx);
    return ocx == 0;
}

void objectRectangle(RF_INSTANCE* g, RF_GOB* o, RF_GOB_OLE* part, RECT* out)
{
    // The rectangle is the one stored at the last draw; without an entry it is empty.
    RF_OLE_CONTROL_ENTRY* e = firstEntry(part);
    *out = e ? e->rect : RECT{};
    if (mapsRects(g, o, part))
        toParent(g, out);
}

void clipRectangle(RF_INSTANCE* g, RF_GOB* o, RF_GOB_OLE* part, RECT* out)
{
    GetClientRect(GetParent(g->hwnd), out);
    // One pixel less on each side: a parent area of 400 by 300 becomes 1, 1, 399, 299.
    if (mapsRects(g, o, part))
        InflateRect(out, -1, -1);
}

/* The room for border space asked by an in-place object (four widths); 1 when refused. */
int borderSpace(RF_INSTANCE* g, RF_OLE_INPLACE* ip, const RECT& widths, void* control)
{
    HWND frame = rfOleInPlaceWindow(g);
    RECT client{};
    GetClientRect(frame, &client);
    // Outside an MDI frame nothing is moved: the space is granted only if the gaps around the grid
    // already hold it. With the grid 30 pixels below the frame's top, a top width of 28 is
    // accepted and 32 refused.
    if (!ip->in_mdi_frame) {
        RECT grid{};
        GetWindowRect(g->hwnd, &grid);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&grid), 2);
        if (grid.top - client.top < widths.top || grid.left - client.left < widths.left ||
            client.right - grid.right < widths.right || client.bottom - grid.bottom < widths.bottom)
            return 1;
        return 0;
    }
    if (ip->frame_child) {
        int ocx = 0;
        QWROI_ControlGetIsOCX(control, &ocx);
        const int w = client.right - client.left, h = client.bottom - client.top;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // Inside an MDI frame the child window shrinks to make room. For a client area of 600 by
        // 400 and a top width of 28, an OCX gets 600 by 372 at (0, 28); other objects get one
        // pixel more on every side, 602 by 374 at (-1, 27).
        if (ocx)
            SetWindowPos(ip->frame_child, nullptr, widths.left, widths.top, w - widths.left - widths.right,
                         h - widths.top - widths.bottom, flags);
        else
            SetWindowPos(ip->frame_child, nullptr, widths.left - 1, widths.top - 1,
                         w + 2 - widths.left - widths.right, h + 2 - widths.top - widths.bottom, flags);
    }
    return 0;
}

/* The rows of a range (first .. last) of the primary buffer; false when the range is empty. */
struct RowRange {
    int32_t first = 0;
    int32_t count = 0;
};

int16_t groupLevelStarting(RF_INSTANCE* g, RF_ROW* row)
{
    RF_ROW_HEADER* h = rfRowHeader(row);
    RF_LINE_RECORD* line = h && h->lines ? h->lines[g->definition->line_record_index] : nullptr;
    auto* b = line ? static_cast<const RF_GROUP_BREAK*>(line->group_break) : nullptr;
    // INT16_MAX stands for a row that starts no group; it lies above any level asked for, so the
    // row never bounds a range.
    return b && b->starts ? b->starts->level : INT16_MAX;
}

RowRange groupRange(RF_INSTANCE* g, int level, int32_t row)
{
    const RF_BUFFER& b = g->definition->buffers[RF_PRIMARY];
    RowRange r;
    if (b.count <= 0)
        return r;
    // A row outside the buffer is moved to the nearest end.
    if (row < 0)
        row = 0;
    if (row >= b.count)
        row = b.count - 1;
    // A break of a lower level number bounds the group too. If rows 0, 2 and 4 of six start levels
    // 0, 1 and 0, then level 1 around row 3 gives rows 2 and 3, and level 0 gives rows 0 to 3.
    // Without a break the range reaches the buffer's ends.
    int32_t start = 0;
    for (int32_t i = row; i >= 0; --i)
        if (groupLevelStarting(g, b.rows[i]) <= level) {
            start = i;
            break;
        }
    int32_t end = b.count;
    for (int32_t i = row + 1; i < b.count; ++i)
        if (groupLevelStarting(g, b.rows[i]) <= level) {
            end = i;
            break;
        }
    r.first = start;
    r.count = end - start;
    return r;
}

/* Range 0 of a nested child whose parent is not of presentation 5, or is nested itself: every
 * row, sent at every draw. */
bool nestedEveryDraw(RF_INSTANCE* g)
{
    // A nested child with no parent recorded in its placement also counts as sent at every draw.
    if (!(g->view_flags2 & RF_VIEW2_NESTED_CHILD) || !g->nest_placement)
        return false;
    RF_INSTANCE* parent = static_cast<RF_NEST_PLACEMENT*>(g->nest_placement)->parent;
    return !parent || parent->presentation_style != 5 || (parent->view_flags2 & RF_VIEW2_NESTED_CHILD);
}

/* The rows of a transfer stand in for the definition's rows while it runs, lent by their owner
 * (no change called back meanwhile, from a script or an entry of the host, is made in them); the
 * definition's primary row array is put back on every way out. */
class PrimaryRowsSwap {
public:
    PrimaryRowsSwap(RF_INSTANCE* g, RF_ROW** rows, int32_t count)
        : buffer_(g->definition->buffers[RF_PRIMARY]), saved_(buffer_), grid_(g), owner_(rfDataOwner(g))
    {
        // The rows are lent before the buffer is changed and given back only after it is restored.
        rfRowsLend(owner_);
        buffer_.rows = rows;
        buffer_.count = count;
        buffer_.capacity = count;
        buffer_.hot_count = 0; /* none in step with the rows standing in */
    }
    ~PrimaryRowsSwap()
    {
        /* the hot records as the buffer has them now (a set meanwhile may have made them anew) */
        buffer_.rows = saved_.rows;
        buffer_.count = saved_.count;
        buffer_.capacity = saved_.capacity;
        rfHotRowsPutBack(buffer_, saved_.hot, saved_.hot_count);
        /* given back once put back: the end of the lend releases the other grids of the rows that
         * went meanwhile */
        if (rfIsInstance(owner_))
            rfRowsGiveBack(owner_, grid_);
    }
    PrimaryRowsSwap(const PrimaryRowsSwap&) = delete;
    PrimaryRowsSwap& operator=(const PrimaryRowsSwap&) = delete;

private:
    // A reference, declared before saved_, which copies the buffer through it before the
    // constructor body puts the other rows in.
    RF_BUFFER& buffer_;
    RF_BUFFER saved_;
    RF_INSTANCE* grid_;
    RF_INSTANCE* owner_;
};

void sendRange(RF_INSTANCE* g, RF_GOB* o, void* control, const RowRange& range)
{
    const RF_BUFFER& b = g->definition->buffers[RF_PRIMARY];
    // The range must not be empty and must lie within the buffer. The copy lets rfOleSendData sort
    // the rows without touching the definition's order.
    auto* copy = static_cast<RF_ROW**>(qwstg_alc(g->stg, sizeof(RF_ROW*) * static_cast<size_t>(range.count), g->stg_pool));
    if (!copy)
        return;
    memcpy(copy, b.rows + range.first, sizeof(RF_ROW*) * static_cast<size_t>(range.count));
    IDataObject* data = nullptr;
    try {
        // The same array is the buffer's rows and the one rfOleSendData sorts, so an index means
        // the same row to the evaluator and to the sender, counted from the range's start.
        PrimaryRowsSwap swap(g, copy, range.count);
        QWROI_ControlsysGetOleIDataObject(control, &data);
        if (data)
            rfOleSendData(g, control, o, copy, range.count, data); /* releases the data object */
    } catch (...) {
        // The swap ends with the try block, before this handler runs, so the buffer no longer
        // points at the copy when it is freed. The normal way out keeps the same order.
        qwstg_fee(g->stg, copy);
        throw;
    }
    qwstg_fee(g->stg, copy);
}

bool ensureEntry(RF_INSTANCE* g, RF_GOB_OLE* part, const RECT* rect)
{
    if (!part->controls) {
        part->controls = static_cast<void**>(qwstg_alc(g->stg, sizeof(void*), g->stg_pool));
        if (!part->controls)
            return false;
        // The slot is cleared at once, so that firstEntry finds no entry if the next allocation
        // fails; a later call then goes on from here.
        part->controls[0] = nullptr;
    }
    if (!part->controls[0]) {
        auto* e = static_cast<RF_OLE_CONTROL_ENTRY*>(qwstg_alc(g->stg, sizeof(RF_OLE_CONTROL_ENTRY), g->stg_pool));
        if (!e)
            return false;
        memset(e, 0, sizeof *e);
        part->controls[0] = e;
    }
    if (rect)
        firstEntry(part)->rect = *rect;
    return true;
}

/* Every kind-12 object's controls, for rfOleReset. */
int32_t resetObject(RF_INSTANCE* g, RF_GOB* o, void* data)
{
    // data is the address of the all argument of rfOleResetInstance.
    rfOleControlsDestroy(g, o, *static_cast<int*>(data));
    return 0;
}

/* Puts eval_row back on every way out. */
class EvalRowKeep {
public:
    explicit EvalRowKeep(RF_INSTANCE* g) : g_(g), saved_(g->eval_row) {}
    ~EvalRowKeep()
    {
        // The transfer moves eval_row from group to group, and the grid may be gone by the time
        // this runs.
        if (rfIsInstance(g_))
            g_->eval_row = saved_;
    }
    EvalRowKeep(const EvalRowKeep&) = delete;
    EvalRowKeep& operator=(const EvalRowKeep&) = delete;

private:
    RF_INSTANCE* g_;
    int32_t saved_;
};

class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~WaitCursor() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

} // namespace

HWND rfOleInPlaceWindow(RF_INSTANCE* g)
{
    RF_OLE_INPLACE* ip = inplaceOf(g);
    // In an MDI frame the window wanted is the topmost one up the parent chain; otherwise it is
    // the grid's direct parent.
    if (ip && ip->in_mdi_frame) {
        HWND w = g->hwnd;
        for (HWND up = GetParent(w); up; up = GetParent(up))
            w = up;
        return w;
    }
    return GetParent(g->hwnd);
}

void* rfOleCreateControl(RF_INSTANCE* g, RF_GOB* o, obthis* session)
{
    RF_GOB_OLE* part = oleOf(o);
    if (!part)
        return nullptr;
    // Zeroed first: strncpy is given one byte less than each field, so the last byte stays null
    // even for a cut name.
    QWROIINITINFO info{};
    if (const char* name = part->client_name ? rfEvalStringAttr(g, part->client_name) : nullptr)
        strncpy(info.display_name, name, sizeof info.display_name - 1); /* cut to 127 bytes */
    strncpy(info.container_name, g->message_title ? g->message_title : kContainerName, sizeof info.container_name - 1);
    info.callback = reinterpret_cast<QWROI_NOTIFY_CALLBACK>(RF_ole_control_notify);
    // The object comes back as the second argument of RF_ole_control_notify, which finds the grid
    // through part->grid.
    info.context = o;
    info.session = sessionWord(session);
    ensureInplace(g);
    void* control = nullptr;
    if (QWROI_ControlCreate(&info, &control) != 0 || !control)
        return nullptr;
    part->grid = g;
    rfOleMakeObjectSite(o, control);
    QWROI_ControlSetDisplayType(control, rfAttrForRow(g, part->displaytype));
    // Without an expression the value 2 is used.
    QWROI_ControlSetContentsAllowed(control, part->contentsallowed ? rfAttrForRow(g, part->contentsallowed) : 2);
    QWROI_ControlSetLinkUpdateOptions(control, rfAttrForRow(g, part->linkupdateoptions));
    return control;
}

void* rfOleObjectControl(RF_INSTANCE* g, RF_GOB* o, int32_t row, const RECT* rect)
{
    RF_GOB_OLE* part = oleOf(o);
    if (!part || !g->definition)
        return nullptr;
    // Declared before the rows are sent, because the sending changes eval_row.
    EvalRowKeep keep(g);
    part->grid = g;
    const int32_t drawn = g->eval_row;
    const RF_BUFFER& primary = g->definition->buffers[RF_PRIMARY];
    const bool resend = (part->ole_flags & RF_OLEF_RESEND) != 0;
    RowRange range;
    if (!part->target || (part->range == 0 && !nestedEveryDraw(g))) {
        // Without a target, or with all rows as the range, an existing control is kept and only
        // its rectangle follows the drawing. RF_OLEF_RESEND forces the longer way.
        if (void* control = firstControl(part); control && !resend) {
            firstEntry(part)->rect = *rect;
            return control;
        }
        // An object with a target gets its first control here only once a resend has been asked
        // for.
        if (!firstControl(part) && !resend && part->target)
            return nullptr;
        range.count = primary.count;
    } else if (part->range == 0) {
        range.count = primary.count;
    } else if (part->range == -1) {
        // The visible rows, cut to the buffer: first 10 and last 24 with 20 rows give 19 - 10 + 1
        // = 10 rows. A first row past the end gives a negative count, set to 0 below.
        const int32_t first = g->definition->first_visible_row, last = g->definition->last_visible_row;
        if (first >= 0 && last >= first) {
            range.first = first;
            range.count = (last < primary.count ? last : primary.count - 1) - first + 1;
        }
    } else if (part->range == -2) {
        if (row >= 0 && row < primary.count) {
            range.first = row;
            range.count = 1;
        }
    } else if (part->range > 0) {
        // Range 1 is the group of level 0, range 2 that of level 1. The group is sought around the
        // eval_row found on entry, not around the row passed in.
        range = groupRange(g, part->range - 1, drawn);
    }
    if (range.count < 0)
        range.count = 0;
    // Cleared before the sending, so that a request made meanwhile is kept for the next draw.
    part->ole_flags &= ~RF_OLEF_RESEND;

    if (range.count == 0 || !part->target) {
        if (void* control = firstControl(part)) {
            if (!part->target) {
                firstEntry(part)->rect = *rect;
                return control;
            }
            // No rows are left to show, so the control goes; a new entry without a control keeps
            // the rectangle.
            rfOleControlsDestroy(g, o, 1);
            ensureEntry(g, part, rect);
            return nullptr;
        }
    }
    if (!ensureEntry(g, part, rect) || !part->data)
        return nullptr;
    RF_OLE_CONTROL_ENTRY* e = firstEntry(part);
    if (!e->control) {
        // The stored data is loaded only into a new control, and before any rows are sent to it.
        e->control = rfOleCreateControl(g, o, g->session);
        if (!e->control)
            return nullptr;
        QWROI_ControlSetBinary(e->control, part->data);
    }
    part->control_count = 1;
    // rfOleResetInstance does nothing for a grid without this flag.
    g->view_flags2 |= RF_VIEW2_OLE_OBJECTS;
    if (part->target && range.count > 0)
        sendRange(g, o, e->control, range);
    return e->control;
}

void rfOleObjectActivate(RF_INSTANCE* g, RF_GOB* o)
{
    RF_GOB_OLE* part = oleOf(o);
    void* control = firstControl(part);
    if (!control)
        return;
    WaitCursor wait;
    QWROIACTIVATION a{};
    a.kind = 0;
    a.parent = GetParent(g->hwnd);
    RECT r{};
    // An object sized to the display opens over the whole client area, any other over its own
    // rectangle. Both are then mapped to the parent's coordinates, since the parent is the window
    // passed on.
    if (o->flags & RF_GOBF_SIZETODISPLAY)
        GetClientRect(g->hwnd, &r);
    else
        rfObjectRect(g, o, &r, 0);
    MapWindowPoints(g->hwnd, a.parent, reinterpret_cast<POINT*>(&r), 2);
    a.rect = r;
    rfNotifyAfterEvent(g, RF_NOTIFY_OLE_OPENING);
    // The event's handler may have destroyed the grid.
    if (!rfIsInstance(g))
        return;
    if (QWROI_ControlActivate(control, &a) >= 0) {
        rfInvalidate(g, nullptr, 1);
        rfUpdateGridWindow(g);
    }
}

int rfOleIPHitOutside(RF_INSTANCE* g, int x, int y)
{
    RF_OLE_INPLACE* ip = inplaceOf(g);
    RF_GOB_OLE* part = ip ? oleOf(ip->active_object) : nullptr;
    // 0 covers both a point inside the active object and no active object at all; 1 needs an
    // active object that the point misses.
    if (!part || !part->control_count || !firstControl(part))
        return 0;
    return QWROI_ControlPointInIPWindow(firstControl(part), x, y) == 0 ? 1 : 0;
}

void rfOleControlsDestroy(RF_INSTANCE* g, RF_GOB* o, int all)
{
    RF_GOB_OLE* part = oleOf(o);
    if (!part)
        return;
    // With all 0 nothing is destroyed: the control stays and the next draw sends the rows again.
    if (!all) {
        part->ole_flags |= RF_OLEF_RESEND;
        return;
    }
    if (!part->controls)
        return;
    RF_OLE_INPLACE* ip = inplaceOf(g);
    if (auto* e = static_cast<RF_OLE_CONTROL_ENTRY*>(part->controls[0])) {
        if (e->control) {
            part->ole_flags |= RF_OLEF_DESTROYING;
            // The in-place record is cleared before the control is destroyed, so that it never
            // names a control that is gone. Another object's activation is left alone.
            if (ip && ip->active_control == e->control) {
                ip->active_object = nullptr;
                ip->active_control = nullptr;
                g->view_flags2 &= ~RF_VIEW2_OLE_INPLACE;
            }
            QWROI_ControlDestroy(e->control);
            part->ole_flags &= ~RF_OLEF_DESTROYING;
        }
        qwstg_fee(g->stg, e);
    }
    qwstg_fee(g->stg, part->controls);
    // Null makes the object look as if it had never been drawn, so a later draw can build the
    // entry and control again.
    part->controls = nullptr;
    part->control_count = 0;
}

void rfOleResetInstance(RF_INSTANCE* g, int all)
{
    if (!g || !(g->view_flags2 & RF_VIEW2_OLE_OBJECTS))
        return;
    rfForEachObject(g, &all, resetObject, RF_KIND_OLE);
    // Kept when all is 0, because the controls still exist and a later reset must reach them.
    if (all)
        g->view_flags2 &= ~RF_VIEW2_OLE_OBJECTS;
}

int rfOleDeactivateInstance(RF_INSTANCE* g, int retried, LPARAM value)
{
    RF_OLE_INPLACE* ip = inplaceOf(g);
    if (!ip || !ip->active_object)
        return 0;
    RF_GOB_OLE* part = oleOf(ip->active_object);
    void* control = firstControl(part);
    if (!control)
        return 1;
    const int answer = QWROI_ControlInPlaceDeactivate(control);
    // The code is the signed upper half of the answer: 0xFFF80000 gives 0xFFF8, which is -8.
    const auto code = static_cast<int16_t>(static_cast<uint32_t>(answer) >> 16);
    if (code == QWROI_CANNOT_DEACTIVATE) {
        // The retry is posted, so it runs after the present message has been handled. A call that
        // is itself a retry posts nothing, which ends the chain after one more attempt.
        if (!retried && g->hwnd)
            PostMessageA(g->hwnd, RF_MSG_OLE_DEACTIVATE_RETRY, reinterpret_cast<WPARAM>(g->hwnd), value);
        return 0;
    }
    if (code != 0)
        return 1;
    HWND window = rfOleInPlaceWindow(g);
    SetFocus(window);
    DrawMenuBar(window);
    ip->active_object = nullptr;
    ip->active_control = nullptr;
    if (part)
        part->ole_flags &= ~RF_OLEF_RESEND;
    g->view_flags2 &= ~RF_VIEW2_OLE_INPLACE;
    return 1;
}

wchar_t* rfCreateTempStorage(RF_INSTANCE* g)
{
    /* OLE for the thread while the file is made: the reference is given back at the end */
    QWROI_Init();
    IStorage* storage = nullptr;
    // The hook may be absent, which counts as failure. Each way out after QWROI_Init calls
    // QWROI_Term once.
    const auto create = rfViewHooks().create_docfile;
    if (!create || FAILED(create(nullptr, 0x1012, 0, &storage)) || !storage) {
        QWROI_Term();
        return nullptr;
    }
    STATSTG stat{};
    wchar_t* copy = nullptr;
    if (SUCCEEDED(storage->Stat(&stat, STATFLAG_DEFAULT)) && stat.pwcsName) {
        // The count includes the null. The name from Stat must be freed here, so the caller gets a
        // copy in the grid's storage; null means that no name could be had.
        const size_t n = wcslen(stat.pwcsName) + 1;
        copy = static_cast<wchar_t*>(qwstg_alc(g->stg, n * sizeof(wchar_t), g->stg_pool));
        if (copy)
            memcpy(copy, stat.pwcsName, n * sizeof(wchar_t));
        CoTaskMemFree(stat.pwcsName);
    }
    storage->Commit(STGC_DEFAULT);
    storage->Release();
    QWROI_Term();
    return copy;
}

QW_EXTERN_C int QWAPI RF_ole_control_notify(int32_t* record, RF_GOB* o)
{
    try {
        RF_GOB_OLE* part = oleOf(o);
        // A notification may come when the object's grid is gone; it is then answered with 0.
        if (!record || !part || !rfIsInstance(part->grid))
            return 0;
        RF_INSTANCE* g = part->grid;
        RF_OLE_INPLACE* ip = ensureInplace(g);
        // record[0] holds the code and answers start at record[2]. A rectangle fills four words,
        // record[2] to record[5], so the control must supply at least six.
        auto answerWindow = [record](HWND w) { record[2] = static_cast<int32_t>(reinterpret_cast<intptr_t>(w)); };
        auto answerRect = [record](const RECT& r) { memcpy(record + 2, &r, sizeof r); };
        switch (record[0]) {
        case 0: case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 10:
            repaintObject(g, part);
            return 0;
        case 18:
            rfNotifyAfterEvent(g, RF_NOTIFY_OLE_UI_ACTIVATED);
            // The handler of the event may have destroyed the grid, so the record is filled only
            // after this test.
            if (!rfIsInstance(g) || !ip)
                return 0;
            ip->active_object = o;
            ip->grid = g;
            ip->window = g->hwnd;
            ip->active_control = firstControl(part);
            g->view_flags2 |= RF_VIEW2_OLE_INPLACE;
            return 0;
        case 19:
            rfNotifyAfterEvent(g, RF_NOTIFY_OLE_UI_DEACTIVATED);
            return 0;
        case 49:
            answerWindow(GetParent(g->hwnd));
            return 0;
        case 50:
            answerWindow(g->hwnd);
            return 0;
        case 51:
            answerWindow(rfOleInPlaceWindow(g));
            return 0;
        case 52: case 53: {
            RECT r;
            objectRectangle(g, o, part, &r);
            answerRect(r);
            return 0;
        }
        case 54: {
            RECT r;
            clipRectangle(g, o, part, &r);
            answerRect(r);
            return 0;
        }
        case 55:
            record[2] = ip ? ip->in_mdi_frame : 0;
            return 0;
        case 57: case 58: {
            RECT r{};
            GetClientRect(rfOleInPlaceWindow(g), &r);
            answerRect(r);
            return 0;
        }
        case 60: case 61: case 62: case 63:
            return 1;
        case 71: {
            RECT widths;
            // Here the record brings data in: the four widths lie where other codes put their
            // answer. The return value is the reply, 1 for refused, also when there is no in-place
            // record.
            memcpy(&widths, record + 2, sizeof widths);
            return ip ? borderSpace(g, ip, widths, firstControl(part)) : 1;
        }
        case 73:
            // The host is notified first, so that it can set the count in the shared record before
            // it is read. Code 74 runs the other way: the table is stored first for the host to
            // find.
            rfNotifyAfterEvent(g, RF_NOTIFY_OLE_MENU_COUNT);
            if (rfIsInstance(g) && ip)
                record[2] = ip->host_menu_count;
            return 0;
        case 74:
            if (ip)
                ip->menu_table = reinterpret_cast<void*>(static_cast<intptr_t>(record[2]));
            rfNotifyAfterEvent(g, RF_NOTIFY_OLE_MENU_TABLE);
            return 0;
        case 81:
            // Passed as a first attempt, so a refusal posts one retry.
            rfOleDeactivateInstance(g, 0, 0);
            return 0;
        case 82: case 84:
            record[2] = (o->flags & RF_GOBF_SIZETODISPLAY) ? 0 : 1;
            return 0;
        case 87:
            record[2] = 1;
            return 0;
        default:
            return 0;
        }
    } catch (...) {
        // No exception may pass into the control layer that made the call.
        return 1;
    }
}

QW_EXTERN_C RF_OLE_INPLACE* QWAPI rfOleGetControlInfo(HWND window)
{
    RF_INSTANCE* g = gridOfWindow(window);
    // The record remains the grid's, and the caller must not free it. It is null for a foreign
    // window or while the grid has none.
    return g ? inplaceOf(g) : nullptr;
}

QW_EXTERN_C int QWAPI rfOleDeactivate(HWND window, int retried, LPARAM value)
{
    try {
        RF_INSTANCE* g = gridOfWindow(window);
        return g ? rfOleDeactivateInstance(g, retried, value) : 0;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C void QWAPI rfOleIPactivate(HWND window, int activated)
{
    try {
        RF_OLE_INPLACE* ip = rfOleGetControlInfo(window);
        // A missing record, object or control ends here quietly, as the nested calls pass null
        // along.
        if (void* control = ip ? firstControl(oleOf(ip->active_object)) : nullptr)
            QWROI_ControlInPlaceWindowActivated(control, 0, activated);
    } catch (...) {
    }
}

QW_EXTERN_C void QWAPI rfOleIPResize(HWND window)
{
    try {
        RF_INSTANCE* g = gridOfWindow(window);
        RF_OLE_INPLACE* ip = inplaceOf(g);
        if (void* control = ip ? firstControl(oleOf(ip->active_object)) : nullptr) {
            RECT r{};
            // g cannot be null here: inplaceOf would have given no record. The border is measured
            // on the client area of the grid's parent.
            GetClientRect(GetParent(g->hwnd), &r);
            QWROI_ControlInPlaceResizeBorder(control, ip->in_mdi_frame, &r);
        }
    } catch (...) {
    }
}

QW_EXTERN_C void QWAPI rfOleReset(HWND window, int all)
{
    try {
        // A window that is no grid gives null, which rfOleResetInstance ignores.
        rfOleResetInstance(gridOfWindow(window), all);
    } catch (...) {
    }
}

/* ---- the dot notation's OLE objects: their control takes the method or answers the property */

long rfOleInvokeMethod(RF_INSTANCE*, RF_GOB* object, obthis* session)
{
    // An object without a control, such as one not drawn yet, answers 0 and the call goes nowhere.
    void* control = firstControl(oleOf(object));
    return control ? QWROI_ControlInvokeQWMethod(control, session) : 0;
}

long rfOleGetProperty(RF_INSTANCE*, RF_GOB* object, obthis* session, const char* name)
{
    void* control = firstControl(oleOf(object));
    return control ? QWROI_ControlGetPropertyForRF(control, session, name) : 0;
}
