/* The catalog edit styles of generated syntax: the edit-style attributes of a column object (edit,
 * drop-down list, check box, drop-down grid, radio buttons, edit mask, each with its option
 * bits; in query mode the criteria's simpler kinds), and the value list of a table column.
 * Relies on the database interface's edit-style records (DBI_EditStyleInfo) and the shared
 * writers of syntax_gen.h. */
#include <string.h>
#include <string>
#include <vector>

#include "grid/authoring/syntax_gen.h"

namespace qw::grid::authoring::syntax {

namespace {

/* The kind bits of an edit style's flags, in the order they are tested. */
constexpr uint32_t kEdit = 1, kDropDownList = 2, kCheckBox = 4, kRadioButtons = 8, kDropDownGrid = 16,
                   kEditMask = 32, kKinds = 63;

/* The catalog's record of the style, in the generation's pool, or null. */
const DBI_EDIT_STYLE* fetch(Gen& g, const char* name)
{
    if (!name || !*name || !g.session)
        return nullptr;
    unsigned char request[40] = {};
    qwstg_context* stg = g.stg;
    qwstg_subpool* pool = g.pool;
    memcpy(request + 4, &stg, sizeof stg);
    memcpy(request + 8, &pool, sizeof pool);
    DBI_EditStyleInfo(g.session, request, name);
    DBI_EDIT_STYLE* info = nullptr;
    memcpy(&info, request + 36, sizeof info);
    return info;
}

/* A check box's code table: text pieces ended by tabs (the first one is the box's text) and up to
 * three values (on, off, other) ended by single slashes, a doubled slash standing for one slash. */
struct CheckBox {
    std::string text;
    bool has_text = false;
    std::vector<std::string> values;
};

CheckBox splitCheckBox(const char* table)
{
    CheckBox box;
    const char* p = table;
    if (*p == '/')
        ++p;
    std::string piece;
    for (;; ++p) {
        if (*p == '/' && p[1] == '/') {
            piece += '/';
            ++p;
        } else if (*p == '\t') {
            /* a text piece: only the one before the first value is the box's text */
            if (!box.has_text && box.values.empty()) {
                box.text = piece;
                box.has_text = true;
            }
            piece.clear();
        } else if (*p == '/' || !*p) {
            box.values.push_back(piece);
            piece.clear();
            if (!*p || box.values.size() == 3)
                break;
        } else {
            piece += *p;
        }
    }
    return box;
}

/* An edit style as either source gives it: the catalog's record of a named style, or the one
 * captured from a column of another grid (whose texts are written with only their quotes and
 * tildes escaped, and which knows no query mode). */
struct EditStyle {
    bool catalog = true;
    uint32_t flags = 0;
    int limit = 0;
    const char* format = nullptr; /* edit format, or the mask of an edit mask */
    const char* code_table = nullptr;
    const char* grid_name = nullptr;
    const char* display_column = nullptr;
    const char* data_column = nullptr;
    const char* spin_range = nullptr;
    int percent_width = 0, lines = 0;
    bool focus = false;
};

/* A text for use inside double quotes with only its quotes and tildes escaped. */
std::string quotesEscaped(const char* text)
{
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '"' || *p == '~')
            out += '~';
        out += *p;
    }
    return out;
}

void quoted(Gen& g, const char* attribute, const std::string& value, bool full = true)
{
    g.out += attribute;
    g.out += "=\"";
    g.out += full ? escaped(value.c_str()) : quotesEscaped(value.c_str());
    g.out += "\" ";
}

/* The attributes of the style's kind: the first kind bit set, tested in the order edit,
 * drop-down list, check box, drop-down grid, radio buttons, edit mask, decides. In query mode a
 * catalog style writes what a criterion needs: no limits, required or display-only flags, and
 * lists that take typed values. */
