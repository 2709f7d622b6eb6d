// The column objects of a page: outside an input form their text (radio buttons and check boxes as
// disabled controls), in an input form the input control of their edit style: a select list for
// drop-down list boxes and drop-down grids, radio buttons, a check box, a text input, a password
// input or a text area, each with the client event section of its kind.
// Relies on the object rendering of this folder, the tag writers, the column's code table and the
// drop-down child grid's rows.
#include "grid/web/web.h"

#include <string.h>

#include <mbstring.h>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::web {

namespace {

constexpr short kNoFocusTab = 0x7FFE;
// Option bits of the edit styles' flag word (the kind in the low bits).
constexpr uint32_t kEditRequired = 0x00080000u;
constexpr uint32_t kEditNilIsNull = 0x00100000u;
constexpr uint32_t kEditAutoHScroll = 0x08000000u;
constexpr uint32_t kEditPassword = 0x10000000u;
constexpr uint32_t kEditAutoSelect = 0x20000000u;
constexpr uint32_t kEditUpper = 0x80000000u;
constexpr uint32_t kEditLower = 0x40000000u;
constexpr uint32_t kListRequired = 0x00400000u; /* drop-down list box and drop-down grid */
constexpr uint32_t kMaskRequired = 0x80000000u;
constexpr uint32_t kLeftText = 0x80000000u; /* check box and radio buttons */

RF_GOB_COLUMN* part(RF_GOB* o) { return static_cast<RF_GOB_COLUMN*>(o->part); }

uint32_t flagsOf(RF_GOB* o) { return part(o) ? part(o)->edit_flags : 0; }

uint32_t kindOf(RF_GOB* o) { return flagsOf(o) & RF_EDIT_KIND_MASK; }

const RF_CODE_TABLE* codeTable(RF_INSTANCE* g, RF_GOB* o)
{
    RF_DEFINITION* d = g->definition;
    const int c = part(o) ? part(o)->column : 0;
    return c >= 1 && c < d->column_limit ? d->columns[c].code_table : nullptr;
}

long inputSize(const RF_HTML_STYLE* style) { return style->charWidth > 0 ? style->width / style->charWidth : 0; }

bool passwordEdit(RF_GOB* o) { return kindOf(o) == RF_EDIT_EDIT && (flagsOf(o) & kEditPassword); }

// What a password edit shows of a value outside its field: one mark a character, as the window's
// edit shows it. Its field shows nothing, so that a post-back changes the value only when the
// visitor types a new one.
std::string passwordMarks(const char* text)
{
    return std::string(text ? _mbslen(reinterpret_cast<const unsigned char*>(text)) : 0, '*');
}

}  // namespace

bool rfPasswordColumn(const RF_INSTANCE* grid, int c)
{
    const RF_DEFINITION* d = grid->definition;
    if (c < 1 || c >= d->column_limit)
        return false;
    for (shlist_node* n = d->columns[c].objects ? d->columns[c].objects->first : nullptr; n; n = n->next) {
        auto* o = static_cast<RF_GOB*>(n->data);
        if (o && o->kind == RF_KIND_COLUMN && o->part && part(o)->column == c && passwordEdit(o))
            return true;
    }
    return false;
}

int CrfHTMLRenderer::Required(RF_GOB* object)
{
    const uint32_t flags = flagsOf(object);
    switch (flags & RF_EDIT_KIND_MASK) {
    case RF_EDIT_EDIT:
        return (flags & kEditRequired) ? 1 : 0;
    case RF_EDIT_DDLB:
    case RF_EDIT_DDRF:
        return (flags & kListRequired) ? 1 : 0;
    case RF_EDIT_EDITMASK:
        return (flags & kMaskRequired) ? 1 : 0;
    default:
        return 0;
    }
}

