// The painter pages: the font page (template 165) with its face, style and size lists, effects,
// colours and sample; the pointer page (166) and the drag-and-drop and icon pages (167, 168) with
// their stock names and previews. Each page edits its caller's parameter record, reports changes
// to the sheet through the change filter, and writes the record back when the sheet applies.
// Relies on: the font lists of fonts.cpp, the property sheets' change filter, the foundation's
// window properties, colour combos and icon and pointer files; the resource-name dialog.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/messages.h"
#include "controls/painter_pages.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

// Font page controls.
enum : int {
    // The ids count up from 400, so kBackColour is 409 and kDescription 412. A read-only page
    // disables the whole range from kFaceEdit to kBackColour, so a control placed between them is
    // disabled too.
    kFaceEdit = 400, kFaceList, kStyleEdit, kStyleList, kSizeEdit, kSizeList, kStrikeout, kUnderline,
    kTextColour, kBackColour, kSampleArea, kSampleBox, kDescription
};
// Pointer page controls.
enum : int { kPointerEdit = 415, kPointerList = 416, kPointerBrowse = 417, kPointerPreview = 418 };
// Drag-and-drop and icon page controls.
enum : int {
    kIconEdit = 419, kIconList = 420, kIconBrowse = 421, kIconPreview = 422, kDragAuto = 423, kIconLabel = 425
};

// Size in bytes of a name with its terminating zero. The pages write to the last byte of the
// caller's `name`, so that field must hold at least 260 bytes.
constexpr int kNameSize = 260;
constexpr int kStyleTextSize = 128;
constexpr int kPointerHelpTopic = 234;
constexpr int kIconHelpTopic = 510;
// The kind of resource that the browse button asks the resource-name dialog for.
constexpr int kBrowsePointer = 2, kBrowseIcon = 0, kBrowseDragIcon = 1;

// Platform colour values that name a system colour.
constexpr unsigned long kWindowClass = 0x40000000, kWorkspaceClass = 0x10000000, kWindowTextClass = 0x2000000,
                        kButtonFaceClass = 0x4000000;

WNDPROC g_sample_previous = nullptr;  // the group box's own procedure, one for the process

// One record for each font page, created at WM_INITDIALOG and attached to the page as its
// property. It owns `fonts` but only borrows `params`, which must outlive the page because its
// storage is read again when the record is freed.
struct FontPage {
    QW_FONT_PAGE_PARAMS* params;
    shFont* fonts;
};

// Turns a platform colour value into a COLORREF. The class bits are tested in order and the first
// one set wins; without one, the low 24 bits are the colour. So 0x40000000 gives the window
// colour, and 0x000000FF stays pure red.
COLORREF resolve_colour(unsigned long value)
{
    if (value & kWindowClass)
        return GetSysColor(COLOR_WINDOW);
    if (value & kWorkspaceClass)
        return GetSysColor(COLOR_APPWORKSPACE);
    if (value & kWindowTextClass)
        return GetSysColor(COLOR_WINDOWTEXT);
    if (value & kButtonFaceClass)
        return GetSysColor(COLOR_BTNFACE);
    return value & 0xFFFFFF;
}

// A property-sheet page is a child dialog of its sheet, so the parent receives the sheet messages.
HWND sheet_of(HWND page) { return GetParent(page); }

// The parameter record a page is given through the lParam of its property-sheet page.
template <class Params>
Params* given_params(LPARAM lparam)
{
    // At WM_INITDIALOG a page's lParam is the address of its property-sheet page structure, not of
    // the parameters, hence the second step. Null comes back as null.
    const auto* psp = reinterpret_cast<const QWPROPSHEETPAGE*>(lparam);
    return psp ? reinterpret_cast<Params*>(psp->lParam) : nullptr;
}

