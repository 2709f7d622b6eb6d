/* Grid syntax generated from a caller's column description (rfSyntaxFromDesc): the release line
 * and the rowframe clause, the table block of the described columns, the layout of the style and
 * the closing htmltable clause. The tabular and crosstab layouts are the description's own, with
 * the fonts, colours and heights of a style header and the captured look of columns and computed
 * fields; the form, group, column-list, rich-text, graph and OLE layouts are the ones the
 * statement entry shares (syntax_layouts.cpp), over the description's entries. The context, the
 * style string and the shared writers are syntax_gen.h's.
 * Relies on the grid's message table, the storage contexts and the screen's font metrics. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

#include "grid/authoring/syntax_gen.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

using namespace qw::grid::authoring::syntax;

/* Why a description is refused: an entry points at a captured look that is not there. */
constexpr const char kEmptyLook[] = "A description with an empty captured look cannot be generated.";

const RF_SYNTAX_DESC_COLUMN& entry(const Gen& g, int i) { return g.desc->columns[i]; }

std::string entryName(const RF_SYNTAX_DESC_COLUMN& c)
{
    return std::string(c.name, strnlen(c.name, sizeof c.name));
}

bool writeTable(Gen& g)
{
    const int count = g.desc->count;
    if (count > kMaxColumns) {
        fail(g, kMsgTooManyColumns, "1000");
        return false;
    }
    g.out += "\r\ntable(";
    for (int i = 0; i < count; ++i) {
        const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
        if (c.expression)
            continue;
        const std::string name = entryName(c);
        g.out += "\r\n\tcolumn=(type=";
        switch (c.type) {
        case RF_COLTYPE_NUMBER:
            g.out += "number";
            break;
        case RF_COLTYPE_DATETIME:
            g.out += "datetime";
            break;
        case RF_COLTYPE_DATE:
            g.out += "date";
            break;
        case RF_COLTYPE_TIME:
            g.out += "time";
            break;
        case RF_COLTYPE_BLOB:
            g.out += "blob";
            break;
        case RF_COLTYPE_DECIMAL:
            append(g, "decimal(%d)", c.scale);
            break;
        case RF_COLTYPE_REAL:
            g.out += "real";
            break;
        case RF_COLTYPE_LONG:
            g.out += "long";
            break;
        case RF_COLTYPE_ULONG:
            g.out += "ulong";
            break;
        case RF_COLTYPE_BLOB_UNTYPED:
            break;
        default:
            append(g, "char(%ld)", static_cast<long>(c.length));
            break;
        }
        append(g, " name=%s dbname=\"%s\")", name.c_str(), name.c_str());
    }
    if (g.source) {
        const char* p = g.source;
        while (*p == ' ' || *p == '\t' || *p == '(')
            ++p;
        const bool select = !_strnicmp(p, "QWSELECT", 8) || !_strnicmp(p, "SELECT", 6);
        g.out += select ? "\r\n\tretrieve=\"" : "\r\n\tprocedure=\"";
        appendEscaped(g, g.source);
        g.out += "\"";
    } else if (g.style == kNested) {
        g.out += "\r\n\tunbound=\"yes\"";
    }
    if (g.args)
        writeArguments(g);
    g.out += ")";
    if (g.crosstab_texts) {
        g.out += "\r\ncrosstab(crosstabonly = yes band = foreground columns = \"";
        appendEscaped(g, g.xt_columns.c_str());
        g.out += "\" rows = \"";
        appendEscaped(g, g.xt_rows.c_str());
        g.out += "\" values = \"";
        appendEscaped(g, g.xt_values.c_str());
        g.out += "\" sourcenames = \"";
        appendEscaped(g, g.xt_source_names.c_str());
        g.out += "\")";
    }
    return true;
}

bool numberLike(uint8_t type)
{
    return type == RF_COLTYPE_NUMBER || type == RF_COLTYPE_DECIMAL || type == RF_COLTYPE_REAL ||
           type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG;
}

/* An entry's width: its own, or the column font's average character width times its length
 * (8 for no length when asked: the crosstab and group layouts), at most the widest column. */