void CrfHTMLRenderer::RenderColumn(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    const uint32_t kind = kindOf(object);
    const bool password = passwordEdit(object);
    const std::string marks = password ? passwordMarks(text) : std::string();
    if (password)
        text = marks.c_str();
    if (!InputForm()) {
        style->readOnly = 1;
        if (kind == RF_EDIT_RADIOBUTTONS)
            RenderRadioButtons(object, style, text, 0);
        else if (kind == RF_EDIT_CHECKBOX)
            RenderCheckBox(object, style, text, 0);
        else
            RenderText(object, style, text, &object->html, object->html_valueishtml, object->html_appendedhtml, 0);
        return;
    }
    const bool dynamic = context->isNetscape ? context->browserVersion > 4 : context->javaScript40 != 0;
    bool editable = true;
    if (style->readOnly || style->tabIndex == kNoFocusTab) {
        const bool linked = StringAttr(object->html.url) && *StringAttr(object->html.url);
        if (!dynamic || linked || NumberAttr(object->html_valueishtml, 0))
            editable = false;
    }
    if (part(object) && (part(object)->column_options & RF_COLOPT_BITMAPNAME))
        RenderColumnPicture(object, style, text);
    else if (kind == RF_EDIT_DDLB)
        RenderListBox(object, style, text);
    else if (kind == RF_EDIT_DDRF)
        RenderDropDownGrid(object, style, text);
    else if (kind == RF_EDIT_RADIOBUTTONS)
        RenderRadioButtons(object, style, text, 0);
    else if (kind == RF_EDIT_CHECKBOX)
        RenderCheckBox(object, style, text, 0);
    else if (kind == RF_EDIT_EDIT && editable)
        RenderEdit(object, style, password ? "" : text);
    else if (kind == RF_EDIT_EDITMASK && editable)
        RenderEditMask(object, style, text);
    else
        RenderText(object, style, text, &object->html, object->html_valueishtml, object->html_appendedhtml, 0);
}

void CrfHTMLRenderer::RenderListBox(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    if (style->readOnly || style->tabIndex == kNoFocusTab) {
        RenderText(object, style, text, &object->html, object->html_valueishtml, object->html_appendedhtml, 0);
        return;
    }
    const RF_CODE_TABLE* table = codeTable(instance, object);
    if (!table || !table->count) {
        RenderEdit(object, style, text);
        return;
    }
    std::string events;
    const char* appended = nullptr;
    if (Web() && Script()) {
        args.Set(currentRow, part(object)->column, object->name);
        args.booleans[0] = Required(object);
        RF_HTML_SCRATCH b;
        Expand("InputEventsWithAcceptText", &b.b);
        events = b.text();
        appended = StringAttr(object->html_appendedhtml);
    }
    CrfHTML32* t = tags();
    LayerOpen(style);
    t->Select(ControlName(object), events.c_str(), style, appended);
    bool selected = false;
    for (uint16_t i = 0; i < table->count; ++i) {
        const RF_CODE_ENTRY& e = table->entries[i];
        const bool on = !selected && rfHtmlSameText(text, e.display);
        selected = selected || on;
        t->Option(e.data ? e.data : "", on);
        t->Escaped(e.display, 0);
        t->NewLine();
    }
    if (!selected) {
        t->Option(text, 1);
        t->EscapedValue(text, 0);
        t->NewLine();
    }
    t->SelectEnd();
    LayerClose();
}

void CrfHTMLRenderer::RenderDropDownGrid(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    if (style->readOnly || style->tabIndex == kNoFocusTab) {
        RenderText(object, style, text, &object->html, object->html_valueishtml, object->html_appendedhtml, 0);
        return;
    }
    std::string events;
    if (Web() && Script()) {
        args.Set(currentRow, part(object)->column, object->name);
        args.booleans[0] = Required(object);
        RF_HTML_SCRATCH b;
        Expand("InputEventsWithAcceptText", &b.b);
        events = b.text();
    }
    const char* appended = StringAttr(object->html_appendedhtml);
    CrfHTML32* t = tags();
    LayerOpen(style);
    t->Select(ControlName(object), events.c_str(), style, appended);
    bool selected = false;
    RF_DEFINITION* d = instance->definition;
    const int column = part(object)->column;
    RF_INSTANCE* child = column >= 1 && column < d->column_limit && d->columns[column].name
                             ? rfOpGetChild(instance, d->columns[column].name)
                             : nullptr;
    const RF_EDIT_ATTRS& edit = part(object)->edit;
    if (child && edit.display_column && edit.data_column) {
        const int displayColumn = rfColumnNumberByName(child, edit.display_column);
        const int dataColumn = rfColumnNumberByName(child, edit.data_column);
        const int32_t rows = rfOpRowCount(child);
        for (int32_t r = 1; r <= rows; ++r) {
            char display[256] = {}, data[256] = {};
            if (rfGetItemTextWorker(child, r, displayColumn, display, sizeof display, RF_PRIMARY, 0) < 0 ||
                rfGetItemTextWorker(child, r, dataColumn, data, sizeof data, RF_PRIMARY, 0) < 0)
                continue;
            const bool on = !selected && rfHtmlSameText(text, display);
            selected = selected || on;
            t->Option(data, on);
            t->EscapedValue(display, 0);
            t->NewLine();
        }
    }
    if (!selected) {
        t->Option(text, 1);
        t->EscapedValue(text, 0);
        t->NewLine();
    }
    t->SelectEnd();
    LayerClose();
}