// Filling the controls sends change notifications, which the change filter may report to the
// sheet. This is therefore sent last during initialisation, and again once the values are applied.
void unchanged(HWND page) { SendMessageA(sheet_of(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0); }

// The page's message result for a notification, with TRUE for the dialog manager.
INT_PTR result(HWND page, LONG value)
{
    // The sheet reads its answer from this window slot; the TRUE returned by the dialog procedure
    // only says that the message was handled.
    SetWindowLongA(page, DWLP_MSGRESULT, value);
    return TRUE;
}

void fill_strings(HWND list, UINT first, UINT last)
{
    // The last id is included. The buffer is cleared on each round, so an id without a string adds
    // an empty row and not the previous text again.
    for (UINT id = first; id <= last; ++id) {
        char text[kNameSize] = "";
        LoadStringA(module_instance(), id, text, sizeof text);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

// A text of an edit control with trailing blanks removed.
void edit_text(HWND page, int id, char* text, int size)
{
    text[0] = 0;
    GetDlgItemTextA(page, id, text, size);
    // A trailing blank would hide the final '!' of a stock name: "Help! " would be looked up as a
    // file. Testing `n` first stops the loop on an empty or all-blank text.
    for (size_t n = std::strlen(text); n && text[n - 1] == ' ';)
        text[--n] = 0;
}

// The item value selected in a colour combo, or `fallback` without a selection.
unsigned long selected_colour(HWND combo, unsigned long fallback)
{
    // The item data is the platform colour value, possibly with class bits, so it goes through
    // resolve_colour before it is used for drawing.
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return at == CB_ERR ? fallback : static_cast<unsigned long>(SendMessageA(combo, CB_GETITEMDATA, at, 0));
}

void dialog_font_metrics(HWND page, int* width, int* height)
{
    HDC dc = GetDC(page);
    // A fresh device context holds the system font. The page's own font is selected so that the
    // measures fit the text the page really shows.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(page, dc);
    *width = tm.tmAveCharWidth;
    *height = tm.tmHeight;
}

// The rectangle of a control in the coordinates of `into`.
RECT control_rect(HWND page, int id, HWND into)
{
    RECT r{};
    HWND control = GetDlgItem(page, id);
    GetWindowRect(control, &r);
    // Null stands for the screen, and both corners are mapped in one call. A hidden control still
    // has a rectangle, which lets hidden controls serve as placeholders for the sample and the
    // previews.
    MapWindowPoints(nullptr, into, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// ---- the font page -------------------------------------------------------------------------------

void style_string(UINT index, char* text, int size)
{
    text[0] = 0;
    LoadStringA(module_instance(), QWC_STRING_FIRST_STYLE + index, text, size);
}

// The controls into a LOGFONT: style, effects, face (with the current face's character set and
// pitch), and the height as minus the point size.
void read_font(HWND page, const FontPage& fp, LOGFONTA* font)
{
    // The edits are read, not the lists, so a typed style, face or size counts as much as a chosen
    // one.
    char style[kStyleTextSize + 1] = "";
    GetDlgItemTextA(page, kStyleEdit, style, sizeof style);
    char names[4][64];
    for (UINT i = 0; i < 4; ++i)
        style_string(i, names[i], sizeof names[i]);
    // The record may still hold an earlier style, so weight and italic are reset first. "Regular"
    // and any unknown style text then need no branch of their own.
    font->lfWeight = FW_NORMAL;
    font->lfItalic = FALSE;
    // The comparison ignores case: "bold italic" typed in small letters still matches text 3 and
    // sets both weight and italic.
    if (!lstrcmpiA(style, names[1])) {
        font->lfItalic = TRUE;
    } else if (!lstrcmpiA(style, names[3])) {
        font->lfWeight = FW_BOLD;
        font->lfItalic = TRUE;
    } else if (!lstrcmpiA(style, names[2])) {
        font->lfWeight = FW_BOLD;
    }
    font->lfUnderline = IsDlgButtonChecked(page, kUnderline) == BST_CHECKED;
    font->lfStrikeOut = IsDlgButtonChecked(page, kStrikeout) == BST_CHECKED;
    // Without a current face, the character set and pitch stay as the caller's LOGFONT had them.
    if (fp.fonts && fp.fonts->current) {
        font->lfCharSet = fp.fonts->current->charset;
        font->lfPitchAndFamily = fp.fonts->current->pitch_family;
    }
    font->lfOutPrecision = 0;
    font->lfClipPrecision = 0;
    GetDlgItemTextA(page, kFaceEdit, font->lfFaceName, LF_FACESIZE);
    char size[16] = "";
    GetDlgItemTextA(page, kSizeEdit, size, sizeof size);
    // The edit "12" gives -12 and a text that is no number gives 0. The value is in points, not
    // pixels; paint_sample scales its own copy.
    font->lfHeight = -std::atoi(size);
}

// The erase and repaint of the group box reach QW_FontSheetSubClass, which draws the sample after
// the box itself.
void refresh_sample(HWND page) { InvalidateRect(GetDlgItem(page, kSampleBox), nullptr, TRUE); }

void select_prefix(HWND list, const char* text)
{
    // The search covers the whole list from the top and takes the first item that starts with the
    // text, ignoring case. "Bold" finds "Bold" and not "Bold Italic" because the shorter text was
    // added first. The message sends no LBN_SELCHANGE, and without a match the selection stays.
    SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
}

// Brings everything that depends on the face into step: the face edit, the current face of the
// font lists, the sizes, the description and the sample. It runs when the user chooses a face, and
// once during initialisation through a WM_COMMAND the page sends itself.
void on_face_changed(HWND page, FontPage& fp)
{
    HWND faces = GetDlgItem(page, kFaceList);
    const LRESULT at = SendMessageA(faces, LB_GETCURSEL, 0, 0);
    char face[LF_FACESIZE * 2] = "";
    // LB_GETTEXT takes no buffer size, so the length is asked first. A length of 63 still fits the
    // 64 bytes with its zero; an error, being negative, passes this test and leaves the text to
    // LB_GETTEXT.
    if (at != LB_ERR && SendMessageA(faces, LB_GETTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof face))
        SendMessageA(faces, LB_GETTEXT, at, reinterpret_cast<LPARAM>(face));
    if (face[0])
        SetDlgItemTextA(page, kFaceEdit, face);
    else  // a face this system does not list stays as it was given
        GetDlgItemTextA(page, kFaceEdit, face, LF_FACESIZE);
    const SH_FONT_FACE* current = fp.fonts ? shFontSetCurrent(fp.fonts, face) : nullptr;
    HWND sizes = GetDlgItem(page, kSizeList);
    shFontLoadPoints(fp.fonts, face, sizes);
    char size[16] = "";
    // The size in the edit is kept when the face changes, and is selected again if the new face's
    // list has it.
    GetDlgItemTextA(page, kSizeEdit, size, sizeof size);
    select_prefix(sizes, size);
    // The face's kind letter picks the text: 'p' a printer font, 't' a TrueType font. Any other
    // kind, or no known face, is described as a screen font.
    const UINT description = !current           ? QWC_STRING_SCREEN_FONT
                             : current->kind == 'p' ? QWC_STRING_PRINTER_FONT
                             : current->kind == 't' ? QWC_STRING_TRUETYPE_FONT
                                                    : QWC_STRING_SCREEN_FONT;
    char wanted[256] = "", shown[256] = "";
    LoadStringA(module_instance(), description, wanted, sizeof wanted);
    GetDlgItemTextA(page, kDescription, shown, sizeof shown);
    // An unchanged description is not set again, which spares the control a repaint.
    if (std::strcmp(wanted, shown))
        SetDlgItemTextA(page, kDescription, wanted);
    refresh_sample(page);
}

// A list's selected text into its edit.
void list_to_edit(HWND page, int list_id, int edit_id)
{
    // Without a selection, or with a text too long for the buffer, the edit is emptied.
    HWND list = GetDlgItem(page, list_id);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    char text[kNameSize] = "";
    if (at != LB_ERR && SendMessageA(list, LB_GETTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof text))
        SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(text));
    SetDlgItemTextA(page, edit_id, text);
}

// Builds the record, fills the controls from the caller's parameters and then applies the flags.
// The order matters: the record must be attached, and the face and size edits filled, before the
// page sends itself the face change.
void init_font_page(HWND page, QW_FONT_PAGE_PARAMS* params)
{
    HWND box = GetDlgItem(page, kSampleBox);
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QW_FontSheetSubClass)));
    // If the box is already subclassed, the procedure returned is the page's own. Storing it would
    // make QW_FontSheetSubClass call itself without end.
    if (previous != QW_FontSheetSubClass)
        g_sample_previous = previous;
    // The record comes from the caller's storage if there is one, otherwise from the process heap.
    // WM_NCDESTROY makes the same test to choose how to free it, so `storage` must not change
    // while the page lives.
    auto* storage = static_cast<qwstg_context*>(params->storage);
    auto* fp = static_cast<FontPage*>(storage ? qwstg_alc(storage, sizeof(FontPage), nullptr)
                                              : QwHeap_calloc(1, sizeof(FontPage)));
    if (!fp)
        return;
    fp->params = params;
    int width = 0, height = 0;
    dialog_font_metrics(page, &width, &height);
    const int kinds = ((params->flags & QW_FONTPAGE_PRINTER_FONTS) ? SH_FONT_PRINTER : 0) |
                      ((params->flags & QW_FONTPAGE_SCREEN_FONTS) ? SH_FONT_SCREEN : 0);
    fp->fonts = shFontNew(storage, nullptr, width, height, kinds);
    // From here on with_record can hand the record to messages; the WM_COMMAND sent below depends
    // on it.
    shPropSet(page, fp);
    shFontLoadFaces(fp->fonts, GetDlgItem(page, kFaceList));
    HWND styles = GetDlgItem(page, kStyleList);
    for (UINT i = 0; i < 4; ++i) {
        char text[64];
        style_string(i, text, sizeof text);
        SendMessageA(styles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }

    LOGFONTA* font = params->font;
    if (fp->fonts)
        shFontSetCurrent(fp->fonts, font->lfFaceName);
    SetDlgItemTextA(page, kFaceEdit, font->lfFaceName);
    HWND faces = GetDlgItem(page, kFaceList);
    // The match is exact, so "Arial" does not select "Arial Black". Without a match the result is
    // -1, which LB_SETCURSEL takes as no selection, and on_face_changed then uses the face from
    // the edit.
    const LRESULT at =
        SendMessageA(faces, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(font->lfFaceName));
    SendMessageA(faces, LB_SETCURSEL, at, 0);
    char size[16];
    // A height of either sign shows as a positive size: both -12 and 12 give "12".
    std::snprintf(size, sizeof size, "%i", static_cast<int>(font->lfHeight < 0 ? -font->lfHeight : font->lfHeight));
    SetDlgItemTextA(page, kSizeEdit, size);
    // LB_SETCURSEL sends no notification, so the page sends the one a user's choice would cause.
    // It goes through font_page and ends in on_face_changed, which needs the size edit set above.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(kFaceList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(faces));

    // This gives the index of the style text: weight 700 with italic gives 3, "Bold Italic". Only
    // a weight of exactly FW_BOLD counts as bold.
    const UINT style = font->lfWeight == FW_BOLD ? (font->lfItalic ? 3 : 2) : (font->lfItalic ? 1 : 0);
    char style_text[64];
    style_string(style, style_text, sizeof style_text);
    SetDlgItemTextA(page, kStyleEdit, style_text);
    select_prefix(styles, style_text);
    CheckDlgButton(page, kUnderline, font->lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    // When strikeout is not offered, the box is disabled and this code leaves it unset, whatever
    // the caller's font says.
    if (params->flags & QW_FONTPAGE_NO_STRIKEOUT)
        EnableWindow(GetDlgItem(page, kStrikeout), FALSE);
    else
        CheckDlgButton(page, kStrikeout, font->lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);

    HWND text = GetDlgItem(page, kTextColour), back = GetDlgItem(page, kBackColour);
    // A colour the caller does not offer shows the system's window colour in a disabled combo, and
    // PSN_APPLY leaves its field in the record alone.
    const bool text_editable = (params->flags & QW_FONTPAGE_TEXT_COLOUR) != 0;
    const bool back_editable = (params->flags & QW_FONTPAGE_BACK_COLOUR) != 0;
    shInitColorCombo(nullptr, text, text_editable ? params->text_colour : GetSysColor(COLOR_WINDOWTEXT), 0);
    shInitColorCombo(nullptr, back, back_editable ? params->background : GetSysColor(COLOR_WINDOW),
                     (params->flags & QW_FONTPAGE_TRANSPARENT) ? 1 : 0);
    if (!text_editable)
        EnableWindow(text, FALSE);
    if (!back_editable)
        EnableWindow(back, FALSE);

    // Only the position of this control is used: paint_sample draws into its rectangle. Left
    // visible, it would show in the same place as the sample.
    ShowWindow(GetDlgItem(page, kSampleArea), SW_HIDE);
    // The loop relies on the order of the ids, 400 to 409. The sample and the description lie
    // beyond it and stay enabled.
    if (params->flags & QW_FONTPAGE_READ_ONLY)
        for (int id = kFaceEdit; id <= kBackColour; ++id)
            EnableWindow(GetDlgItem(page, id), FALSE);
    // This comes last, as the steps above have sent change notifications of their own.
    unchanged(page);
}

// The controls hold the page's state and nothing is copied to the caller's parameters here. A
// command only brings dependent controls into step and asks for a new sample; the parameters are
// written at PSN_APPLY.
void on_font_command(HWND page, FontPage& fp, WPARAM wparam)
{
    const int id = LOWORD(wparam), code = HIWORD(wparam);
    switch (id) {
    case kFaceList:
        if (code == LBN_SELCHANGE)
            on_face_changed(page, fp);
        break;
    case kStyleList:
    case kSizeList:
        if (code == LBN_SELCHANGE) {
            // The choice has to reach the edit before the sample is refreshed, because read_font
            // looks only at the edits.
            list_to_edit(page, id, id == kStyleList ? kStyleEdit : kSizeEdit);
            refresh_sample(page);
        }
        break;
    case kStrikeout:
    case kUnderline:
        if (code == BN_CLICKED)
            refresh_sample(page);
        break;
    case kTextColour:
    case kBackColour:
        // A combo that reports a change but has no selection would add no new colour, so the
        // sample is left as it is.
        if (code == CBN_SELCHANGE && SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0) != CB_ERR)
            refresh_sample(page);
        break;
    case kFaceEdit:
    case kStyleEdit:
    case kSizeEdit:
        if (code == EN_CHANGE)
            refresh_sample(page);
        break;
    default: break;
    }
}

// A style or size item: plain text, highlighted when selected, with a focus rectangle.
void draw_text_item(const DRAWITEMSTRUCT* item)
{
    // An empty owner-drawn list that has the focus is drawn with item -1; there is no text to
    // fetch for it.
    if (static_cast<int>(item->itemID) < 0)
        return;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // The whole item is filled first, since the text is then drawn transparently and would
    // otherwise lie over the old one.
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF old_text = SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int old_mode = SetBkMode(item->hDC, TRANSPARENT);
    char text[kNameSize] = "";
    if (SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0) < static_cast<LRESULT>(sizeof text))
        SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    RECT r = item->rcItem;
    DrawTextA(item->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetBkMode(item->hDC, old_mode);
    SetTextColor(item->hDC, old_text);
    // DrawFocusRect inverts pixels, so a second call on the same place would erase it. The fill
    // above ensures that it starts from a fresh background, and coming last keeps it over the
    // text.
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(item->hDC, &item->rcItem);
}

INT_PTR on_font_notify(HWND page, FontPage& fp, const NMHDR* header)
{
    QW_FONT_PAGE_PARAMS* params = fp.params;
    switch (header->code) {
    case PSN_HELP:
        painter_help(params->help_owner, params->help_topic);
        return TRUE;
    case PSN_APPLY: {
        // The caller's record is filled before `apply` is called, so the callback sees the new
        // font and colours. They remain in the record even if it refuses.
        read_font(page, fp, params->font);
        if (params->flags & QW_FONTPAGE_TEXT_COLOUR)
            params->text_colour = selected_colour(GetDlgItem(page, kTextColour), params->text_colour);
        if (params->flags & QW_FONTPAGE_BACK_COLOUR)
            params->background = selected_colour(GetDlgItem(page, kBackColour), params->background);
        // No callback counts as acceptance, as does any answer but 0. On refusal the page keeps
        // its changed mark, and PSNRET_INVALID keeps the sheet open on this page.
        const bool accepted = !params->apply || params->apply(params) != 0;
        if (accepted)
            unchanged(page);
        return result(page, accepted ? PSNRET_NOERROR : PSNRET_INVALID);
    }
    default: return FALSE;
    }
}

// Message handler behind QW_FontSheetProc. `fp` is null until init_font_page has attached the
// record, and stays null if that failed, so each use of it is tested.
INT_PTR font_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam, FontPage* fp)
{
    switch (message) {
    case WM_INITDIALOG:
        // Without parameters or a font the page appears unfilled and without a record. TRUE leaves
        // the first focus to the dialog manager.
        if (auto* params = given_params<QW_FONT_PAGE_PARAMS>(lparam); params && params->font)
            init_font_page(page, params);
        return TRUE;
    case WM_COMMAND:
        // The filter gets each command, also those that the page itself does not act on.
        QWPropSheet_ChangeFilter(page, message, wparam, lparam);
        if (fp)
            on_font_command(page, *fp, wparam);
        return FALSE;
    // Owner-drawn controls are measured while the dialog is being created, before WM_INITDIALOG.
    // The sizes therefore come from the page's font and not from the record.
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        if (item->CtlID == kTextColour || item->CtlID == kBackColour) {
            shMeasureColorCombo(page, item);
        } else {
            int width = 0, height = 0;
            dialog_font_metrics(page, &width, &height);
            shFontMeasureItem(item, width, height);
        }
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (item->CtlID == kFaceList)
            shFontDrawItem(fp ? fp->fonts : nullptr, item);
        else if (item->CtlID == kTextColour || item->CtlID == kBackColour)
            shDrawColorCombo(item);
        else
            draw_text_item(item);
        return TRUE;
    }
    case WM_NOTIFY:
        return fp ? on_font_notify(page, *fp, reinterpret_cast<const NMHDR*>(lparam)) : FALSE;
    case WM_NCDESTROY:
        if (fp) {
            // The font lists are deleted while the record that points to them still exists. The
            // record then goes back to where init_font_page took it from.
            shFontDelete(fp->fonts);
            if (auto* storage = static_cast<qwstg_context*>(fp->params->storage))
                qwstg_fee(storage, fp);
            else
                QwHeap_free(fp);
        }
        return FALSE;
    default: return FALSE;
    }
}

