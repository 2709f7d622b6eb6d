// The window layer's rows of qwcore's wiring, through qwcore.dll:
// - client_object: the toolbars lay out a frame and hand the free rectangle to the object of the
//   client window's control record when it answers the client-adjust interface, with the client
//   hidden meanwhile; the client is then sized to the adjusted rectangle. A client whose object
//   answers no such interface, or that has no record, gets the free rectangle itself.
// - ole_term: the end of a window-layer session gives back one reference of its thread's OLE
//   record, so the record ends with the last reference its thread held.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "controls/controls.h"
#include "ole/ole.h"
#include "tests/sysclasses/dll_session.h"
#include "windows/windowlayer.h"

namespace {

constexpr GUID kClientAdjustIid = {0x00e541cd, 0xaf00, 0x11d1, {0xbb, 0x3e, 0x00, 0x00, 0x86, 0x09, 0x5d, 0xda}};
constexpr int kFrameWidth = 400, kFrameHeight = 300, kBottomReserve = 20;

// The object of a client window: answers the client-adjust interface when asked to, and narrows
// the rectangle it is given by 10, 5, 20 and 15 pixels; counts its references.
class ClientObject : public IQWClientAdjust {
public:
    explicit ClientObject(bool adjusts, HWND client) : adjusts_(adjusts), client_(client) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (iid == IID_IUnknown || (adjusts_ && iid == kClientAdjustIid)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdjustRect(RECT* rect) override
    {
        given = *rect;
        client_visible = IsWindowVisible(client_) != 0;
        rect->left += 10;
        rect->top += 5;
        rect->right -= 20;
        rect->bottom -= 15;
        return S_OK;
    }
    long refs = 1;
    RECT given{-1, -1, -1, -1};
    bool client_visible = true;

private:
    bool adjusts_;
    HWND client_;
};

class WindowLayerRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(session.get(), nullptr);
        // the window layer's record, and with it the control records' property
        ASSERT_NE(FN_Init(session, session.get()->storage, GetModuleHandleA(nullptr), 1), nullptr);
        RECT outer{0, 0, kFrameWidth, kFrameHeight};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
        client = CreateWindowExA(0, "STATIC", "client", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, frame, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(frame && client);
        ShowWindow(frame, SW_SHOWNOACTIVATE);
        property = GlobalFindAtomA("CTLDATA");
        ASSERT_NE(property, 0);
    }
    void TearDown() override
    {
        if (client)
            RemovePropA(client, MAKEINTATOM(property));
        DestroyWindow(frame);
        FN_Uninit(session);
    }
    // The client's rectangle in the frame's client coordinates after a layout of a set without bars.
    RECT laid_out_client()
    {
        ToolBar* set = FN_ToolBarInit(session.get()->storage, session, client, kBottomReserve);
        EXPECT_NE(set, nullptr);
        FN_ToolBarSize(set, 0);
        FN_ToolBarUninit(set);
        RECT r;
        GetWindowRect(client, &r);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    sctest::DllSession session{0};
    HWND frame = nullptr, client = nullptr;
    ATOM property = 0;
    CTLDATA record{};
};

TEST_F(WindowLayerRows, TheClientObjectAdjustsTheToolbarsFreeRectangle)
{
    ClientObject object(true, client);
    record.object = reinterpret_cast<OB_RTINST*>(static_cast<IUnknown*>(&object));
    ASSERT_TRUE(SetPropA(client, MAKEINTATOM(property), &record));
    ASSERT_TRUE(IsWindowVisible(client));
    const RECT r = laid_out_client();
    EXPECT_EQ(object.given.left, 0);
    EXPECT_EQ(object.given.top, 0);
    EXPECT_EQ(object.given.right, kFrameWidth);
    EXPECT_EQ(object.given.bottom, kFrameHeight - kBottomReserve) << "the free rectangle above the reserve";
    EXPECT_FALSE(object.client_visible) << "the client is hidden while its object adjusts";
    EXPECT_TRUE(IsWindowVisible(client)) << "and shown again";
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, kFrameWidth - 20);
    EXPECT_EQ(r.bottom, kFrameHeight - kBottomReserve - 15);
    EXPECT_EQ(object.refs, 1) << "every reference the layout took is given back";
}

TEST_F(WindowLayerRows, AClientWithoutAnAdjustingObjectGetsTheFreeRectangle)
{
    ClientObject object(false, client);
    for (bool with_record : {true, false}) {
        SCOPED_TRACE(with_record ? "an object without the interface" : "no control record");
        SetWindowPos(client, nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
        if (with_record) {
            record.object = reinterpret_cast<OB_RTINST*>(static_cast<IUnknown*>(&object));
            SetPropA(client, MAKEINTATOM(property), &record);
        } else {
            RemovePropA(client, MAKEINTATOM(property));
        }
        const RECT r = laid_out_client();
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, kFrameWidth);
        EXPECT_EQ(r.bottom, kFrameHeight - kBottomReserve);
        EXPECT_EQ(object.refs, 1);
    }
}

// A window's own "CTLDATA" property is its record while the window lives (the lookup of a window
// the layer attached no record to); a handle of a window that is gone, or that never named one,
// has none, and leaves the error the window manager gives for such a handle.
TEST_F(WindowLayerRows, AWindowsPropertyIsItsRecordOnlyWhileItLives)
{
    ASSERT_TRUE(SetPropA(client, MAKEINTATOM(property), &record));
    EXPECT_EQ(FN_CtlFromHwnd(client), &record);
    EXPECT_EQ(FN_RtWndProp(client, 3), &record);
    HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(SetPropA(gone, MAKEINTATOM(property), &record));
    ASSERT_EQ(FN_CtlFromHwnd(gone), &record);
    DestroyWindow(gone);
    // The same slot of the window manager's table comes back at once, under another handle.
    HWND next = CreateWindowExA(0, "STATIC", "next", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, gone);
    for (HWND window : {gone, reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7FFE0000))}) {
        SetLastError(0);
        EXPECT_EQ(FN_CtlFromHwnd(window), nullptr) << window;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << window;
    }
    EXPECT_EQ(FN_CtlFromHwnd(next), nullptr) << "the window in the slot has no property";
    DestroyWindow(next);
}

