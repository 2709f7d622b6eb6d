/* Object information for tools that edit grids: the flat record of one object of each kind (the
 * texts its attributes were written with, its name and its position flags), the crosstab
 * record, the record of the grid's own settings and the grid's width. Texts point into the grid;
 * what is made here lives in the information context's pool until rfInfoEnd. Relies on the
 * grid's object records, the crosstab's source names and the presentation's report width. */
#include <string.h>
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

const char* text(const void* root) { return root ? static_cast<const RF_EXPR_ROOT*>(root)->text : nullptr; }

/* The constant of a numeric attribute as it was written, or the default when it is not set. */
int32_t number(const RF_ATTR_VALUE* value, int32_t absent) { return value ? value->raw_value : absent; }

/* The visibility the object was written with: a label grid's designer object, which the style
 * hides behind its copies, answers its own and not the hiding. */
const char* visibility(RF_INFO_CONTEXT* info, const RF_GOB* o)
{
    RF_ATTR_VALUE* own = nullptr;
    return text(rfLabelOwnVisibility(info->grid, o, &own) ? own : o->visible);
}

int32_t bit(uint32_t word, uint32_t mask) { return (word & mask) ? 1 : 0; }

void font(const RF_FONT_ATTRS* f, RF_INFO_FONT* out)
{
    if (!f)
        return;
    *out = {text(f->height),    text(f->width),         text(f->weight),      text(f->italic),
            text(f->underline), text(f->strikethrough), text(f->charset),     text(f->pitch),
            text(f->family),    text(f->face),          text(f->orientation), text(f->escapement)};
}

RF_INFO_HTML html(const RF_GOB* o) { return {text(o->html.url), text(o->html.target), text(o->html.args)}; }

RF_INFO_POSITION position(const RF_GOB* o)
{
    const uint16_t f = o->flags;
    return {bit(f, RF_GOBF_RESIZEABLE), bit(f, RF_GOBF_MOVEABLE),    bit(f, RF_GOBF_HEIGHT_AUTOSIZE),
            bit(f, RF_GOBF_SLIDELEFT),  bit(f, RF_GOBF_SLIDEUP_ALL), bit(f, RF_GOBF_SLIDEUP_DIRECT),
            bit(f, RF_GOBF_HIDESNAKED)};
}

RF_INFO_POSITION6 position6(const RF_GOB* o)
{
    const uint16_t f = o->flags;
    return {bit(f, RF_GOBF_RESIZEABLE),  bit(f, RF_GOBF_MOVEABLE),       bit(f, RF_GOBF_SLIDELEFT),
            bit(f, RF_GOBF_SLIDEUP_ALL), bit(f, RF_GOBF_SLIDEUP_DIRECT), bit(f, RF_GOBF_HIDESNAKED)};
}

/* 2 number, 5 time, 3 date or datetime, 1 otherwise: the result kind of an expression root. */
int16_t resultKind(const RF_EXPR_NODE* root)
{
    switch (rfExprNodeType(root)) {
    case RF_TYPE_NUMBER:
        return 2;
    case RF_TYPE_TIME:
        return 5;
    case RF_TYPE_DATE:
        return 3;
    default:
        return 1;
    }
}

/* The result kind of the first item of an expression list (182), 0 without a list. */
int16_t listKind(const RF_EXPR_NODE* list)
{
    const auto* l = reinterpret_cast<const RF_EXPR_LISTNODE*>(list);
    return l && l->count > 0 && l->items[0] ? resultKind(l->items[0]) : 0;
}

template <typename Part>
Part* partOf(RF_INFO_CONTEXT* info, RF_GOB* o, std::initializer_list<uint16_t> kinds)
{
    if (!info || !info->grid || !o)
        return nullptr;
    for (uint16_t kind : kinds)
        if (o->kind == kind)
            return static_cast<Part*>(o->part);
    return nullptr;
}

