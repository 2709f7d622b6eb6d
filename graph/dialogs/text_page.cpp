/* The "Text" page: the display settings of the graph's text elements, one element at a time (font
 * face, style, height, underline, automatic size, text and background colour, alignment,
 * rotation, display expression and display format), with a sample control that draws the
 * element's text as the page's settings say, computed by the graph's expression anchor. Display
 * formats are listed by the platform's format-list library when it is there. The apply copies the
 * display settings of all nine elements into the graph. */
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/dialogs/dialogs.h"
#include "graph/expression_anchor.h"
#include "graph/graph.h"
#include "graph/graph_record.h"
#include "graph/names.h"
#include "grid/data/data.h"
#include "grid/model/model.h"
#include "foundation/foundation.h"

namespace qw::graph {

namespace {

// Ids that command() switches on. kRepaintSample is a command the page posts to itself, and
// kExpression doubles as the failure code of validate(), so it has to stay nonzero: zero means
// success there.
enum : int {
    kFormats = 1902,
    kTextColour = 1910,
    kBackColour = 1911,
    kAlignment = 1912,
    kRotation = 1913,
    kAutosize = 1914,
    kFormat = 1915,
    kSample = 1916,
    kRepaintSample = 1917,
    kExpression = 1919,
    kMore = 1920,
    kElements = 1921,
    kFace = 1923,
    kStyle = 1924,
    kHeight = 1925,
    kHeightLabel = 1928,
    kUnderline = 1929,
};
enum : UINT {
    kStrAuto = 1005,
    kStrExpressionTitle = 1013,
    kStrLoadError = 1014,
    kStrLoadCaption = 1015,
    kStrBadExpression = 1207,
};
constexpr long kKindPie = 12;
constexpr char kFormatLibrary[] = "qwrfp90.dll";
// A flag above the 24 colour bits. selectColour() and textSampleDraw() both test it, so a colour
// value must not be masked to 0xFFFFFF before that test.
constexpr uint32_t kTransparentBit = 0x20000000u;
// The sample fills its background with this grey when the element's background is transparent.
constexpr COLORREF kTransparentSample = 0xC0C0C0;

using FormatLoad = long(QWAPI*)(HWND, uint32_t, void*, void*, const char*, HWND, long);
using FormatDialog = char*(QWAPI*)(HWND, uint32_t, void*, void*, const char*, const char*, long);

// The page edits this copy. The graph itself is written in the apply branch of notify().
Graph* copyOf(BGR_PAGE_STATE* state) { return asGraph(state->working_copy); }

// These wrappers fix the name table, which gives listTakeCodes() a plain function from an entry's
// name to its code.
long styleCode(const char* name) { return bgrCodeOfName(kNamesFontStyle, name); }
long elementCode(const char* name) { return bgrCodeOfName(kNamesDisplayElement, name); }
long alignmentCode(const char* name) { return bgrAlignmentOfName(name); }
long rotationCode(const char* name) { return bgrRotationOfName(name); }

/* The format kind of the format-list library for a value type (the anchor column's type). */
long formatKind(long value_type)
{
    // Types 2 and 10 to 13 share one kind, so 11 gives 81. The -1 that refresh() stores before a
    // reload falls to the default, 80.
    switch (value_type) {
    case 2:
    case 10:
    case 11:
    case 12:
    case 13:
        return 81;
    case 3:
        return 84;
    case 4:
        return 82;
    case 5:
        return 83;
    default:
        return 80;
    }
}

/* The type a display format is compiled for: the value type, or without one the element's own
 * (the category and value texts their axis's, text elsewhere). */
long formatType(BGR_PAGE_STATE* state)
{
    // Types 10 to 13 fold into the number type, while 3, 4 and 5 stand for themselves. With
    // value_type -1 the element decides: element 6 takes the category type setting, 7 the value
    // type setting, and the others 1.
    switch (state->value_type) {
    case 1:
        return kTypeString;
    case 2:
    case 10:
    case 11:
    case 12:
    case 13:
        return kTypeNumber;
    case 3:
    case 4:
    case 5:
        return state->value_type;
    default:
        break;
    }
    const Graph* g = copyOf(state);
    return state->element == 6   ? g->settings[kSetCategoryType]
           : state->element == 7 ? g->settings[kSetValueType]
                                 : 1;
}

int pixelsPerInch(HWND window)
{
    HDC dc = GetDC(window);
    const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    return ppi;
}

/* A text of the page's own, in the working copy's storage (null for none). */
void replaceCopy(BGR_PAGE_STATE* state, char** slot, const std::string& text)
{
    Graph* g = copyOf(state);
    // The new copy is made before the old one is released, so a failed allocation leaves the slot
    // with its former text. After a success, a pointer taken from the slot earlier is stale, which
    // is why validate() sets the display pointers again at its end.
    char* fresh = qwstg_strdup(g->storage, text.c_str(), g->pool);
    if (!fresh)
        return;
    qwstg_fee(g->storage, *slot);
    *slot = fresh;
}

void freeCopies(BGR_PAGE_STATE* state)
{
    Graph* g = copyOf(state);
    qwstg_fee(g->storage, state->format_copy);
    qwstg_fee(g->storage, state->expression_copy);
    // Cleared so that a second call, such as refresh() followed by destroy(), does not release the
    // same text twice.
    state->format_copy = state->expression_copy = nullptr;
}

/* "Changed": the sample repainted and, unless the page is reloading itself, the sheet told. */
void changed(HWND page, BGR_PAGE_STATE* state)
{
    // Posted, not sent, so the repaint runs after the current handler has finished updating the
    // controls. It comes back through command() as kRepaintSample.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(kRepaintSample, 0), 0);
    // Filling the controls can raise the same notifications as typing does. Without this test,
    // showing another element would mark the page as edited.
    if (!state->refreshing)
        SendMessageA(GetParent(page), kSheetChanged, reinterpret_cast<WPARAM>(page), 0);
}

void repaintSample(HWND page)
{
    HWND sample = GetDlgItem(page, kSample);
    // No background erase is asked for, since textSampleDraw() fills the whole area itself.
    // UpdateWindow() then paints at once instead of waiting for the queue to empty.
    InvalidateRect(sample, nullptr, FALSE);
    UpdateWindow(sample);
}

std::string comboText(HWND page, int id) { return itemText(page, id); }

/* The style list's entry of its text (0 to 3), -1 for another text. */
long styleEntry(HWND page)
{
    // The code is used as two parts: 2 and above is bold, 1 and 3 are italic. Thus 0 is plain and
    // 3 is bold italic. With -1 the callers keep the weight and slant they already have.
    const long code = bgrCodeOfName(kNamesFontStyle, comboText(page, kStyle).c_str());
    return code >= 0 && code <= 3 ? code : -1;
}

/* Selects a colour list's entry of a colour value: a colour with a system-colour or transparent
 * flag selects the entry of that flag. */
void selectColour(HWND page, int id, uint32_t colour)
{
    // Tested in this order, and the first match wins. The loop looks at the colour passed in, so
    // one of these flags also overrides the transparent entry. For example, 0x02000005 selects
    // entry 0x02000000, 0x20000000 selects 0x20FFFFFF, and a plain 0x00FF0000 is looked up as it
    // is.
    static const uint32_t kFlags[] = {0x40000000u, 0x02000000u, 0x10000000u, 0x04000000u};
    uint32_t wanted = colour;
    if (colour & kTransparentBit)
        wanted = 0x20FFFFFFu;
    for (uint32_t flag : kFlags)
        if (colour & flag) {
            wanted = flag;
            break;
        }
    listSelectCode(page, id, static_cast<long>(wanted));
}

void showPoints(HWND page, BGR_PAGE_STATE* state, int list_id)
{
    const long height = state->display.font.lfHeight;
    const int ppi = pixelsPerInch(page);
    // Heights are stored in pixels, usually negative, and shown as positive points: -16 at 96
    // pixels per inch is MulDiv(-16, 72, 96) = -12, shown as 12. A resolution of 0 shows the
    // stored number unconverted.
    const long points = ppi ? std::labs(MulDiv(height, 72, ppi)) : std::labs(height);
    const std::string text = std::to_string(points);
    HWND list = GetDlgItem(page, list_id);
    // The selection is cleared first, so a size missing from the list leaves no entry selected.
    // The text is written last because changing the selection also changes the edit part.
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    LRESULT at = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0)
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SetWindowTextA(list, text.c_str());
}

void showHeight(HWND page, BGR_PAGE_STATE* state, int list_id, int label_id)
{
    // The sizes depend on the face, so the list is refilled before a size is looked up in it.
    shFontLoadPoints(state->fonts, state->display.font.lfFaceName, GetDlgItem(page, list_id));
    // With automatic size the height belongs to the graph: the list and its label are disabled,
    // and the stored height is replaced by the computed one before showPoints() reads it.
    const bool autosize = state->display.autosize != 0;
    CheckDlgButton(page, kAutosize, autosize ? BST_CHECKED : BST_UNCHECKED);
    enable(page, list_id, !autosize);
    enable(page, label_id, !autosize);
    if (autosize)
        state->display.font.lfHeight = BGR_GetFontHeight(state->working_copy, state->element);
    showPoints(page, state, list_id);
}

/* Reloads the display formats for the value type of the element's expression: 0; 1 when the type
 * is the one the list holds; -2 without an anchor. */
long loadFormats(HWND page, BGR_PAGE_STATE* state)
{
    Graph* g = copyOf(state);
    HWND anchor = nullptr;
    if (BGR_GetExpressionAnchor(g, &anchor) != 0 || !anchor)
        return -2;
    // The type comes from the column that computes this element's expression, so the anchor must
    // already hold the current expression when this runs.
    const long column = BGR_GetExpressionComputeColumnNumber(g, static_cast<int16_t>(state->element));
    const auto type = static_cast<int16_t>(rfGetColumnType(anchor, static_cast<short>(column)));
    // This runs on each update of the expression edit. Stopping here while the type is unchanged
    // keeps the list and a format the user has typed. refresh() sets value_type to -1 to get past
    // this test.
    if (type == state->value_type)
        return 1;
    state->value_type = type;
    // Read before the reset, which empties the edit part along with the list.
    std::string kept = comboText(page, kFormat);
    HWND combo = GetDlgItem(page, kFormat);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Without the library, or without its entry point, the list stays empty and the steps below
    // still give the box and the anchor a format.
    if (HMODULE library = os_open_companion(kFormatLibrary)) {
        if (auto load = reinterpret_cast<FormatLoad>(
                reinterpret_cast<void*>(GetProcAddress(library, "shFormatLoad"))))
            load(page, state->request->host_context, g->storage, g->pool, "Graph", combo, formatKind(type));
        FreeLibrary(library);
    }
    // A format that the new list also holds survives the change of type. Otherwise the box falls
    // back to [TIME] for type 5 and [General] for the rest.
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(kept.c_str()));
    if (at >= 0) {
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    } else {
        kept = type == 5 ? "[TIME]" : "[General]";
        SetWindowTextA(combo, kept.c_str());
    }
    // The anchor is told the format the box ended up with, so the sample text is computed with
    // what the user sees.
    anchorSetFormat(g, state->element, kept.c_str());
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(kRepaintSample, 0), 0);
    return 0;
}

