// The recording control site of the tests (recording_site.h).
#include "tests/ole_controls/recording_site.h"

#include <string.h>

#include <algorithm>

namespace qwt {
namespace {

// Used for both the frame and the control's window inside it; neither needs more than default
// message handling.
constexpr char kFrameClass[] = "QwOleControlTestFrame";

// The static initialiser runs once per process, so any number of sites can be created without
// registering the class twice. The class stays registered when a site goes away.
void RegisterFrameClass()
{
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = kFrameClass;
        c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        return RegisterClassA(&c) != 0;
    }();
    (void)registered;
}

// Gives "left,top,right,bottom" without spaces, for example "4,30,6,10". Tests compare whole log
// entries, so changing this form breaks their expected texts.
std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Refuses in both channels at once: the answer word says not handled and the result is E_NOTIMPL.
HRESULT Unanswered(int* flag)
{
    *flag = QWROI_SITE_NOT_HANDLED;
    return E_NOTIMPL;
}

// The answer word and the result are independent: some operations pass E_NOTIMPL here and so
// report a failing result together with "handled".
HRESULT Answered(int* flag, HRESULT result = S_OK)
{
    *flag = QWROI_SITE_HANDLED;
    return result;
}

} // namespace

// The frame comes first because it is the parent of the control's window. It is created without
// WS_VISIBLE, so nothing appears on the screen although the child has that style.
RecordingSite::RecordingSite()
{
    RegisterFrameClass();
    // 420 by 320 is the outer size; the client area that FrameRectangle reports is smaller by the
    // borders and the caption.
    frame = CreateWindowExA(0, kFrameClass, "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 420, 320, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    window = CreateWindowExA(0, kFrameClass, "control", WS_CHILD | WS_VISIBLE, 10, 20, 200, 100, frame, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
}

RecordingSite::~RecordingSite()
{
    // Destroying the frame destroys its child as well, so window needs no call of its own.
    if (frame)
        DestroyWindow(frame);
}

// Compares whole entries, arguments included: "Scroll" does not count an entry "Scroll 0,20".
int RecordingSite::Count(const std::string& entry) const
{
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// Answers for IUnknown and the site interface only, both with the same pointer and a new
// reference. For other interfaces the output is set to null, as COM requires.
HRESULT STDMETHODCALLTYPE RecordingSite::QueryInterface(REFIID iid, void** out)
{
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IROIControlSite)) {
        *out = static_cast<IROIControlSite*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE RecordingSite::Invalidate(int* flag)
{
    log.push_back("Invalidate");
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::InPlaceDeactivated(int* flag)
{
    log.push_back("InPlaceDeactivated");
    // Handled by the answer word, but with a failing result, so the two can be told apart in the
    // control's reaction.
    return Answered(flag, E_NOTIMPL);
}
// Defines a notification that logs its name and code, so NotifySave with code 3 leaves "NotifySave
// 3", and is then answered as handled.
#define QW_NOTIFICATION(name)                                        \
    HRESULT STDMETHODCALLTYPE RecordingSite::name(int code, int* flag) \
    {                                                                \
        log.push_back(#name " " + std::to_string(code));             \
        return Answered(flag);                                       \
    }
// Here the test chooses the answer: drag_answer goes back in the answer word while the result
// stays S_OK, so a refusal is visible only in the word.
#define QW_DRAG_NOTIFICATION(name)                                   \
    HRESULT STDMETHODCALLTYPE RecordingSite::name(int code, int* flag) \
    {                                                                \
        log.push_back(#name " " + std::to_string(code));             \
        *flag = drag_answer;                                         \
        return S_OK;                                                 \
    }
QW_DRAG_NOTIFICATION(NotifyDragEnter)
QW_DRAG_NOTIFICATION(NotifyDragWithin)
QW_DRAG_NOTIFICATION(NotifyDragLeave)
#undef QW_DRAG_NOTIFICATION
QW_NOTIFICATION(NotifyDataChange)
QW_NOTIFICATION(NotifySave)
QW_NOTIFICATION(NotifyRename)
QW_NOTIFICATION(NotifyClose)
#undef QW_NOTIFICATION
HRESULT STDMETHODCALLTYPE RecordingSite::NotifyViewChange(int code, int* flag)
{
    log.push_back("NotifyViewChange " + std::to_string(code));
    // The entry is logged before the callback runs, so the callback already finds it in the log.
    // The answer word is written only after the callback has returned.
    if (on_view_change)
        on_view_change();
    return Answered(flag);
}
// For operations without arguments to record: the entry is the bare name.
#define QW_LOGGED(name)                                  \
    HRESULT STDMETHODCALLTYPE RecordingSite::name(int* flag) \
    {                                                    \
        log.push_back(#name);                            \
        return Answered(flag);                           \
    }
// Like the drag notifications, the answer travels in the word and not in the result, but it comes
// from cursor_answer.
#define QW_CURSOR(name)                                  \
    HRESULT STDMETHODCALLTYPE RecordingSite::name(int* flag) \
    {                                                    \
        log.push_back(#name);                            \
        *flag = cursor_answer;                           \
        return S_OK;                                     \
    }
QW_CURSOR(SetCopyCursor)
QW_CURSOR(SetMoveCursor)
QW_CURSOR(SetLinkCursor)
#undef QW_CURSOR
HRESULT STDMETHODCALLTYPE RecordingSite::RestoreCursor(int* flag)
{
    // Answers with drag_answer, so setting cursor_answer has no effect on this operation.
    log.push_back("RestoreCursor");
    *flag = drag_answer;
    return S_OK;
}
QW_LOGGED(OnUIActivate)
QW_LOGGED(OnUIDeactivate)
QW_LOGGED(OnInPlaceKillFocus)
QW_LOGGED(OnInPlaceActivate)
QW_LOGGED(OnInPlaceDeactivate)
QW_LOGGED(DeactivateAndUndo)
QW_LOGGED(DiscardUndoState)
QW_LOGGED(OnInPlaceSetFocus)
QW_LOGGED(ContentsChanged)
QW_LOGGED(ContentsCleared)
#undef QW_LOGGED
HRESULT STDMETHODCALLTYPE RecordingSite::TranslateAccelerator(MSG* message, int command, int* flag)
{
    // Logs the message's wParam and then the command, for example "TranslateAccelerator 13 0". A
    // null message is logged as 0.
    log.push_back("TranslateAccelerator " + std::to_string(message ? message->wParam : 0) + " " +
                  std::to_string(command));
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::Scroll(SIZE extent, int* flag)
{
    log.push_back("Scroll " + std::to_string(extent.cx) + "," + std::to_string(extent.cy));
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::NaturalRectChanged(RECT* rect, int* flag)
{
    // The rectangle is read without a null check and left unchanged, here and in the other
    // operations that log one.
    log.push_back("NaturalRectChanged " + RectText(*rect));
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::PosRectChanged(RECT* rect, int* flag)
{
    log.push_back("PosRectChanged " + RectText(*rect));
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::SetFrameBorder(RECT* widths, int* flag)
{
    // Logged before the decision, so a refused request is in the log too.
    log.push_back("SetFrameBorder " + RectText(*widths));
    return grant_frame_border ? Answered(flag) : Unanswered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::SetWindowBorder(RECT* widths, int* flag)
{
    log.push_back("SetWindowBorder " + RectText(*widths));
    // Has its own switch: a test can grant space on the frame and refuse it on the window, or the
    // reverse.
    return grant_window_border ? Answered(flag) : Unanswered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::EnableModeless(int enable, int* flag)
{
    log.push_back("EnableModeless " + std::to_string(enable));
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::SetStatusText(LPCOLESTR, int* flag)
{
    // The text itself is not recorded, only that the call took place.
    log.push_back("SetStatusText");
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::ContextSensitiveHelp(int enter, int* flag)
{
    log.push_back("ContextSensitiveHelp " + std::to_string(enter));
    return Answered(flag);
}
// A pure query that leaves no log entry, like the other window and rectangle questions below up to
// ClippingRectangle.
HRESULT STDMETHODCALLTYPE RecordingSite::FrameRectangle(RECT* out, int* flag)
{
    GetClientRect(frame, out);
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::WindowRectangle(RECT* out, int* flag)
{
    // Reports the frame's client area again, not that of the control's own window.
    GetClientRect(frame, out);
    return Answered(flag);
}
// The frame serves as the document window too, so this and FrameWindow return the same handle,
// while Window returns the child.
HRESULT STDMETHODCALLTYPE RecordingSite::GetDoc(HWND* out, int* flag)
{
    *out = frame;
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::Window(HWND* out, int* flag)
{
    *out = window;
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::FrameWindow(HWND* out, int* flag)
{
    *out = frame;
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::IsMDI(int* out, int* flag)
{
    *out = mdi;
    return Answered(flag);
}
// There is no accelerator table: null, a count of 0 and E_NOTIMPL, yet the word says handled.
HRESULT STDMETHODCALLTYPE RecordingSite::InPlaceAccelerators(HACCEL* out, int* count, int* flag)
{
    *out = nullptr;
    *count = 0;
    return Answered(flag, E_NOTIMPL);
}
// The output is written even when the question goes unanswered, so a caller has to go by the
// answer word. This and ScrolledRectangle return the same rectangle.
HRESULT STDMETHODCALLTYPE RecordingSite::Rectangle(RECT* out, int* flag)
{
    *out = scrolled;
    return answer_rectangles ? Answered(flag) : Unanswered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::ScrolledRectangle(RECT* out, int* flag)
{
    *out = scrolled;
    return answer_rectangles ? Answered(flag) : Unanswered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::ClippingRectangle(RECT* out, int* flag)
{
    *out = clipping;
    return answer_rectangles ? Answered(flag) : Unanswered(flag);
}
// Uses the same switch as SetFrameBorder, so asking for the space and taking it get the same
// answer.
HRESULT STDMETHODCALLTYPE RecordingSite::CheckFrameBorder(RECT* widths, int* flag)
{
    log.push_back("CheckFrameBorder " + RectText(*widths));
    return grant_frame_border ? Answered(flag) : Unanswered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::CheckWindowBorder(RECT* widths, int* flag)
{
    log.push_back("CheckWindowBorder " + RectText(*widths));
    return grant_window_border ? Answered(flag) : Unanswered(flag);
}
// An entry takes 140 bytes, so 420 bytes make 3 groups; an incomplete rest is not counted (150
// bytes make 1).
HRESULT STDMETHODCALLTYPE RecordingSite::MenuGroupCount(int* out, int* flag)
{
    *out = static_cast<int>(groups.size() / 140);
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::GetMenuGroups(void* entries, int* flag)
{
    // Copies the whole of groups, so the caller's buffer must have room for that many bytes, which
    // is count times 140 if groups holds only complete entries. An empty vector may have a null
    // data pointer, so the copy is skipped then.
    if (!groups.empty())
        memcpy(entries, groups.data(), groups.size());
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::DesignFlagA(int* out, int* flag)
{
    *out = design;
    return Answered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::DesignFlagB(int* out, int* flag)
{
    *out = design;
    return Answered(flag);
}
// Derived from design rather than set separately, so the run and design answers cannot contradict
// each other.
HRESULT STDMETHODCALLTYPE RecordingSite::RunModeFlag(int* out, int* flag)
{
    *out = !design;
    return Answered(flag);
}
// The only one of the design questions that answer_design can leave unanswered; the two flags and
// RunModeFlag answer regardless.
HRESULT STDMETHODCALLTYPE RecordingSite::IsDesignMode(int* out, int* flag)
{
    *out = design;
    return answer_design ? Answered(flag) : Unanswered(flag);
}
// Shares its switch with BackColor: both colours are answered or neither is.
HRESULT STDMETHODCALLTYPE RecordingSite::ForeColor(int* colour, int* flag)
{
    *colour = fore;
    return answer_colours ? Answered(flag) : Unanswered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::BackColor(int* colour, int* flag)
{
    *colour = back;
    return answer_colours ? Answered(flag) : Unanswered(flag);
}
// This site has no font to give, and no switch changes that.
HRESULT STDMETHODCALLTYPE RecordingSite::Font(void** font, int* flag)
{
    *font = nullptr;
    return Unanswered(flag);
}
HRESULT STDMETHODCALLTYPE RecordingSite::TextAlignment(int* out, int* flag)
{
    *out = alignment;
    return answer_alignment ? Answered(flag) : Unanswered(flag);
}
// The value is written and marked handled although the result is E_NOTIMPL, so what a control
// makes of it depends on which of the two it checks.
HRESULT STDMETHODCALLTYPE RecordingSite::UseDocumentWindow(int* out, int* flag)
{
    *out = use_document_window;
    return Answered(flag, E_NOTIMPL);
}

} // namespace qwt