/* Every entry's frame: the record zeroed, then filled when the object is of the entry's kind. */
template <typename Part, typename Record, typename Fill>
long fillRecord(RF_INFO_CONTEXT* info, RF_GOB* o, Record* out, std::initializer_list<uint16_t> kinds, Fill fill)
{
    if (!out)
        return 0;
    try {
        memset(out, 0, sizeof *out);
        Part* part = partOf<Part>(info, o, kinds);
        if (!part)
            return 0;
        fill(*part, *out);
        return 1;
    } catch (...) {
        return 0;
    }
}

void graphText(const RF_GRAPH_DISPATTR& d, RF_INFO_GRAPH_TEXT* out)
{
    font(&d.font, &out->font);
    out->background_color = text(d.backcolor);
    out->text_color = text(d.textcolor);
    out->alignment = text(d.alignment);
    out->format = text(d.format);
    out->autosize = text(d.autosize);
    out->display_expression = text(d.displayexpression);
}

void axis(const RF_GRAPH_AXIS& a, RF_INFO_AXIS* out)
{
    const RF_ATTR_VALUE* const values[] = {
        a.autoscale,      a.displayeverynlabels, a.droplines,      a.frame,         a.label,
        a.majordivisions, a.majorgridline,       a.majortic,       a.maximumvalue,  a.minimumvalue,
        a.maxvaldatetime, a.minvaldatetime,      a.minordivisions, a.minorgridline, a.minortic,
        a.originline,     a.primaryline,         a.roundto,        a.roundtounit,   a.scaletype,
        a.scalevalue,     a.secondaryline,       a.shadebackedge};
    static_assert(sizeof values / sizeof values[0] == offsetof(RF_INFO_AXIS, text) / sizeof(const char*),
                  "one text per axis attribute");
    auto** texts = reinterpret_cast<const char**>(out);
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        texts[i] = text(values[i]);
    graphText(a.dispattr, &out->text);
    graphText(a.labeldispattr, &out->label_text);
}

/* The rich-text settings of a grid that has none yet, kept by the grid. */
RF_RICHTEXT_SETTINGS* richtextSettings(RF_INSTANCE* g)
{
    if (!g->richtext_settings) {
        auto* s = static_cast<RF_RICHTEXT_SETTINGS*>(qwstg_alc(g->stg, sizeof(RF_RICHTEXT_SETTINGS), g->stg_pool));
        if (!s)
            return nullptr;
        memset(s, 0, sizeof *s);
        s->backcolor = 0xffffff;
        s->inputfieldbackcolor = 0x20000000;
        s->headerfooter = 1;
        s->popmenu = 1;
        g->richtext_settings = s;
    }
    return g->richtext_settings;
}

/* The flags word of a rich-text input field. */
uint16_t fieldFlags(const RF_GOB* o, uint16_t options)
{
    uint16_t flags = 0x20;
    if (options & RF_COLOPT_LINEREMOVE)
        flags |= 0x40;
    if (!(o->flags & 0x20))
        flags |= 0x80;
    if (options & RF_COLOPT_MULTILINE)
        flags |= 0x100;
    if (number(o->alignment, 0) == 1)
        flags |= 0x01;
    return flags;
}

/* A chain of entries for the objects of a settings list: the first stays first and each further
 * one is linked directly behind it. */
template <typename Entry, typename Fill>
Entry* fieldChain(RF_INFO_CONTEXT* info, RF_GOB* list, Fill fill)
{
    Entry* first = nullptr;
    for (RF_GOB* o = list; o; o = o->next) {
        auto* e = static_cast<Entry*>(rfInfoAllocate(info, sizeof(Entry)));
        if (!e)
            break;
        fill(o, e);
        if (!first) {
            first = e;
        } else {
            e->next = first->next;
            first->next = e;
        }
    }
    return first;
}

void copyName(char* out, size_t size, const char* name)
{
    if (name)
        lstrcpynA(out, name, static_cast<int>(size));
}

} // namespace