// Draws the sample text inside the group box with the font and colours the controls show now,
// applied or not. It runs after the box's own WM_PAINT, which has already validated the window, so
// it draws through GetDC and not BeginPaint.
void paint_sample(HWND box)
{
    HWND page = GetParent(box);
    auto* fp = static_cast<FontPage*>(shPropGet(page));
    if (!fp) {
        // Each shPropGet is paired with a release, even when it gave null.
        shPropRelease(page, WM_PAINT);
        return;
    }
    const QW_FONT_PAGE_PARAMS* params = fp->params;
    // The zeros matter, as read_font leaves width and angles untouched and may leave the character
    // set as well.
    LOGFONTA font{};
    read_font(page, *fp, &font);
    HDC dc = GetDC(box);
    // read_font gave points, and GDI wants pixels: 12 points at 96 dots per inch are 12 * 96 / 72
    // = 16, passed as -16. The minus sign asks for the height of the characters and not of the
    // whole cell.
    font.lfHeight = -MulDiv(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT made = shCreateFontIndirect(&font);
    const COLORREF text = (params->flags & QW_FONTPAGE_TEXT_COLOUR)
                              ? resolve_colour(selected_colour(GetDlgItem(page, kTextColour), params->text_colour))
                              : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF back = (params->flags & QW_FONTPAGE_BACK_COLOUR)
                              ? resolve_colour(selected_colour(GetDlgItem(page, kBackColour), params->background))
                              : GetSysColor(COLOR_WINDOW);
    // The rectangle is taken in the box's own coordinates, because the device context belongs to
    // the box and not to the page.
    RECT area = control_rect(page, kSampleArea, box);
    HBRUSH brush = CreateSolidBrush(back);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    // PATCOPY fills with the brush selected above, so the old sample disappears even where the new
    // text is smaller.
    PatBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, PATCOPY);
    HGDIOBJ old_font = SelectObject(dc, made);
    const COLORREF old_text = SetTextColor(dc, text);
    const COLORREF old_back = SetBkColor(dc, back);
    const int old_mode = SetBkMode(dc, OPAQUE);
    char sample[64] = "";
    LoadStringA(module_instance(), QWC_STRING_SAMPLE, sample, sizeof sample);
    DrawTextA(dc, sample, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(dc, old_mode);
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_text);
    // The font and the brush have to leave the device context before they are deleted, as GDI
    // objects must not be deleted while selected.
    SelectObject(dc, old_font);
    SelectObject(dc, old_brush);
    DeleteObject(brush);
    DeleteObject(made);
    ReleaseDC(box, dc);
    shPropRelease(page, WM_PAINT);
}