void fillElements(HWND page, const Graph* g)
{
    bgrFillDisplayElementList(page, kElements, g, true);
    // selectElement() and elementChosen() work on the entries' item data, not their positions, so
    // the codes are attached after every fill.
    listTakeCodes(page, kElements, elementCode);
}

bool selectElement(HWND page, long element)
{
    HWND list = GetDlgItem(page, kElements);
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    // An error count of -1 skips the loop and gives false, the same answer as an element without
    // an entry.
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == element) {
            SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    return false;
}

// Loads the element's settings from the working copy into the state and the controls. Edits not
// yet stored by validate() are lost here, which is why elementChosen() validates first.
void refresh(HWND page, BGR_PAGE_STATE* state)
{
    Graph* g = copyOf(state);
    fillElements(page, g);
    // The list is filled from the graph and may lack the wanted element. The page then moves to
    // element 1.
    if (!selectElement(page, state->element)) {
        state->element = 1;
        selectElement(page, 1);
    }
    const int e = state->element;
    freeCopies(state);
    BGR_GetDisplayAttributes(g, e, &state->display);
    // The page takes its own copies and points the display settings at them, so they do not depend
    // on text held by the working copy. A missing text becomes an empty one, which validate() can
    // compare directly.
    state->format_copy = qwstg_strdup(g->storage, state->display.format ? state->display.format : "", g->pool);
    state->expression_copy = qwstg_strdup(g->storage, state->display.expression ? state->display.expression : "",
                                          g->pool);
    state->display.format = state->format_copy;
    state->display.expression = state->expression_copy;
    LOGFONTA& font = state->display.font;
    shFontSetCurrent(state->fonts, font.lfFaceName);
    HWND faces = GetDlgItem(page, kFace);
    LRESULT at = SendMessageA(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(font.lfFaceName));
    // A face that is not listed gives -1, which clears the selection. Its name is still shown by
    // the next line, and validate() then leaves the stored face alone.
    SendMessageA(faces, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SetWindowTextA(faces, font.lfFaceName);
    /* a weight left unset (0) is the normal one */
    const bool bold = font.lfWeight != FW_NORMAL && font.lfWeight != FW_DONTCARE;
    // The index is 2 for bold plus 1 for italic, so bold italic selects entry 3. The style list
    // must therefore keep the order plain, italic, bold, bold italic.
    SendDlgItemMessageA(page, kStyle, CB_SETCURSEL, static_cast<WPARAM>((bold ? 2 : 0) + (font.lfItalic ? 1 : 0)),
                        0);
    CheckDlgButton(page, kUnderline, font.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    selectColour(page, kTextColour, static_cast<uint32_t>(state->display.text_colour));
    selectColour(page, kBackColour, static_cast<uint32_t>(state->display.back_colour));
    showHeight(page, state, kHeight, kHeightLabel);
    listReset(page, kAlignment);
    // Elements 5 and above get a single "Auto" entry in a disabled list. The disabled state
    // matters beyond its look: validate() skips a disabled list, so the entry's code 1 does not
    // overwrite the stored alignment.
    if (e >= 5) {
        listAdd(page, kAlignment, kStrAuto, 1);
        listSelectCode(page, kAlignment, 1);
        enable(page, kAlignment, false);
    } else {
        bgrFillAlignmentList(page, kAlignment);
        listTakeCodes(page, kAlignment, alignmentCode);
        listSelectCode(page, kAlignment, state->display.alignment);
        enable(page, kAlignment, true);
    }
    bgrFillRotationList(page, kRotation);
    listTakeCodes(page, kRotation, rotationCode);
    const char* rotation = bgrRotationName(font.lfEscapement);
    // An angle without a name in the rotation table selects the entry with code 0.
    listSelectCode(page, kRotation, rotation ? bgrRotationOfName(rotation) : 0);
    enable(page, kRotation, e != 1 && e != 8);
    // No column type is known for the new element yet. The -1 also makes loadFormats() reload
    // rather than take the type of the previous element as current.
    state->value_type = -1;
    SetDlgItemTextA(page, kExpression, state->expression_copy ? state->expression_copy : "");
    // The anchor serves one element, so it is made again for this one. It is then filled with
    // series 1, category 1 and their point, which gives the expression values to compute the
    // sample text from.
    BGR_DestroyExpressionAnchor(g);
    if (anchorCreate(g, e) == 0) {
        anchorFillGraph(g);
        anchorFillSeries(g, 1);
        anchorFillCategory(g, 1);
        anchorFillPoint(g, 1, 1);
    }
    loadFormats(page, state);
    // Done after loadFormats(), which may have put a fallback in the box. The element's own format
    // wins even when the list does not hold it.
    if (state->format_copy && state->format_copy[0]) {
        SetDlgItemTextA(page, kFormat, state->format_copy);
        anchorSetFormat(g, e, state->format_copy);
    }
    repaintSample(page);
}

// Returns 0, or a negative value that makes the dialog procedure end the dialog. The page state is
// created here, so handlers that need it do nothing before this point.
long init(HWND page, const QWPROPSHEETPAGE* description)
{
    const auto* param = reinterpret_cast<const BGR_PAGE_PARAM*>(description ? description->lParam : 0);
    if (!param || !param->working_copy)
        return -1;
    BGR_PAGE_STATE* state = pageStateNew(page, param);
    if (!state)
        return -2;
    state->preview_id = kSample;
    state->element = static_cast<int32_t>(elementOfStartItem(param->page));
    if (state->element == 0)
        state->element = 1;
    HDC dc = GetDC(page);
    // A fresh device context carries the system font, so the page's font is selected before
    // measuring. It is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(page, dc);
    state->char_width = tm.tmAveCharWidth;
    state->char_height = tm.tmHeight;
    Graph* g = copyOf(state);
    state->fonts = shFontNew(g->storage, g->pool, tm.tmAveCharWidth, tm.tmHeight,
                             SH_FONT_SCREEN | SH_FONT_PRINTER);
    shFontLoadFaces(state->fonts, GetDlgItem(page, kFace));
    bgrFillFontStyleList(page, kStyle);
    listTakeCodes(page, kStyle, styleCode);
    shInitColorCombo(reinterpret_cast<void*>(static_cast<uintptr_t>(state->request->host_context)),
                     GetDlgItem(page, kTextColour), 0, 0);
    shInitColorCombo(reinterpret_cast<void*>(static_cast<uintptr_t>(state->request->host_context)),
                     GetDlgItem(page, kBackColour), 0, 1);
    refresh(page, state);
    HWND sample = GetDlgItem(page, kSample);
    // The sample is taken over last, once the state is complete. The control's former procedure is
    // kept because BGR_TextSampleWindowProc() forwards to it and destroy() puts it back.
    state->preview_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(sample, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BGR_TextSampleWindowProc)));
    return 0;
}

