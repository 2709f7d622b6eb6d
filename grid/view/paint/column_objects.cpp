/* Column objects: the item of a row drawn by its column's type and display format, through its
 * edit style (value list, drop-down list or grid, edit mask, check box, radio buttons) or as the
 * picture its value names, in the selection colours, right to left, in names and query mode and
 * themed; the edit-mask formatting of a cell; and the preparation of the column objects after a
 * layout (text buffer size, value lists, tab stops, edit controls). Relies on the paint half of
 * this folder, the rows' item values, the evaluator's compiled masks, the display formatters and
 * the edit-mask engine of qwcore. */
#include <mbstring.h>
#include <string.h>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/paint/cells.h"
#include "values/values.h"
#include "values/editmask.h"
#include "values/formats.h"

using namespace qw::grid::view;

namespace {

/* Option bits of the edit-style word, by family. */
constexpr uint32_t kEditScrollsH = 0x08000000u;     /* edit: auto horizontal scroll */
constexpr uint32_t kEditCodeTable = 0x00800000u;    /* edit: shows its code table's display values */
constexpr uint32_t kEditPassword = 0x10000000u;     /* edit: a password, shown as marks */
constexpr uint32_t kListScrollsH = 0x20000000u;     /* drop-down list */
constexpr uint32_t kListArrowBorder = 0x04000000u;  /* drop-down list: the arrow is the border */
constexpr uint32_t kGridScrollsH = 0x40000000u;     /* drop-down grid */
constexpr uint32_t kGridArrowBorder = 0x00200000u;  /* drop-down grid: the arrow is the border */
constexpr uint32_t kMaskSpin = 0x20000000u;         /* edit mask with a spin control */
constexpr uint32_t kMaskUseFormat = 0x04000000u;    /* edit mask: use the display format */

/* Value kinds besides the column types. */
constexpr int kDisplayValue = 15;
constexpr int kEditMaskValue = 17;

/* Edit-mask kinds of QWE_FmtSetMask. */
constexpr int kMaskString = 1, kMaskNumber = 2, kMaskDate = 3, kMaskTime = 4, kMaskDateTime = 5, kMaskDecimal = 6;
/* The themed edit field's states. */
constexpr int kStateNormal = 1, kStateHot = 2, kStateSelected = 3, kStateReadOnly = 6;
constexpr int kBorderLowered = 5;
constexpr char kGeneral[] = "[general]";

uint32_t systemColour(int index) { return 0x08000000u | static_cast<uint32_t>(index); }
bool namesMode(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_NAMES_MODE) != 0; }
bool queryMode(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_QUERY_MODE) != 0; }
bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }

bool sameNameMb(const char* a, const char* b)
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
}

RF_GOB_COLUMN* columnPart(RF_GOB* o) { return o && o->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(o->part) : nullptr; }

RF_EDIT_STYLE* styleEntry(RF_INSTANCE* g, const RF_GOB_COLUMN* part)
{
    return rfEditStyleAt(g, part->edit_style_index);
}

/* The column's type, 0 for a column number out of range. */
int columnType(RF_INSTANCE* g, int column)
{
    RF_DEFINITION* d = g->definition;
    return column >= 1 && column < d->column_limit ? d->columns[column].coltype : 0;
}

/* A primary row's item, fetched out of disk storage when the definition keeps items there and
 * given back at the end of the scope. */
class ItemValue {
public:
    ItemValue(RF_INSTANCE* g, int32_t row, int column) : owner_(rfDataOwner(g)), column_(column)
    {
        RF_DEFINITION* d = owner_->definition;
        mode_ = d->storage_mode;
        if (row >= 0 && row < d->buffers[RF_PRIMARY].count && column >= 1 && column < d->column_limit)
            value_ = rfItemValueFetch(owner_, column, mode_, d->buffers[RF_PRIMARY].rows[row]->items[column]);
    }
    ~ItemValue() { rfItemValueRelease(owner_, column_, mode_, value_); }
    ItemValue(const ItemValue&) = delete;
    ItemValue& operator=(const ItemValue&) = delete;
    const void* get() const { return value_; }

private:
    RF_INSTANCE* owner_;
    int column_;
    int mode_ = 0;
    void* value_ = nullptr;
};