long entryWidth(const Gen& g, const RF_SYNTAX_DESC_COLUMN& c, bool eight_for_none = false)
{
    long w = c.width;
    if (w == 0)
        w = pixelsToUnitsX(g, static_cast<long>(g.column_font.average) *
                                  (c.length || !eight_for_none ? c.length : 8));
    return w > g.max_width ? g.max_width : w;
}

/* The largest number of lines of the entries' headings, at least 1. */
int headingLines(const Gen& g)
{
    int lines = 1;
    for (int i = 0; i < g.desc->count; ++i)
        if (const char* h = entry(g, i).heading)
            lines = std::max(lines, 1 + static_cast<int>(std::count(h, h + strlen(h), '\n')));
    return lines;
}

/* The captured column record of an entry without an expression, or null. */
const RF_INFO_COLUMN_OBJECT* capturedColumn(const RF_SYNTAX_DESC_COLUMN& c)
{
    return c.attributes && !c.expression ? static_cast<const RF_INFO_COLUMN_OBJECT*>(*c.attributes) : nullptr;
}

/* The captured border, alignment, colour and background of a cell, each when given, and its
 * name: the end of a cell whose look was captured. */
void writeCellLook(Gen& g, int i, const char* border, const char* alignment, const char* color,
                   const char* bg_mode, const char* bg_color)
{
    const std::pair<const char*, const char*> kLook[] = {{"border", border},
                                                         {"alignment", alignment},
                                                         {"color", color},
                                                         {"background.mode", bg_mode},
                                                         {"background.color", bg_color}};
    for (const auto& [attribute, value] : kLook)
        if (value)
            g.out += std::string(attribute) + "=\"" + value + "\" ";
    append(g, " name=%s )", entryName(entry(g, i)).c_str());
}

/* The rest of a column object whose look was captured: its place with the captured y and height,
 * at least as wide as the captured width, its heading and (for the first entry) the sample text,
 * then its format, edit style, font, border, alignment, colour and background. The width used. */
long writeCellColumn(Gen& g, int i, const RF_INFO_COLUMN_OBJECT& r, int id, long x, long heading_width)
{
    long w = r.width ? atol(r.width) : 0;
    w = std::max(w, heading_width);
    if (i == 0) {
        long th = 0, tw = 0;
        textExtent(g, "GrandWWWTotal", th, tw);
        w = std::max(w, tw);
    }
    append(g, "id=%d x=\"%ld\" y=\"%s\" height=\"%s\" width=\"%ld\" ", id, x, r.y ? r.y : "0",
           r.height ? r.height : "0", w);
    writeFormat(g, r.format);
    writeCapturedEditStyle(g, r);
    g.out += descFont(r.font, false);
    writeCellLook(g, i, r.border, r.alignment, r.color, r.background_mode, r.background_color);
    return w;
}

/* The captured look of an entry with an expression, or null. */
const RF_SYNTAX_DESC_COMPUTE* capturedCompute(const RF_SYNTAX_DESC_COLUMN& c)
{
    return c.attributes && c.expression ? static_cast<const RF_SYNTAX_DESC_COMPUTE*>(*c.attributes) : nullptr;
}

/* The rest of a computed field whose look was captured (its expression written): its place with
 * the captured y and height, at least as wide as the captured width, the width given, its heading
 * and (for the last entry) the sample text, then its format, font, border, alignment and colours.
 * The width used. */
long writeCellCompute(Gen& g, int i, const RF_SYNTAX_DESC_COMPUTE& r, long x, long width, long heading_width)
{
    long w = std::max(r.width ? atol(r.width) : 0L, std::max(width, heading_width));
    if (i == g.desc->count - 1) {
        long th = 0, tw = 0;
        textExtent(g, "GrandWWWTotal", th, tw);
        w = std::max(w, tw);
    }
    append(g, "x=\"%ld\" y=\"%s\" height=\"%s\"  width= \"%ld\" ", x, r.y ? r.y : "0", r.height ? r.height : "0",
           w);
    writeFormat(g, r.format);
    if (r.font)
        g.out += descFont(*r.font, r.bold != 0);
    writeCellLook(g, i, r.border, r.alignment, r.color, r.background.mode, r.background.color);
    return w;
}

