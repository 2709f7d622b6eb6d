// The rich-text control library's stand-in: every entry the routine tables bind, each answering
// as the runtime does for an entry it cannot call (20515 with the entry's name, result 0), the
// control's window procedure with the window record the grid engine reads, and the window class
// "QWRTC80" of the rich-text control, registered for the process while the library is loaded,
// with the few private messages by which generated syntax builds a document in a hidden control.
// Tests set an answer (then an entry calls nothing of qwcore) and a probe that sees each call.
#include <windows.h>

#include <string.h>

#include <new>
#include <string>

#include "interpreter/interpreter.h"

namespace {

constexpr long kErrNoEntry = 20515;  // "Error calling external function %s"
constexpr char kProperty[] = "RTC";
constexpr size_t kProcedureOffset = 390;  // the record's window procedure, unaligned
constexpr char kControlClass[] = "QWRTC80";

typedef void(QWAPI* Probe)(obthis* session, unsigned long argument_count, const char* entry);

long g_answer_set = 0;
long g_answer = 0;
Probe g_probe = nullptr;

long call(obthis* s, unsigned long argument_count, const char* entry)
{
    if (g_probe)
        g_probe(s, argument_count, entry);
    if (g_answer_set)
        return g_answer;
    _rt_formatted_error(s, kErrNoEntry, entry);
    return 0;
}

// The window record: what the grid engine reads of it is the procedure at its offset 390.
struct WindowRecord {
    unsigned char bytes[kProcedureOffset + sizeof(WNDPROC)];
};

// The document a hidden control builds for generated syntax: pasted clipboard texts and input
// fields ("{NAME}"), in the order they came; the insertion point is always at its end.
constexpr char kDocumentProperty[] = "RTCDOC";
constexpr UINT kSelectField = 3056, kPaste = 3011, kInsertField = 3006, kTextLength = 3049, kGetText = 3048;

std::string* document_of(HWND window, bool make)
{
    auto* text = static_cast<std::string*>(GetPropA(window, kDocumentProperty));
    if (!text && make) {
        text = new (std::nothrow) std::string;
        if (text && !SetPropA(window, kDocumentProperty, text)) {
            delete text;
            text = nullptr;
        }
    }
    return text;
}

bool document_message(HWND window, UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case kSelectField:
        return true;
    case kPaste:
        if (std::string* text = document_of(window, true); text && OpenClipboard(window)) {
            if (HANDLE data = GetClipboardData(CF_TEXT)) {
                if (const char* pasted = static_cast<const char*>(GlobalLock(data))) {
                    *text += pasted;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
        }
        return true;
    case kInsertField:
        if (std::string* text = document_of(window, true); text && l)
            *text += "{" + std::string(reinterpret_cast<const char*>(l)) + "}";
        (void)w;
        return true;
    case kTextLength: {
        const std::string* text = document_of(window, false);
        *result = text ? static_cast<LRESULT>(text->size()) : 0;
        return true;
    }
    case kGetText:
        if (l) {
            const std::string* text = document_of(window, false);
            const std::string none;
            const std::string& t = text ? *text : none;
            memcpy(reinterpret_cast<char*>(l), t.c_str(), t.size() + 1);
        }
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK record_procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    LRESULT answer = 0;
    if (document_message(window, message, w, l, &answer))
        return answer;
    const LRESULT result = DefWindowProcA(window, message, w, l);
    if (message == WM_NCDESTROY) {
        delete static_cast<std::string*>(RemovePropA(window, kDocumentProperty));
        if (HGLOBAL block = RemovePropA(window, kProperty)) {
            if (void** words = static_cast<void**>(GlobalLock(block))) {
                delete static_cast<WindowRecord*>(words[0]);
                GlobalUnlock(block);
            }
            GlobalFree(block);
        }
    }
    return result;
}

WNDPROC procedure_of(HWND window)
{
    HGLOBAL block = GetPropA(window, kProperty);
    void** words = block ? static_cast<void**>(GlobalLock(block)) : nullptr;
    WNDPROC procedure = nullptr;
    if (words) {
        if (const auto* record = static_cast<const WindowRecord*>(words[0]))
            memcpy(&procedure, record->bytes + kProcedureOffset, sizeof procedure);
        GlobalUnlock(block);
    }
    return procedure;
}

// The grid engine frees its load of this library right after WM_CREATE while the window's
// procedure lives here: the library keeps itself loaded once it has handed one out.
void pin_self()
{
    static bool pinned = false;
    HMODULE self = nullptr;
    if (!pinned)
        pinned = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                    reinterpret_cast<LPCSTR>(&record_procedure), &self) != 0;
}

bool attach_record(HWND window)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(void*));
    void** words = block ? static_cast<void**>(GlobalLock(block)) : nullptr;
    if (!words) {
        if (block)
            GlobalFree(block);
        return false;
    }
    auto* record = new (std::nothrow) WindowRecord{};
    if (record) {
        pin_self();
        const WNDPROC procedure = record_procedure;
        memcpy(record->bytes + kProcedureOffset, &procedure, sizeof procedure);
    }
    words[0] = record;
    GlobalUnlock(block);
    if (!record || !SetPropA(window, kProperty, block)) {
        delete record;
        GlobalFree(block);
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

#define QW_RTC_ENTRY(name)                                                                                       \
    long QWAPI name(obthis* s, unsigned long argument_count)                                \
    {                                                                                                             \
        return call(s, argument_count, #name);                                                                    \
    }
#include "rtc_entries.h"
#undef QW_RTC_ENTRY

// An answer every entry gives instead of the error (enabled 0: back to the error).
void QWAPI rtc_standin_set_answer(long enabled, long answer)
{
    g_answer_set = enabled;
    g_answer = answer;
}

// A function each entry calls first with (session, argument count, its name); null for none.
void QWAPI rtc_standin_set_probe(Probe probe) { g_probe = probe; }

LRESULT CALLBACK RTC_WndProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_CREATE && !GetPropA(window, kProperty) && !attach_record(window))
        return -1;
    if (WNDPROC procedure = procedure_of(window))
        return CallWindowProcA(procedure, window, message, w, l);
    return DefWindowProcA(window, message, w, l);
}

// The control's window class, global to the process so that windows of any module make it.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
        wc.lpfnWndProc = RTC_WndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
        wc.lpszClassName = kControlClass;
        // A class left registered by an earlier load in this process is reused.
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return FALSE;
    } else if (reason == DLL_PROCESS_DETACH) {
        UnregisterClassA(kControlClass, instance);
    }
    return TRUE;
}

}  // extern "C"