/* The object's display format compiled for the type's data kind (the grid's defaults for numbers
 * and dates without one). */
const char* maskFor(RF_INSTANCE* g, RF_GOB* o, int type)
{
    switch (type) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP: return rfObjectFormatMask(g, o, 1);
    case RF_COLTYPE_DATETIME: {
        const char* m = rfObjectFormatMask(g, o, 3);
        return m ? m : rfDefaultMaskDateTime(g);
    }
    case RF_COLTYPE_DATE: {
        const char* m = rfObjectFormatMask(g, o, 3);
        return m ? m : rfDefaultMaskDate(g);
    }
    case RF_COLTYPE_TIME: {
        const char* m = rfObjectFormatMask(g, o, 5);
        return m ? m : rfDefaultMaskTime(g);
    }
    default: {
        const char* m = rfObjectFormatMask(g, o, 2);
        return m ? m : rfDefaultMaskNumber(g);
    }
    }
}

/* At most size - 1 bytes of text and the NUL, as lstrcpynA copies them, without its exception
 * frame: every text item of a page or a painted screen without a format comes through here. */
void copyCut(char* out, const char* text, int size)
{
    int i = 0;
    for (; i + 1 < size && text[i]; ++i)
        out[i] = text[i];
    out[i] = 0;
}

/* An item by its column type into out (size bytes); the format's colour (0: none). Types without
 * a text (blobs and unknown kinds) give an empty text. */
long formatByType(RF_INSTANCE* g, RF_GOB* o, int type, const void* value, char* out, int size)
{
    out[0] = 0;
    if (size <= 1)
        return 0;
    const int is_null = value ? 0 : 1;
    const char* mask = maskFor(g, o, type);
    switch (type) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        if (!value)
            return shformatString(out, size, mask, nullptr, 1);
        if (!mask) {
            copyCut(out, static_cast<const char*>(value), size);
            return 0;
        }
        return shformatString(out, size, mask, static_cast<const char*>(value), 0);
    case RF_COLTYPE_NUMBER:
        return shformatDouble(out, size, mask, value ? *static_cast<const double*>(value) : 0.0, is_null);
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        PSH_TIME none{};
        return shformatDateTime(out, size, mask, value ? static_cast<const PSH_TIME*>(value) : &none, is_null);
    }
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC zero;
        ZeroDecimal(&zero);
        return shformatDecimal(out, size, mask, value ? static_cast<const PSH_DEC*>(value) : &zero, is_null);
    }
    case RF_COLTYPE_REAL: {
        const float none = 0.0f;
        return shformatReal(out, size, mask, value ? static_cast<const float*>(value) : &none, is_null);
    }
    case RF_COLTYPE_LONG:
        return shformatDouble(out, size, mask, value ? static_cast<double>(*static_cast<const int32_t*>(value)) : 0.0,
                              is_null);
    case RF_COLTYPE_ULONG:
        return shformatDouble(out, size, mask,
                              value ? static_cast<double>(*static_cast<const uint32_t*>(value)) : 0.0, is_null);
    default: return 0;
    }
}

int maskKind(int type)
{
    switch (type) {
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG: return kMaskNumber;
    case RF_COLTYPE_DECIMAL: return kMaskDecimal;
    case RF_COLTYPE_DATE: return kMaskDate;
    case RF_COLTYPE_DATETIME: return kMaskDateTime;
    case RF_COLTYPE_TIME: return kMaskTime;
    default: return kMaskString;
    }
}

/* The edit-style kind of a flags word. */
uint32_t familyOf(uint32_t flags) { return flags & RF_EDIT_KIND_MASK; }

bool scrollsHorizontally(uint32_t flags)
{
    switch (familyOf(flags)) {
    case RF_EDIT_EDIT: return (flags & kEditScrollsH) != 0;
    case RF_EDIT_DDLB: return (flags & kListScrollsH) != 0;
    case RF_EDIT_DDRF: return (flags & kGridScrollsH) != 0;
    default: return false;
    }
}