bool writeTabular(Gen& g)
{
    if (!writeTable(g))
        return false;
    measure(g, g.column_font);
    measure(g, g.text_font);
    const int count = g.desc->count;
    const long lines = headingLines(g);
    const long r = pixelsToUnitsY(g, g.column_font.line + 3);
    const long tl = pixelsToUnitsY(g, g.text_font.line);
    RF_INSTANCE* G = g.look ? g.look->grid : nullptr;
    const RF_CROSSTAB_MODEL* model = g.look ? g.look->model : nullptr;
    if (g.headers > 1) {
        for (int k = 1; k <= g.headers; ++k) {
            long height = tl + g.header_top + g.header_bottom;
            if (G && G->header_bands) {
                RF_BAND* same = model && !model->columns_changed && !model->values_changed
                                    ? rfFindHeaderBand(G->header_bands, k)
                                    : nullptr;
                height = same ? same->height : G->header_bands->height;
            }
            append(g, "\r\nheader[%d](height=%ld)", k, height);
        }
    } else {
        append(g, "\r\nheader(height=%ld)",
               G && G->header_bands
                   ? static_cast<long>(G->header_bands->height)
                   : pixelsToUnitsY(g, g.text_font.line * lines) + g.header_top + g.header_bottom);
    }
    append(g, "\r\ndetail(height=%ld)",
           G && G->detail_band ? static_cast<long>(G->detail_band->height) : g.detail_top + r + g.detail_bottom);
    const long column_height = g.look && g.look->column_height ? g.look->column_height : r;
    long x = g.left_margin;
    int id = 1;
    long tab = 10;
    for (int n = 1; n <= g.rows_per_detail; ++n) {
        for (int i = 0; i < count; ++i) {
            const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
            const std::string name = entryName(c);
            const std::string heading = c.heading ? std::string(c.heading) : wordcap(name);
            if (c.expression) {
                g.out += "\r\ncompute(band=detail expression = \"";
                g.out += c.expression;
                g.out += "\" ";
            } else {
                g.out += "\r\ncolumn(band=detail ";
            }
            long th = 0, tw = 0;
            textExtent(g, heading.c_str(), th, tw);
            long w = entryWidth(g, c, g.style == kCrosstab);
            if ((g.processing == 1 || g.processing == 4) && w < tw)
                w = tw;
            const int alignment = numberLike(c.type) ? 1 : 0;
            if (const RF_SYNTAX_DESC_COMPUTE* look = capturedCompute(c)) {
                w = writeCellCompute(g, i, *look, x, w, tw);
            } else if (c.expression) {
                append(g, "x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", x, g.detail_top, column_height, w);
                append(g, "alignment=\"%d\" ", alignment);
                g.out += fontClause(g.column_font, g.column_border, g.column_color, g.column_bg_mode,
                                    g.column_bg_color, false, 700);
                append(g, " name=%s )", name.c_str());
            } else if (const RF_INFO_COLUMN_OBJECT* captured = capturedColumn(c)) {
                w = writeCellColumn(g, i, *captured, id, x, tw);
            } else {
                append(g, "id=%d x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", id, x, g.detail_top,
                       column_height, w);
                if (g.rows_per_detail != 1)
                    append(g, "row_in_detail=%d ", n);
                if (!g.report && g.style != kCrosstab) {
                    append(g, "tabsequence=%ld ", tab);
                    tab += 10;
                }
                append(g, "alignment=\"%d\" ", alignment);
                writeColumnAttrs(g);
                if (g.rows_per_detail != 1)
                    append(g, "name=%s_%d )", name.c_str(), n);
                else
                    append(g, "name=%s )", name.c_str());
            }
            const long text_width = tw > w ? tw : w;
            if (g.headers < 2)
                g.out += "\r\ntext(band=header text=\"";
            else
                append(g, "\r\ntext(band=header[%d] text=\"", g.headers);
            appendLabel(g, heading.c_str());
            append(g, "\" x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", x, g.header_top,
                   g.look && g.look->text_height ? static_cast<long>(g.look->text_height) : th, text_width);
            writeTextAttrs(g);
            if (g.style == kCrosstab)
                g.out += " alignment=\"0\" ";
            if (g.rows_per_detail != 1)
                append(g, " name=%s_t_%d)", name.c_str(), n);
            else
                append(g, " name=%s_t)", name.c_str());
            x += text_width + g.hspread;
            if (!c.expression)
                ++id;
        }
        x += g.left_margin;
        id = 1; /* every row of the detail shows the same columns of its own data row */
    }
    return true;
}