/* The page's settings into the element's display settings of the working copy: 0, or 1919 when
 * the expression is refused (its message shown). */
long validate(BGR_PAGE_STATE* state, HWND page)
{
    Graph* g = copyOf(state);
    LOGFONTA& font = state->display.font;
    // Without a selected entry the stored face stays. A longer name is cut to LF_FACESIZE - 1
    // characters plus the terminator.
    if (SendDlgItemMessageA(page, kFace, CB_GETCURSEL, 0, 0) >= 0)
        lstrcpynA(font.lfFaceName, comboText(page, kFace).c_str(), LF_FACESIZE);
    const long style = styleEntry(page);
    if (style >= 0) {
        font.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
        font.lfItalic = (style == 1 || style == 3) ? 1 : 0;
    }
    if (IsDlgButtonChecked(page, kAutosize) != BST_CHECKED) {
        // Empty or non-numeric text reads as 0 and keeps the stored height. Otherwise 12 points at
        // 96 pixels per inch become -16, where the minus sign asks for character height rather
        // than cell height.
        const long points = std::atol(comboText(page, kHeight).c_str());
        if (points != 0)
            font.lfHeight = -MulDiv(points, pixelsPerInch(page), 72);
    }
    font.lfUnderline = IsDlgButtonChecked(page, kUnderline) == BST_CHECKED ? 1 : 0;
    const std::string format = comboText(page, kFormat);
    const std::string had = state->format_copy ? state->format_copy : "";
    /* the general format the list falls back to is what an element without a format shows: it
     * gives the element no format of its own */
    const bool fallback = had.empty() && (lstrcmpiA(format.c_str(), "[General]") == 0 ||
                                          lstrcmpiA(format.c_str(), "[TIME]") == 0);
    if (format != had && !fallback) {
        // The format is compiled as a trial for the type its value will have. One that does not
        // compile leaves the former format in place, and validation goes on.
        FormatRecord check;
        if (formatSet(&check, format, formatType(state)) == 0)
            replaceCopy(state, &state->format_copy, format);
    }
    const std::string expression = itemText(page, kExpression);
    // An untouched expression is not submitted again, so it cannot be refused here or gain a
    // second pair of quotes.
    if (expression != (state->expression_copy ? state->expression_copy : "")) {
        const long taken = anchorSetExpression(g, state->element, expression.c_str());
        // The id of the expression edit is returned for postInvalidEntry(). The working copy's
        // element has not been written at this point.
        if (taken < 0) {
            const std::string message = loadText(kStrBadExpression);
            if (!message.empty())
                osMessageBoxOwner(page, (message + expression).c_str(), loadText(kStrGraphCaption).c_str(), MB_OK);
            return kExpression;
        }
        // An answer of 1 means the text is kept as a quoted literal: Sales is stored as "Sales",
        // quotes included. Other accepted text is stored as typed.
        replaceCopy(state, &state->expression_copy, taken == 1 ? "\"" + expression + "\"" : expression);
    }
    state->display.text_colour = static_cast<unsigned long>(listSelectedCode(page, kTextColour, 0));
    state->display.back_colour = static_cast<unsigned long>(listSelectedCode(page, kBackColour, 0));
    state->display.autosize = IsDlgButtonChecked(page, kAutosize) == BST_CHECKED ? 1 : 0;
    // A disabled alignment or rotation list does not speak for the element, so the stored value is
    // left as it is.
    if (IsWindowEnabled(GetDlgItem(page, kAlignment)))
        state->display.alignment = listSelectedCode(page, kAlignment, state->display.alignment);
    if (IsWindowEnabled(GetDlgItem(page, kRotation)))
        font.lfEscapement = listSelectedCode(page, kRotation, font.lfEscapement);
    // replaceCopy() may have released the texts these pointers referred to, so they are set again
    // before the settings are handed over.
    state->display.format = state->format_copy;
    state->display.expression = state->expression_copy;
    BGR_SetDisplayAttributes(g, state->element, &state->display);
    return 0;
}

