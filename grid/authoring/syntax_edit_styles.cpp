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

void quoted(Gen& g, const char* attribute, const std::string& value)
{
    g.out += attribute;
    g.out += "=\"";
    appendEscaped(g, value.c_str());
    g.out += "\" ";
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
    uint32_t f = static_cast<uint32_t>(info->flags);
    const bool codes = info->code_table && *info->code_table;
    const bool q = g.query;
    if (q) {
        /* criteria are picked from the code table, or typed */
        if ((f & kEdit) && codes)
            f = (f & 0x80000000u) ? 0x2000002u : (f & 0x40000000u) ? 0x1000002u : kDropDownList;
        else if (f & (kEditMask | kCheckBox))
            f = codes ? kDropDownList : kEdit;
    }
    auto on = [&](uint32_t bit, const char* text) {
        if (f & bit)
            g.out += text;
    };
    const int limit = q ? 0 : info->limit;
    const bool focus = info->second_format != 0;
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
        if (info->format && *info->format)
            quoted(g, "edit.format", info->format);
        if (!focus)
            g.out += "edit.focusrectangle=no ";
        g.out += (f & 0x20000000u) ? "edit.autoselect=yes " : "edit.autoselect=no ";
        if (!q) {
            on(0x10000000u, "edit.password=yes ");
            on(0x80000u, "edit.required=yes ");
        }
        on(0x100000u, "edit.nilisnull=yes ");
        if ((f & 0x8000000u) || q)
            g.out += "edit.autohscroll=yes ";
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
        g.out += (f & 0x40000000u) || q ? "ddlb.allowedit=yes " : "ddlb.allowedit=no ";
        g.out += (f & 0x2000000u) ? "ddlb.case=upper " : (f & 0x1000000u) ? "ddlb.case=lower " : "ddlb.case=any ";
        if (!q)
            on(0x400000u, "ddlb.required=yes ");
        on(0x800000u, "ddlb.nilisnull=yes ");
        if ((f & 0x20000000u) || q)
            g.out += "ddlb.autohscroll=yes ";
        on(0x10000000u, "ddlb.vscrollbar=yes ");
        if (!q) {
            on(0x8000000u, "ddlb.showlist=yes ");
            on(0x4000000u, "ddlb.useasborder=yes ");
        }
        break;
    case kCheckBox: {
        if (!codes) {
            g.out += "checkbox.text=\" \" checkbox.on=\" \" checkbox.off=\" \" ";
        } else {
            const CheckBox box = splitCheckBox(info->code_table);
            if (box.has_text)
                quoted(g, "checkbox.text", box.text);
            static const char* const kValues[] = {"checkbox.on", "checkbox.off", "checkbox.other"};
            for (size_t i = 0; i < box.values.size(); ++i)
                quoted(g, kValues[i], box.values[i]);
        }
        on(0x80000000u, "checkbox.lefttext=yes ");
        g.out += (f & 0x10000000u) ? "checkbox.scale=yes " : "checkbox.scale=no ";
        g.out += (f & 0x20000000u) ? "checkbox.3d=yes " : "checkbox.3d=no ";
        break;
    }
    case kDropDownGrid:
        if (info->grid_name)
            append(g, "ddrf.name=%s ", info->grid_name);
        if (info->display_column)
            append(g, "ddrf.displaycolumn=%s ", info->display_column);
        if (info->data_column)
            append(g, "ddrf.datacolumn=%s ", info->data_column);
        append(g, "ddrf.percentwidth=%d ddrf.lines=%d ddrf.limit=%d ", info->number_63, info->number_70, limit);
        g.out += (f & 0x80000000u) || q ? "ddrf.allowedit=yes " : "ddrf.allowedit=no ";
        g.out += (f & 0x8000000u) ? "ddrf.case=upper " : (f & 0x4000000u) ? "ddrf.case=lower " : "ddrf.case=any ";
        if (!q)
            on(0x400000u, "ddrf.required=yes ");
        on(0x800000u, "ddrf.nilisnull=yes ");
        on(0x40000000u, "ddrf.autohscroll=yes ");
        on(0x1000000u, "ddrf.hsplitscroll=yes ");
        on(0x2000000u, "ddrf.hscrollbar=yes ");
        on(0x20000000u, "ddrf.vscrollbar=yes ");
        if (!q)
            on(0x10000000u, "ddrf.showlist=yes ");
        g.out += (f & 0x200000u) && !q ? "ddrf.useasborder=yes " : "ddrf.useasborder=no ";
        break;
    case kRadioButtons:
        if (q) {
            g.out += "ddlb.limit=0 ddlb.allowedit=yes ddlb.case=any ddlb.autohscroll=yes ddlb.useasborder=no ";
            break;
        }
        append(g, "radiobuttons.columns=%d ", info->limit);
        on(0x80000000u, "radiobuttons.lefttext=yes ");
        on(0x40000000u, "radiobuttons.3d=yes ");
        g.out += (f & 0x20000000u) ? "radiobuttons.scale=yes " : "radiobuttons.scale=no ";
        break;
    case kEditMask:
        if (info->format && *info->format)
            quoted(g, "editmask.mask", info->format);
        else
            g.out += "editmask.mask=\" \" ";
        if (!focus)
            g.out += "editmask.focusrectangle=no ";
        on(0x40000000u, "editmask.autoskip=yes ");
        on(0x20000000u, "editmask.spin=yes ");
        if (!q)
            on(0x10000000u, "editmask.readonly=yes ");
        on(0x8000000u, "editmask.codetable=yes ");
        if (!q)
            on(0x80000000u, "editmask.required=yes ");
        on(0x4000000u, "editmask.useformat=yes ");
        if (info->data_column && *info->data_column)
            quoted(g, "editmask.spinrange", info->data_column);
        if (info->limit)
            append(g, "editmask.spinincr=%d ", info->limit);
        break;
    default: /* no kind: the name alone */
        break;
    }
    return true;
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