long QWAPI rfInfoColumn(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_COLUMN_OBJECT* out)
{
    return fillRecord<RF_GOB_COLUMN>(
        info, o, out, {RF_KIND_COLUMN}, [&](RF_GOB_COLUMN& p, RF_INFO_COLUMN_OBJECT& r) {
            r.visible = visibility(info, o);
            r.name = o->name;
            r.format = text(o->format);
            font(o->font, &r.font);
            r.background_mode = text(o->background.mode);
            r.background_color = text(o->background.color);
            r.color = text(o->color);
            r.width = text(o->width);
            r.height = text(o->height);
            r.x = text(o->x);
            r.y = text(o->y);
            r.alignment = text(o->alignment);
            r.border = text(o->border);
            r.tag = text(o->tag);
            r.pointer = text(o->pointer);
            r.html = html(o);
            r.value_is_html = text(o->html_valueishtml);
            r.appended_html = text(o->html_appendedhtml);
            r.edit_style = p.edit_flags;
            const uint32_t family = p.edit_flags & RF_EDIT_KIND_MASK;
            if (family == RF_EDIT_DDRF) {
                r.ddrf_name = p.edit.name;
                r.display_column = p.edit.display_column;
                r.data_column = p.edit.data_column;
                r.percent_width = p.edit.percent_width;
                r.lines = p.edit.lines;
            } else {
                r.edit_name = p.edit.name;
            }
            if (family == RF_EDIT_EDITMASK) {
                r.display_column = p.edit.spin_range;
                r.edit_format = text(p.edit.mask);
            } else if (family == RF_EDIT_EDIT) {
                r.edit_format = text(p.edit.format);
            }
            if (family == RF_EDIT_EDIT || family == RF_EDIT_EDITMASK)
                r.focus_rectangle = p.edit.focus_rectangle;
            if (family == RF_EDIT_EDIT || family == RF_EDIT_DDRF || family == RF_EDIT_EDITMASK)
                r.ime_mode = p.ime_mode;
            r.protect = text(p.protect);
            r.row_in_detail = p.row_in_detail + 1;
            /* an edit mask keeps its spin increment where the other styles keep their limit */
            r.limit = family == RF_EDIT_EDITMASK ? p.edit.spin_increment : p.edit_limit;
            r.column = p.column;
            /* no tab order (0, kept as 32766 once the grid is set up) reports the column number x 10 */
            r.tab_sequence = p.tab_sequence && p.tab_sequence != 32766 ? p.tab_sequence
                                                                       : static_cast<int16_t>(p.column * 10);
            r.bitmap_name = bit(p.column_options, RF_COLOPT_BITMAPNAME);
            r.accelerator = p.accelerator ? p.accelerator[0] : 0;
            r.position = position(o);
            r.column_flags = static_cast<uint8_t>(((p.column_options & RF_COLOPT_CRITERIA_REQUIRED) ? 0x80 : 0) |
                                                  ((p.column_options & RF_COLOPT_CRITERIA_OVERRIDE) ? 0x40 : 0) |
                                                  ((p.column_options & RF_COLOPT_CROSSTAB_REPEAT) ? 0x20 : 0) |
                                                  ((o->flags & RF_GOBF_RIGHTTOLEFT) ? 0x10 : 0));
        });
}

long QWAPI rfInfoCompute(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_COMPUTE* out)
{
    return fillRecord<RF_GOB_COMPUTE>(info, o, out, {RF_KIND_COMPUTE}, [&](RF_GOB_COMPUTE& p, RF_INFO_COMPUTE& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        font(o->font, &r.font);
        r.background_mode = text(o->background.mode);
        r.background_color = text(o->background.color);
        r.color = text(o->color);
        r.x = text(o->x);
        r.y = text(o->y);
        r.width = text(o->width);
        r.height = text(o->height);
        r.format = text(o->format);
        r.expression = text(p.expression);
        r.alignment = text(o->alignment);
        r.border = text(o->border);
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.html = html(o);
        r.value_is_html = text(o->html_valueishtml);
        r.appended_html = text(o->html_appendedhtml);
        r.result_type = p.result_kind ? static_cast<int16_t>(p.result_kind) : 1;
        r.position = position(o);
    });
}