// ---- the pointer page ----------------------------------------------------------------------------

struct StockCursor {
    const char* name;
    LPCSTR id;
};
// The names correspond to the strings 520 to 533 that fill the pointer list. "Icon!" has no cursor
// of its own here and shows the arrow.
const StockCursor kStockCursors[] = {
    {"IBeam!", IDC_IBEAM},       {"HourGlass!", IDC_WAIT},        {"Cross!", IDC_CROSS},
    {"UpArrow!", IDC_UPARROW},   {"Size!", IDC_SIZEALL},          {"SizeNWSE!", IDC_SIZENWSE},
    {"SizeNESW!", IDC_SIZENESW}, {"SizeWE!", IDC_SIZEWE},         {"SizeNS!", IDC_SIZENS},
    {"No!", IDC_NO},             {"AppStarting!", IDC_APPSTARTING}, {"Help!", IDC_HELP},
    {"Arrow!", IDC_ARROW},       {"Icon!", IDC_ARROW},
};

struct StockIcon {
    const char* name;
    LPCSTR id;  // null: nothing shown
};
// The names correspond to the strings 541 to 547. "Application!", string 540, is left out because
// icon_preview looks up its icon at run time.
const StockIcon kStockIcons[] = {
    {"None!", nullptr},          {"Rectangle!", IDI_APPLICATION},   {"Error!", IDI_HAND},
    {"Question!", IDI_QUESTION}, {"Warning!", IDI_EXCLAMATION},     {"Information!", IDI_ASTERISK},
    {"WinLogo!", IDI_WINLOGO},
};
constexpr char kApplicationIcon[] = "Application!";

