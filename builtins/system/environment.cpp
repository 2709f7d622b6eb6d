// CommandParm, CPU, GetEnvironment, the clipboard, ChooseColor, Rgb, SetPointer and KeyDown: what
// the run and the machine tell a script, and the small pieces of the desktop it may use.
// Relies on the built-in frame, the window layer's record, the local objects' fields, the
// interpreter's arrays and the foundation's colour dialog.
#include "builtins/system/system_builtins.h"

#include <cstring>
#include <string>

#include "builtins/system/messages.h"
#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "objects/instances/local/local.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

// The common colour dialog reads and writes exactly sixteen custom colours through its pointer, so
// the array below must not be made shorter.
constexpr int kCustomColours = 16;
constexpr COLORREF kWhite = 0xFFFFFF;
COLORREF g_custom_colours[kCustomColours];
// The code last given to SetPointer, kept for the whole process rather than for a session. It is
// stored as given, even when cursor_of has no entry for it.
long g_pointer_code = 0;

struct Language {
    const char* name;
    long code;
};
constexpr Language kLanguages[] = {
    {"French", 1036}, {"Danish", 1030}, {"German", 1031},  {"Dutch", 1043},    {"Italian", 1040},
    {"Norwegian", 20}, {"Spanish", 10}, {"Swedish", 1053}, {"Japanese", 1041},
};
constexpr long kOtherLanguage = 9;

// Loads the language's name from the string resources and looks it up without regard to case, so
// "FRENCH" and "French" both give 1036. A name that is not in the table gives kOtherLanguage.
long language_code()
{
    char name[64] = "";
    LoadStringA(os_get_instance(), FN_STRING_LANGUAGE, name, sizeof name);
    for (const Language& l : kLanguages) {
        if (lstrcmpiA(name, l.name) == 0)
            return l.code;
    }
    return kOtherLanguage;
}

long processor_kind()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    switch (info.dwProcessorType) {
    case 386: return 1;
    case 486: return 2;
    case 586: return 3;
    case 21064: return 4;
    case 4000: return 5;
    default: return 0;
    }
}

// Colours follow from the bits of one pixel over all planes: 8 bits on 1 plane give 256, 24 bits
// give 16777216. The remainder keeps the shift below the width of a 32-bit long, so a 32-bit
// screen answers 1.
long colour_count()
{
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return static_cast<long>(1ul << (bits % 32));
}

// The position in this table is the pointer code, so entries must not be reordered or removed.
// Code 9 shows the arrow, as code 0 does.
const char* const kCursors[] = {IDC_ARROW,  IDC_CROSS,  IDC_IBEAM,  IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE,
                                IDC_SIZEWE, IDC_UPARROW, IDC_WAIT,  IDC_ARROW,    IDC_SIZEALL};

const char* cursor_of(long code)
{
    return code >= 0 && code < static_cast<long>(sizeof kCursors / sizeof kCursors[0]) ? kCursors[code] : IDC_ARROW;
}

// The number a variable holds, read from a copy (the conversion may release what it reads).
long long_of(obthis* s, const OT_DATA_NODE* node)
{
    OT_DATA_NODE copy = *node;
    return ot_convert_to_long(s, &copy);
}

// Takes the next argument as a reference and answers its pack, with the variable behind it in
// target. The argument is used up even on failure, so calls must follow the script's argument
// order. A null answer means that target is null too, and callers need test only one of them.
OT_REFPAK* ref_pack(obthis* s, OT_DATA_NODE** target)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    *target = pack ? ot_refpak_target(s, pack) : nullptr;
    return *target ? pack : nullptr;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnCommandParm(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    return return_string(s, rec && rec->command_line ? rec->command_line : "", false);
}

long QWAPI fnCPU(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    // Milliseconds since the run's start tick. Without a runtime record nothing is subtracted, and
    // the answer is the system's own tick count.
    return return_long(s, static_cast<long>(GetTickCount() - (rec ? rec->start_tick : 0)), false);
}