bool arrowIsBorder(uint32_t flags)
{
    return (familyOf(flags) == RF_EDIT_DDLB && (flags & kListArrowBorder)) ||
           (familyOf(flags) == RF_EDIT_DDRF && (flags & kGridArrowBorder));
}

/* The grid is the drop-down child grid of its own object: it is never themed. */
bool dropDownOfItself(const RF_INSTANCE* g)
{
    return g->dropdown_name && g->object_name && sameNameMb(g->dropdown_name, g->object_name);
}

bool protectedCell(RF_INSTANCE* g, RF_GOB_COLUMN* part) { return part->protect && rfAttrForRow(g, part->protect) != 0; }

bool hotCell(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o, int32_t row, CRFCTRL_DrawService* service)
{
    const RF_DRAW_TRACKING& t = service->tracking;
    if (preview(g) || t.object != reinterpret_cast<int32_t>(o) || t.row != row)
        return false;
    return !g->split_x || t.column == static_cast<int16_t>(c->pane);
}

/* The text of the cell by its value kind (step "text" of the drawing); the format's colour. */
long cellText(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o, RF_GOB_COLUMN* part, int kind, int32_t row, char* out,
              int size)
{
    out[0] = 0;
    RF_DEFINITION* d = g->definition;
    if (namesMode(g)) {
        const char* name = o->name;
        if (!name && part->column >= 1 && part->column < d->column_limit)
            name = d->columns[part->column].db_name;
        lstrcpynA(out, name ? name : "", size);
        return 0;
    }
    if (kind == kDisplayValue && (!queryMode(g) || !(g->view_flags2 & RF_VIEW2_QUERY_SORT))) {
        if (familyOf(rfControlEditFlags(g, row, part->column, o)) == RF_EDIT_DDRF)
            rfDisplayValueOfItem(g, out, static_cast<size_t>(size), row, part->column);
        else
            rfFormatItemForDisplay(g, out, static_cast<size_t>(size), row, part->column);
        return 0;
    }
    ItemValue item(g, row, part->column);
    if (queryMode(g)) {
        /* criteria are kept as text */
        lstrcpynA(out, item.get() ? static_cast<const char*>(item.get()) : "", size);
        return 0;
    }
    if (kind == kEditMaskValue) {
        long colour = 0;
        rfFormatEditMaskValue(g, c, o, item.get(), &colour, out);
        return colour;
    }
    return formatByType(g, o, kind, item.get(), out, size);
}

/* What a password edit shows of its value: one mark a character (a double-byte character is one),
 * as its edit window shows it. */
void maskPassword(char* text, int size)
{
    size_t count = _mbslen(reinterpret_cast<const unsigned char*>(text));
    if (size > 0 && count > static_cast<size_t>(size - 1))
        count = static_cast<size_t>(size - 1);
    memset(text, '*', count);
    text[count] = 0;
}

} // namespace

long rfFormatValueWithObject(RF_INSTANCE* g, RF_GOB* o, int type, const void* value, char* out, int size)
{
    return formatByType(g, o, type, value, out, size);
}