/* The element's autosize flag, written into its display settings in the working copy directly. */
void setAutosize(BGR_PAGE_STATE* state, bool on)
{
    // Writes one field and leaves the other edits of the page pending. The settings are addressed
    // as raw bytes, so the flag must match the 32-bit autosize field of BGR_DISPLAY_DEF, and the
    // redraw mark is set by hand.
    Graph* g = copyOf(state);
    const int32_t flag = on ? 1 : 0;
    std::memcpy(g->text[state->element] + offsetof(BGR_DISPLAY_DEF, autosize), &flag, sizeof flag);
    g->needs_redraw = true;
    state->display.autosize = flag;
}

void formatsDialog(HWND page, BGR_PAGE_STATE* state)
{
    HMODULE library = os_open_companion(kFormatLibrary);
    if (!library) {
        osMessageBox((loadText(kStrLoadError) + kFormatLibrary).c_str(), loadText(kStrLoadCaption).c_str(), MB_OK);
        return;
    }
    Graph* g = copyOf(state);
    if (auto dialog = reinterpret_cast<FormatDialog>(
            reinterpret_cast<void*>(GetProcAddress(library, "shFormatDlg")))) {
        const std::string current = comboText(page, kFormat);
        // A null answer leaves the page as it was. A chosen format comes from the graph's storage
        // and is released there, after the box and the anchor have taken it.
        if (char* chosen = dialog(GetParent(page), state->request->host_context, g->storage, g->pool, "Graph",
                                  current.c_str(), formatKind(state->value_type))) {
            SetDlgItemTextA(page, kFormat, chosen);
            anchorSetFormat(g, state->element, chosen);
            qwstg_fee(g->storage, chosen);
            changed(page, state);
        }
    }
    // Unloaded after the last use of the dialog function, whose code lives in the library.
    FreeLibrary(library);
}