long QWAPI rfInfoText(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_TEXT* out)
{
    return fillRecord<RF_GOB_TEXT>(info, o, out, {RF_KIND_TEXT}, [&](RF_GOB_TEXT& p, RF_INFO_TEXT& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        font(o->font, &r.font);
        r.background_mode = text(o->background.mode);
        r.background_color = text(o->background.color);
        r.color = text(o->color);
        r.alignment = text(o->alignment);
        r.x = text(o->x);
        r.y = text(o->y);
        r.width = text(o->width);
        r.height = text(o->height);
        r.text = text(p.text);
        r.border = text(o->border);
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.html = html(o);
        r.value_is_html = text(o->html_valueishtml);
        r.appended_html = text(o->html_appendedhtml);
        r.position = position(o);
    });
}

long QWAPI rfInfoBitmap(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_BITMAP* out)
{
    return fillRecord<RF_GOB_BITMAP>(info, o, out, {RF_KIND_BITMAP}, [&](RF_GOB_BITMAP& p, RF_INFO_BITMAP& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        r.file_name = text(p.filename);
        r.x = text(o->x);
        r.y = text(o->y);
        r.width = text(o->width);
        r.height = text(o->height);
        r.invert = text(p.invert);
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.border = text(o->border);
        r.html = html(o);
        r.appended_html = text(o->html_appendedhtml);
        r.position = position6(o);
    });
}

long QWAPI rfInfoButton(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_BUTTON* out)
{
    return fillRecord<RF_GOB_BUTTON>(info, o, out, {RF_KIND_BUTTON}, [&](RF_GOB_BUTTON& p, RF_INFO_BUTTON& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        font(o->font, &r.font);
        r.background_mode = text(o->background.mode);
        r.background_color = text(o->background.color);
        r.color = text(o->color);
        r.x = text(o->x);
        r.y = text(o->y);
        r.width = text(o->width);
        r.height = text(o->height);
        r.text = text(p.text);
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.file_name = text(p.filename);
        r.action = p.action;
        r.vertical_alignment = text(p.vtextalign);
        r.horizontal_alignment = text(p.htextalign);
        r.position = position(o);
        r.default_picture = bit(p.button_flags, RF_BUTTONF_DEFAULT_PICTURE);
        r.suppress_events = bit(p.button_flags, RF_BUTTONF_SUPPRESS_EVENTS);
        r.enabled = bit(p.button_flags, RF_BUTTONF_ENABLED);
    });
}

long QWAPI rfInfoGroupBox(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_GROUPBOX* out)
{
    return fillRecord<RF_GOB_TEXT>(info, o, out, {RF_KIND_GROUPBOX}, [&](RF_GOB_TEXT& p, RF_INFO_GROUPBOX& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        font(o->font, &r.font);
        r.background_mode = text(o->background.mode);
        r.background_color = text(o->background.color);
        r.color = text(o->color);
        r.x = text(o->x);
        r.y = text(o->y);
        r.width = text(o->width);
        r.height = text(o->height);
        r.text = text(p.text);
        r.border = text(o->border);
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.position = position(o);
    });
}

long QWAPI rfInfoLine(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_LINE* out)
{
    return fillRecord<RF_GOB_SHAPE>(info, o, out, {RF_KIND_LINE}, [&](RF_GOB_SHAPE& p, RF_INFO_LINE& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        r.pen_style = text(p.pen.style);
        r.pen_width = text(p.pen.width);
        r.pen_color = text(p.pen.color);
        r.background_mode = text(o->background.mode);
        r.background_color = text(o->background.color);
        r.x1 = text(p.x1);
        r.y1 = text(p.y1);
        r.x2 = text(p.x2);
        r.y2 = text(p.y2);
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.position = position6(o);
    });
}

namespace {
/* Rectangle, ellipse and round rectangle share every field but the ellipse's two. */
template <typename Record>
void shape(RF_INFO_CONTEXT* info, const RF_GOB* o, const RF_GOB_SHAPE& p, Record& r)
{
    r.visible = visibility(info, o);
    r.name = o->name;
    r.pen_style = text(p.pen.style);
    r.pen_width = text(p.pen.width);
    r.pen_color = text(p.pen.color);
    r.brush_color = text(p.brush.color);
    r.brush_hatch = text(p.brush.hatch);
    r.background_mode = text(o->background.mode);
    r.background_color = text(o->background.color);
    r.x = text(o->x);
    r.y = text(o->y);
    r.width = text(o->width);
    r.height = text(o->height);
    r.tag = text(o->tag);
    r.pointer = text(o->pointer);
    r.position = position6(o);
}
} // namespace