int rfFormatEditMaskValue(RF_INSTANCE* g, RF_PAINT_CONTEXT*, RF_GOB* o, const void* value, long* colour, char* buffer)
{
    RF_GOB_COLUMN* part = columnPart(o);
    RF_DEFINITION* d = g->definition;
    const int size = d->text_limit > 0 ? d->text_limit : 1;
    buffer[0] = 0;
    if (!part)
        return 0;
    const int type = columnType(g, part->column);
    const uint32_t flags = rfControlEditFlags(g, g->eval_row, part->column, o);
    if ((flags & kMaskUseFormat) && o->format && o->format->text && !sameNameMb(o->format->text, kGeneral)) {
        const bool has_text = type >= RF_COLTYPE_CHAR && type <= RF_COLTYPE_ULONG;
        const long named = has_text ? formatByType(g, o, type, value, buffer, size) : 0;
        if (colour)
            *colour = named;
        return 1;
    }
    RF_EDIT_STYLE* entry = styleEntry(g, part);
    HWND control = entry ? entry->edit_hwnd : nullptr;
    if (!control)
        return 0; /* no edit-mask control: an empty text */
    const int kind = maskKind(type);
    void* holder = nullptr;
    RF_ATTR_VALUE* mask = part->edit.mask;
    if (mask && mask->dynamic) {
        void* saved = QWE_FmtGetData(control);
        const char* text = rfEvalStringAttr(g, mask);
        QWE_FmtSetMask(control, text ? text : "", kind);
        holder = QWE_FmtFormatData(control, value);
        /* the control of the current row keeps its own mask and text */
        EvalRowScope scope(g);
        g->eval_row = d->current_row;
        text = rfEvalStringAttr(g, mask);
        QWE_FmtSetMask(control, text ? text : "", kind);
        g->eval_row = scope.saved();
        const char* saved_text = static_cast<const char*>(saved);
        if (kind != kMaskString && kind != kMaskNumber && kind != kMaskDecimal)
            saved_text = nullptr; /* a date or time value comes back as a record, not a text */
        if (kind == kMaskString || kind == kMaskNumber || kind == kMaskDecimal)
            QWE_FmtSetDataString(control, saved_text);
        else
            QWE_FmtSetData(control, saved);
        if (saved)
            qwstg_fee(QWE_GetStorage(control), saved);
    } else {
        double number = 0.0;
        const void* shown = value;
        if (type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG || type == RF_COLTYPE_REAL) {
            if (value)
                number = type == RF_COLTYPE_LONG   ? static_cast<double>(*static_cast<const int32_t*>(value))
                         : type == RF_COLTYPE_ULONG ? static_cast<double>(*static_cast<const uint32_t*>(value))
                                                    : static_cast<double>(*static_cast<const float*>(value));
            shown = &number;
        }
        holder = QWE_FmtFormatData(control, shown);
    }
    if (!holder)
        return 0;
    qwstg_context* storage = QWE_GetStorage(control);
    char* text = static_cast<char**>(holder)[0];
    if (text) {
        lstrcpynA(buffer, text, size);
        qwstg_fee(storage, text);
    }
    qwstg_fee(storage, holder);
    return 1;
}

void rfDrawColumnPicture(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, int32_t row, RF_GOB* o, const char* file)
{
    RF_GOB_COLUMN* part = columnPart(o);
    if (!part)
        return;
    const int32_t base = row - part->row_in_detail;
    RECT r;
    r.left = rfObjXToWindow(g, c->pane, rfObjectX(g, o, c, base), 1);
    r.right = r.left + static_cast<int16_t>(rfAttrForRow(g, o->width));
    r.top = rfObjYToWindow(g, c->band, c->row_offset + rfObjectY(g, o, c, base), 1);
    r.bottom = r.top + static_cast<int16_t>(rfObjectHeight(g, o, c, row, 1));
    drawCellPicture(g, c, o, row, r, file);
}

void rfDrawColumnObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o)
{
    RF_GOB_COLUMN* part = columnPart(o);
    RF_DEFINITION* d = g->definition;
    if (!part || !d)
        return;
    CRFCTRL_DrawService* service = dropDownOfItself(g) ? nullptr : cellDrawService(g);
    bool themed = service != nullptr;
    const int32_t entry_row = g->eval_row;
    const int32_t row = entry_row + part->row_in_detail;
    if (row < 0 || row >= rfPrimaryRowCount(g))
        return;
    EvalRowScope scope(g);
    /* the slid position belongs to the row being drawn, the rest to the row shown */
    const int32_t x = rfObjectX(g, o, c, entry_row);
    const int32_t y = rfObjectY(g, o, c, entry_row);
    g->eval_row = row;
    RECT r;
    r.left = rfObjXToWindow(g, c->pane, x, 1);
    r.right = r.left + static_cast<int16_t>(rfAttrForRow(g, o->width));
    r.top = rfObjYToWindow(g, c->band, c->row_offset + y, 0);
    r.bottom = r.top + static_cast<int16_t>(rfObjectHeight(g, o, c, row, namesMode(g) ? 0 : 1));

    const uint32_t flags = rfControlEditFlags(g, row, part->column, o);
    const uint32_t family = familyOf(flags);
    const auto border = static_cast<int16_t>(rfAttrForRow(g, o->border));
    RECT outer;
    rfRectWithBorder(g, arrowIsBorder(flags) ? 2 : border, &r, &outer);
    if (!rfRectMeetsUpdate(g, c, &outer) && !hasEscapementAttr(o))
        return;
    RF_FONT_ENTRY* font = rfGetControlFont(g, o->font, c, 0);
    if (border && !(themed && border == kBorderLowered))
        rfDrawBorder(g, c, o, &r, border, nullptr);

    const bool rtl = (o->flags & RF_GOBF_RIGHTTOLEFT) != 0;
    UINT format = DT_NOPREFIX;
    if (!scrollsHorizontally(flags) || rtl)
        format |= DT_WORDBREAK;
    if (part->column_options & RF_COLOPT_EXTERNAL_LEADING)
        format |= DT_EXTERNALLEADING;

    if (family == RF_EDIT_CHECKBOX) {
        rfDrawCheckBoxCell(g, c, o, &r, row);
        return;
    }
    if (family == RF_EDIT_RADIOBUTTONS) {
        rfDrawRadioButtonCell(g, c, o, &r, row);
        return;
    }
    int kind = columnType(g, part->column);
    if (family == RF_EDIT_DDLB || family == RF_EDIT_DDRF) {
        const bool arrow = arrowIsBorder(flags);
        const bool active = arrow || (!preview(g) && part->edit_style_index == g->edit_style_index &&
                                      d->current_row == row - part->row_in_detail && (g->view_flags & RF_VIEW_HAS_FOCUS));
        if (active && (arrow || !(protectedCell(g, part) || part->tab_sequence == RF_TAB_NONE))) {
            if (themed && (border == 0 || border == kBorderLowered)) {
                RECT field = r;
                InflateRect(&field, 1, 1);
                service->DrawEditBackground(c->hdc, kStateNormal, &field);
                service->GetEditContentRect(c->hdc, kStateNormal, &field, &r);
            }
            rfDrawDropDownCell(g, c, o, &r, row, themed ? 1 : 0);
            return;
        }
        kind = kDisplayValue;
    } else if (family == RF_EDIT_EDIT && (flags & kEditCodeTable)) {
        kind = kDisplayValue;
    } else if (family == RF_EDIT_EDITMASK && part->edit.mask) {
        kind = kEditMaskValue;
    }
    themed = themed && border == kBorderLowered;

    char* text = c->scratch;
    char none[1] = {0};
    const int size = text && d->text_limit > 0 ? d->text_limit : 1;
    if (!text)
        text = none;
    const long format_colour = cellText(g, c, o, part, kind, row, text, size);
    /* a name in names mode is no password; a criterion typed in query mode is one where the
     * cell's edit is the column's own password edit (not the first row's sort list, nor the plain
     * edit of a column whose criteria override its edit style) */
    bool masked = family == RF_EDIT_EDIT && (flags & kEditPassword) && !queryMode(g);
    if (queryMode(g) && !(part->column_options & RF_COLOPT_CRITERIA_OVERRIDE) &&
        !((g->view_flags2 & RF_VIEW2_QUERY_SORT) && row == 0)) {
        const RF_EDIT_STYLE* entry = styleEntry(g, part);
        const uint32_t own = entry ? entry->flags : part->edit_flags;
        masked = familyOf(own) == RF_EDIT_EDIT && (own & kEditPassword);
    }
    if (masked && !namesMode(g))
        maskPassword(text, size);

    const bool highlighted = cellHighlighted(g, o, row, false);
    if (highlighted)
        rfSetTextColor(g, systemColour(COLOR_HIGHLIGHTTEXT), c);
    else
        rfSetTextColor(g, format_colour ? static_cast<uint32_t>(format_colour)
                                        : static_cast<uint32_t>(rfAttrForRow(g, o->color)),
                       c);
    if (highlighted && g->rows_per_detail > 1) {
        const COLORREF fill = GetSysColor(COLOR_HIGHLIGHT);
        SetBkMode(c->hdc, OPAQUE);
        SetBkColor(c->hdc, fill);
        c->bk_color = fill;
        c->transparent = 0;
    } else {
        rfSetBackground(g, &o->background, c);
        if (highlighted) {
            SetBkMode(c->hdc, TRANSPARENT);
            c->transparent = 1; /* the band behind the cell is highlighted */
        }
    }
    int themed_state = kStateNormal;
    if (themed) {
        if (part->tab_sequence == RF_TAB_NONE || protectedCell(g, part))
            themed_state = kStateReadOnly;
        else if (highlighted)
            themed_state = kStateSelected;
        else if (hotCell(g, c, o, row, service))
            themed_state = kStateHot;
        RECT field = r;
        service->DrawEditBackground(c->hdc, themed_state, &field);
        service->GetEditContentRect(c->hdc, themed_state, &field, &r);
    }
    if (g->selection)
        rfSelectionHighlight(g, c, o, &r);

    int alignment = static_cast<int16_t>(rfAttrForRow(g, o->alignment));
    if (queryMode(g) && (g->view_flags2 & RF_VIEW2_QUERY_SORT) && row == 0 && text[0] == '(') {
        lstrcpynA(text, " ", size);
        alignment = 0;
    }
    if (namesMode(g)) {
        alignment = 0;
        format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE;
    }
    if (rtl)
        alignment = 1;
    format |= alignment == 1 ? DT_RIGHT : alignment == 2 ? DT_CENTER : alignment == 3 ? RF_DT_JUSTIFY : 0;
    format = oneLineRule(g, r, font ? font->line_height : rfTextLineHeight(g, c->hdc), format);

    if (family == RF_EDIT_EDITMASK && (flags & kMaskSpin)) {
        RF_EDIT_STYLE* entry = styleEntry(g, part);
        HWND control = entry ? entry->edit_hwnd : nullptr;
        const int spin = QWE_GetSpinWidth(nullptr);
        QWE_SetSpinBkColor(control, highlighted ? 0 : GetBkColor(c->hdc));
        RECT strip = r;
        strip.left = r.right - spin;
        QWE_PaintSpin(control, c->hdc, &strip);
        r.right -= spin + (themed ? 0 : 2);
    }
    if (part->column_options & RF_COLOPT_BITMAPNAME) {
        rfDrawColumnPicture(g, c, row, o, text);
        return;
    }
    CellText cell{};
    cell.text = text;
    cell.rect = r;
    cell.flags = format;
    cell.escapement = fontEscapement(g, o);
    cell.multi_line = ((o->flags & RF_GOBF_HEIGHT_AUTOSIZE) || alignment == 3) && !namesMode(g);
    cell.right_to_left = rtl;
    cell.themed = themed;
    cell.themed_state = themed_state;
    cell.tabs_as_blanks = (g->view_flags3 & RF_VIEW3_TABS_AS_BLANKS) != 0;
    drawCellText(g, c, o, font, cell);
}