void expressionDialog(HWND page, BGR_PAGE_STATE* state)
{
    Graph* g = copyOf(state);
    HWND anchor = nullptr;
    if (BGR_GetExpressionAnchor(g, &anchor) != 0 || !anchor)
        return;
    char title[256] = "";
    GetWindowTextA(page, title, sizeof title);
    const std::string statement = "rowframe.message.title='" + loadText(kStrExpressionTitle) + title + "'";
    // A refused title is not fatal: the error text is released and the dialog still opens.
    if (char* error = rfModify(anchor, statement.c_str()))
        rfStgFree(anchor, error);
    /* the dialog takes the edit's text and answers a new one of the grid's, freed here */
    std::string current = itemText(page, kExpression);
    char* text = current.data();
    // An unchanged pointer means there is no new text. The comparison also keeps the buffer of the
    // local string from being released as if it were the grid's.
    if (rfExprDialog(anchor, GetParent(page), 0, &text, 0) == 0 && text && text != current.data()) {
        // Copied first, because the grid's text is gone after the release.
        std::string chosen = text;
        rfStgFree(anchor, text);
        SetDlgItemTextA(page, kExpression, chosen.c_str());
        anchorSetExpression(g, state->element, chosen.c_str());
        changed(page, state);
    }
}

void elementChosen(HWND page, BGR_PAGE_STATE* state)
{
    HWND list = GetDlgItem(page, kElements);
    LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return;
    const auto element = static_cast<int32_t>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    // Choosing the element already shown must not reload it, since that would drop its pending
    // edits.
    if (element == state->element)
        return;
    // state->element still names the old element here, so its settings are stored under the right
    // number. If they are refused, the page stays on it.
    if (long failed = validate(state, page)) {
        postInvalidEntry(page, state, static_cast<int>(failed));
        return;
    }
    state->element = element;
    // Raised around the reload so that filling the controls does not report a change to the sheet.
    state->refreshing = 1;
    refresh(page, state);
    state->refreshing = 0;
    repaintSample(page);
}