bool stock_name(const char* name)
{
    // A final '!' marks a stock name: "Arrow!" is one, "arrow.cur" is taken as a file. The test of
    // `n` keeps an empty name from reading before its start.
    const size_t n = std::strlen(name);
    return n && name[n - 1] == '!';
}

// The record attached to a pointer or icon page: its parameters.
template <class Params>
Params* params_of(void* record)
{
    return static_cast<Params*>(record);
}


// Shows a name and its preview at once. The edit must be set first, because UpdateWindow causes
// WM_PAINT straight away and paint_preview reads the name from the edit.
void set_name(HWND page, int edit_id, int preview_id, const char* name)
{
    SetDlgItemTextA(page, edit_id, name);
    RECT preview = control_rect(page, preview_id, page);
    InvalidateRect(page, &preview, TRUE);
    UpdateWindow(page);
}

void init_name_list(HWND page, int list_id, UINT first, UINT last, const char* name)
{
    HWND list = GetDlgItem(page, list_id);
    fill_strings(list, first, last);
    // A file name has no row to select. Selecting by message sends no notification, so the name is
    // not replaced by the row's text.
    if (std::strchr(name, '!'))
        select_prefix(list, name);
}

// Pointer and icon pages share their commands: list choice, double click, browse.
void on_name_command(HWND page, WPARAM wparam, int list_id, int edit_id, int browse_id, int preview_id,
                     LONG_PTR help_owner, int browse_type, long help_topic)
{
    const int id = LOWORD(wparam), code = HIWORD(wparam);
    char name[kNameSize] = "";
    if (id == list_id && code == LBN_SELCHANGE) {
        HWND list = GetDlgItem(page, list_id);
        const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
        // Without a selection, or with a text that would not fit with its zero, the edit and the
        // preview stay as they are.
        if (at == LB_ERR || SendMessageA(list, LB_GETTEXTLEN, at, 0) >= kNameSize)
            return;
        SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
        set_name(page, edit_id, preview_id, name);
    } else if (id == list_id && code == LBN_DBLCLK) {
        HWND sheet = sheet_of(page);
        // A double click acts like the sheet's OK button. The first click has already put the name
        // into the edit, and posting lets the list box finish with the mouse before the sheet may
        // close.
        PostMessageA(sheet, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(sheet, IDOK)));
    } else if (id == browse_id && code == BN_CLICKED) {
        // The same buffer carries the current name into the dialog and the chosen one out. When
        // the dialog returns 0, the page is left unchanged.
        GetDlgItemTextA(page, edit_id, name, sizeof name);
        if (QW_GetResourceName(help_owner, sheet_of(page), browse_type, name, kNameSize, help_topic))
            set_name(page, edit_id, preview_id, name);
    }
}