long QWAPI rfInfoOval(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_RECT* out)
{
    return fillRecord<RF_GOB_SHAPE>(info, o, out, {RF_KIND_ELLIPSE},
                                    [&](RF_GOB_SHAPE& p, RF_INFO_RECT& r) { shape(info, o, p, r); });
}

long QWAPI rfInfoRect(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_RECT* out)
{
    return fillRecord<RF_GOB_SHAPE>(info, o, out, {RF_KIND_RECTANGLE},
                                    [&](RF_GOB_SHAPE& p, RF_INFO_RECT& r) { shape(info, o, p, r); });
}

long QWAPI rfInfoRoundRect(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_ROUNDRECT* out)
{
    return fillRecord<RF_GOB_SHAPE>(info, o, out, {RF_KIND_ROUNDRECTANGLE},
                                    [&](RF_GOB_SHAPE& p, RF_INFO_ROUNDRECT& r) {
                                        shape(info, o, p, r);
                                        r.ellipse_width = text(p.ellipse_width);
                                        r.ellipse_height = text(p.ellipse_height);
                                    });
}

long QWAPI rfInfoReport(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_REPORT* out)
{
    return fillRecord<RF_GOB_REPORT>(info, o, out, {RF_KIND_REPORT}, [&](RF_GOB_REPORT& p, RF_INFO_REPORT& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        r.x = text(o->x);
        r.y = text(o->y);
        r.width = text(o->width);
        r.height = text(o->height);
        r.criteria = text(p.criteria);
        r.data_object = p.dataobject;
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.border = text(o->border);
        if (const auto* list = reinterpret_cast<const RF_EXPR_LISTNODE*>(p.nest_arguments)) {
            const int n = list->count > 0 ? list->count : 0;
            auto* args = static_cast<RF_INFO_ARGUMENTS*>(
                rfInfoAllocate(info, offsetof(RF_INFO_ARGUMENTS, texts) + sizeof(const char*) * (n + 1)));
            if (args) {
                args->count = static_cast<uint16_t>(n);
                for (int i = 0; i < n; ++i)
                    args->texts[i] = text(list->items[i]);
                r.nest_arguments = args;
            }
        }
        const uint16_t f = o->flags;
        r.resizeable = bit(f, RF_GOBF_RESIZEABLE);
        r.moveable = bit(f, RF_GOBF_MOVEABLE);
        r.slide_left = bit(f, RF_GOBF_SLIDELEFT);
        r.slide_up_all = bit(f, RF_GOBF_SLIDEUP_ALL);
        r.slide_up_direct = bit(f, RF_GOBF_SLIDEUP_DIRECT);
        r.height_autosize = bit(f, RF_GOBF_HEIGHT_AUTOSIZE);
        r.hide_snaked = bit(f, RF_GOBF_HIDESNAKED);
        r.new_page = text(p.newpage);
        r.trail_footer = text(p.trail_footer);
    });
}

long QWAPI rfInfoBlob(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_BLOB* out)
{
    return fillRecord<RF_GOB_TABLEBLOB>(info, o, out, {RF_KIND_TABLEBLOB},
                                        [&](RF_GOB_TABLEBLOB& p, RF_INFO_BLOB& r) {
                                            r.visible = visibility(info, o);
                                            r.name = o->name;
                                            r.x = text(o->x);
                                            r.y = text(o->y);
                                            r.width = text(o->width);
                                            r.height = text(o->height);
                                            r.table = p.table;
                                            r.key_clause = p.key_clause;
                                            const RF_DEFINITION* def = info->grid->definition;
                                            if (def && p.column > 0 && p.column < def->column_limit)
                                                r.column_db_name = def->columns[p.column].db_name;
                                            r.template_file = text(p.template_file);
                                            r.ole_class = text(p.ole_class);
                                            r.client_name = text(p.client_name);
                                            r.tag = text(o->tag);
                                            r.pointer = text(o->pointer);
                                            r.border = text(o->border);
                                            r.position = position6(o);
                                        });
}