/* The crosstab layout: the tabular one, then per row level but the last a group whose trailer
 * totals the values under a "<key> Total" text, and the summary with "Grand Total" under the
 * first entry and the totals of all rows under the value entries (a count is summed again). */
bool writeCrosstab(Gen& g)
{
    if (!writeTabular(g))
        return false;
    if (g.computations.empty() || g.computations[0].empty())
        return true;
    const int count = g.desc->count;
    const long r = pixelsToUnitsY(g, g.column_font.line + 3);
    const long tl = pixelsToUnitsY(g, g.text_font.line);
    long h = g.look ? g.look->column_height : 0;
    if (g.look && g.look->text_height > h)
        h = g.look->text_height;
    RF_INSTANCE* G = g.look ? g.look->grid : nullptr;
    append(g, "\r\nsummary(height=%ld)",
           G && G->summary_band && G->summary_band->height > 1 ? static_cast<long>(G->summary_band->height)
           : h                                                 ? h * 3 / 2
                                                               : tl * 3 / 2);
    const RF_SYNTAX_DESC_STYLE* look = g.look;
    const std::string group_font = fontClause(g.column_font, g.column_border, g.column_color, g.column_bg_mode,
                                              g.column_bg_color, false, 700);
    /* the description's font in bold (the text font first when asked), else the group font */
    auto boldFont = [&](bool text_first) {
        if (look && text_first && look->text_font)
            return descFont(*look->text_font, true);
        return look && look->column_font ? descFont(*look->column_font, true) : group_font;
    };
    /* the "<key> Total" text: the description's column background and colour */
    const std::string total_text = boldFont(true) +
                                   (look ? descLook(look->column_background, look->column_color, nullptr)
                                         : std::string());
    /* "Grand Total": its text background and colour, else its column ones */
    const std::string grand_text =
        boldFont(true) + (look ? descLook(look->text_background ? look->text_background : look->column_background,
                                          look->text_color ? look->text_color : look->column_color, nullptr)
                               : std::string());
    /* a value total: the look captured for its entry, else the description's column look */
    auto valueLook = [&](const RF_SYNTAX_DESC_COLUMN& c, bool summary) {
        std::string out;
        auto put = [&](const char* name, const char* value) {
            if (value)
                out += std::string(name) + "=\"" + value + "\" ";
        };
        auto format = [&](const char* value) {
            if (value)
                out += "format=\"" + escaped(value) + "\" ";
        };
        if (const RF_SYNTAX_DESC_COMPUTE* r = capturedCompute(c)) {
            if (r->font)
                out += descFont(*r->font, true);
            out += descLook(&r->background, nullptr, nullptr);
            format(r->format);
            put("alignment", r->alignment);
            out += descLook(nullptr, r->color, r->border);
        } else if (const RF_INFO_COLUMN_OBJECT* r = capturedColumn(c)) {
            out += descFont(r->font, true);
            const RF_SYNTAX_DESC_BACKGROUND ground{r->background_mode, r->background_color};
            out += descLook(&ground, nullptr, nullptr);
            format(r->format);
            put("alignment", r->alignment);
            out += descLook(nullptr, r->color, r->border);
        } else {
            out += boldFont(false);
            if (look)
                out += descLook(look->column_background, look->column_color,
                                summary ? look->column_border : nullptr);
        }
        return out;
    };
    auto nameOf = [&](int i) { return entryName(entry(g, i)); };
    for (long level = 0; level < g.xt_rows_count && level < count; ++level) {
        const bool grouped = level < g.xt_rows_count - 1;
        if (grouped) {
            append(g, "\r\ngroup(level=%ld header.height=1 trailer.height=%ld  by=(", level + 1,
                   (h ? h : tl) * 3 / 2);
            g.out += " \"" + nameOf(static_cast<int>(level)) + "\"))";
        }
        long x = g.left_margin;
        size_t k = 0;
        for (int i = 0; i < count; ++i) {
            const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
            const std::string heading = c.heading ? std::string(c.heading) : wordcap(nameOf(i));
            long th = 0, tw = 0;
            textExtent(g, heading.c_str(), th, tw);
            long w = entryWidth(g, c, true);
            if (w < tw)
                w = tw;
            char place[160];
            snprintf(place, sizeof place, "x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", x, g.detail_top,
                     h ? h : r, w);
            const std::string name = nameOf(i);
            if (i == level && grouped) {
                /* a row key that is no text is made one before the word is joined to it */
                const std::string key = c.type == RF_COLTYPE_CHAR ? name : "string(" + name + ")";
                append(g, "\r\ncompute(band=trailer.%ld ", level + 1);
                g.out += std::string(place) + "alignment=\"1\" expression=\"" + key + " + ~\" Total~\"\" " +
                         total_text + ")";
            }
            if (i == 0 && level == 0)
                g.out += "\r\ncompute(band=summary " + std::string(place) +
                         "alignment=\"1\" expression=\"~\"Grand Total~\"\"" + grand_text + ")";
            if (i >= g.xt_rows_count) {
                const std::string f = k < g.computations.size() ? g.computations[k] : std::string();
                k = g.xt_values_count > 0 && static_cast<long>(k + 1) >= g.xt_values_count ? 0 : k + 1;
                static const char* const kFunctions[] = {"sum", "max", "min", "count", "avg"};
                bool known = false;
                for (const char* fn : kFunctions)
                    known = known || f == fn;
                if (known) {
                    const bool counted = f == "count";
                    if (grouped) {
                        append(g, "\r\ncompute(band=trailer.%ld ", level + 1);
                        g.out += place;
                        if (counted)
                            append(g, "expression=\"sum(%s for group %ld )\" ", name.c_str(), level + 1);
                        else
                            append(g, "expression=\"%s(%s for group %ld)\" ", f.c_str(), name.c_str(), level + 1);
                        g.out += valueLook(c, false) + ")";
                    }
                    if (level == 0) {
                        g.out += "\r\ncompute(band=summary " + std::string(place);
                        if (counted)
                            append(g, "expression=\"sum(%s for all )\" ", name.c_str());
                        else
                            append(g, "expression=\"%s(%s for all )\" ", f.c_str(), name.c_str());
                        g.out += valueLook(c, true) + ")";
                    }
                }
            }
            x += w + g.hspread;
        }
    }
    return true;
}