void command(HWND page, BGR_PAGE_STATE* state, int id, int code)
{
    Graph* g = copyOf(state);
    switch (id) {
    case kCmdInvalidEntry:
        // For this command the high word is passed on as the entry to show. It is not a
        // notification code.
        showInvalidEntry(page, code);
        return;
    case kRepaintSample:
        repaintSample(page);
        return;
    case kFormats:
        if (code == BN_CLICKED)
            formatsDialog(page, state);
        return;
    case kMore:
        if (code == BN_CLICKED)
            expressionDialog(page, state);
        return;
    case kAutosize:
        if (code == BN_CLICKED) {
            const bool on = IsDlgButtonChecked(page, kAutosize) == BST_CHECKED;
            // The flag goes into the working copy before the graph is asked for the height, which
            // it computes from that copy.
            setAutosize(state, on);
            if (on) {
                state->display.font.lfHeight = BGR_GetFontHeight(g, state->element);
                showPoints(page, state, kHeight);
            }
            enable(page, kHeight, !on);
            enable(page, kHeightLabel, !on);
            changed(page, state);
        }
        return;
    case kUnderline:
        if (code == BN_CLICKED)
            changed(page, state);
        return;
    case kExpression:
        if (code == EN_UPDATE) {
            // The anchor takes the new text first, because loadFormats() asks it for the resulting
            // column type. A refusal is ignored while the user types; validate() reports it later.
            anchorSetExpression(g, state->element, itemText(page, kExpression).c_str());
            loadFormats(page, state);
            changed(page, state);
        }
        return;
    case kElements:
        if (code == LBN_SELCHANGE)
            elementChosen(page, state);
        return;
    default:
        break;
    }
    // Formats can be typed as well as picked, so edits of this box reach the anchor without a list
    // selection.
    if (id == kFormat && code == CBN_EDITCHANGE) {
        anchorSetFormat(g, state->element, comboText(page, kFormat).c_str());
        changed(page, state);
        return;
    }
    if (code != CBN_SELCHANGE)
        return;
    if (id == kTextColour || id == kBackColour) {
        changed(page, state);
        return;
    }
    if (id != kAlignment && id != kRotation && id != kFormat && id != kFace && id != kStyle && id != kHeight)
        return;
    // When the selection notification arrives, the edit part may still show the old text. The
    // chosen entry is written there first because the sample and validate() read the box's text.
    const std::string text = listSelectedText(page, id);
    if (SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0) < 0)
        return;
    SetDlgItemTextA(page, id, text.c_str());
    if (id == kFace) {
        lstrcpynA(state->display.font.lfFaceName, text.c_str(), LF_FACESIZE);
        // Another face offers other sizes, so the height list is rebuilt for it.
        showHeight(page, state, kHeight, kHeightLabel);
    } else if (id == kFormat) {
        anchorSetFormat(g, state->element, text.c_str());
    }
    changed(page, state);
}

INT_PTR notify(HWND page, BGR_PAGE_STATE* state, const NMHDR* header)
{
    // Code -200 reloads the page from the working copy. Both -201 and -202 validate and answer 1
    // when an entry is refused, and -202 then goes on to write the graph. Code -205 shows the
    // help.
    switch (static_cast<int>(header->code)) {
    case -200:
        state->refreshing = 1;
        refresh(page, state);
        state->refreshing = 0;
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(kRepaintSample, 0), 0);
        return notifyAnswer(page, 0);
    case -201:
    case -202: {
        if (long failed = validate(state, page)) {
            postInvalidEntry(page, state, static_cast<int>(failed));
            return notifyAnswer(page, 1);
        }
        if (static_cast<int>(header->code) == -202) {
            void* graph = state->request->graph;
            // Several elements may have been edited in turn, each stored in the working copy when
            // the user moved on, so the whole range is copied. An element whose settings cannot be
            // read is skipped.
            for (long element = 1; element <= 9; ++element) {
                BGR_DISPLAY_DEF display{};
                if (BGR_GetDisplayAttributes(state->working_copy, element, &display) == 0)
                    BGR_SetDisplayAttributes(graph, element, &display);
            }
            /* rebuilt with the new expressions when next needed */
            BGR_DestroyExpressionAnchor(graph);
            finishApply(page, state);
        }
        return notifyAnswer(page, 0);
    }
    case -205:
        showDialogHelp(state, kHelpTextPage);
        return notifyAnswer(page, 0);
    default:
        return FALSE;
    }
}

