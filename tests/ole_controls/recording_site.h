// A control site of the tests: a real host window (a top-level frame with a child control window),
// the rectangles and answers a test sets, and a log of every operation the control called ("Name"
// or "Name <argument>"). An operation the test did not give an answer leaves the answer word
// "not handled".
#ifndef QW_TESTS_OLE_CONTROLS_RECORDING_SITE_H
#define QW_TESTS_OLE_CONTROLS_RECORDING_SITE_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ole/ole.h"

namespace qwt {

// Stands in for the host of a control. A test sets the public fields and the operations read them
// at the moment of each call, so an answer can be changed between two calls. The object belongs to
// the test: references are only counted and never delete it, so it has to outlive whatever control
// still holds it. Operations that tell the host something are logged, while plain questions about
// windows, rectangles, design mode or colours are not.
class RecordingSite final : public IROIControlSite {
public:
    RecordingSite();
    ~RecordingSite();

    // The host: a frame window and the control's own window inside it (at 10,20 of size 200x100).
    HWND frame = nullptr;
    HWND window = nullptr;
    // Non-zero means design mode. It feeds the two design flags and IsDesignMode directly, and
    // RunModeFlag as its opposite.
    int design = 0;
    // False leaves only IsDesignMode unanswered, so a control can be tested with a host that does
    // not know the question.
    bool answer_design = true;
    // Handed out unchanged by IsMDI, which has no switch to leave it unanswered.
    int mdi = 0;
    // Matches the control's window as created: 10 + 200 = 210 and 20 + 100 = 120. It is a separate
    // value, so moving the window does not change it.
    RECT scrolled{10, 20, 210, 120};
    // Encloses the default rectangle above completely, so nothing is clipped unless a test makes
    // this smaller.
    RECT clipping{0, 0, 400, 300};
    // Covers the three rectangle questions together: Rectangle, ScrolledRectangle and
    // ClippingRectangle.
    bool answer_rectangles = true;
    // Border space on the frame is refused by default, both when the control checks for it and
    // when it sets it.
    bool grant_frame_border = false;
    // The same for border space on the window, independent of the frame's switch.
    bool grant_window_border = false;
    // Setting one of these is not enough: it counts as answered only with the matching switch
    // below, which starts as false.
    int fore = 0, back = 0, alignment = 0;
    bool answer_colours = false, answer_alignment = false;
    int use_document_window = 0;
    std::vector<char> groups;  // 140-byte menu group entries handed to GetMenuGroups
    // Runs inside NotifyViewChange, while the control is still waiting for the call to return, so
    // a test can act in the middle of a notification. Empty means nothing extra happens.
    std::function<void()> on_view_change;
    int drag_answer = 0;    // the answer word of the drag notifications (negative: refused)
    int cursor_answer = 0;  // the answer word of the cursor operations (non-zero: cursor set)

    // Entries are in the order of the calls, so a test can check a sequence as well as single
    // entries. No operation clears it; a test that wants only the later calls clears it itself.
    std::vector<std::string> log;
    int Count(const std::string& entry) const;
    bool Has(const std::string& entry) const { return Count(entry) > 0; }
    // The references currently held by others; it is back at 0 once each AddRef has been matched
    // by a Release, which lets a test find a leaked one.
    long references() const { return count_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    // A plain increment, not an interlocked one: the site is meant to be used from one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
    // Reaching 0 does not delete the object, so a site may be a local variable or a member of a
    // test.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count_); }
    HRESULT STDMETHODCALLTYPE Invalidate(int* flag) override;
    HRESULT STDMETHODCALLTYPE InPlaceDeactivated(int* flag) override;
    HRESULT STDMETHODCALLTYPE NotifyDragEnter(int code, int* flag) override;
    HRESULT STDMETHODCALLTYPE NotifyDragWithin(int code, int* flag) override;
    HRESULT STDMETHODCALLTYPE NotifyDragLeave(int code, int* flag) override;
    HRESULT STDMETHODCALLTYPE NotifyViewChange(int code, int* flag) override;
    HRESULT STDMETHODCALLTYPE NotifyDataChange(int code, int* flag) override;
    HRESULT STDMETHODCALLTYPE NotifySave(int code, int* flag) override;
    HRESULT STDMETHODCALLTYPE NotifyRename(int code, int* flag) override;
    HRESULT STDMETHODCALLTYPE NotifyClose(int code, int* flag) override;
    HRESULT STDMETHODCALLTYPE SetCopyCursor(int* flag) override;
    HRESULT STDMETHODCALLTYPE SetMoveCursor(int* flag) override;
    HRESULT STDMETHODCALLTYPE SetLinkCursor(int* flag) override;
    HRESULT STDMETHODCALLTYPE RestoreCursor(int* flag) override;
    HRESULT STDMETHODCALLTYPE OnUIActivate(int* flag) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(int* flag) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceKillFocus(int* flag) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, int command, int* flag) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate(int* flag) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate(int* flag) override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo(int* flag) override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState(int* flag) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE extent, int* flag) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceSetFocus(int* flag) override;
    HRESULT STDMETHODCALLTYPE ContentsChanged(int* flag) override;
    HRESULT STDMETHODCALLTYPE NaturalRectChanged(RECT* rect, int* flag) override;
    HRESULT STDMETHODCALLTYPE PosRectChanged(RECT* rect, int* flag) override;
    HRESULT STDMETHODCALLTYPE ContentsCleared(int* flag) override;
    HRESULT STDMETHODCALLTYPE SetFrameBorder(RECT* widths, int* flag) override;
    HRESULT STDMETHODCALLTYPE SetWindowBorder(RECT* widths, int* flag) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(int enable, int* flag) override;
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text, int* flag) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(int enter, int* flag) override;
    HRESULT STDMETHODCALLTYPE FrameRectangle(RECT* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE WindowRectangle(RECT* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE GetDoc(HWND* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE Window(HWND* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE FrameWindow(HWND* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE IsMDI(int* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE InPlaceAccelerators(HACCEL* out, int* count, int* flag) override;
    HRESULT STDMETHODCALLTYPE Rectangle(RECT* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE ScrolledRectangle(RECT* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE ClippingRectangle(RECT* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE CheckFrameBorder(RECT* widths, int* flag) override;
    HRESULT STDMETHODCALLTYPE CheckWindowBorder(RECT* widths, int* flag) override;
    HRESULT STDMETHODCALLTYPE MenuGroupCount(int* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE GetMenuGroups(void* entries, int* flag) override;
    HRESULT STDMETHODCALLTYPE DesignFlagA(int* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE DesignFlagB(int* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE RunModeFlag(int* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE IsDesignMode(int* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE ForeColor(int* colour, int* flag) override;
    HRESULT STDMETHODCALLTYPE BackColor(int* colour, int* flag) override;
    HRESULT STDMETHODCALLTYPE Font(void** font, int* flag) override;
    HRESULT STDMETHODCALLTYPE TextAlignment(int* out, int* flag) override;
    HRESULT STDMETHODCALLTYPE UseDocumentWindow(int* out, int* flag) override;

private:
    // Starts at 0 and not at 1, because the owning test holds no counted reference.
    long count_ = 0;
};

} // namespace qwt

#endif