/* The entries of a description. Its form, group and column-list layouts write only the entries'
 * names, types and widths; a computed field stands in its place as a compute object, and the
 * column objects are numbered as the table block has them (computed fields are not in it). */
class DescSource final : public Source {
public:
    DescSource() : Source(LayoutRules{true, false, false, false, false}) {}
    bool table(Gen& g) override { return writeTable(g); }
    int count(const Gen& g) const override { return g.desc->count; }
    bool tabular(Gen& g) override { return writeTabular(g); }
    bool crosstab(Gen& g) override { return writeCrosstab(g); }
    bool nested(Gen& g) override { return layoutForm(g, *this); }
    std::string name(Gen& g, int i) override { return entryName(entry(g, i)); }
    long width(Gen& g, int i, Layout layout) override
    {
        return entryWidth(g, entry(g, i), layout == Layout::kGroup);
    }
    long height(Gen& g, int) override { return pixelsToUnitsY(g, g.column_font.line + 3); }
    FormLabel formLabel(Gen& g, int i) override
    {
        const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
        const std::string name = entryName(c);
        FormLabel label;
        label.text = c.heading ? std::string(c.heading) : wordcap(name) + ":";
        /* the panel counts the heading (or name) and ": " in the column font; the text object is
         * as high as the name in it */
        long h = 0, w = 0, colon = 0;
        textExtent(g, ": ", h, colon, true);
        textExtent(g, c.heading ? c.heading : name.c_str(), h, w, true);
        label.width = w + colon;
        textExtent(g, name.c_str(), label.height, w, true);
        return label;
    }
    std::string heading(Gen& g, int i) override
    {
        const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
        return c.heading ? std::string(c.heading) : entryName(c);
    }
    int headingLines(Gen& g) override { return ::headingLines(g); }
    bool totalled(const Gen& g, int i) override { return numberLike(entry(g, i).type); }
    RichTextEntry richText(Gen& g, int i) override
    {
        const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
        RichTextEntry e;
        e.field = e.column = entryName(c);
        e.label = wordcap(e.field) + ": ";
        e.first = i + 1;
        e.second = i + 2;
        e.after_label = e.field.size() + 14;
        e.select_before_break = true;
        e.id = columnId(g, i);
        e.tab = !g.report && !c.expression ? 1 : 0;
        return e;
    }
    std::string columnHead(Gen& g, int i, const char* band) override
    {
        const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
        if (c.expression) /* written as the description has it, as in the tabular layout */
            return std::string("compute(band=") + band + " expression=\"" + c.expression + "\" ";
        return std::string("column(band=") + band + " id=" + std::to_string(columnId(g, i)) + " ";
    }
    void columnTail(Gen& g, int i, Layout layout, int rep, long& tab) override
    {
        const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
        const std::string name = entryName(c);
        if (layout == Layout::kForm && !g.report && !c.expression) {
            append(g, "tabsequence=%ld ", tab);
            tab += 10;
        }
        const bool number = layout == Layout::kGroup ? numberLike(c.type) : c.type == RF_COLTYPE_NUMBER;
        append(g, "alignment=\"%d\" ", number ? 1 : 0);
        writeColumnAttrs(g, !c.expression);
        if (layout == Layout::kForm) {
            if (g.rows_per_detail == 1)
                append(g, " name=%s", name.c_str());
            else if (c.expression)
                append(g, " name=%s_%d", name.c_str(), rep + 1);
            else
                append(g, " name=%s_%d row_in_detail=%d", name.c_str(), rep + 1, rep + 1);
            g.out += ")";
        } else {
            append(g, layout == Layout::kGroup ? "name=%s)" : "name=%s )", name.c_str());
        }
    }
    void textTail(Gen& g, int i, Layout layout, int rep) override
    {
        const std::string name = entryName(entry(g, i));
        if (layout == Layout::kGroup) {
            append(g, "name=%s_t ", name.c_str());
            writeTextAttrs(g);
            g.out += ")";
        } else {
            writeTextAttrs(g);
            if (g.rows_per_detail != 1)
                append(g, " name=%s_t_%d)", name.c_str(), rep + 1);
            else
                append(g, " name=%s_t)", name.c_str());
        }
    }
    void totalTail(Gen&, int) override {}

private:
    /* the id of the entry's column in the table block, or of the next column after a computed
     * field */
    static int columnId(const Gen& g, int i)
    {
        int id = 1;
        for (int k = 0; k < i; ++k)
            id += entry(g, k).expression ? 0 : 1;
        return id;
    }
};