void writeEditAttrs(Gen& g, const EditStyle& e)
{
    const uint32_t f = e.flags;
    const bool q = e.catalog && g.query;
    const bool full = e.catalog;
    auto on = [&](uint32_t bit, const char* text) {
        if (f & bit)
            g.out += text;
    };
    auto either = [&](bool yes, const char* on_text, const char* off_text) { g.out += yes ? on_text : off_text; };
    auto has = [](const char* text) { return text && *text; };
    const int limit = q ? 0 : e.limit;
    uint32_t kind = 0;
    for (uint32_t k : {kEdit, kDropDownList, kCheckBox, kDropDownGrid, kRadioButtons, kEditMask})
        if (!kind && (f & k & kKinds))
            kind = k;
    switch (kind) {
    case kEdit:
        append(g, "edit.limit=%d ", limit);
        g.out += (f & 0x80000000u)   ? "edit.case=upper "
                 : (f & 0x40000000u) ? "edit.case=lower "
                                     : "edit.case=any ";
        if (has(e.format))
            quoted(g, "edit.format", e.format, full);
        if (!e.focus)
            g.out += "edit.focusrectangle=no ";
        /* a captured style leaves auto select to the new grid */
        either(e.catalog && (f & 0x20000000u), "edit.autoselect=yes ", "edit.autoselect=no ");
        if (!q) {
            on(0x10000000u, "edit.password=yes ");
            on(0x80000u, "edit.required=yes ");
        }
        on(0x100000u, "edit.nilisnull=yes ");
        either((f & 0x8000000u) || q, "edit.autohscroll=yes ", "");
        on(0x4000000u, "edit.autovscroll=yes ");
        on(0x2000000u, "edit.hscrollbar=yes ");
        on(0x1000000u, "edit.vscrollbar=yes ");
        if (!q) {
            on(0x200000u, "edit.displayonly=yes ");
            on(0x800000u, "edit.codetable=yes ");
            on(0x400000u, "edit.validatecode=yes ");
        }
        break;
    case kDropDownList:
        append(g, "ddlb.limit=%d ", limit);
        on(0x80000000u, "ddlb.sorted=yes ");
        either((f & 0x40000000u) || q, "ddlb.allowedit=yes ", "ddlb.allowedit=no ");
        g.out += (f & 0x2000000u) ? "ddlb.case=upper " : (f & 0x1000000u) ? "ddlb.case=lower " : "ddlb.case=any ";
        if (!q)
            on(0x400000u, "ddlb.required=yes ");
        on(0x800000u, "ddlb.nilisnull=yes ");
        either((f & 0x20000000u) || q, "ddlb.autohscroll=yes ", "");
        on(0x10000000u, "ddlb.vscrollbar=yes ");
        if (!q) {
            on(0x8000000u, "ddlb.showlist=yes ");
            on(0x4000000u, "ddlb.useasborder=yes ");
        }
        break;
    case kCheckBox: {
        if (!e.catalog)
            break; /* a captured check box is left to the new grid */
        if (!has(e.code_table)) {
            g.out += "checkbox.text=\" \" checkbox.on=\" \" checkbox.off=\" \" ";
        } else {
            const CheckBox box = splitCheckBox(e.code_table);
            if (box.has_text)
                quoted(g, "checkbox.text", box.text);
            static const char* const kValues[] = {"checkbox.on", "checkbox.off", "checkbox.other"};
            for (size_t i = 0; i < box.values.size(); ++i)
                quoted(g, kValues[i], box.values[i]);
        }
        on(0x80000000u, "checkbox.lefttext=yes ");
        either(f & 0x10000000u, "checkbox.scale=yes ", "checkbox.scale=no ");
        either(f & 0x20000000u, "checkbox.3d=yes ", "checkbox.3d=no ");
        break;
    }
    case kDropDownGrid:
        if (e.grid_name)
            append(g, "ddrf.name=%s ", e.grid_name);
        if (e.display_column)
            append(g, "ddrf.displaycolumn=%s ", e.display_column);
        if (e.data_column)
            append(g, "ddrf.datacolumn=%s ", e.data_column);
        if (e.catalog)
            append(g, "ddrf.percentwidth=%d ddrf.lines=%d ddrf.limit=%d ", e.percent_width, e.lines, limit);
        else
            append(g, "ddrf.percentwidth=%d ddrf.limit=%d ", e.percent_width, limit);
        either((f & 0x80000000u) || q, "ddrf.allowedit=yes ", "ddrf.allowedit=no ");
        if (!e.catalog)
            either(f & 0x200000u, "ddrf.useasborder=yes ", "ddrf.useasborder=no ");
        g.out += (f & 0x8000000u) ? "ddrf.case=upper " : (f & 0x4000000u) ? "ddrf.case=lower " : "ddrf.case=any ";
        if (!q)
            on(0x400000u, "ddrf.required=yes ");
        on(0x800000u, "ddrf.nilisnull=yes ");
        on(0x40000000u, "ddrf.autohscroll=yes ");
        if (!e.catalog)
            either(f & 0x100000u, "ddrf.autoretrieve=yes ", "ddrf.autoretrieve=no ");
        on(0x1000000u, "ddrf.hsplitscroll=yes ");
        on(0x2000000u, "ddrf.hscrollbar=yes ");
        on(0x20000000u, "ddrf.vscrollbar=yes ");
        if (!q)
            on(0x10000000u, "ddrf.showlist=yes ");
        if (e.catalog)
            either((f & 0x200000u) && !q, "ddrf.useasborder=yes ", "ddrf.useasborder=no ");
        break;
    case kRadioButtons:
        if (q) {
            g.out += "ddlb.limit=0 ddlb.allowedit=yes ddlb.case=any ddlb.autohscroll=yes ddlb.useasborder=no ";
            break;
        }
        append(g, "radiobuttons.columns=%d ", e.limit);
        on(0x80000000u, "radiobuttons.lefttext=yes ");
        if (e.catalog) {
            on(0x40000000u, "radiobuttons.3d=yes ");
            either(f & 0x20000000u, "radiobuttons.scale=yes ", "radiobuttons.scale=no ");
        } else {
            either(f & 0x20000000u, "radiobuttons.scale=yes ", "radiobuttons.scale=no ");
            either(f & 0x40000000u, "radiobuttons.3d=yes ", "radiobuttons.3d=no ");
        }
        break;
    case kEditMask: {
        auto mask = [&] {
            if (has(e.format))
                quoted(g, "editmask.mask", e.format, full);
            else
                g.out += "editmask.mask=\" \" ";
        };
        if (e.catalog) {
            mask();
            if (!e.focus)
                g.out += "editmask.focusrectangle=no ";
            on(0x40000000u, "editmask.autoskip=yes ");
            on(0x20000000u, "editmask.spin=yes ");
            if (!q)
                on(0x10000000u, "editmask.readonly=yes ");
            on(0x8000000u, "editmask.codetable=yes ");
            if (!q)
                on(0x80000000u, "editmask.required=yes ");
            on(0x4000000u, "editmask.useformat=yes ");
        } else {
            on(0x80000000u, "editmask.required=yes ");
            on(0x40000000u, "editmask.autoskip=yes ");
            on(0x10000000u, "editmask.readonly=yes ");
            on(0x8000000u, "editmask.codetable=yes ");
            on(0x20000000u, "editmask.spin=yes ");
            on(0x4000000u, "editmask.useformat=yes ");
            mask();
        }
        if (has(e.spin_range))
            quoted(g, "editmask.spinrange", e.spin_range, full);
        /* the catalog's increment when it has one; a captured one with its spin */
        if (e.catalog ? e.limit != 0 : (f & 0x20000000u) != 0)
            append(g, "editmask.spinincr=%d ", e.limit);
        if (!e.catalog)
            g.out += "editmask.focusrectangle=no ";
        break;
    }
    default: /* no kind: the name alone */
        break;
    }
}

}  // namespace