void rfPrepareColumnObjects(RF_INSTANCE* g)
{
    RF_DEFINITION* d = g->definition;
    if (!d)
        return;
    for (int column = 1; column < d->column_limit; ++column) {
        if (d->columns[column].display_length > d->text_limit)
            d->text_limit = d->columns[column].display_length;
        rfBuildCodeTable(g, column);
    }
    d->column_object_count = 0;
    d->tab_column_count = 0;
    rfForEachObject(g, nullptr, rfAddColumnObject, RF_KIND_COLUMN);
}

int32_t rfAddColumnObject(RF_INSTANCE* g, RF_GOB* o, void*)
{
    RF_DEFINITION* d = g->definition;
    RF_GOB_COLUMN* part = columnPart(o);
    if (!part || !d->tab_columns)
        return 0;
    d->tab_columns[++d->column_object_count] = o;
    if (o->band != g->detail_band || g->presentation_style == 2 ||
        (g->view_flags2 & (RF_VIEW2_NESTED_CHILD | RF_VIEW2_COMPOSITE)) || (g->style_flags & RF_STYLE_DROPDOWN_CHILD) ||
        part->tab_sequence == 0)
        part->tab_sequence = RF_TAB_NONE;
    if (part->tab_sequence != RF_TAB_NONE)
        ++d->tab_column_count;
    rfCreateEditControl(g, o);
    return 0; /* the walk goes on */
}