long QWAPI rfInfoOle(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_OLE* out)
{
    return fillRecord<RF_GOB_OLE>(info, o, out, {RF_KIND_OLE}, [&](RF_GOB_OLE& p, RF_INFO_OLE& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        r.x = text(o->x);
        r.y = text(o->y);
        r.width = text(o->width);
        r.height = text(o->height);
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.border = text(o->border);
        r.target = text(p.target);
        r.group_by = text(p.groupby);
        r.further1 = p.data;
        r.client_name = text(p.client_name);
        r.type = static_cast<int16_t>(number(p.type, 0));
        r.activation = number(p.activation, 0);
        r.display_type = number(p.displaytype, 0);
        r.contents_allowed = number(p.contentsallowed, 2);
        r.link_update = number(p.linkupdateoptions, 0);
        r.range = p.range;
        r.drag_target = number(p.dragtarget, 0) ? 1 : 0;
        r.binary_index = number(p.binaryindex, 0) ? 1 : 0;
        r.position = position6(o);
        r.size_to_display = bit(o->flags, RF_GOBF_SIZETODISPLAY);
    });
}

long QWAPI rfInfoGraph(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_GRAPH* out)
{
    return fillRecord<RF_GOB_GRAPH>(info, o, out, {RF_KIND_GRAPH}, [&](RF_GOB_GRAPH& p, RF_INFO_GRAPH& r) {
        r.visible = visibility(info, o);
        r.name = o->name;
        r.x = text(o->x);
        r.y = text(o->y);
        r.width = text(o->width);
        r.height = text(o->height);
        r.tag = text(o->tag);
        r.pointer = text(o->pointer);
        r.graph_type = text(p.graph_type);
        r.color = text(o->color);
        r.background_color = text(p.back_color);
        r.shade_color = text(p.shade_color);
        r.perspective = text(p.perspective);
        r.rotation = text(p.rotation);
        r.title = text(p.title);
        graphText(p.title_dispattr, &r.title_text);
        graphText(p.pie_dispattr, &r.pie_text);
        axis(p.series_axis, &r.series_axis);
        axis(p.category_axis, &r.category_axis);
        axis(p.values_axis, &r.values_axis);
        r.series = text(p.series);
        r.series_sort = text(p.series_sort);
        r.category = text(p.category);
        r.category_sort = text(p.category_sort);
        r.values = text(p.values);
        r.spacing = text(p.spacing);
        r.depth = text(p.depth);
        r.elevation = text(p.elevation);
        r.overlap_percent = text(p.overlap_percent);
        r.border = text(o->border);
        r.legend = text(p.legend);
        graphText(p.legend_dispattr, &r.legend_text);
        r.range = p.range;
        const uint16_t f = o->flags;
        r.resizeable = bit(f, RF_GOBF_RESIZEABLE);
        r.moveable = bit(f, RF_GOBF_MOVEABLE);
        r.size_to_display = bit(f, RF_GOBF_SIZETODISPLAY);
        r.slide_left = bit(f, RF_GOBF_SLIDELEFT);
        r.slide_up_all = bit(f, RF_GOBF_SLIDEUP_ALL);
        r.slide_up_direct = bit(f, RF_GOBF_SLIDEUP_DIRECT);
        r.hide_snaked = bit(f, RF_GOBF_HIDESNAKED);
        r.series_type = listKind(p.series);
        r.category_type = listKind(p.category);
        r.values_type = listKind(p.values);
    });
}