// Returns TRUE for the items drawn here: the two colour lists and the face list. The state may
// still be null, so it is tested before use.
INT_PTR ownerDraw(HWND page, UINT message, LPARAM lparam)
{
    BGR_PAGE_STATE* state = pageState(page);
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        if (item->CtlID == kTextColour || item->CtlID == kBackColour) {
            shMeasureColorCombo(page, item);
            return TRUE;
        }
        if (item->CtlID == kFace) {
            /* the first measure comes while the dialog is made, before the page state */
            int width = state ? state->char_width : 0, height = state ? state->char_height : 0;
            if (!state) {
                HDC dc = GetDC(page);
                TEXTMETRICA tm{};
                GetTextMetricsA(dc, &tm);
                ReleaseDC(page, dc);
                width = tm.tmAveCharWidth;
                height = tm.tmHeight;
            }
            shFontMeasureItem(item, width, height);
            return TRUE;
        }
        return FALSE;
    }
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    if (item->CtlID == kTextColour || item->CtlID == kBackColour) {
        shDrawColorCombo(item);
        return TRUE;
    }
    // Drawing a face needs the font list held by the state, unlike measuring, which gets by with
    // text metrics.
    if (item->CtlID == kFace && state) {
        shFontDrawItem(state->fonts, item);
        return TRUE;
    }
    return FALSE;
}

void destroy(HWND page, BGR_PAGE_STATE* state)
{
    // The sample gets its own procedure back before the state is released, so a late message does
    // not reach the sample code. The state itself goes last, since the steps before it read from
    // it.
    if (state->preview_proc)
        SetWindowLongPtrA(GetDlgItem(page, kSample), GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(state->preview_proc));
    freeCopies(state);
    shFontDelete(state->fonts);
    state->fonts = nullptr;
    pageStateFree(page);
}

}  // namespace

// Finds where the sample text starts and how it is aligned there; h is the text height in pixels.
// Alignment 0 is left, 1 centre and 2 right, with a 5 pixel margin at the sides. In a 200 by 60
// area with h 20, unrotated left text starts at (5, 20) and right text at (195, 20).
SampleOrigin sampleOrigin(long alignment, long rotation, long h, long width, long height)
{
    SampleOrigin o;
    o.x = alignment == 0 ? 5 : alignment == 2 ? width - 5 : width / 2;
    o.y = (height - h) / 2;
    o.align = alignment == 0 ? TA_LEFT : alignment == 2 ? TA_RIGHT : TA_CENTER;
    // Seven tenths approximates the sine of 45 degrees: d1 is the text height projected on an axis
    // and d2 half of that. With h 20 they are 14 and 7.
    const long d1 = 7 * h / 10, d2 = 7 * h / 20;
    // Angles are in tenths of a degree. In the 200 by 60 area with h 20, 900 starts at (90, 30)
    // and 2700 at (110, 30): half the text height to either side of the middle, because the lines
    // now run vertically.
    switch (rotation) {
    case 900:
        o.x = (width - h) / 2;
        o.y = height / 2;
        break;
    case 2700:
        o.x = (width + h) / 2;
        o.y = height / 2;
        break;
    case 450:
        // Centred text at 45 degrees starts at (86, 23) in that area. Right-aligned text ends at
        // the top right corner, hence the bottom alignment and y of 5, and left-aligned text
        // starts near the bottom at y 48.
        if (alignment == 1) {
            o.x = width / 2 - d1;
            o.y = height / 2 - d2;
        } else if (alignment == 2) {
            o.align = TA_RIGHT | TA_BOTTOM;
            o.y = 5;
        } else {
            o.y = height - d2 - 5;
        }
        break;
    case 3150:
        // The mirror image of 45 degrees: left-aligned text is now anchored at the top with y 5,
        // and right-aligned text sits near the bottom with y 48. Centred text starts at (107, 23).
        if (alignment == 1) {
            o.x = width / 2 + d2;
            o.y = height / 2 - d2;
        } else if (alignment == 0) {
            o.align = TA_RIGHT | TA_BOTTOM;
            o.y = 5;
        } else {
            o.y = height - d2 - 5;
        }
        break;
    default:
        break;
    }
    return o;
}

