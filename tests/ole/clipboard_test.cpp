// The thread's clipboard data object with a copy of an object on the clipboard: the formats it
// offers (five, seven with a link), the enumerator's ends, the descriptor and the user type text
// it answers itself, the copy released when the clipboard lets go, and a thread's end that never
// waits for another thread holding the clipboard.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ole/ole.h"
#include "ole/runtime.h"
#include "tests/support/wait_until.h"

using namespace qw::ole;

namespace {

// An object copy: a data object with a user type and nothing else.
class Copy final : public IDataObject, public IOleObject {
public:
    explicit Copy(bool* gone) : gone_(gone) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject))
            *out = static_cast<IDataObject*>(this);
        else if (IsEqualIID(iid, IID_IOleObject))
            *out = static_cast<IOleObject*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --count_;
        if (!left) {
            *gone_ = true;
            delete this;
        }
        return left;
    }
    // IDataObject
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // IOleObject: only the user type is answered.
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* out) override
    {
        const wchar_t text[] = L"Fake Object";
        *out = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof text));
        memcpy(*out, text, sizeof text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

private:
    ULONG count_ = 1;
    bool* gone_;
};

HGLOBAL Block(const char* bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, strlen(bytes) + 1);
    memcpy(GlobalLock(h), bytes, strlen(bytes) + 1);
    GlobalUnlock(h);
    return h;
}

// Runs `work` on a thread of its own while this thread waits for it, taking its messages while
// the flag `work` is given is set (from the start). The system keeps one OLE clipboard window for
// the process, made on the first thread that needed it: after the program's earlier tests, the
// test program's own thread. The worker's clipboard is then that window's, and setting or emptying
// it sends the window WM_DESTROYCLIPBOARD, which a thread taking no messages (one blocked in
// join()) leaves unanswered for the system's 5 s bound.
struct OwnThread {
    std::atomic<bool> answering{true};
    std::atomic<bool> done{false};
};
template <class Work> void RunOnOwnThread(Work work)
{
    auto state = std::make_shared<OwnThread>();
    std::thread worker([work, state] {
        work(*state);
        state->done = true;
    });
    const bool ended = qwt::WaitUntil([&] {
        while (!state->answering && !state->done)
            Sleep(1); /* taking no messages */
        return state->done.load();
    });
    if (ended) {
        worker.join();
    } else {
        ADD_FAILURE() << "the thread did not end";
        worker.detach(); /* left, so that the test ends */
    }
}

std::string Text(HGLOBAL h)
{
    const std::string t = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
    return t;
}