// Paints the page for both kinds of name. `load` turns the name into an icon or cursor and reports
// through `owned` whether it must be destroyed here; with null, nothing is drawn but the painting
// is still closed.
INT_PTR paint_preview(HWND page, int edit_id, int preview_id, HICON (*load)(HWND, const char*, void*, bool*),
                      void* params)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(page, &ps);
    char name[kNameSize + 1] = "";
    edit_text(page, edit_id, name, kNameSize + 1);
    bool owned = false;
    if (HICON icon = load(page, name, params, &owned)) {
        const RECT preview = control_rect(page, preview_id, page);
        DrawIcon(dc, preview.left, preview.top, icon);
        // Only handles loaded from a file belong to this call. Stock icons and cursors are shared
        // by the system and must not be destroyed.
        if (owned)
            DestroyIcon(icon);
    }
    EndPaint(page, &ps);
    return TRUE;
}

// Fits pointer_preview to the signature paint_preview calls. A cursor can be returned as an icon
// because the two handle types are interchangeable on this platform.
HICON load_pointer(HWND page, const char* name, void* params, bool* owned)
{
    PreviewSource source;
    HCURSOR cursor = pointer_preview(name, params_of<QW_POINTER_PAGE_PARAMS>(params)->storage, page, &source);
    *owned = source == PreviewSource::file;
    return cursor;
}