long QWAPI fnGetEnvironment(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OT_DATA_NODE* target = nullptr;
    OT_REFPAK* pack = ref_pack(s, &target);
    // A missing reference, or a variable that is null and holds no data, gives a null answer. A
    // variable that has a value but is no single object fails with a plain -1 further down.
    if (!pack || (ot_node_is_null(target) && !target->data))
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    auto* env = ot_type_is_class(target->type) && !ot_node_is_array(target)
                    ? static_cast<OB_RTINST*>(ot_node_ptr(target))
                    : nullptr;
    if (!env)
        return return_int(s, -1, false);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the size is filled in first. The record starts zeroed, so after a
    // failed call the platform test below answers 0.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    const DWORD packed = GetVersion();
    // The position in this list is the field's index in the environment object, so the order is
    // part of the object's layout. GetVersion packs the major number in the low byte and the minor
    // in the next: 0x0106 gives 6, then 1.
    const long ints[] = {
        rec && (rec->run_flags & FN_RUN_FROM_EXECUTABLE) ? 0 : 1,
        FN_ENV_MAJOR,
        FN_ENV_MINOR,
        FN_ENV_FIXES,
        FN_ENV_BUILD,
        version.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0,
        LOBYTE(LOWORD(packed)),
        HIBYTE(LOWORD(packed)),
        0,
        processor_kind(),
        0,
        0, /* p-code, not compiled machine code */
    };
    for (unsigned long i = 0; i < sizeof ints / sizeof ints[0]; ++i)
        ob_set_int_field(s, env, i, ints[i]);
    // The indexes go on from the twelve entries of the list, 0 to 11. An entry added there would
    // move into field 12 and be overwritten here.
    ob_set_long_field(s, env, 12, GetSystemMetrics(SM_CXSCREEN));
    ob_set_long_field(s, env, 13, GetSystemMetrics(SM_CYSCREEN));
    ob_set_long_field(s, env, 14, colour_count());
    ob_set_int_field(s, env, 15, language_code());
    ob_set_int_field(s, env, 16, 0);
    return return_int(s, 1, false);
}

long QWAPI fnClipboardSys(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    const bool with_text = argc > 0;
    NodeArg text(s, with_text);
    std::string previous;
    // When the clipboard cannot be opened, the text is neither read nor replaced, and the answer
    // is the same empty string as for a clipboard without text.
    if (shOpenClipboard(nullptr)) {
        if (HANDLE data = IsClipboardFormatAvailable(CF_TEXT) ? GetClipboardData(CF_TEXT) : nullptr) {
            // Another program's block need not end in a zero byte: its text ends with the block.
            if (const char* p = static_cast<const char*>(GlobalLock(data))) {
                const size_t size = GlobalSize(data);
                const auto* end = static_cast<const char*>(std::memchr(p, 0, size));
                // The old text is copied while the block is locked and before EmptyClipboard,
                // which frees the clipboard's handles.
                previous.assign(p, end ? end : p + size);
                GlobalUnlock(data);
            }
        }
        if (with_text && !text.null()) {
            // The size counts the closing zero byte that CF_TEXT needs: "abc" takes 4 bytes.
            const size_t size = std::strlen(text.text()) + 1;
            // SetClipboardData requires a movable block.
            if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size)) {
                void* to = GlobalLock(block);
                if (to) {
                    std::memcpy(to, text.text(), size);
                    GlobalUnlock(block);
                    // Emptied only once the new text is ready in its block, so a failed allocation
                    // or lock leaves the old contents in place.
                    EmptyClipboard();
                }
                // After a successful SetClipboardData the system owns the block and it must not be
                // freed here. It is still ours when the lock or the handover failed.
                if (!to || !SetClipboardData(CF_TEXT, block))
                    GlobalFree(block);
            }
        }
        CloseClipboard();
    }
    // A null text leaves the clipboard as it was and answers null, although the old text has been
    // read by then.
    if (with_text && text.null())
        return return_string(s, nullptr, true);
    return return_string(s, previous.c_str(), false);
}