void CrfHTMLRenderer::RenderRadioButtons(RF_GOB* object, RF_HTML_STYLE* style, const char* text, int disabled)
{
    CrfHTML32* t = tags();
    const char* name = ControlName(object);
    const std::string controlName = name;
    if (context->wrapInSpan) {
        t->Span(nullptr, style, nullptr);
        if (LayerBrowser())
            t->Form(formName.c_str(), "", "", nullptr);
    }
    std::string events;
    if (Web() && Script()) {
        args.Set(currentRow, part(object)->column, object->name);
        args.booleans[0] = Required(object);
        RF_HTML_SCRATCH b;
        Expand("InputEventsRadio", &b.b);
        events = b.text();
    }
    const char* appended = StringAttr(object->html_appendedhtml);
    short tab = style ? style->tabIndex : -1;
    int off = disabled ? disabled : (style && style->readOnly ? 1 : 0);
    if (tab == kNoFocusTab) {
        tab = -1;
        off = 1;
    }
    const RF_CODE_TABLE* table = codeTable(instance, object);
    const int columns = part(object)->edit_limit > 0 ? part(object)->edit_limit : 1;
    const bool leftText = (flagsOf(object) & kLeftText) != 0;
    for (uint16_t i = 0; table && i < table->count; ++i) {
        const RF_CODE_ENTRY& e = table->entries[i];
        if (i > 0 && i % columns == 0) {
            t->LineBreak();
            t->NewLine();
        }
        RF_HTML_SCRATCH label;
        rfHtmlLabelText(&label.b, e.display);
        if (leftText)
            t->Escaped(label.text(), 0);
        t->InputRadio(controlName.c_str(), e.data ? e.data : "", rfHtmlSameText(text, e.display), events.c_str(),
                      tab, off, appended);
        if (!leftText)
            t->Escaped(label.text(), 0);
    }
    if (LayerBrowser()) {
        t->FormEnd();
        if (Script())
            WriteLayerFormControl();
    }
    if (context->wrapInSpan)
        t->SpanEnd();
}

namespace {

// A text as a single-quoted script literal inside a double-quoted event attribute: script escapes
// first (the apostrophe too), then the attribute's HTML escapes.
std::string handlerLiteral(const char* text)
{
    RF_HTML_SCRATCH script;
    rfScriptEscape(&script.b, text);
    std::string quoted = "'";
    for (const char* p = script.text(); *p; ++p) {
        if (*p == '\'')
            quoted += '\\';
        quoted += *p;
    }
    quoted += '\'';
    RF_HTML_SCRATCH attribute;
    rfHtmlEscapeValue(&attribute.b, quoted.c_str(), 1);
    return attribute.text();
}

}  // namespace

