// The list view's columns: added, inserted, deleted, read and changed, with every item's text
// given or losing the part of the column, so that the parts stay the columns' texts.
// Relies on the control call and the list view texts of this folder, the list view messages and
// FN_ConvertUnits for widths in the platform's units.
#include "builtins/controls/control_call.h"
#include "builtins/controls/listview_texts.h"

namespace qw::builtins::controls {

namespace {

// The alignment enumeration of the script (type code 16385) and the column formats.
constexpr unsigned short kAlignmentType = 16385;
// fnLVAddColumn checks the alignment as a range from kLeft to kRight, so these values must stay
// consecutive with kLeft lowest and kRight highest.
constexpr long kLeft = 0, kCentre = 1, kRight = 2;
// The size counts the terminating zero, so a title is read back with at most 259 bytes.
constexpr size_t kColumnText = 260;

// A value that is neither centre nor right falls to left, so the control gets a valid format
// whatever number comes in.
int format_of(long alignment) { return alignment == kCentre ? LVCFMT_CENTER : alignment == kRight ? LVCFMT_RIGHT : LVCFMT_LEFT; }

// Every item's record, by position.
template <typename Work>
void each_record(HWND list, Work work)
{
    // No count is asked for: the loop ends when the control refuses the first position past the
    // last item. The work must therefore not add or delete items.
    for (long k = 0;; ++k) {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = k;
        if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
            return;
        if (item.lParam)
            work(reinterpret_cast<FN_LVITEM_REC*>(item.lParam));
    }
}

// The label, alignment and width of a column, as the control takes them (the width in pixels).
struct ColumnArgs {
    // Members are initialised in the order of their declaration, and each initialiser takes the
    // next script argument. Moving label, alignment or width in the struct would hand them each
    // other's arguments.
    explicit ColumnArgs(Args& a) : label(a.text()), alignment(a.int_()), width(a.int_()) {}
    LVCOLUMNA column() const
    {
        LVCOLUMNA c = {};
        c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        c.fmt = format_of(alignment);
        c.cx = FN_ConvertUnits(width, FN_PIXELS_FROM_UNITS_X);
        // The control's structure borrows the label's buffer, so the ColumnArgs object must
        // outlive the message that uses the returned column.
        c.pszText = const_cast<char*>(label.c_str());
        return c;
    }
    std::string label;
    long alignment;
    long width;
};

// Takes a position from 0 and answers the new column's number from 1, or -1 when the control
// refuses. With three columns present, an append sends position 3, gets 3 back and answers 4.
long insert_column(obthis* s, const Control& c, long position, const ColumnArgs& args, bool at_zero_too)
{
    LVCOLUMNA column = args.column();
    const LRESULT made = c.send(LVM_INSERTCOLUMNA, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&column));
    if (made < 0)
        return -1;
    // The parts follow the index the control answered, not the one requested. An appended column
    // that lands at 0 is the list's first, and the items' existing text already serves as its
    // part; an insertion at 0 pushes older columns along, so there the records need a new part
    // too.
    if (made > 0 || at_zero_too)
        each_record(c.hwnd(), [&](FN_LVITEM_REC* r) { label_insert_part(s, r, static_cast<long>(made)); });
    InvalidateRect(c.hwnd(), nullptr, TRUE);
    return static_cast<long>(made) + 1;
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnLVAddColumn(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const ColumnArgs column(a);
    if (a.null())
        return return_int(s, 0, true);
    // The arguments have all been read by now, so a null among them has already given a null
    // result; a bad alignment gives -1 and leaves the control untouched.
    if (!c.record || column.alignment < kLeft || column.alignment > kRight)
        return return_int(s, -1, false);
    return return_int(s, insert_column(s, c, lv_column_count(c.hwnd()), column, false), false);
}

long QWAPI fnLVInsertColumn(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    const ColumnArgs column(a);
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    return return_int(s, insert_column(s, c, index - 1, column, true), false);
}

long QWAPI fnLVDeleteColumn(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    // The control deletes first, so an index it refuses leaves the items' records unchanged.
    if (!c.record || !c.send(LVM_DELETECOLUMN, static_cast<WPARAM>(index - 1)))
        return return_int(s, -1, false);
    // Parts count from 0 and columns from 1: deleting column 3 removes part 2.
    if (index >= 2)
        each_record(c.hwnd(), [&](FN_LVITEM_REC* r) { label_remove_part(s, r, index - 1); });
    InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, 1, false);
}

long QWAPI fnLVDeleteColumns(obthis* s, unsigned long)
{
    Control c(s);
    bool deleted = false;
    // Column 0 is deleted again and again, since the rest move down after each deletion; the
    // refusal on an empty list ends the loop. A list without columns therefore answers -1.
    while (c.record && c.send(LVM_DELETECOLUMN, 0)) {
        deleted = true;
        each_record(c.hwnd(), [](FN_LVITEM_REC* r) { label_keep_first(r); });
        InvalidateRect(c.hwnd(), nullptr, TRUE);
    }
    return return_int(s, deleted ? 1 : -1, false);
}

long QWAPI fnLVGetColumn(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    RefArg label(s), alignment(s), width(s);
    if (a.null() || !label.pack || !alignment.pack || !width.pack)
        return return_int(s, 0, true);
    char text[kColumnText] = {};
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    if (!c.record || !c.send(LVM_GETCOLUMNA, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&column)))
        return return_int(s, -1, false);
    // The format field can carry image and header bits beside the alignment, so they are masked
    // off before the comparison.
    const int format = column.fmt & LVCFMT_JUSTIFYMASK;
    const long value = format == LVCFMT_RIGHT ? kRight : format == LVCFMT_CENTER ? kCentre : kLeft;
    // The title sits in a local buffer that ends with this call, so the script is given a copy
    // made in the session's storage.
    ot_assign_ref_string(s, label.pack, qwstg_strdup(s->storage, text, s->lvalue_pool), 0);
    ot_assign_ref_enum(s, alignment.pack, static_cast<unsigned short>(value), 0, kAlignmentType);
    // The script's integer has 16 bits, so the converted width is cut to that size.
    ot_assign_ref_int(s, width.pack, static_cast<unsigned short>(FN_ConvertUnits(column.cx, FN_UNITS_FROM_PIXELS_X)), 0);
    return return_int(s, 1, false);
}

// Title, alignment and width are replaced together, because the mask built by ColumnArgs names all
// three. The items' records keep their parts, as no column moves.
long QWAPI fnLVSetColumn(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    const ColumnArgs args(a);
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    LVCOLUMNA column = args.column();
    c.send(LVM_SETCOLUMNA, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&column));
    InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, 1, false);
}

long QWAPI fnLVTotalColumns(obthis* s, unsigned long)
{
    Control c(s);
    return return_int(s, c.record ? lv_column_count(c.hwnd()) : -1, false);
}

}  // extern "C"