bool writeEditStyle(Gen& g, const char* name)
{
    const DBI_EDIT_STYLE* info = fetch(g, name);
    if (!info)
        return false;
    quoted(g, "edit.name", name);
    if (info->flag_char && info->flag_char != ' ')
        append(g, info->flag_char == '"' ? "accelerator='%c' " : "accelerator=\"%c\" ", info->flag_char);
    EditStyle e;
    e.flags = static_cast<uint32_t>(info->flags);
    e.limit = info->limit;
    e.format = info->format;
    e.code_table = info->code_table;
    e.grid_name = info->grid_name;
    e.display_column = info->display_column;
    e.data_column = info->data_column;
    e.spin_range = info->data_column;
    e.percent_width = info->number_63;
    e.lines = info->number_70;
    e.focus = info->second_format != 0;
    if (g.query) {
        /* criteria are picked from the code table, or typed */
        const bool codes = e.code_table && *e.code_table;
        const uint32_t f = e.flags;
        if ((f & kEdit) && codes)
            e.flags = (f & 0x80000000u) ? 0x2000002u : (f & 0x40000000u) ? 0x1000002u : kDropDownList;
        else if (f & (kEditMask | kCheckBox))
            e.flags = codes ? kDropDownList : kEdit;
    }
    writeEditAttrs(g, e);
    return true;
}

void writeCapturedEditStyle(Gen& g, const RF_INFO_COLUMN_OBJECT& r)
{
    EditStyle e;
    e.catalog = false;
    e.flags = r.edit_style;
    e.limit = r.limit;
    e.format = r.edit_format;
    e.grid_name = r.ddrf_name;
    e.display_column = r.display_column;
    e.data_column = r.data_column;
    e.spin_range = r.display_column;
    e.percent_width = r.percent_width;
    writeEditAttrs(g, e);
}

void writeValues(Gen& g, const char* name)
{
    const DBI_EDIT_STYLE* info = fetch(g, name);
    if (!info || !info->code_table || !*info->code_table)
        return;
    const uint32_t f = static_cast<uint32_t>(info->flags);
    if (f & (kEdit | kDropDownList | kRadioButtons | kEditMask)) {
        quoted(g, " values", info->code_table);
    } else if ((f & kCheckBox) && g.query) {
        g.out += " values=\"";
        for (const std::string& value : splitCheckBox(info->code_table).values)
            g.out += escaped(value.c_str()) + "/";
        g.out += "\" ";
    }
}

}  // namespace qw::grid::authoring::syntax