long QWAPI rfInfoCrosstab(RF_INFO_CONTEXT* info, RF_GOB* o, RF_INFO_CROSSTAB* out)
{
    auto* p = out ? partOf<RF_GOB_CROSSTAB>(info, o, {RF_KIND_CROSSTAB}) : nullptr;
    if (!p)
        return 0;
    try {
        out->columns = p->columns;
        out->rows = p->rows;
        out->values = p->values;
        out->source_names = nullptr;
        if (p->source_names && *p->source_names) {
            if (info->crosstab_sources)
                rfDeleteCrosstabSourceList(info->grid, info->crosstab_sources);
            out->source_names = info->crosstab_sources = rfCrosstabSourceList(info->grid);
        }
        out->flags = static_cast<uint8_t>((out->flags & 0x3F) | (p->crosstab_only ? 0x80 : 0) |
                                          (p->dynamic ? 0x40 : 0));
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rfInfoRowframe(RF_INFO_CONTEXT* info, RF_INFO_ROWFRAME* out)
{
    if (!info || !info->grid || !out)
        return 0;
    try {
        memset(out, 0, sizeof *out);
        RF_INSTANCE* g = info->grid;
        const bool label = g->presentation_style == RF_STYLE_LABEL;
        out->timer_interval = g->refresh_interval;
        out->color = static_cast<int32_t>(g->background_color);
        out->rows_per_detail = label ? 1 : g->rows_per_detail;
        out->pointer = g->pointer_text;
        out->units = g->units;
        out->processing = g->presentation_style;
        copyName(out->document_name, sizeof out->document_name, g->print_document_name);
        copyName(out->printer_name, sizeof out->printer_name, g->printer_name);
        out->orientation = g->print_orientation;
        out->margin_left = g->print_margin_left;
        out->margin_right = g->print_margin_right;
        out->margin_top = g->print_margin_top;
        out->margin_bottom = g->print_margin_bottom;
        out->columns_width = g->print_columns_width;
        out->columns = g->pages_across;
        out->paper_size = g->print_paper_size;
        out->paper_source = g->print_paper_source;
        out->can_use_default_printer = bit(g->print_state, RF_PRINT_CANUSEDEFAULTPRINTER);
        out->prompt = bit(g->view_flags2, RF_VIEW2_PRINT_PROMPT);
        out->buttons = bit(g->view_flags3, RF_VIEW3_PRINT_BUTTONS);
        out->preview_buttons = bit(g->view_flags3, RF_VIEW3_PREVIEW_BUTTONS);
        out->override_print_job = bit(g->print_state, RF_PRINT_OVERRIDEPRINTJOB);
        out->clip_text = bit(g->print_state, RF_PRINT_CLIPTEXT);
        out->collate = bit(g->view_flags2, RF_VIEW2_PRINT_COLLATE);
        out->ole_client_class = g->ole_client_class;
        out->ole_client_name = g->ole_client_name;
        if (label) {
            out->label_name = g->label_name;
            out->label_width = g->label_width;
            out->label_height = g->label_height;
            out->label_rows = g->label_rows;
            out->label_rows_spacing = g->label_rows_spacing;
            out->label_columns = g->label_columns;
            out->label_columns_spacing = g->label_columns_spacing;
            out->label_top_down = g->label_topdown ? 1 : 0;
            out->label_sheet = g->label_sheet ? 1 : 0;
            out->label_shape = g->label_shape;
            out->label_ellipse_height = g->label_ellipse_height;
            out->label_ellipse_width = g->label_ellipse_width;
        }
        out->grid_lines = g->grid_lines;
        out->row_resize = g->row_resize;
        out->column_move = bit(g->view_flags2, RF_VIEW2_COLUMN_MOVE);
        out->selected_mouse = bit(g->model_flags, RF_MODEL_SELECTED_MOUSE);
        out->html_grid = bit(g->state_flags, RF_STATE_HTMLRF);
        if (const RF_HTMLTABLE* t = g->htmltable) {
            const RF_ATTR_VALUE* const v[] = {t->generate_css, t->nowrap,     t->border, t->cell_spacing,
                                              t->cell_padding, t->stylesheet, t->width};
            for (size_t i = 0; i < 7; ++i)
                out->html_table[i] = text(v[i]);
        }
        if (const RF_HTMLGEN* h = g->htmlgen) {
            const RF_ATTR_VALUE* const v[] = {h->generate_javascript,
                                              h->client_events,
                                              h->client_validation,
                                              h->client_computed_fields,
                                              h->client_formatting,
                                              h->client_scriptable,
                                              h->first_on_page,
                                              h->page_size,
                                              h->self_link,
                                              h->self_link_args,
                                              h->encode_self_link_args,
                                              h->object_name,
                                              h->browser,
                                              h->html_version,
                                              h->resource_base,
                                              h->common_js_file,
                                              h->date_js_file,
                                              h->number_js_file,
                                              h->string_js_file,
                                              h->user_js_file,
                                              h->netscape_layers,
                                              h->tab_index_base};
            static_assert(sizeof v / sizeof v[0] == 22, "the HTML generation settings");
            for (size_t i = 0; i < 22; ++i)
                out->html_generation[i] = text(v[i]);
        }
        out->export_templates = g->export_templates;
        out->import_templates = g->import_templates;
        const RF_DEFINITION* def = g->definition;
        out->import_trace = def ? bit(def->flags, RF_DEFF_IMPORT_TRACE) : 0;
        out->import_trace_file = def ? def->import_trace_file : nullptr;
        if (g->presentation_style == RF_STYLE_RICHTEXT) {
            if (RF_RICHTEXT_SETTINGS* s = richtextSettings(g)) {
                out->richtext_words[0] = reinterpret_cast<uintptr_t>(s->library);
                out->richtext_words[1] = reinterpret_cast<uintptr_t>(s->save_area);
                out->richtext_words[2] = reinterpret_cast<uintptr_t>(s->previous_save_area);
                out->compute_fields = fieldChain<RF_INFO_COMPUTE_FIELD>(
                    info, s->compute_fields, [](RF_GOB* o, RF_INFO_COMPUTE_FIELD* e) {
                        auto* p = o->kind == RF_KIND_COMPUTE ? static_cast<RF_GOB_COMPUTE*>(o->part) : nullptr;
                        e->name = o->name;
                        e->expression = p ? text(p->expression) : nullptr;
                        e->format = text(o->format);
                        e->flags = fieldFlags(o, 0);
                        e->width = static_cast<int16_t>(number(o->width, 0));
                        e->result_type = p && p->result_kind ? static_cast<int16_t>(p->result_kind) : 1;
                    });
                out->column_fields = fieldChain<RF_INFO_COLUMN_FIELD>(
                    info, s->column_fields, [](RF_GOB* o, RF_INFO_COLUMN_FIELD* e) {
                        auto* p = o->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(o->part) : nullptr;
                        e->name = o->name;
                        e->format = text(o->format);
                        e->flags = fieldFlags(o, p ? p->column_options : 0);
                        e->width = static_cast<int16_t>(number(o->width, 0));
                    });
                const uint8_t flags[] = {s->headerfooter,   s->wordwrap,
                                         s->returnsvisible, s->spacesvisible,
                                         s->tabsvisible,    s->inputfieldsvisible,
                                         s->pictureframe,   s->inputfieldnamesvisible,
                                         s->popmenu,        s->toolbar,
                                         s->tabbar,         s->rulerbar,
                                         s->displayonly};
                static_assert(sizeof flags == 13, "the rich-text flags");
                for (size_t i = 0; i < sizeof flags; ++i)
                    out->richtext_flags[i] = flags[i] ? 1 : 0;
                out->richtext_scale = static_cast<int16_t>(g->units == 2 ? 1000 : 2540);
                out->input_field_background_color = s->inputfieldbackcolor;
                out->richtext_background_color = s->backcolor;
                out->initial_file = s->initialfile;
            }
        }
        out->hide_gray_line = bit(g->model_flags, RF_MODEL_HIDEGRAYLINE);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rfInfoGetRFWidth(HWND window)
{
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (!g)
        return RF_E_NO_GRID;
    try {
        /* the report's width: the right edge of its widest object, converted to the grid's units
         * as the layout keeps it */
        if (!g->content_width)
            rfComputeReportWidth(g);
        const int32_t across = g->pages_across >= 2 ? g->pages_across : 1;
        return static_cast<long>(g->content_width) * across;
    } catch (...) {
        return RF_E_NO_GRID;
    }
}
