// Font lists for the face and size boxes of font dialogs, and the font substitution of every font
// the runtime creates: face names are lower-cased and looked up in a table of the installed faces
// and the [FontSubstitutes] of "qwfnt90.ini" beside the module the controls were registered with.
// Names in the lists and the table are 32 bytes: longer face names are cut at a character
// boundary (GDI uses no more), longer settings keys and values are skipped.
// Relies on: the foundation's storage contexts, heap and multibyte helpers; the printer hook row.
#include <windows.h>

#include <cstring>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/hooks.h"
#include "foundation/foundation.h"

namespace {

constexpr int kBuckets = 50;
constexpr size_t kNameMax = LF_FACESIZE - 1;  // 31 bytes and the terminator
constexpr const char* kSettingsFile = "qwfnt90.ini";
constexpr const char* kSubstitutesSection = "FontSubstitutes";
constexpr const char* kOptionsSection = "Options";
constexpr const char* kForceKey = "ForceSubstitution";
constexpr DWORD kKeysBuffer = 2048;
constexpr int kPrinterLine = 300;
constexpr const char* kDefaultFace = "Arial";
constexpr int kSizesStep = 10;
constexpr int kTrueTypeSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int kMaxDropDownItems = 12;
constexpr int kFaceTextIndent = 15;
constexpr int kMarkTrueType = 6, kMarkPrinter = 7;
constexpr int kMarkBackgroundEntry = 2;
constexpr int kMeasureWidthUnits = 30;

qw::foundation::HookTable<CONTROLS_HOOKS> g_hooks;

// Copies a face name into 32 bytes, cut before a character that would pass 31 bytes.
void copy_face(char (&out)[LF_FACESIZE], const char* name) {
    size_t n = 0;
    if (name) {
        const bool dbcs = IsDBCS() != 0;
        while (name[n] && n < kNameMax) {
            const size_t step = dbcs && IsDBCSLeadByte(static_cast<BYTE>(name[n])) && name[n + 1] ? 2 : 1;
            if (n + step > kNameMax)
                break;
            n += step;
        }
        memcpy(out, name, n);
    }
    out[n] = 0;
}

// ---- substitution table -------------------------------------------------------------------

struct SubstEntry {
    SubstEntry* substitute;
    SubstEntry* next;
    char name[LF_FACESIZE];
};

SubstEntry* g_buckets[kBuckets];
bool g_built = false;

unsigned bucket_of(const char* name) {
    unsigned short sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        sum = static_cast<unsigned short>(sum + *p);
    return sum % kBuckets;
}

SubstEntry* subst_find(const char* name) {
    for (SubstEntry* e = g_buckets[bucket_of(name)]; e; e = e->next)
        if (strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

SubstEntry* subst_add(const char* name) {
    auto* e = static_cast<SubstEntry*>(QwHeap_malloc(sizeof(SubstEntry)));
    if (!e)
        return nullptr;  // an entry that cannot be made is skipped
    e->substitute = nullptr;
    copy_face(e->name, name);
    unsigned b = bucket_of(e->name);
    e->next = g_buckets[b];
    g_buckets[b] = e;
    return e;
}

void subst_clear() {
    for (SubstEntry*& head : g_buckets) {
        while (head) {
            SubstEntry* next = head->next;
            QwHeap_free(head);
            head = next;
        }
    }
}

bool is_true(const char* value) {
    return lstrcmpiA(value, "TRUE") == 0 || lstrcmpiA(value, "YES") == 0 || lstrcmpiA(value, "1") == 0;
}

void settings_path(char (&path)[MAX_PATH]) {
    DWORD n = GetModuleFileNameA(qw::controls::module_instance(), path, MAX_PATH);
    path[n < MAX_PATH ? n : MAX_PATH - 1] = 0;
    char* slash = strrchr(path, '\\');
    char* cut = slash ? slash + 1 : path;
    *cut = 0;
    if (strlen(path) + strlen(kSettingsFile) < MAX_PATH)
        strcat(path, kSettingsFile);
}

void build_table() {
    for (SubstEntry*& head : g_buckets)
        head = nullptr;
    HDC screen = GetDC(nullptr);
    EnumFontsA(screen, nullptr, reinterpret_cast<FONTENUMPROCA>(System_EnumFonts), 0);
    ReleaseDC(nullptr, screen);
    char path[MAX_PATH];
    settings_path(path);
    static char keys[kKeysBuffer];
    keys[0] = keys[1] = 0;
    GetPrivateProfileStringA(kSubstitutesSection, nullptr, "", keys, kKeysBuffer, path);
    if (keys[0]) {
        char option[kKeysBuffer];
        GetPrivateProfileStringA(kOptionsSection, kForceKey, "NO", option, sizeof option, path);
        const bool forced = is_true(option);
        for (const char* key = keys; *key; key += strlen(key) + 1) {
            if (strlen(key) > kNameMax)
                continue;  // cannot name an installed face
            char lower[LF_FACESIZE];
            copy_face(lower, key);
            fjstrlwr(lower);
            SubstEntry* entry = subst_find(lower);
            if (!forced && entry)
                continue;
            char value[kKeysBuffer];
            GetPrivateProfileStringA(kSubstitutesSection, key, "", value, sizeof value, path);
            if (!value[0] || strlen(value) > kNameMax)
                continue;
            fjstrlwr(value);
            SubstEntry* target = subst_find(value);
            if (!target)
                continue;  // neither installed nor an earlier key
            if (!entry)
                entry = subst_add(lower);
            if (entry)
                entry->substitute = target;
        }
    }
    g_built = true;
}

// The lower-case face name, substituted one level deep.
void substitute(char (&face)[LF_FACESIZE]) {
    fjstrlwr(face);
    if (!g_built)
        build_table();
    if (SubstEntry* e = subst_find(face))
        if (e->substitute)
            copy_face(face, e->substitute->name);
}

// ---- font lists ---------------------------------------------------------------------------

struct EnumState {
    shFont* list;
    bool printer;
    int logpixels;
    int* sizes;
    int capacity;
    int count;
};

SH_FONT_FACE* find_face(shFont* list, const char* name) {
    for (SH_FONT_FACE* f = list->first; f; f = f->next)
        if (lstrcmpiA(f->name, name) == 0)
            return f;
    return nullptr;
}

int CALLBACK face_enum_proc(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM param) {
    auto* state = reinterpret_cast<EnumState*>(param);
    shFont* list = state->list;
    if (SH_FONT_FACE* existing = find_face(list, lf->lfFaceName)) {
        if (type & TRUETYPE_FONTTYPE) {
            existing->kind = 't';
            existing->scalable = 1;
        }
        return 1;
    }
    auto* face = static_cast<SH_FONT_FACE*>(qwstg_alc(static_cast<qwstg_context*>(list->context),
                                                       sizeof(SH_FONT_FACE),
                                                       static_cast<qwstg_subpool*>(list->owner)));
    if (!face)
        return 1;
    memset(face, 0, sizeof *face);
    copy_face(face->name, lf->lfFaceName);
    face->charset = lf->lfCharSet;
    face->pitch_family = lf->lfPitchAndFamily;
    if (type & TRUETYPE_FONTTYPE)
        face->kind = 't';
    else if (state->printer && (type & DEVICE_FONTTYPE))
        face->kind = 'p';
    else if (type == 0)
        face->kind = 'g';
    face->scalable = (type & TRUETYPE_FONTTYPE) || face->kind == 'g' || (tm->tmPitchAndFamily & TMPF_VECTOR) ? 1 : 0;
    if (list->last)
        list->last->next = face;
    else
        list->first = face;
    list->last = face;
    ++list->count;
    return 1;
}

int CALLBACK size_enum_proc(const LOGFONTA*, const TEXTMETRICA* tm, DWORD, LPARAM param) {
    auto* state = reinterpret_cast<EnumState*>(param);
    int size = MulDiv(tm->tmHeight - tm->tmInternalLeading, 72, state->logpixels);
    for (int i = 0; i < state->count; ++i)
        if (state->sizes[i] == size)
            return 1;
    if (state->count == state->capacity) {
        int capacity = state->capacity + kSizesStep;
        auto* grown = static_cast<int*>(QwHeap_realloc(state->sizes, static_cast<size_t>(capacity) * sizeof(int)));
        if (!grown)
            return 0;
        state->sizes = grown;
        state->capacity = capacity;
    }
    state->sizes[state->count++] = size;
    return 1;
}

void sort_sizes(int* sizes, int count) {
    bool moved = true;
    while (moved) {
        moved = false;
        for (int i = 0; i + 1 < count; ++i) {
            if (sizes[i] > sizes[i + 1]) {
                int t = sizes[i];
                sizes[i] = sizes[i + 1];
                sizes[i + 1] = t;
                moved = true;
            }
        }
    }
}

bool is_combo(HWND box) {
    char name[32] = "";
    GetClassNameA(box, name, sizeof name);
    return lstrcmpiA(name, "ComboBox") == 0;
}

void free_faces(shFont* list) {
    SH_FONT_FACE* f = list->first;
    while (f) {
        SH_FONT_FACE* next = f->next;
        qwstg_fee(static_cast<qwstg_context*>(list->context), f);
        f = next;
    }
    list->first = list->last = list->current = nullptr;
    list->count = 0;
}

void enumerate(shFont* list, HDC dc, bool printer) {
    EnumState state{list, printer, 0, nullptr, 0, 0};
    EnumFontsA(dc, nullptr, reinterpret_cast<FONTENUMPROCA>(face_enum_proc), reinterpret_cast<LPARAM>(&state));
}

}  // namespace

void controls_install_hooks(const CONTROLS_HOOKS& rows) { g_hooks.install(rows); }
qw::foundation::HookTable<CONTROLS_HOOKS>& controls_hooks() { return g_hooks; }

namespace qw::controls {
void reset_font_substitution() {
    subst_clear();
    g_built = false;
}
}  // namespace qw::controls

extern "C" {

int CALLBACK System_EnumFonts(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM) {
    char name[LF_FACESIZE];
    copy_face(name, lf->lfFaceName);
    fjstrlwr(name);
    if (SubstEntry* existing = subst_find(name))
        existing->substitute = nullptr;
    else
        subst_add(name);
    return 1;
}

HFONT QWAPI shCreateFontIndirect(const LOGFONTA* font) {
    if (!font)
        return nullptr;
    LOGFONTA lf = *font;
    char face[LF_FACESIZE];
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    copy_face(face, lf.lfFaceName);
    substitute(face);
    memcpy(lf.lfFaceName, face, LF_FACESIZE);
    if (lf.lfCharSet == ANSI_CHARSET)
        lf.lfCharSet = DEFAULT_CHARSET;
    return CreateFontIndirectA(&lf);
}

HFONT QWAPI shCreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                         DWORD clip_precision, DWORD quality, DWORD pitch_family, LPCSTR face_name) {
    char face[LF_FACESIZE];
    copy_face(face, face_name);
    substitute(face);
    return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strike_out, charset,
                       out_precision, clip_precision, quality, pitch_family, face);
}

int QWAPI shFreeFontSubstituteList(void) {
    if (g_built)
        subst_clear();
    return 0;
}

HDC QWAPI shGetPrinterDC(char* device_line) {
    if (device_line)
        GetProfileStringA("windows", "Device", "", device_line, kPrinterLine);
    auto info = g_hooks.rows().get_printer_info;
    if (!info)
        return nullptr;
    char driver[kPrinterLine] = "", device[kPrinterLine] = "", port[kPrinterLine] = "";
    if (!info(driver, device, port))
        return nullptr;
    return CreateDCA(driver, device, port, nullptr);
}

shFont* QWAPI shFontNew(void* context, void* owner, int width_unit, int item_height, int flags) {
    auto* list = static_cast<shFont*>(
        qwstg_alc(static_cast<qwstg_context*>(context), sizeof(shFont), static_cast<qwstg_subpool*>(owner)));
    if (!list)
        return nullptr;
    memset(list, 0, sizeof *list);
    list->context = context;
    list->owner = owner;
    list->width_unit = width_unit;
    list->item_height = item_height;
    list->flags = static_cast<WORD>(flags);
    if (list->flags & SH_FONT_PRINTER) {
        HDC printer = shGetPrinterDC(nullptr);
        if (printer)
            DeleteDC(printer);
        else
            list->flags = SH_FONT_SCREEN;
    }
    shFontRefresh(list);
    return list;
}

void QWAPI shFontDelete(shFont* list) {
    if (!list)
        return;
    free_faces(list);
    qwstg_fee(static_cast<qwstg_context*>(list->context), list);
}

SH_FONT_FACE* QWAPI shFontRefresh(shFont* list) {
    if (!list)
        return nullptr;
    free_faces(list);
    if (list->flags & SH_FONT_PRINTER) {
        if (HDC printer = shGetPrinterDC(nullptr)) {
            enumerate(list, printer, true);
            DeleteDC(printer);
        }
    }
    if (list->flags & SH_FONT_SCREEN) {
        HDC screen = GetDC(nullptr);
        enumerate(list, screen, false);
        ReleaseDC(nullptr, screen);
    }
    list->current = find_face(list, kDefaultFace);
    if (!list->current)
        list->current = list->first;
    return list->current;
}

SH_FONT_FACE* QWAPI shFontSetCurrent(shFont* list, const char* face) {
    if (!list)
        return nullptr;
    char name[LF_FACESIZE];
    copy_face(name, face);
    if (SH_FONT_FACE* found = find_face(list, name))
        list->current = found;
    return list->current;
}

void QWAPI shFontLoadFaces(shFont* list, HWND box) {
    if (!list || !box)
        return;
    const bool combo = is_combo(box);
    SendMessageA(box, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (SH_FONT_FACE* f = list->first; f; f = f->next)
        SendMessageA(box, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f->name));
    if (!list->current)
        return;
    LRESULT at = SendMessageA(box, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(list->current->name));
    SendMessageA(box, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void QWAPI shFontLoadPoints(shFont* list, const char* face_name, HWND box) {
    if (!list || !box)
        return;
    char remembered[13] = "";
    GetWindowTextA(box, remembered, sizeof remembered);
    const bool combo = is_combo(box);
    char name[LF_FACESIZE];
    copy_face(name, face_name);
    SH_FONT_FACE* face = find_face(list, name);
    if (!face)
        face = list->current;
    if (!face)
        return;
    list->current = face;
    if (!combo)
        SendMessageA(box, WM_SETREDRAW, FALSE, 0);
    SendMessageA(box, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    EnumState state{list, false, 0, nullptr, 0, 0};
    const int* sizes = kTrueTypeSizes;
    int count = static_cast<int>(sizeof kTrueTypeSizes / sizeof kTrueTypeSizes[0]);
    if (!face->scalable) {
        HDC printer = face->kind == 'p' ? shGetPrinterDC(nullptr) : nullptr;
        HDC dc = printer ? printer : GetDC(nullptr);
        state.logpixels = GetDeviceCaps(dc, LOGPIXELSY);
        EnumFontsA(dc, face->name, reinterpret_cast<FONTENUMPROCA>(size_enum_proc), reinterpret_cast<LPARAM>(&state));
        if (printer)
            DeleteDC(printer);
        else
            ReleaseDC(nullptr, dc);
        sort_sizes(state.sizes, state.count);
        sizes = state.sizes;
        count = state.count;
    }
    for (int i = 0; i < count; ++i) {
        char text[16];
        wsprintfA(text, "%d", sizes[i]);
        SendMessageA(box, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    if (state.sizes)
        QwHeap_free(state.sizes);
    if (!combo) {
        LRESULT at = SendMessageA(box, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(remembered));
        SendMessageA(box, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
        SendMessageA(box, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(box, nullptr, TRUE);
        return;
    }
    if (!(GetWindowLongA(box, GWL_STYLE) & 1)) {  // a drop-down box
        const int items = count + 2 < kMaxDropDownItems ? count + 2 : kMaxDropDownItems;
        const int height = items * list->item_height;
        RECT dropped{};
        SendMessageA(box, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        if (dropped.bottom - dropped.top != height) {
            RECT r{};
            GetWindowRect(box, &r);
            SetWindowPos(box, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(remembered));
    if (at != CB_ERR)
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    else
        SetWindowTextA(box, remembered);
}

void QWAPI shFontDrawItem(shFont* list, const DRAWITEMSTRUCT* item) {
    if (!list || !item || static_cast<int>(item->itemID) < 0)
        return;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    HDC dc = item->hDC;
    HBRUSH brush = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    FillRect(dc, &item->rcItem, brush);
    COLORREF old_text = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int old_mode = SetBkMode(dc, TRANSPARENT);
    char text[LF_FACESIZE * 2] = "";
    const bool combo = is_combo(item->hwndItem);
    if (SendMessageA(item->hwndItem, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, item->itemID, 0) < static_cast<LRESULT>(sizeof text))
        SendMessageA(item->hwndItem, combo ? CB_GETLBTEXT : LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    RECT r = item->rcItem;
    r.left += kFaceTextIndent;
    DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SH_FONT_FACE* face = find_face(list, text);
    if (face && (face->kind == 't' || face->kind == 'p')) {
        auto mark = static_cast<HBITMAP>(LoadImageA(qw::controls::module_instance(),
                                                    MAKEINTRESOURCEA(face->kind == 't' ? kMarkTrueType : kMarkPrinter),
                                                    IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        if (mark) {
            shBitmapColor(nullptr, nullptr, mark, kMarkBackgroundEntry, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, mark);
            BitBlt(dc, item->rcItem.left + 1, item->rcItem.top, 12, 12, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
            DeleteObject(mark);
        }
    }
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &item->rcItem);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_text);
}

void QWAPI shFontMeasureItem(MEASUREITEMSTRUCT* item, int width_unit, int height) {
    if (!item)
        return;
    item->itemWidth = static_cast<UINT>(kMeasureWidthUnits * width_unit);
    item->itemHeight = static_cast<UINT>(height);
}

int QWAPI shFontSetCombo(HWND combo, const char* text) {
    LRESULT at = SendMessageA(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text ? text : ""));
    if (at == CB_ERR)
        at = 0;
    return static_cast<int>(SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0));
}

int QWAPI shFontLogfontToPoint(HDC dc, const LOGFONTA* font) {
    if (!font)
        return 0;
    HDC target = dc ? dc : GetDC(nullptr);
    HFONT made = shCreateFontIndirect(font);
    HGDIOBJ old = SelectObject(target, made);
    TEXTMETRICA tm{};
    GetTextMetricsA(target, &tm);
    int points = MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, GetDeviceCaps(target, LOGPIXELSY));
    SelectObject(target, old);
    DeleteObject(made);
    if (!dc)
        ReleaseDC(nullptr, target);
    return points;
}

namespace {
struct InfoSearch {
    SH_FONT_FACE* record;
    bool printer;
    bool found;
};
int CALLBACK info_enum_proc(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM param) {
    auto* search = reinterpret_cast<InfoSearch*>(param);
    SH_FONT_FACE* r = search->record;
    if (lstrcmpiA(lf->lfFaceName, r->name) != 0)
        return 0;  // the first font enumerated for the name is another face
    r->next = nullptr;
    r->kind = (type & TRUETYPE_FONTTYPE) ? 't' : (type & DEVICE_FONTTYPE) ? 'p' : type == 0 ? 'g' : 0;
    r->charset = lf->lfCharSet;
    r->pitch_family = lf->lfPitchAndFamily;
    copy_face(r->name, lf->lfFaceName);
    r->scalable = (type & TRUETYPE_FONTTYPE) || type == 0 || (tm->tmPitchAndFamily & TMPF_VECTOR) ? 1 : 0;
    search->found = true;
    return 0;
}
}  // namespace

int QWAPI shGetFontInfoByFaceName(const char* face, int flags, SH_FONT_FACE* record) {
    if (!face || !face[0] || !record)
        return 0;
    memset(record, 0, sizeof *record);
    copy_face(record->name, face);
    InfoSearch search{record, false, false};
    HDC printer = (flags & SH_FONT_PRINTER) ? shGetPrinterDC(nullptr) : nullptr;
    HDC dc = printer ? printer : GetDC(nullptr);
    search.printer = printer != nullptr;
    EnumFontsA(dc, record->name, reinterpret_cast<FONTENUMPROCA>(info_enum_proc), reinterpret_cast<LPARAM>(&search));
    if (printer)
        DeleteDC(printer);
    else
        ReleaseDC(nullptr, dc);
    return search.found ? 1 : 0;
}

}  // extern "C"