HICON load_icon(HWND page, const char* name, void* params, bool* owned)
{
    PreviewSource source;
    HICON icon = icon_preview(params_of<QW_ICON_PAGE_PARAMS>(params), name, page, &source);
    *owned = source == PreviewSource::file;
    return icon;
}

// Here the caller's parameters are themselves the attached record. The page allocates nothing, so
// it has no WM_NCDESTROY case that frees anything.
INT_PTR pointer_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam, QW_POINTER_PAGE_PARAMS* params)
{
    switch (message) {
    case WM_INITDIALOG: {
        params = given_params<QW_POINTER_PAGE_PARAMS>(lparam);
        if (!params)
            return TRUE;
        shPropSet(page, params);
        // The caller's text is cut to 259 characters if it has no end, before it is searched and
        // shown as a string.
        params->name[kNameSize - 1] = 0;
        init_name_list(page, kPointerList, QWC_STRING_FIRST_POINTER, QWC_STRING_LAST_POINTER, params->name);
        // The control only marks where the preview goes; paint_preview draws on the page at its
        // rectangle.
        ShowWindow(GetDlgItem(page, kPointerPreview), SW_HIDE);
        SetDlgItemTextA(page, kPointerEdit, params->name);
        unchanged(page);
        return TRUE;
    }
    case WM_COMMAND:
        QWPropSheet_ChangeFilter(page, message, wparam, lparam);
        if (params)
            on_name_command(page, wparam, kPointerList, kPointerEdit, kPointerBrowse, kPointerPreview,
                            params->help_owner, kBrowsePointer, kPointerHelpTopic);
        return FALSE;
    case WM_PAINT:
        return params ? paint_preview(page, kPointerEdit, kPointerPreview, load_pointer, params) : FALSE;
    case WM_NOTIFY:
        if (!params)
            return FALSE;
        switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
        case PSN_HELP: painter_help(params->help_owner, params->help_topic); return TRUE;
        case PSN_APPLY:
            // The name is taken as it stands in the edit, up to 259 characters. Trailing blanks
            // are removed only for the preview.
            GetDlgItemTextA(page, kPointerEdit, params->name, kNameSize);
            // Unlike on the font page, the callback's answer is not looked at, and the sheet is
            // told that the values were accepted.
            if (params->apply)
                params->apply(params);
            unchanged(page);
            return result(page, PSNRET_NOERROR);
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Works like pointer_page, with flags that decide which controls appear: the stock list can be
// disabled or hidden with its label, and the automatic drag box is shown only on request.
INT_PTR icon_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam, QW_ICON_PAGE_PARAMS* params)
{
    switch (message) {
    case WM_INITDIALOG: {
        params = given_params<QW_ICON_PAGE_PARAMS>(lparam);
        if (!params)
            return TRUE;
        shPropSet(page, params);
        params->name[kNameSize - 1] = 0;
        init_name_list(page, kIconList, QWC_STRING_FIRST_ICON, QWC_STRING_LAST_ICON, params->name);
        if (params->flags & QW_ICONPAGE_STOCK_DISABLED)
            EnableWindow(GetDlgItem(page, kIconList), FALSE);
        if (params->flags & QW_ICONPAGE_STOCK_HIDDEN) {
            ShowWindow(GetDlgItem(page, kIconList), SW_HIDE);
            ShowWindow(GetDlgItem(page, kIconLabel), SW_HIDE);
        }
        ShowWindow(GetDlgItem(page, kIconPreview), SW_HIDE);
        // The same flag guards the box at PSN_APPLY, so a page without it never changes
        // `drag_auto`.
        if (params->flags & QW_ICONPAGE_DRAG_AUTO)
            CheckDlgButton(page, kDragAuto, params->drag_auto ? BST_CHECKED : BST_UNCHECKED);
        else
            ShowWindow(GetDlgItem(page, kDragAuto), SW_HIDE);
        SetDlgItemTextA(page, kIconEdit, params->name);
        unchanged(page);
        return TRUE;
    }
    case WM_COMMAND:
        QWPropSheet_ChangeFilter(page, message, wparam, lparam);
        if (params)
            on_name_command(page, wparam, kIconList, kIconEdit, kIconBrowse, kIconPreview, params->help_owner,
                            (params->flags & QW_ICONPAGE_BROWSE_ICONS) ? kBrowseIcon : kBrowseDragIcon,
                            kIconHelpTopic);
        return FALSE;
    case WM_PAINT:
        return params ? paint_preview(page, kIconEdit, kIconPreview, load_icon, params) : FALSE;
    case WM_NOTIFY:
        if (!params)
            return FALSE;
        switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
        case PSN_HELP: painter_help(params->help_owner, params->help_topic); return TRUE;
        case PSN_APPLY:
            GetDlgItemTextA(page, kIconEdit, params->name, kNameSize);
            if (params->flags & QW_ICONPAGE_DRAG_AUTO)
                params->drag_auto = IsDlgButtonChecked(page, kDragAuto) == BST_CHECKED;
            if (params->apply)
                params->apply(params);
            unchanged(page);
            return result(page, PSNRET_NOERROR);
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Every page message: the record is taken from the page's property and released after the
// message (removed with it at WM_NCDESTROY).
template <class Record, class Handler>
INT_PTR with_record(HWND page, UINT message, WPARAM wparam, LPARAM lparam, Handler handler)
{
    // At WM_INITDIALOG nothing is attached yet; the handler gets null and attaches the record
    // itself. `Record` must be the type that handler stores, since the property is an untyped
    // pointer.
    auto* record = message == WM_INITDIALOG ? nullptr : static_cast<Record*>(shPropGet(page));
    const INT_PTR answer = handler(page, message, wparam, lparam, record);
    // The release follows the handler because it may remove the property. The handler's answer is
    // kept in a variable across it.
    if (message != WM_INITDIALOG)
        shPropRelease(page, message);
    return answer;
}

}  // namespace

// Finds the cursor for a name and tells through `source` who owns it: a stock cursor is shared,
// one from a file is the caller's to destroy. An empty or unknown stock name gives null and
// `none`.
HCURSOR pointer_preview(const char* name, void* storage, HWND window, PreviewSource* source)
{
    *source = PreviewSource::none;
    if (!name[0])
        return nullptr;
    if (stock_name(name)) {
        // Names are compared with case. An unknown name ending in '!' is not tried as a file.
        for (const StockCursor& s : kStockCursors)
            if (!std::strcmp(name, s.name)) {
                *source = PreviewSource::stock;
                return LoadCursorA(nullptr, s.id);
            }
        return nullptr;
    }
    // The source is `file` even if loading fails, so a caller must test the handle for null before
    // destroying it.
    HCURSOR cursor = osLoadCursor(static_cast<qwstg_context*>(storage), nullptr, window, name, 0, nullptr);
    *source = PreviewSource::file;
    return cursor;
}

// Does for icons what pointer_preview does for cursors, but compares stock names without regard to
// case. "Application!" leads to a second lookup, with the icon name taken from the application's
// own record.
HICON icon_preview(const QW_ICON_PAGE_PARAMS* params, const char* name, HWND window, PreviewSource* source)
{
    *source = PreviewSource::none;
    if (!name[0])
        return nullptr;
    if (!stock_name(name)) {
        *source = PreviewSource::file;
        return osLoadIcon(static_cast<qwstg_context*>(params->storage), nullptr, window, name, 0, nullptr);
    }
    for (const StockIcon& s : kStockIcons)
        if (!lstrcmpiA(name, s.name)) {
            // "None!" is a known name with nothing to show, so `source` stays `none`.
            if (!s.id)
                return nullptr;
            *source = PreviewSource::stock;
            return LoadIconA(nullptr, s.id);
        }
    // Only "Application!" goes on from here, and it needs `help_owner`, which is read as the
    // address of the application context.
    if (lstrcmpiA(name, kApplicationIcon) || !params->help_owner)
        return nullptr;
    // The application's own icon name, from the application context's record.
    const auto* context = reinterpret_cast<const BYTE*>(params->help_owner);
    const BYTE* record = nullptr;
    // Copying the bytes reads the pointer at its offset without requiring that address to be
    // aligned.
    std::memcpy(&record, context + QW_APP_CONTEXT_RECORD, sizeof record);
    if (!record)
        return nullptr;
    char own[kNameSize];
    // strncpy adds no zero when the name fills the space, so the last byte is set by hand.
    std::strncpy(own, reinterpret_cast<const char*>(record + QW_APP_ICON_NAME), kNameSize - 1);
    own[kNameSize - 1] = 0;
    // An application whose icon name is itself "Application!" would start the same lookup again
    // without end.
    if (!own[0] || !lstrcmpiA(own, kApplicationIcon))
        return nullptr;
    // The name can no longer be "Application!", so this second call ends in a stock icon, a file
    // or null, and goes no deeper.
    return icon_preview(params, own, window, source);
}

}  // namespace qw::controls

extern "C" {

INT_PTR CALLBACK QW_FontSheetProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls;
    // The attached record is a FontPage, which in turn points to the caller's parameters.
    return with_record<FontPage>(page, message, wparam, lparam, font_page);
}

LRESULT CALLBACK QW_FontSheetSubClass(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls;
    // The box's own procedure runs first, so that its frame and background are in place before the
    // sample is drawn over them. Other messages just pass through.
    const LRESULT answer = g_sample_previous ? CallWindowProcA(g_sample_previous, box, message, wparam, lparam)
                                             : DefWindowProcA(box, message, wparam, lparam);
    if (message == WM_PAINT)
        paint_sample(box);
    return answer;
}

INT_PTR CALLBACK QW_PointerSheetProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls;
    return with_record<QW_POINTER_PAGE_PARAMS>(page, message, wparam, lparam, pointer_page);
}

INT_PTR CALLBACK QW_DragDropSheetProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls;
    // The drag-and-drop and the icon page share this procedure; the flags in their parameters make
    // the difference.
    return with_record<QW_ICON_PAGE_PARAMS>(page, message, wparam, lparam, icon_page);
}

}  // extern "C"