// The counts of QWROI_Term's answer: 0 when the record ended (or there was none), else the
// references left in the high half beside the marker 0x0063.
constexpr long kEnded = 0;
constexpr long remaining(long count) { return (count << 16) | 0x0063; }

TEST(SessionOleRecord, TheEndOfASessionGivesBackOneReferenceOfItsThreadsRecord)
{
    long first = -1, second = -1, third = -1, without_record = -1;
    // A thread of its own: no OLE record of another test is on it.
    std::thread([&] {
        ASSERT_EQ(QWROI_Init(), 0);
        ASSERT_EQ(QWROI_Init(), 0);  // two references
        {
            sctest::DllSession session(0);
            ASSERT_NE(FN_Init(session, session.get()->storage, GetModuleHandleA(nullptr), 1), nullptr);
            FN_Uninit(session);  // gives back one
        }
        first = QWROI_Term();   // the last one
        second = QWROI_Term();  // none left
        {
            sctest::DllSession session(0);
            ASSERT_NE(FN_Init(session, session.get()->storage, GetModuleHandleA(nullptr), 1), nullptr);
            FN_Uninit(session);
        }
        without_record = QWROI_Term();
        ASSERT_EQ(QWROI_Init(), 0);
        ASSERT_EQ(QWROI_Init(), 0);
        ASSERT_EQ(QWROI_Init(), 0);
        third = QWROI_Term();
        QWROI_Term();
        QWROI_Term();
    }).join();
    EXPECT_EQ(first, kEnded) << "the session's end gave back one of the two references";
    EXPECT_EQ(second, kEnded) << "no record is left";
    EXPECT_EQ(without_record, kEnded) << "a session's end on a thread without a record makes none";
    EXPECT_EQ(third, remaining(2)) << "the count itself, without a session in between";
}

}  // namespace
