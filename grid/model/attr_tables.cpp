/* The keyword tables of the grid syntax, written once as sorted descriptor arrays; the search
 * tables are derived from them at compile time and checked to be in order. */
#include <array>
#include <stddef.h>
#include "grid/model/attrs.h"

namespace rfmodel {
namespace {

template <size_t N>
struct Table {
    AttrDesc attrs[N];
    RF_KEYWORD keys[N];
};

constexpr bool before(const char* a, const char* b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

template <size_t N>
constexpr Table<N> table(const AttrDesc (&a)[N])
{
    Table<N> t{};
    for (size_t i = 0; i < N; i++) {
        if (i > 0 && !before(a[i - 1].name, a[i].name))
            throw "attribute table out of order"; /* fails the constant evaluation */
        t.attrs[i] = a[i];
        t.keys[i] = {a[i].name, static_cast<uint16_t>(i)};
    }
    return t;
}

#define BLOCK(block, rows)                                                                         \
    constexpr auto block##Table = table(rows);                                                     \
    constexpr AttrBlock block = {block##Table.attrs, block##Table.keys, sizeof(rows) / sizeof(rows[0])}

constexpr uint32_t H = 1, V = 2; /* unit axes */
/* view_flags: the rulers of print preview (the presentation's bit) */
constexpr uint32_t kViewPreviewRulers = 0x00000004u;

/* ---- composite blocks */
constexpr AttrDesc kFontRows[] = {
    {"charset", AK_INT, offsetof(RF_FONT_ATTRS, charset), 0, 0, nullptr},
    {"escapement", AK_INT, offsetof(RF_FONT_ATTRS, escapement), 0, 0, nullptr},
    {"face", AK_STR, offsetof(RF_FONT_ATTRS, face), 0, 0, nullptr},
    {"family", AK_INT, offsetof(RF_FONT_ATTRS, family), 0, 0, nullptr},
    {"height", AK_INT, offsetof(RF_FONT_ATTRS, height), 0, 0, nullptr},
    {"italic", AK_BOOL, offsetof(RF_FONT_ATTRS, italic), 0, 0, nullptr},
    {"orientation", AK_INT, offsetof(RF_FONT_ATTRS, orientation), 0, 0, nullptr},
    {"pitch", AK_INT, offsetof(RF_FONT_ATTRS, pitch), 0, 0, nullptr},
    {"strikethrough", AK_BOOL, offsetof(RF_FONT_ATTRS, strikethrough), 0, 0, nullptr},
    {"underline", AK_BOOL, offsetof(RF_FONT_ATTRS, underline), 0, 0, nullptr},
    {"weight", AK_INT, offsetof(RF_FONT_ATTRS, weight), 0, 0, nullptr},
    {"width", AK_INT, offsetof(RF_FONT_ATTRS, width), 0, 0, nullptr},
};
BLOCK(kFont, kFontRows);

constexpr AttrDesc kBackgroundRows[] = {
    {"color", AK_INT, offsetof(RF_BACKGROUND, color), 0, 0, nullptr},
    {"mode", AK_INT, offsetof(RF_BACKGROUND, mode), 0, 0, nullptr},
};
BLOCK(kBackground, kBackgroundRows);

constexpr AttrDesc kBrushRows[] = {
    {"color", AK_INT, offsetof(RF_BRUSH, color), 0, 0, nullptr},
    {"hatch", AK_INT, offsetof(RF_BRUSH, hatch), 0, 0, nullptr},
};
BLOCK(kBrush, kBrushRows);

constexpr AttrDesc kPenRows[] = {
    {"color", AK_INT, offsetof(RF_PEN, color), 0, 0, nullptr},
    {"style", AK_INT, offsetof(RF_PEN, style), 0, 0, nullptr},
    {"width", AK_INT, offsetof(RF_PEN, width), H, 0, nullptr},
};
BLOCK(kPen, kPenRows);

constexpr AttrDesc kHtmlLinkRows[] = {
    {"link", AK_STR, offsetof(RF_HTML_LINK, url), 0, 0, nullptr},
    {"linkargs", AK_STR, offsetof(RF_HTML_LINK, args), 0, 0, nullptr},
    {"linktarget", AK_STR, offsetof(RF_HTML_LINK, target), 0, 0, nullptr},
};
BLOCK(kHtmlLink, kHtmlLinkRows);

/* ---- every object */
constexpr AttrDesc kObjectRows[] = {
    {"alignment", AK_INT, offsetof(RF_GOB, alignment), 0, 0, nullptr},
    {"background.", AK_SUB, offsetof(RF_GOB, background), 0, 0, &kBackground},
    {"band", AK_SPECIAL, 0, SP_BAND, 0, nullptr},
    {"border", AK_INT, offsetof(RF_GOB, border), 0, 0, nullptr},
    {"color", AK_INT, offsetof(RF_GOB, color), 0, 0, nullptr},
    {"font.", AK_SUBPTR, offsetof(RF_GOB, font), sizeof(RF_FONT_ATTRS), 0, &kFont},
    {"format", AK_FMT, offsetof(RF_GOB, format), 0, 0, nullptr},
    {"height", AK_INT, offsetof(RF_GOB, height), V, 0, nullptr},
    {"height.autosize", AK_BIT16, offsetof(RF_GOB, flags), RF_GOBF_HEIGHT_AUTOSIZE, 0, nullptr},
    {"hidesnaked", AK_BIT16, offsetof(RF_GOB, flags), RF_GOBF_HIDESNAKED, 0, nullptr},
    {"html.", AK_SUB, offsetof(RF_GOB, html), 0, 0, &kHtmlLink},
    {"html.appendedhtml", AK_STR, offsetof(RF_GOB, html_appendedhtml), 0, 0, nullptr},
    {"html.valueishtml", AK_STR, offsetof(RF_GOB, html_valueishtml), 0, 0, nullptr},
    {"moveable", AK_BIT16, offsetof(RF_GOB, flags), RF_GOBF_MOVEABLE, 0, nullptr},
    {"name", AK_SPECIAL, 0, SP_NAME, 0, nullptr},
    {"pointer", AK_STR, offsetof(RF_GOB, pointer), 0, 0, nullptr},
    {"resizeable", AK_BIT16, offsetof(RF_GOB, flags), RF_GOBF_RESIZEABLE, 0, nullptr},
    {"righttoleft", AK_BIT16, offsetof(RF_GOB, flags), RF_GOBF_RIGHTTOLEFT, 0, nullptr},
    {"sizetodisplay", AK_BIT16, offsetof(RF_GOB, flags), RF_GOBF_SIZETODISPLAY, 0, nullptr},
    {"slideleft", AK_BIT16, offsetof(RF_GOB, flags), RF_GOBF_SLIDELEFT, 0, nullptr},
    {"slideup", AK_SPECIAL, 0, SP_SLIDEUP, 0, nullptr},
    {"tag", AK_STR, offsetof(RF_GOB, tag), 0, 0, nullptr},
    {"visible", AK_BOOL, offsetof(RF_GOB, visible), 0, 0, nullptr},
    {"width", AK_INT, offsetof(RF_GOB, width), H, 0, nullptr},
    {"x", AK_INT, offsetof(RF_GOB, x), H, 0, nullptr},
    {"y", AK_INT, offsetof(RF_GOB, y), V, 0, nullptr},
};

/* ---- column objects and their edit-style families (records: RF_GOB_COLUMN) */
#define EDIT(field) offsetof(RF_GOB_COLUMN, edit.field)
constexpr uint16_t kEditFlags = offsetof(RF_GOB_COLUMN, edit_flags);
constexpr uint16_t kLimit = offsetof(RF_GOB_COLUMN, edit_limit);

constexpr AttrDesc kEditRows[] = {
    {"autohscroll", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x08000000, nullptr},
    {"autoselect", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x20000000, nullptr},
    {"autovscroll", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x04000000, nullptr},
    {"case", AK_EDIT_CASE, kEditFlags, RF_EDIT_EDIT, 0x80000000, nullptr},
    {"codetable", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x00800000, nullptr},
    {"displayonly", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x00200000, nullptr},
    {"focusrectangle", AK_EDIT_FLAG16, EDIT(focus_rectangle), RF_EDIT_EDIT, 0, nullptr},
    {"format", AK_EDIT_FMT, EDIT(format), RF_EDIT_EDIT, 0, nullptr},
    {"hscrollbar", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x02000000, nullptr},
    {"imemode", AK_EDIT_I16, offsetof(RF_GOB_COLUMN, ime_mode), RF_EDIT_EDIT, 0, nullptr},
    {"limit", AK_EDIT_I16, kLimit, RF_EDIT_EDIT, 0, nullptr},
    {"name", AK_EDIT_TEXT, EDIT(name), RF_EDIT_EDIT, 0, nullptr},
    {"nilisnull", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x00100000, nullptr},
    {"password", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x10000000, nullptr},
    {"required", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x00080000, nullptr},
    {"validatecode", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x00400000, nullptr},
    {"vscrollbar", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDIT, 0x01000000, nullptr},
};
BLOCK(kEdit, kEditRows);

constexpr AttrDesc kDdlbRows[] = {
    {"allowedit", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDLB, 0x40000000, nullptr},
    {"autohscroll", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDLB, 0x20000000, nullptr},
    {"case", AK_EDIT_CASE, kEditFlags, RF_EDIT_DDLB, 0x02000000, nullptr},
    {"limit", AK_EDIT_I16, kLimit, RF_EDIT_DDLB, 0, nullptr},
    {"nilisnull", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDLB, 0x00800000, nullptr},
    {"required", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDLB, 0x00400000, nullptr},
    {"showlist", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDLB, 0x08000000, nullptr},
    {"sorted", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDLB, 0x80000000, nullptr},
    {"useasborder", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDLB, 0x04000000, nullptr},
    {"vscrollbar", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDLB, 0x10000000, nullptr},
};
BLOCK(kDdlb, kDdlbRows);

constexpr AttrDesc kCheckboxRows[] = {
    {"3d", AK_EDIT_BIT, kEditFlags, RF_EDIT_CHECKBOX, 0x20000000, nullptr},
    {"lefttext", AK_EDIT_BIT, kEditFlags, RF_EDIT_CHECKBOX, 0x80000000, nullptr},
    {"off", AK_EDIT_TEXT, EDIT(check_off), RF_EDIT_CHECKBOX, 0, nullptr},
    {"on", AK_EDIT_TEXT, EDIT(check_on), RF_EDIT_CHECKBOX, 0, nullptr},
    {"other", AK_EDIT_TEXT, EDIT(check_other), RF_EDIT_CHECKBOX, 0x40000000, nullptr},
    {"scale", AK_EDIT_BIT, kEditFlags, RF_EDIT_CHECKBOX, 0x10000000, nullptr},
    {"text", AK_EDIT_TEXT, EDIT(check_text), RF_EDIT_CHECKBOX, 0, nullptr},
    {"threed", AK_EDIT_BIT, kEditFlags, RF_EDIT_CHECKBOX, 0x20000000, nullptr},
};
BLOCK(kCheckbox, kCheckboxRows);

constexpr AttrDesc kRadioRows[] = {
    {"3d", AK_EDIT_BIT, kEditFlags, RF_EDIT_RADIOBUTTONS, 0x40000000, nullptr},
    {"columns", AK_EDIT_I16, kLimit, RF_EDIT_RADIOBUTTONS, 0, nullptr},
    {"lefttext", AK_EDIT_BIT, kEditFlags, RF_EDIT_RADIOBUTTONS, 0x80000000, nullptr},
    {"scale", AK_EDIT_BIT, kEditFlags, RF_EDIT_RADIOBUTTONS, 0x20000000, nullptr},
    {"threed", AK_EDIT_BIT, kEditFlags, RF_EDIT_RADIOBUTTONS, 0x40000000, nullptr},
};
BLOCK(kRadio, kRadioRows);

constexpr AttrDesc kDdrfRows[] = {
    {"allowedit", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x80000000, nullptr},
    {"autohscroll", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x40000000, nullptr},
    {"autoretrieve", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x00100000, nullptr},
    {"case", AK_EDIT_CASE, kEditFlags, RF_EDIT_DDRF, 0x08000000, nullptr},
    {"datacolumn", AK_EDIT_TEXT, EDIT(data_column), RF_EDIT_DDRF, 0, nullptr},
    {"displaycolumn", AK_EDIT_TEXT, EDIT(display_column), RF_EDIT_DDRF, 0, nullptr},
    {"hscrollbar", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x02000000, nullptr},
    {"hsplitscroll", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x01000000, nullptr},
    {"limit", AK_EDIT_I16, kLimit, RF_EDIT_DDRF, 0, nullptr},
    {"lines", AK_EDIT_I16, EDIT(lines), RF_EDIT_DDRF, 0, nullptr},
    {"name", AK_EDIT_TEXT, EDIT(name), RF_EDIT_DDRF, 0, nullptr},
    {"nilisnull", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x00800000, nullptr},
    {"percentwidth", AK_EDIT_I16, EDIT(percent_width), RF_EDIT_DDRF, 0, nullptr},
    {"required", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x00400000, nullptr},
    {"showlist", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x10000000, nullptr},
    {"useasborder", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x00200000, nullptr},
    {"vscrollbar", AK_EDIT_BIT, kEditFlags, RF_EDIT_DDRF, 0x20000000, nullptr},
};
BLOCK(kDdrf, kDdrfRows);

constexpr AttrDesc kEditMaskRows[] = {
    {"autoskip", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDITMASK, 0x40000000, nullptr},
    {"codetable", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDITMASK, 0x08000000, nullptr},
    {"focusrectangle", AK_EDIT_FLAG16, EDIT(focus_rectangle), RF_EDIT_EDITMASK, 0, nullptr},
    {"mask", AK_EDIT_FMT, EDIT(mask), RF_EDIT_EDITMASK, 0, nullptr},
    {"readonly", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDITMASK, 0x10000000, nullptr},
    {"required", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDITMASK, 0x80000000, nullptr},
    {"spin", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDITMASK, 0x20000000, nullptr},
    {"spinincr", AK_EDIT_I16, EDIT(spin_increment), RF_EDIT_EDITMASK, 0, nullptr},
    {"spinrange", AK_EDIT_TEXT, EDIT(spin_range), RF_EDIT_EDITMASK, 0, nullptr},
    {"useformat", AK_EDIT_BIT, kEditFlags, RF_EDIT_EDITMASK, 0x04000000, nullptr},
};
BLOCK(kEditMask, kEditMaskRows);

constexpr uint16_t kOptions = offsetof(RF_GOB_COLUMN, column_options);
constexpr AttrDesc kCriteriaRows[] = {
    {"override_edit", AK_BIT16, kOptions, RF_COLOPT_CRITERIA_OVERRIDE, 0, nullptr},
    {"required", AK_BIT16, kOptions, RF_COLOPT_CRITERIA_REQUIRED, 0, nullptr},
};
BLOCK(kCriteria, kCriteriaRows);

constexpr AttrDesc kColumnRows[] = {
    {"accelerator", AK_TEXT, offsetof(RF_GOB_COLUMN, accelerator), 0, 0, nullptr},
    {"bitmapname", AK_BIT16, kOptions, RF_COLOPT_BITMAPNAME, 0, nullptr},
    {"checkbox.", AK_SUB, 0, 0, 0, &kCheckbox},
    {"criteria.", AK_SUB, 0, 0, 0, &kCriteria},
    {"crosstab.repeat", AK_BIT16, kOptions, RF_COLOPT_CROSSTAB_REPEAT, 0, nullptr},
    {"ddlb.", AK_SUB, 0, 0, 0, &kDdlb},
    {"ddrf.", AK_SUB, 0, 0, 0, &kDdrf},
    {"edit.", AK_SUB, 0, 0, 0, &kEdit},
    {"editmask.", AK_SUB, 0, 0, 0, &kEditMask},
    {"id", AK_I16, offsetof(RF_GOB_COLUMN, column), 0, 0, nullptr},
    {"lineremove", AK_BIT16, kOptions, RF_COLOPT_LINEREMOVE, 0, nullptr},
    {"multiline", AK_BIT16, kOptions, RF_COLOPT_MULTILINE, 0, nullptr},
    {"protect", AK_BOOL, offsetof(RF_GOB_COLUMN, protect), 0, 0, nullptr},
    {"radiobuttons.", AK_SUB, 0, 0, 0, &kRadio},
    {"row_in_detail", AK_SPECIAL, 0, SP_ROW_IN_DETAIL, 0, nullptr},
    {"tabsequence", AK_I16, offsetof(RF_GOB_COLUMN, tab_sequence), 0, 0, nullptr},
    {"width.autosize", AK_BIT16, kOptions, RF_COLOPT_WIDTH_AUTOSIZE, 0, nullptr},
};

constexpr AttrDesc kComputeRows[] = {
    {"expression", AK_EXPR, offsetof(RF_GOB_COMPUTE, expression), 0, 0, nullptr},
};
constexpr AttrDesc kTextRows[] = {
    {"text", AK_STR, offsetof(RF_GOB_TEXT, text), 0, 0, nullptr},
};
constexpr AttrDesc kBitmapRows[] = {
    {"filename", AK_STR, offsetof(RF_GOB_BITMAP, filename), 0, 0, nullptr},
    {"invert", AK_BOOL, offsetof(RF_GOB_BITMAP, invert), 0, 0, nullptr},
    {"page", AK_INT, offsetof(RF_GOB_BITMAP, page), 0, 0, nullptr},
    {"rotation", AK_INT, offsetof(RF_GOB_BITMAP, rotation), 0, 0, nullptr},
    {"transparentcolor", AK_INT, offsetof(RF_GOB_BITMAP, transparentcolor), 0, 0, nullptr},
};
constexpr AttrDesc kShapeRows[] = {
    {"brush.", AK_SUB, offsetof(RF_GOB_SHAPE, brush), 0, 0, &kBrush},
    {"ellipseheight", AK_INT, offsetof(RF_GOB_SHAPE, ellipse_height), V, 0, nullptr},
    {"ellipsewidth", AK_INT, offsetof(RF_GOB_SHAPE, ellipse_width), H, 0, nullptr},
    {"pen.", AK_SUB, offsetof(RF_GOB_SHAPE, pen), 0, 0, &kPen},
    {"x1", AK_INT, offsetof(RF_GOB_SHAPE, x1), H, 0, nullptr},
    {"x2", AK_INT, offsetof(RF_GOB_SHAPE, x2), H, 0, nullptr},
    {"y1", AK_INT, offsetof(RF_GOB_SHAPE, y1), V, 0, nullptr},
    {"y2", AK_INT, offsetof(RF_GOB_SHAPE, y2), V, 0, nullptr},
};
constexpr AttrDesc kTableblobRows[] = {
    {"clientname", AK_STR, offsetof(RF_GOB_TABLEBLOB, client_name), 0, 0, nullptr},
    {"id", AK_I16, offsetof(RF_GOB_TABLEBLOB, column), 0, 0, nullptr},
    {"keyclause", AK_TEXT, offsetof(RF_GOB_TABLEBLOB, key_clause), 0, 0, nullptr},
    {"oleclass", AK_STR, offsetof(RF_GOB_TABLEBLOB, ole_class), 0, 0, nullptr},
    {"table", AK_TEXT, offsetof(RF_GOB_TABLEBLOB, table), 0, 0, nullptr},
    {"template", AK_STR, offsetof(RF_GOB_TABLEBLOB, template_file), 0, 0, nullptr},
};

/* ---- graph objects (records: RF_GOB_GRAPH and its display-attribute and axis blocks) */
constexpr AttrDesc kDispattrRows[] = {
    {"alignment", AK_INT, offsetof(RF_GRAPH_DISPATTR, alignment), 0, 0, nullptr},
    {"autosize", AK_BOOL, offsetof(RF_GRAPH_DISPATTR, autosize), 0, 0, nullptr},
    {"backcolor", AK_INT, offsetof(RF_GRAPH_DISPATTR, backcolor), 0, 0, nullptr},
    {"displayexpression", AK_STR, offsetof(RF_GRAPH_DISPATTR, displayexpression), 0, 0, nullptr},
    {"font.", AK_SUB, offsetof(RF_GRAPH_DISPATTR, font), 0, 0, &kFont},
    {"format", AK_FMT, offsetof(RF_GRAPH_DISPATTR, format), 0, 0, nullptr},
    {"textcolor", AK_INT, offsetof(RF_GRAPH_DISPATTR, textcolor), 0, 0, nullptr},
};
BLOCK(kDispattr, kDispattrRows);

#define AXIS(field) offsetof(RF_GRAPH_AXIS, field)
constexpr AttrDesc kAxisRows[] = {
    {"autoscale", AK_BOOL, AXIS(autoscale), 0, 0, nullptr},
    {"dispattr.", AK_SUB, AXIS(dispattr), 0, 0, &kDispattr},
    {"displayeverynlabels", AK_INT, AXIS(displayeverynlabels), 0, 0, nullptr},
    {"droplines", AK_INT, AXIS(droplines), 0, 0, nullptr},
    {"frame", AK_INT, AXIS(frame), 0, 0, nullptr},
    {"label", AK_STR, AXIS(label), 0, 0, nullptr},
    {"labeldispattr.", AK_SUB, AXIS(labeldispattr), 0, 0, &kDispattr},
    {"majordivisions", AK_INT, AXIS(majordivisions), 0, 0, nullptr},
    {"majorgridline", AK_INT, AXIS(majorgridline), 0, 0, nullptr},
    {"majortic", AK_INT, AXIS(majortic), 0, 0, nullptr},
    {"maximumvalue", AK_INT, AXIS(maximumvalue), 0, 0, nullptr},
    {"maxvaldatetime", AK_STR, AXIS(maxvaldatetime), 0, 0, nullptr},
    {"minimumvalue", AK_INT, AXIS(minimumvalue), 0, 0, nullptr},
    {"minordivisions", AK_INT, AXIS(minordivisions), 0, 0, nullptr},
    {"minorgridline", AK_INT, AXIS(minorgridline), 0, 0, nullptr},
    {"minortic", AK_INT, AXIS(minortic), 0, 0, nullptr},
    {"minvaldatetime", AK_STR, AXIS(minvaldatetime), 0, 0, nullptr},
    {"originline", AK_INT, AXIS(originline), 0, 0, nullptr},
    {"primaryline", AK_INT, AXIS(primaryline), 0, 0, nullptr},
    {"roundto", AK_INT, AXIS(roundto), 0, 0, nullptr},
    {"roundtounit", AK_INT, AXIS(roundtounit), 0, 0, nullptr},
    {"scaletype", AK_INT, AXIS(scaletype), 0, 0, nullptr},
    {"scalevalue", AK_INT, AXIS(scalevalue), 0, 0, nullptr},
    {"secondaryline", AK_INT, AXIS(secondaryline), 0, 0, nullptr},
    {"shadebackedge", AK_BOOL, AXIS(shadebackedge), 0, 0, nullptr},
};
BLOCK(kAxis, kAxisRows);

constexpr AttrDesc kLegendRows[] = {{"dispattr.", AK_SUB, offsetof(RF_GOB_GRAPH, legend_dispattr), 0, 0, &kDispattr}};
BLOCK(kLegend, kLegendRows);
constexpr AttrDesc kPieRows[] = {{"dispattr.", AK_SUB, offsetof(RF_GOB_GRAPH, pie_dispattr), 0, 0, &kDispattr}};
BLOCK(kPie, kPieRows);
constexpr AttrDesc kTitleRows[] = {{"dispattr.", AK_SUB, offsetof(RF_GOB_GRAPH, title_dispattr), 0, 0, &kDispattr}};
BLOCK(kTitle, kTitleRows);

#define GRAPH(field) offsetof(RF_GOB_GRAPH, field)
constexpr AttrDesc kGraphRows[] = {
    {"backcolor", AK_INT, GRAPH(back_color), 0, 0, nullptr},
    {"category", AK_LIST, GRAPH(category), 0, 0, nullptr},
    {"category.", AK_SUB, GRAPH(category_axis), 0, 0, &kAxis},
    {"category.sort", AK_INT, GRAPH(category_sort), 0, 0, nullptr},
    {"depth", AK_INT, GRAPH(depth), 0, 0, nullptr},
    {"elevation", AK_INT, GRAPH(elevation), 0, 0, nullptr},
    {"graphtype", AK_INT, GRAPH(graph_type), 0, 0, nullptr},
    {"legend", AK_INT, GRAPH(legend), 0, 0, nullptr},
    {"legend.", AK_SUB, 0, 0, 0, &kLegend},
    {"overlappercent", AK_INT, GRAPH(overlap_percent), 0, 0, nullptr},
    {"perspective", AK_INT, GRAPH(perspective), 0, 0, nullptr},
    {"pie.", AK_SUB, 0, 0, 0, &kPie},
    {"plotnulldata", AK_BIT16, GRAPH(graph_flags), RF_GRAPHF_PLOTNULLDATA, 0, nullptr},
    {"range", AK_I16, GRAPH(range), 0, 0, nullptr},
    {"rotation", AK_INT, GRAPH(rotation), 0, 0, nullptr},
    {"series", AK_LIST, GRAPH(series), 0, 0, nullptr},
    {"series.", AK_SUB, GRAPH(series_axis), 0, 0, &kAxis},
    {"series.sort", AK_INT, GRAPH(series_sort), 0, 0, nullptr},
    {"shadecolor", AK_INT, GRAPH(shade_color), 0, 0, nullptr},
    {"spacing", AK_INT, GRAPH(spacing), 0, 0, nullptr},
    {"title", AK_STR, GRAPH(title), 0, 0, nullptr},
    {"title.", AK_SUB, 0, 0, 0, &kTitle},
    {"values", AK_LIST, GRAPH(values), 0, 0, nullptr},
    {"values.", AK_SUB, GRAPH(values_axis), 0, 0, &kAxis},
};

constexpr AttrDesc kCrosstabRows[] = {
    {"band", AK_SPECIAL, 0, SP_CROSSTAB_BAND, 0, nullptr},
    {"columns", AK_TEXT, offsetof(RF_GOB_CROSSTAB, columns), 0, 0, nullptr},
    {"crosstabonly", AK_FLAG8, offsetof(RF_GOB_CROSSTAB, crosstab_only), 0, 0, nullptr},
    {"rows", AK_TEXT, offsetof(RF_GOB_CROSSTAB, rows), 0, 0, nullptr},
    {"sourcenames", AK_TEXT, offsetof(RF_GOB_CROSSTAB, source_names), 0, 0, nullptr},
    {"values", AK_TEXT, offsetof(RF_GOB_CROSSTAB, values), 0, 0, nullptr},
};
constexpr AttrDesc kReportRows[] = {
    {"criteria", AK_STR, offsetof(RF_GOB_REPORT, criteria), 0, 0, nullptr},
    {"dataobject", AK_TEXT, offsetof(RF_GOB_REPORT, dataobject), 0, 0, nullptr},
    {"nest_arguments", AK_LIST, offsetof(RF_GOB_REPORT, nest_arguments), 0, 0, nullptr},
    {"newpage", AK_BOOL, offsetof(RF_GOB_REPORT, newpage), 0, 0, nullptr},
    {"trail_footer", AK_BOOL, offsetof(RF_GOB_REPORT, trail_footer), 0, 0, nullptr},
};
#define OLE(field) offsetof(RF_GOB_OLE, field)
constexpr AttrDesc kOleRows[] = {
    {"activation", AK_INT, OLE(activation), 0, 0, nullptr},
    {"binaryindex", AK_INT, OLE(binaryindex), 0, 0, nullptr},
    {"clientname", AK_STR, OLE(client_name), 0, 0, nullptr},
    {"contentsallowed", AK_INT, OLE(contentsallowed), 0, 0, nullptr},
    {"displaytype", AK_INT, OLE(displaytype), 0, 0, nullptr},
    {"dragtarget", AK_BOOL, OLE(dragtarget), 0, 0, nullptr},
    {"groupby", AK_LIST, OLE(groupby), 0, 0, nullptr},
    {"linkupdateoptions", AK_INT, OLE(linkupdateoptions), 0, 0, nullptr},
    {"range", AK_I16, OLE(range), 0, 0, nullptr},
    {"target", AK_LIST, OLE(target), 0, 0, nullptr},
    {"type", AK_INT, OLE(type), 0, 0, nullptr},
};
constexpr uint16_t kButtonFlags = offsetof(RF_GOB_BUTTON, button_flags);
constexpr AttrDesc kButtonRows[] = {
    {"action", AK_I16, offsetof(RF_GOB_BUTTON, action), 0, 0, nullptr},
    {"defaultpicture", AK_BIT16, kButtonFlags, RF_BUTTONF_DEFAULT_PICTURE, 0, nullptr},
    {"enabled", AK_BIT16, kButtonFlags, RF_BUTTONF_ENABLED, 0, nullptr},
    {"filename", AK_STR, offsetof(RF_GOB_BUTTON, filename), 0, 0, nullptr},
    {"htextalign", AK_INT, offsetof(RF_GOB_BUTTON, htextalign), 0, 0, nullptr},
    {"page", AK_INT, offsetof(RF_GOB_BUTTON, page), 0, 0, nullptr},
    {"rotation", AK_INT, offsetof(RF_GOB_BUTTON, rotation), 0, 0, nullptr},
    {"suppresseventprocessing", AK_BIT16, kButtonFlags, RF_BUTTONF_SUPPRESS_EVENTS, 0, nullptr},
    {"text", AK_STR, offsetof(RF_GOB_BUTTON, text), 0, 0, nullptr},
    {"transparentcolor", AK_INT, offsetof(RF_GOB_BUTTON, transparentcolor), 0, 0, nullptr},
    {"vtextalign", AK_INT, offsetof(RF_GOB_BUTTON, vtextalign), 0, 0, nullptr},
};

/* ---- bands, rowframe and the HTML sections */
constexpr AttrDesc kBandRows[] = {
    {"color", AK_INT, offsetof(RF_BAND, color), 0, 0, nullptr},
    {"height", AK_I32, offsetof(RF_BAND, height), 0, 0, nullptr},
    {"height.autosize", AK_FLAG16, offsetof(RF_BAND, height_autosize), 0, 0, nullptr},
    {"pointer", AK_STR, offsetof(RF_BAND, pointer), 0, 0, nullptr},
    {"text", AK_STR, offsetof(RF_BAND, text), 0, 0, nullptr},
};

#define RT(field) offsetof(RF_RICHTEXT_SETTINGS, field)
constexpr AttrDesc kRichtextRows[] = {
    {"backcolor", AK_I32, RT(backcolor), 0, 0, nullptr},
    {"displayonly", AK_FLAG8, RT(displayonly), 0, 0, nullptr},
    {"headerfooter", AK_FLAG8, RT(headerfooter), 0, 0, nullptr},
    {"initialfile", AK_TEXT, RT(initialfile), 0, 0, nullptr},
    {"inputfieldbackcolor", AK_I32, RT(inputfieldbackcolor), 0, 0, nullptr},
    {"inputfieldnamesvisible", AK_FLAG8, RT(inputfieldnamesvisible), 0, 0, nullptr},
    {"inputfieldsvisible", AK_FLAG8, RT(inputfieldsvisible), 0, 0, nullptr},
    {"pictureframe", AK_FLAG8, RT(pictureframe), 0, 0, nullptr},
    {"popmenu", AK_FLAG8, RT(popmenu), 0, 0, nullptr},
    {"readonly", AK_FLAG8, RT(displayonly), 0, 0, nullptr},
    {"returnsvisible", AK_FLAG8, RT(returnsvisible), 0, 0, nullptr},
    {"rulerbar", AK_FLAG8, RT(rulerbar), 0, 0, nullptr},
    {"spacesvisible", AK_FLAG8, RT(spacesvisible), 0, 0, nullptr},
    {"tabbar", AK_FLAG8, RT(tabbar), 0, 0, nullptr},
    {"tabsvisible", AK_FLAG8, RT(tabsvisible), 0, 0, nullptr},
    {"toolbar", AK_FLAG8, RT(toolbar), 0, 0, nullptr},
    {"wordwrap", AK_FLAG8, RT(wordwrap), 0, 0, nullptr},
};
BLOCK(kRichtext, kRichtextRows);

#define INST(field) offsetof(RF_INSTANCE, field)
constexpr AttrDesc kRowframeRows[] = {
    {"color", AK_I32, INST(background_color), 0, 0, nullptr},
    {"crosstab.dynamic", AK_SPECIAL, 0, SP_CROSSTAB_DYNAMIC, 0, nullptr},
    {"font.bias", AK_I16, INST(font_bias), 0, 0, nullptr},
    {"grid.columnmove", AK_BIT32, INST(view_flags2), RF_VIEW2_COLUMN_MOVE, 0, nullptr},
    {"grid.lines", AK_I16, INST(grid_lines), 0, 0, nullptr},
    {"help.command", AK_I16, INST(help_command), 0, 0, nullptr},
    {"help.file", AK_TEXT, INST(help_file), 0, 0, nullptr},
    {"help.typeid", AK_TEXT, INST(help_typeid), 0, 0, nullptr},
    {"hidegrayline", AK_BIT32, INST(model_flags), RF_MODEL_HIDEGRAYLINE, 0, nullptr},
    {"htmlrf", AK_BIT32, INST(state_flags), RF_STATE_HTMLRF, 0, nullptr},
    {"label.columns", AK_I16, INST(label_columns), 0, 0, nullptr},
    {"label.columns.spacing", AK_I16, INST(label_columns_spacing), 0, 0, nullptr},
    {"label.ellipse_height", AK_I16, INST(label_ellipse_height), 0, 0, nullptr},
    {"label.ellipse_width", AK_I16, INST(label_ellipse_width), 0, 0, nullptr},
    {"label.height", AK_I16, INST(label_height), 0, 0, nullptr},
    {"label.name", AK_TEXT, INST(label_name), 0, 0, nullptr},
    {"label.rows", AK_I16, INST(label_rows), 0, 0, nullptr},
    {"label.rows.spacing", AK_I16, INST(label_rows_spacing), 0, 0, nullptr},
    {"label.shape", AK_SPECIAL, 0, SP_LABEL_SHAPE, 0, nullptr},
    {"label.sheet", AK_FLAG16, INST(label_sheet), 0, 0, nullptr},
    {"label.topdown", AK_FLAG16, INST(label_topdown), 0, 0, nullptr},
    {"label.width", AK_I16, INST(label_width), 0, 0, nullptr},
    {"message.title", AK_TEXT, INST(message_title), 0, 0, nullptr},
    {"nouserprompt", AK_BIT32, INST(model_flags), RF_MODEL_NOUSERPROMPT, 0, nullptr},
    {"ole.client.class", AK_TEXT, INST(ole_client_class), 0, 0, nullptr},
    {"ole.client.name", AK_TEXT, INST(ole_client_name), 0, 0, nullptr},
    {"pointer", AK_TEXT, INST(pointer_text), 0, 0, nullptr},
    {"print.buttons", AK_BIT32, INST(view_flags3), RF_VIEW3_PRINT_BUTTONS, 0, nullptr},
    {"print.canusedefaultprinter", AK_BIT32, INST(print_state), RF_PRINT_CANUSEDEFAULTPRINTER, 0, nullptr},
    {"print.cliptext", AK_BIT32, INST(print_state), RF_PRINT_CLIPTEXT, 0, nullptr},
    {"print.collate", AK_BIT32, INST(view_flags2), RF_VIEW2_PRINT_COLLATE, 0, nullptr},
    {"print.color", AK_I16, INST(print_color), 0, 0, nullptr},
    {"print.columns", AK_I16, INST(pages_across), 0, 0, nullptr},
    {"print.columns.width", AK_I32, INST(print_columns_width), 0, 0, nullptr},
    {"print.copies", AK_I16, INST(print_copies), 0, 0, nullptr},
    {"print.custompage.length", AK_I32, INST(custom_page_length), 0, 0, nullptr},
    {"print.custompage.width", AK_I32, INST(custom_page_width), 0, 0, nullptr},
    {"print.documentname", AK_TEXT, INST(print_document_name), 0, 0, nullptr},
    {"print.duplex", AK_I16, INST(print_duplex), 0, 0, nullptr},
    {"print.filename", AK_TEXT, INST(print_filename), 0, 0, nullptr},
    {"print.margin.bottom", AK_I32, INST(print_margin_bottom), 0, 0, nullptr},
    {"print.margin.left", AK_I32, INST(print_margin_left), 0, 0, nullptr},
    {"print.margin.right", AK_I32, INST(print_margin_right), 0, 0, nullptr},
    {"print.margin.top", AK_I32, INST(print_margin_top), 0, 0, nullptr},
    {"print.orientation", AK_I16, INST(print_orientation), 0, 0, nullptr},
    {"print.overrideprintjob", AK_BIT32, INST(print_state), RF_PRINT_OVERRIDEPRINTJOB, 0, nullptr},
    {"print.page.range", AK_TEXT, INST(page_range_text), 0, 0, nullptr},
    {"print.page.rangeinclude", AK_I16, INST(page_range_include), 0, 0, nullptr},
    {"print.paper.size", AK_I16, INST(print_paper_size), 0, 0, nullptr},
    {"print.paper.source", AK_I16, INST(print_paper_source), 0, 0, nullptr},
    {"print.preview", AK_BIT32, INST(view_flags), RF_VIEW_PRINT_PREVIEW, 0, nullptr},
    {"print.preview.buttons", AK_BIT32, INST(view_flags3), RF_VIEW3_PREVIEW_BUTTONS, 0, nullptr},
    {"print.preview.rulers", AK_BIT32, INST(view_flags), kViewPreviewRulers, 0, nullptr},
    {"print.printername", AK_TEXT, INST(printer_name), 0, 0, nullptr},
    {"print.prompt", AK_BIT32, INST(view_flags2), RF_VIEW2_PRINT_PROMPT, 0, nullptr},
    {"print.quality", AK_I16, INST(print_quality), 0, 0, nullptr},
    {"print.scale", AK_I16, INST(print_scale), 0, 0, nullptr},
    {"processing", AK_I16, INST(presentation_style), 0, 0, nullptr},
    {"richtext.", AK_SUBPTR, INST(richtext_settings), sizeof(RF_RICHTEXT_SETTINGS), 0, &kRichtext},
    {"row.resize", AK_I16, INST(row_resize), 0, 0, nullptr},
    {"rows_per_detail", AK_I16, INST(rows_per_detail), 0, 0, nullptr},
    {"selected.mouse", AK_BIT32, INST(model_flags), RF_MODEL_SELECTED_MOUSE, 0, nullptr},
    {"sparse", AK_TEXT, INST(sparse_text), 0, 0, nullptr},
    {"timer_interval", AK_I32, INST(refresh_interval), 0, 0, nullptr},
    {"units", AK_SPECIAL, 0, SP_UNITS, 0, nullptr},
};

#define HT(field) offsetof(RF_HTMLTABLE, field)
constexpr AttrDesc kHtmlTableRows[] = {
    {"border", AK_INT, HT(border), 0, 0, nullptr},
    {"cellpadding", AK_INT, HT(cell_padding), 0, 0, nullptr},
    {"cellspacing", AK_INT, HT(cell_spacing), 0, 0, nullptr},
    {"generatecss", AK_BOOL, HT(generate_css), 0, 0, nullptr},
    {"nowrap", AK_BOOL, HT(nowrap), 0, 0, nullptr},
    {"stylesheet", AK_STR, HT(stylesheet), 0, 0, nullptr},
    {"width", AK_STR, HT(width), 0, 0, nullptr},
};
#define HG(field) offsetof(RF_HTMLGEN, field)
constexpr AttrDesc kHtmlGenRows[] = {
    {"browser", AK_STR, HG(browser), 0, 0, nullptr},
    {"clientcomputedfields", AK_BOOL, HG(client_computed_fields), 0, 0, nullptr},
    {"clientevents", AK_BOOL, HG(client_events), 0, 0, nullptr},
    {"clientformatting", AK_BOOL, HG(client_formatting), 0, 0, nullptr},
    {"clientscriptable", AK_BOOL, HG(client_scriptable), 0, 0, nullptr},
    {"clientvalidation", AK_BOOL, HG(client_validation), 0, 0, nullptr},
    {"commonjsfile", AK_STR, HG(common_js_file), 0, 0, nullptr},
    {"datejsfile", AK_STR, HG(date_js_file), 0, 0, nullptr},
    {"encodeselflinkargs", AK_BOOL, HG(encode_self_link_args), 0, 0, nullptr},
    {"firstonpage", AK_INT, HG(first_on_page), 0, 0, nullptr},
    {"generatejavascript", AK_BOOL, HG(generate_javascript), 0, 0, nullptr},
    {"htmlversion", AK_STR, HG(html_version), 0, 0, nullptr},
    {"netscapelayers", AK_BOOL, HG(netscape_layers), 0, 0, nullptr},
    {"numberjsfile", AK_STR, HG(number_js_file), 0, 0, nullptr},
    {"objectname", AK_STR, HG(object_name), 0, 0, nullptr},
    {"pagesize", AK_INT, HG(page_size), 0, 0, nullptr},
    {"resourcebase", AK_STR, HG(resource_base), 0, 0, nullptr},
    {"selflink", AK_STR, HG(self_link), 0, 0, nullptr},
    {"selflinkargs", AK_STR, HG(self_link_args), 0, 0, nullptr},
    {"stringjsfile", AK_STR, HG(string_js_file), 0, 0, nullptr},
    {"tabindexbase", AK_INT, HG(tab_index_base), 0, 0, nullptr},
    {"userjsfile", AK_STR, HG(user_js_file), 0, 0, nullptr},
};

constexpr auto kObjectTable = table(kObjectRows);
constexpr auto kColumnTable = table(kColumnRows);
constexpr auto kComputeTable = table(kComputeRows);
constexpr auto kTextTable = table(kTextRows);
constexpr auto kBitmapTable = table(kBitmapRows);
constexpr auto kShapeTable = table(kShapeRows);
constexpr auto kTableblobTable = table(kTableblobRows);
constexpr auto kGraphTable = table(kGraphRows);
constexpr auto kCrosstabTable = table(kCrosstabRows);
constexpr auto kReportTable = table(kReportRows);
constexpr auto kOleTable = table(kOleRows);
constexpr auto kButtonTable = table(kButtonRows);
constexpr auto kBandTable = table(kBandRows);
constexpr auto kRowframeTable = table(kRowframeRows);
constexpr auto kHtmlTableTable = table(kHtmlTableRows);
constexpr auto kHtmlGenTable = table(kHtmlGenRows);

template <size_t N>
constexpr AttrBlock blockOf(const Table<N>& t)
{
    return {t.attrs, t.keys, static_cast<uint16_t>(N)};
}

/* Section words, in the order of SectionId. */
constexpr RF_KEYWORD kSections[] = {
    {"bitmap", SEC_BITMAP},       {"button", SEC_BUTTON},       {"column", SEC_COLUMN},
    {"compute", SEC_COMPUTE},     {"crosstab", SEC_CROSSTAB},   {"data", SEC_DATA},
    {"detail", SEC_DETAIL},       {"ellipse", SEC_ELLIPSE},     {"footer", SEC_FOOTER},
    {"graph", SEC_GRAPH},         {"group", SEC_GROUP},         {"groupbox", SEC_GROUPBOX},
    {"header", SEC_HEADER},       {"htmlgen", SEC_HTMLGEN},     {"htmltable", SEC_HTMLTABLE},
    {"line", SEC_LINE},           {"ole", SEC_OLE},             {"rectangle", SEC_RECTANGLE},
    {"report", SEC_REPORT},       {"roundrectangle", SEC_ROUNDRECTANGLE},
    {"rowframe", SEC_ROWFRAME},   {"summary", SEC_SUMMARY},     {"table", SEC_TABLE},
    {"tableblob", SEC_TABLEBLOB}, {"text", SEC_TEXT},
};

constexpr bool sectionsInOrder()
{
    for (size_t i = 0; i < sizeof kSections / sizeof kSections[0]; i++)
        if (kSections[i].id != i || (i > 0 && !before(kSections[i - 1].name, kSections[i].name)))
            return false;
    return true;
}
static_assert(sectionsInOrder(), "section words in order, ids by position");

} // namespace

constexpr AttrBlock kRowframeBlock = blockOf(kRowframeTable);
constexpr AttrBlock kBandBlock = blockOf(kBandTable);
constexpr AttrBlock kObjectBlock = blockOf(kObjectTable);
constexpr AttrBlock kColumnBlock = blockOf(kColumnTable);
constexpr AttrBlock kComputeBlock = blockOf(kComputeTable);
constexpr AttrBlock kTextBlock = blockOf(kTextTable);
constexpr AttrBlock kBitmapBlock = blockOf(kBitmapTable);
constexpr AttrBlock kShapeBlock = blockOf(kShapeTable);
constexpr AttrBlock kTableblobBlock = blockOf(kTableblobTable);
constexpr AttrBlock kGraphBlock = blockOf(kGraphTable);
constexpr AttrBlock kCrosstabBlock = blockOf(kCrosstabTable);
constexpr AttrBlock kReportBlock = blockOf(kReportTable);
constexpr AttrBlock kOleBlock = blockOf(kOleTable);
constexpr AttrBlock kButtonBlock = blockOf(kButtonTable);
constexpr AttrBlock kHtmlTableBlock = blockOf(kHtmlTableTable);
constexpr AttrBlock kHtmlGenBlock = blockOf(kHtmlGenTable);

unsigned sectionId(const char* name)
{
    return rfKeywordLookup(name, kSections, sizeof kSections / sizeof kSections[0]);
}

namespace {
struct KindRow {
    uint16_t section, kind, part_size;
    const AttrBlock* part;
    bool common;
};
const KindRow kKinds[] = {
    {SEC_BITMAP, RF_KIND_BITMAP, sizeof(RF_GOB_BITMAP), &kBitmapBlock, true},
        {SEC_COLUMN, RF_KIND_COLUMN, sizeof(RF_GOB_COLUMN), &kColumnBlock, true},
        {SEC_COMPUTE, RF_KIND_COMPUTE, sizeof(RF_GOB_COMPUTE), &kComputeBlock, true},
        {SEC_ELLIPSE, RF_KIND_ELLIPSE, sizeof(RF_GOB_SHAPE), &kShapeBlock, true},
        {SEC_LINE, RF_KIND_LINE, sizeof(RF_GOB_SHAPE), &kShapeBlock, true},
        {SEC_RECTANGLE, RF_KIND_RECTANGLE, sizeof(RF_GOB_SHAPE), &kShapeBlock, true},
        {SEC_ROUNDRECTANGLE, RF_KIND_ROUNDRECTANGLE, sizeof(RF_GOB_SHAPE), &kShapeBlock, true},
        {SEC_TEXT, RF_KIND_TEXT, sizeof(RF_GOB_TEXT), &kTextBlock, true},
        {SEC_TABLEBLOB, RF_KIND_TABLEBLOB, sizeof(RF_GOB_TABLEBLOB), &kTableblobBlock, true},
        {SEC_GRAPH, RF_KIND_GRAPH, sizeof(RF_GOB_GRAPH), &kGraphBlock, true},
        {SEC_CROSSTAB, RF_KIND_CROSSTAB, sizeof(RF_GOB_CROSSTAB), &kCrosstabBlock, false},
        {SEC_REPORT, RF_KIND_REPORT, sizeof(RF_GOB_REPORT), &kReportBlock, true},
        {SEC_OLE, RF_KIND_OLE, sizeof(RF_GOB_OLE), &kOleBlock, true},
        {SEC_BUTTON, RF_KIND_BUTTON, sizeof(RF_GOB_BUTTON), &kButtonBlock, true},
        {SEC_GROUPBOX, RF_KIND_GROUPBOX, sizeof(RF_GOB_TEXT), &kTextBlock, true},
};
} // namespace

bool objectKind(unsigned section, ObjectKind* out)
{
    for (const auto& k : kKinds)
        if (k.section == section) {
            *out = {k.kind, k.part_size, k.part, k.common};
            return true;
        }
    return false;
}

const char* objectKindWord(unsigned gob_kind)
{
    for (const auto& k : kKinds)
        if (k.kind == gob_kind)
            return kSections[k.section].name;
    return "";
}

bool objectKindOf(unsigned gob_kind, ObjectKind* out)
{
    for (const auto& k : kKinds)
        if (k.kind == gob_kind) {
            *out = {k.kind, k.part_size, k.part, k.common};
            return true;
        }
    return false;
}

} // namespace rfmodel