long QWAPI fnChooseColor(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    OT_DATA_NODE* colour_node = nullptr;
    OT_REFPAK* colour = ref_pack(s, &colour_node);
    OT_DATA_NODE* custom_node = nullptr;
    OT_REFPAK* custom = argc > 1 ? ref_pack(s, &custom_node) : nullptr;
    OB_NARRAY* array = custom && ot_node_is_array(custom_node) ? static_cast<OB_NARRAY*>(ot_node_ptr(custom_node))
                                                                 : nullptr;
    // The array outlives the call, so it is reset to white each time; otherwise colours of an
    // earlier call would show up. Null items and places past the end of a short script array stay
    // white.
    for (COLORREF& c : g_custom_colours)
        c = kWhite;
    if (array) {
        const unsigned long n = ot_array_num_items(s, array);
        for (unsigned long i = 0; i < n && i < kCustomColours; ++i) {
            OT_DATA_NODE* item = ot_array_index(s, array, i);
            if (item && !ot_node_is_null(item))
                g_custom_colours[i] = static_cast<COLORREF>(long_of(s, item));
        }
    }
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    HWND owner = rec ? rec->frame_window : nullptr;
    // A second argument that is given but is no array is an error, not ignored. The owner must
    // also be a window the window layer still knows.
    if (!colour || ot_node_is_null(colour_node) || (argc > 1 && !array) || !owner || !FN_ActObjFindByHwnd(s, owner))
        return return_int(s, -1, false);
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.rgbResult = static_cast<COLORREF>(long_of(s, colour_node));
    choose.lpCustColors = g_custom_colours;
    // CC_RGBINIT makes the dialog start from rgbResult, the colour the script's variable holds.
    choose.Flags = CC_FULLOPEN | CC_RGBINIT;
    // A cancelled or failed dialog ends here, before either of the script's variables is written.
    if (!osChooseColor(&choose))
        return return_int(s, 0, false);
    ot_assign_ref_long(s, colour, static_cast<long>(choose.rgbResult), 0);
    if (array) {
        for (unsigned long i = 0; i < kCustomColours; ++i) {
            OT_DATA_NODE* item = ot_array_index(s, array, i);
            if (!item)
                break;
            item->data = g_custom_colours[i];
            // Clearing the flag turns an item that was null into a value; without it the colour
            // just stored would still read as null.
            item->flags = static_cast<unsigned short>(item->flags & ~OT_FLAG_NULL);
        }
    }
    return return_int(s, 1, false);
}

long QWAPI fnRgb(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int r_null = 0, g_null = 0, b_null = 0;
    const long r = ot_get_intarg(s, &r_null);
    const long g = ot_get_intarg(s, &g_null);
    const long b = ot_get_intarg(s, &b_null);
    // Each part keeps its low byte only, so 256 counts as 0. Red is lowest: 255, 128, 0 gives 255
    // + 128 * 256 = 33023. One null part makes the whole answer null.
    return return_long(s, (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16, r_null || g_null || b_null);
}

long QWAPI fnSetPointer(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    const long code = ot_get_simple_intarg(s, &null);
    const long previous = g_pointer_code;
    if (null) {
        // The previous code stays readable under the null flag; nothing is stored.
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        OT_DATA_NODE answer = {static_cast<unsigned long>(previous), static_cast<unsigned short>(kFlagsEnum | OT_FLAG_NULL),
                               static_cast<unsigned short>(FN_POINTER_ENUM)};
        ot_set_return_val(s, &answer);
        return 1;
    }
    SetCursor(LoadCursorA(nullptr, cursor_of(code)));
    // The stored code is the one asked for, not the cursor shown: code 50 shows the arrow, and the
    // next call has 50 as its previous code.
    g_pointer_code = code;
    return return_enum(s, FN_POINTER_ENUM, previous, false);
}

long QWAPI fnKeyDown(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int null = 0;
    const long key = ot_get_simple_intarg(s, &null);
    if (null)
        return return_bool(s, false, true);
    // The high bit of the key state means held down. The low bit is the toggle state, which the
    // mask drops, so Caps Lock that is on but not pressed answers false. GetKeyState follows the
    // keyboard messages this thread has taken from its queue, not the hardware at this instant.
    return return_bool(s, (GetKeyState(static_cast<int>(key & 0xFFFF)) & 0x8000) != 0, false);
}

}  // extern "C"