// Draws from the controls rather than the stored settings, because pending edits reach the state
// in full when validate() runs. The font is a local copy, so painting changes no setting. Returns
// -1 with nothing drawn when the anchor gives no text.
long textSampleDraw(HWND page, HDC dc, long width, long height, BGR_PAGE_STATE* state)
{
    Graph* g = copyOf(state);
    std::string text;
    if (!anchorText(g, state->element, &text))
        return -1;
    LOGFONTA font = state->display.font;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 48;
    font.lfQuality = 2;
    font.lfPitchAndFamily = 38;
    if (SendDlgItemMessageA(page, kFace, CB_GETCURSEL, 0, 0) >= 0)
        lstrcpynA(font.lfFaceName, comboText(page, kFace).c_str(), LF_FACESIZE);
    const long style = styleEntry(page);
    if (style >= 0) {
        font.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
        font.lfItalic = (style == 1 || style == 3) ? 1 : 0;
    }
    if (IsDlgButtonChecked(page, kAutosize) == BST_CHECKED) {
        font.lfHeight = BGR_GetFontHeight(g, state->element);
    } else if (const long points = std::atol(comboText(page, kHeight).c_str())) {
        // Uses the resolution of the context being drawn on. Text that reads as 0 keeps the stored
        // height, as in validate().
        font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    }
    font.lfUnderline = IsDlgButtonChecked(page, kUnderline) == BST_CHECKED ? 1 : 0;
    // The mask strips flag bits, leaving a plain colour for the drawing calls. The background is
    // masked later, after its transparent flag has been tested.
    const COLORREF ink = resolveColor(static_cast<uint32_t>(listSelectedCode(page, kTextColour, 0))) & 0xFFFFFF;
    uint32_t back = resolveColor(static_cast<uint32_t>(listSelectedCode(page, kBackColour, 0)));
    const COLORREF paper = (back & kTransparentBit) ? kTransparentSample : (back & 0xFFFFFF);
    /* "Auto" and anything but the three names centre the text */
    long alignment = listSelectedCode(page, kAlignment, 1);
    if (alignment < 0 || alignment > 2)
        alignment = 1;
    const long rotation = listSelectedCode(page, kRotation, 0);
    font.lfEscapement = rotation;
    const SampleOrigin at = sampleOrigin(alignment, rotation, std::labs(font.lfHeight), width, height);
    // The former mode, colours and alignment are kept and restored at the end, since the context
    // belongs to the caller.
    const int old_mode = SetBkMode(dc, OPAQUE);
    const COLORREF old_ink = SetTextColor(dc, ink);
    const COLORREF old_paper = SetBkColor(dc, paper);
    const UINT old_align = SetTextAlign(dc, at.align);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(paper);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ old_font = SelectObject(dc, made);
    TextOutA(dc, at.x, at.y, text.c_str(), static_cast<int>(text.size()));
    // The font must be out of the context before it is deleted.
    SelectObject(dc, old_font);
    DeleteObject(made);
    SetTextAlign(dc, old_align);
    SetBkColor(dc, old_paper);
    SetTextColor(dc, old_ink);
    SetBkMode(dc, old_mode);
    return 0;
}

}  // namespace qw::graph

using namespace qw::graph;

QW_EXTERN_C INT_PTR QWAPI QWBGraphTextDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_INITDIALOG) {
            if (init(page, reinterpret_cast<const QWPROPSHEETPAGE*>(lparam)) != 0) {
                EndDialog(page, -1);
                return TRUE;
            }
            // init() fills the controls through refresh(), which can report changes of its own.
            // Sent afterwards, this leaves the page unmodified when it opens.
            SendMessageA(GetParent(page), kSheetUnchanged, reinterpret_cast<WPARAM>(page), 0);
            return FALSE;
        }
        // Handled before the state test because the first measuring messages arrive while the
        // dialog is still being created.
        if (message == WM_MEASUREITEM || message == WM_DRAWITEM)
            return lparam ? ownerDraw(page, message, lparam) : FALSE;
        BGR_PAGE_STATE* state = pageState(page);
        if (!state)
            return FALSE;
        switch (message) {
        case WM_COMMAND:
            command(page, state, LOWORD(wparam), HIWORD(wparam));
            return FALSE;
        case WM_NOTIFY:
            return notify(page, state, reinterpret_cast<const NMHDR*>(lparam));
        case WM_DESTROY:
            destroy(page, state);
            return FALSE;
        default:
            return FALSE;
        }
    } catch (...) {
        // An exception must not leave a window procedure, since the system that called it cannot
        // unwind through its own frames.
        return FALSE;
    }
}

QW_EXTERN_C LRESULT QWAPI BGR_TextSampleWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND page = GetParent(window);
    BGR_PAGE_STATE* state = pageState(page);
    // Also covers the time before init() has stored the control's former procedure, when there is
    // nothing to forward to.
    if (!state || !state->working_copy || !state->preview_proc)
        return 0;
    try {
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client{};
            GetClientRect(window, &client);
            HRGN clip = CreateRectRgn(0, 0, client.right, client.bottom);
            SelectClipRgn(dc, clip);
            // Raises the sample above its sibling controls without moving, resizing or activating
            // it.
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            textSampleDraw(page, dc, client.right, client.bottom, state);
            // The context works on a copy of the region, so the region can be deleted once the
            // clipping is reset.
            SelectClipRgn(dc, nullptr);
            DeleteObject(clip);
            EndPaint(window, &paint);
        }
    } catch (...) {
    }
    // Painting is forwarded too. BeginPaint() has already validated the area, so the control's own
    // paint finds nothing left to update and the sample stays visible.
    return CallWindowProcA(state->preview_proc, window, message, wparam, lparam);
}