TEST(ClipboardData, OffersItsFormatsAndAnswersDescriptorAndText)
{
    RunOnOwnThread([](OwnThread&) {
        ASSERT_EQ(QWROI_Init(), 0);
        ClipboardData& data = CurrentApplicationData()->clipboard;
        IEnumFORMATETC* e = nullptr;
        EXPECT_EQ(data.EnumFormatEtc(DATADIR_GET, &e), E_FAIL) << "empty";
        bool gone = false;
        ASSERT_EQ(data.SetClipboard(new Copy(&gone), nullptr, Block("descriptor"), nullptr), S_OK);
        EXPECT_FALSE(gone) << "the clipboard keeps the copy";
        EXPECT_EQ(data.EnumFormatEtc(DATADIR_SET, &e), E_FAIL);
        ASSERT_EQ(data.EnumFormatEtc(DATADIR_GET, &e), S_OK);
        FORMATETC f[10];
        ULONG fetched = 0;
        EXPECT_EQ(e->Next(10, f, &fetched), S_OK);
        EXPECT_EQ(fetched, 5u) << "no link: five formats";
        EXPECT_EQ(f[0].cfFormat, RegisterClipboardFormatA("Object Descriptor"));
        EXPECT_EQ(f[4].cfFormat, CF_TEXT);
        EXPECT_EQ(e->Next(1, f, &fetched), E_FAIL) << "at the end";
        e->Reset();
        EXPECT_EQ(e->Skip(5), E_FAIL) << "landing on the end";
        EXPECT_EQ(e->Skip(4), S_OK);
        EXPECT_EQ(e->Next(3, f, &fetched), S_OK);
        EXPECT_EQ(fetched, 1u);
        e->Release();

        FORMATETC descriptor = {static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Object Descriptor")), nullptr,
                                DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m = {};
        ASSERT_EQ(data.GetData(&descriptor, &m), S_OK);
        EXPECT_EQ(Text(m.hGlobal), "descriptor");
        ReleaseStgMedium(&m);
        FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        ASSERT_EQ(data.GetData(&text, &m), S_OK);
        EXPECT_EQ(Text(m.hGlobal), "Fake Object");
        ReleaseStgMedium(&m);
        FORMATETC other = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        EXPECT_EQ(data.GetData(&other, &m), DV_E_FORMATETC);
        EXPECT_EQ(data.SetData(&text, &m, FALSE), DV_E_FORMATETC);

        OleSetClipboard(nullptr);
        EXPECT_TRUE(gone) << "the copy goes with the clipboard's last reference";
        EXPECT_TRUE(data.Empty());
        QWROI_Term();
    });
}

TEST(ClipboardData, ALinkAddsTheLinkFormats)
{
    RunOnOwnThread([](OwnThread&) {
        ASSERT_EQ(QWROI_Init(), 0);
        ClipboardData& data = CurrentApplicationData()->clipboard;
        bool gone = false;
        HGLOBAL descriptor = Block("link");
        ASSERT_EQ(data.SetClipboard(new Copy(&gone), nullptr, descriptor, descriptor), S_OK);
        IEnumFORMATETC* e = nullptr;
        ASSERT_EQ(data.EnumFormatEtc(DATADIR_GET, &e), S_OK);
        FORMATETC f[10];
        ULONG fetched = 0;
        EXPECT_EQ(e->Next(10, f, &fetched), S_OK);
        EXPECT_EQ(fetched, 7u);
        EXPECT_EQ(f[6].cfFormat, RegisterClipboardFormatA("Link Source Descriptor"));
        e->Release();
        OleSetClipboard(nullptr);
        EXPECT_TRUE(gone);
        QWROI_Term();
    });
}

// A thread whose OLE runtime ends while another thread has put its data on the clipboard and then
// waits without taking messages (as a thread joining this one does) ends nonetheless, with
// nothing of its own on the clipboard and with its own data there. The waiting thread then takes
// messages for a while, so that a thread caught waiting for it ends too. The test's own thread
// takes none either from the clipboard's setting until the checks are made.
TEST(ClipboardData, AThreadEndsWhileAnotherThatHoldsTheClipboardWaits)
{
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "its own data on the clipboard" : "nothing of its own on the clipboard");
        RunOnOwnThread([own](OwnThread& self) {
            ASSERT_EQ(QWROI_Init(), 0);
            bool gone = false;
            ASSERT_EQ(CurrentApplicationData()->clipboard.SetClipboard(new Copy(&gone), nullptr, Block("d"), nullptr),
                      S_OK);
            self.answering = false;
            HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            std::thread other([ended, own] {
                if (QWROI_Init() == 0) {
                    static bool other_gone = false;
                    if (own)
                        CurrentApplicationData()->clipboard.SetClipboard(new Copy(&other_gone), nullptr, Block("o"),
                                                                         nullptr);
                    QWROI_Term();
                }
                SetEvent(ended);
            });
            // Taking no messages, for longer than the system's 5 s bound on what it sends a window
            // that does not answer (the other thread's own data set on the clipboard waits that
            // bound when this thread, or the test's, has the clipboard's window): only a wait
            // without end fails.
            const bool in_time = WaitForSingleObject(ended, 8000) == WAIT_OBJECT_0;
            for (DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
                if (MsgWaitForMultipleObjects(1, &ended, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0)
                    break;
                MSG m;
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&m);
            }
            if (WaitForSingleObject(ended, 0) == WAIT_OBJECT_0) {
                other.join();
                CloseHandle(ended);
            } else {
                other.detach(); /* still waiting: left, so that the test ends */
            }
            EXPECT_TRUE(in_time) << "the other thread's end waited for this one";
            self.answering = true; /* the clipboard is emptied with the test's thread answering */
            OleSetClipboard(nullptr);
            QWROI_Term();
        });
    }
}

} // namespace