void CrfHTMLRenderer::RenderCheckBox(RF_GOB* object, RF_HTML_STYLE* style, const char* text, int disabled)
{
    CrfHTML32* t = tags();
    const RF_EDIT_ATTRS& edit = part(object)->edit;
    const char* on = edit.check_on ? edit.check_on : "";
    const char* offValue = edit.check_off ? edit.check_off : "";
    const bool checked = rfHtmlSameText(text, on);
    std::string events;
    if (Web() && Script()) {
        args.Set(currentRow, part(object)->column, object->name);
        args.booleans[0] = Required(object);
        const std::string values = handlerLiteral(on) + ", " + handlerLiteral(offValue);
        args.text = values.c_str();
        RF_HTML_SCRATCH b;
        Expand("InputEventsCheckbox", &b.b);
        events = b.text();
        args.text = nullptr;
    }
    const char* appended = StringAttr(object->html_appendedhtml);
    const std::string name = ControlName(object);
    if (context->wrapInSpan) {
        t->Span(nullptr, style, nullptr);
        if (LayerBrowser())
            t->Form(formName.c_str(), "", "", nullptr);
    }
    short tab = style ? style->tabIndex : -1;
    int off = disabled ? disabled : (style && style->readOnly ? 1 : 0);
    if (tab == kNoFocusTab) {
        tab = -1;
        off = 1;
    }
    RF_HTML_SCRATCH label;
    rfHtmlLabelText(&label.b, edit.check_text ? edit.check_text : "");
    if (flagsOf(object) & kLeftText) {
        t->Escaped(label.text(), 0);
        t->InputCheckBox(name.c_str(), on, checked, events.c_str(), tab, off, appended);
    } else {
        t->InputCheckBox(name.c_str(), text, checked, events.c_str(), tab, off, appended);
        t->Escaped(label.text(), 0);
    }
    if (LayerBrowser()) {
        t->FormEnd();
        if (Script())
            WriteLayerFormControl();
    }
    if (context->wrapInSpan)
        t->SpanEnd();
}

void CrfHTMLRenderer::RenderEditMask(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    std::string events;
    if (Web() && Script()) {
        args.Set(currentRow, part(object)->column, object->name);
        args.booleans[0] = Required(object);
        args.autoSelect = 1;
        args.booleans[2] = part(object)->edit.focus_rectangle;
        RF_HTML_SCRATCH b;
        Expand("InputEvents", &b.b);
        events = b.text();
    }
    const char* appended = StringAttr(object->html_appendedhtml);
    LayerOpen(style);
    tags()->InputText(nullptr, nullptr, ControlName(object), static_cast<int>(inputSize(style)),
                      part(object)->edit_limit, text, events.c_str(), style, appended);
    LayerClose();
}

void CrfHTMLRenderer::RenderEdit(RF_GOB* object, RF_HTML_STYLE* style, const char* text)
{
    const uint32_t flags = flagsOf(object);
    const bool isEdit = kindOf(object) == RF_EDIT_EDIT;
    std::string events;
    if (Web() && Script()) {
        args.Set(currentRow, part(object)->column, object->name);
        args.booleans[0] = Required(object);
        args.autoSelect = isEdit && (flags & kEditAutoSelect) ? 1 : 0;
        args.booleans[1] = isEdit && (flags & kEditNilIsNull) ? 1 : 0;
        if (isEdit) {
            if (flags & kEditUpper)
                args.numbers[0] = 1;
            else if (flags & kEditLower)
                args.numbers[0] = 2;
            args.booleans[2] = part(object)->edit.focus_rectangle;
        }
        RF_HTML_SCRATCH b;
        Expand(rfEngineHtmlOnKeyPress() ? "InputEventsEdit" : "InputEvents", &b.b);
        events = b.text();
    }
    const char* appended = StringAttr(object->html_appendedhtml);
    CrfHTML32* t = tags();
    LayerOpen(style);
    const char* name = ControlName(object);
    if (style->multiLine) {
        t->TextArea(name, style->lines, -1, isEdit && (flags & kEditAutoHScroll) ? 0 : 1, events.c_str(), style,
                    appended);
        t->EscapedValue(text, 1);
        t->TextAreaEnd();
    } else if (isEdit && (flags & kEditPassword)) {
        t->InputPassword(name, static_cast<int>(inputSize(style)), part(object)->edit_limit, text, events.c_str(),
                         style, appended);
    } else {
        t->InputText(nullptr, nullptr, name, static_cast<int>(inputSize(style)), part(object)->edit_limit, text,
                     events.c_str(), style, appended);
    }
    LayerClose();
}

}  // namespace qw::grid::web