char* generate(qwstg_context* stg, qwstg_subpool* result_pool, const RF_SYNTAX_DESC* desc, const char* source,
               const RF_ARG_ROWS* args, const char* style, char* error)
{
    Gen g;
    g.desc = desc;
    g.look = static_cast<const RF_SYNTAX_DESC_STYLE*>(
        desc->style); /* its grid's colour and units are the defaults */
    if (!begin(g, stg, "rfSyntaxFromDesc", source, args, style, error))
        return nullptr;
    /* a captured look must be there */
    for (int i = 0; i < desc->count; ++i)
        if (desc->columns[i].attributes != nullptr && !*desc->columns[i].attributes) {
            if (error)
                snprintf(error, 256, "%s", kEmptyLook);
            return nullptr;
        }
    writeHeader(g);
    DescSource entries;
    return writeLayout(g, entries, result_pool);
}

}  // namespace

char* QWAPI rfSyntaxFromDesc(qwstg_context* stg, qwstg_subpool* result_pool, const RF_SYNTAX_DESC* desc,
                             const char* source, const RF_ARG_ROWS* args, const char* style, char* error)
{
    if (error)
        error[0] = 0;
    if (!stg || !desc)
        return nullptr;
    try {
        return generate(stg, result_pool, desc, source, args, style, error);
    } catch (...) {
        return nullptr;
    }
}
