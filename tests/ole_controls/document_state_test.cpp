// An ActiveX document's view state: the stream the control keeps in the object's storage, read
// when the object is loaded, applied when the object activates its view and written again by a
// save; and a save in design mode, which binds the host's session to the thread again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "ole/control.h"
#include "tests/builtins/builtin_call.h"
#include "tests/ole_controls/host.h"

namespace qwt {
namespace {

// The tests plant a stream under this name for the control to find and look for the one it writes,
// so the name must equal the one the control uses.
const wchar_t kViewStateStream[] = L"QWActiveXDocStream";

// Reads from the stream's current position to its end and does not rewind, before or after.
// Several checks rely on this: reading twice yields nothing the second time unless someone has
// moved the position back.
std::string ReadAll(IStream* stream)
{
    std::string text;
    char buffer[64];
    ULONG read = 0;
    // At the end of the stream a read may still report success, so the byte count ends the loop.
    // For "page 3" the first read gives 6 bytes and the second gives 0.
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
        text.append(buffer, read);
    return text;
}

// The view of a document object as the tests see it: the state it is given and the state it saves.
class RecordingView final : public IOleDocumentView {
public:
    // The test reads one and sets the other: applied receives what the control hands over, saves
    // is what the view writes when asked. They differ from the start, so a state that was merely
    // copied through would be noticed.
    std::string applied, saves = "page 7";
    bool shown = false, ui_active = false;
    // A counted reference taken in SetInPlaceSite and given back when replaced or on destruction.
    IOleInPlaceSite* site = nullptr;

    ~RecordingView()
    {
        if (site)
            site->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleDocumentView) ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    // Only counts. The view is a local variable of the test, so reaching 0 must not delete it.
    ULONG STDMETHODCALLTYPE Release() override { return --count_; }
    // Takes the new reference before dropping the old one, so being given the same site again
    // cannot release it in between. Null is accepted and leaves the view without a site.
    HRESULT STDMETHODCALLTYPE SetInPlaceSite(IOleInPlaceSite* given) override
    {
        if (given)
            given->AddRef();
        if (site)
            site->Release();
        site = given;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInPlaceSite(IOleInPlaceSite** out) override
    {
        *out = site;
        if (site)
            site->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocument(IUnknown** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // Placement is accepted and ignored, as no test looks at the rectangle. Asking for it back is
    // answered as not implemented.
    HRESULT STDMETHODCALLTYPE SetRect(LPRECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetRect(LPRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRectComplex(LPRECT, LPRECT, LPRECT, LPRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Show(BOOL show) override
    {
        shown = show != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIActivate(BOOL activate) override
    {
        ui_active = activate != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Open() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseView(DWORD) override { return S_OK; }
    // Writes at the stream's current position and neither rewinds nor truncates. Preparing the
    // stream is the caller's part.
    HRESULT STDMETHODCALLTYPE SaveViewState(LPSTREAM stream) override
    {
        ULONG written = 0;
        return stream->Write(saves.data(), static_cast<ULONG>(saves.size()), &written);
    }
    HRESULT STDMETHODCALLTYPE ApplyViewState(LPSTREAM stream) override
    {
        applied = ReadAll(stream);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IOleInPlaceSite*, IOleDocumentView** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }

private:
    // Starts at 1 for the test's own hold on the variable.
    ULONG count_ = 1;
};

// The view-state stream of a compound-file image in global memory (empty when there is none).
std::string ViewStateOf(HGLOBAL image)
{
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    // Stays "(none)" unless the stream opens, so a missing stream is told apart from one that
    // holds no bytes.
    std::string text = "(none)";
    // FALSE keeps the memory alive when the byte array is released: it still belongs to the
    // caller, who frees it with the image.
    if (SUCCEEDED(CreateILockBytesOnHGlobal(image, FALSE, &bytes)) &&
        SUCCEEDED(
            StgOpenStorageOnILockBytes(bytes, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, &storage))) {
        IStream* stream = nullptr;
        if (SUCCEEDED(
                storage->OpenStream(kViewStateStream, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &stream))) {
            text = ReadAll(stream);
            stream->Release();
        }
        storage->Release();
    }
    if (bytes)
        bytes->Release();
    return text;
}

// A picture saved as a blob {length; bytes} whose storage also holds a view state.
std::vector<char> DocumentBlob(const std::string& state)
{
    Host source(QWS_PICTURE_PROGID);
    QWROIBINARY image{};
    EXPECT_EQ(QWROI_ControlGetBinary(source.control, &image), 0);
    // The image is copied so it can grow by one more stream. The block has to be moveable, because
    // the byte array resizes it through its handle.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, image.size);
    memcpy(GlobalLock(copy), image.data, image.size);
    GlobalUnlock(copy);
    QWROI_ControlFreeBinary(source.control, &image);
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    // FALSE again: the bytes are read out of this block after the byte array has been released,
    // and it is freed by hand at the end.
    EXPECT_EQ(CreateILockBytesOnHGlobal(copy, FALSE, &bytes), S_OK);
    EXPECT_EQ(
        StgOpenStorageOnILockBytes(bytes, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, &storage),
        S_OK);
    IStream* stream = nullptr;
    EXPECT_EQ(storage->CreateStream(kViewStateStream, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                    &stream),
              S_OK);
    ULONG written = 0;
    stream->Write(state.data(), static_cast<ULONG>(state.size()), &written);
    stream->Release();
    // Flushes the storage into the byte array before the size is asked for and the bytes are
    // copied.
    storage->Commit(STGC_DEFAULT);
    storage->Release();
    STATSTG stat{};
    // The byte array knows the exact length after the new stream was added, while the size of a
    // global block may be rounded up. STATFLAG_NONAME leaves no name string to free.
    bytes->Stat(&stat, STATFLAG_NONAME);
    bytes->Release();
    const int32_t length = static_cast<int32_t>(stat.cbSize.QuadPart);
    std::vector<char> blob(4 + static_cast<size_t>(length));
    memcpy(blob.data(), &length, 4);
    memcpy(blob.data() + 4, GlobalLock(copy), static_cast<size_t>(length));
    GlobalUnlock(copy);
    GlobalFree(copy);
    return blob;
}

using DocumentState = OleControlTest;

// Follows one state through its whole life: "page 3" comes from the blob and is applied to the
// view, "page 7" goes into an image, "page 9" replaces the stream in place and then travels into a
// file.
TEST_F(DocumentState, TheViewStateReadAtLoadIsAppliedToTheViewAndSavedAgain)
{
    const std::vector<char> blob = DocumentBlob("page 3");
    Host host;
    qw::ole::Control* c = qw::ole::ControlOf(host.control);
    // Has to come before the load. With the type a new control starts with, the same kind of blob
    // leaves view_state null, as the next test shows.
    ASSERT_EQ(QWROI_ControlSetDisplayType(host.control, 2), 0);
    ASSERT_EQ(QWROI_ControlSetBinary(host.control, blob.data()), 0);
    ASSERT_NE(c->view_state, nullptr) << "opened when the document was loaded";
    // This leaves the stream at its end. That the view is still given the full "page 3" below
    // shows that the control rewinds before it applies the state.
    EXPECT_EQ(ReadAll(c->view_state), "page 3");
    EXPECT_NE(host.ServerLog().find("DoVerb -1\n"), std::string::npos)
        << "a document is shown: " << host.ServerLog();

    IOleDocumentSite* site = host.SiteInterface<IOleDocumentSite>(IID_IOleDocumentSite);
    ASSERT_NE(site, nullptr);
    RecordingView view;
    // Stands in for the server calling back during activation. In this one call the control passes
    // on the state, shows the view and makes it UI active.
    EXPECT_EQ(site->ActivateMe(&view), S_OK);
    site->Release();
    EXPECT_EQ(view.applied, "page 3") << "the state from the start of the stream";
    EXPECT_TRUE(view.shown);
    EXPECT_TRUE(view.ui_active);

    // saved elsewhere, the view writes its state beside the object
    QWROIBINARY image{};
    // Getting the image makes the view save, so the stream in it holds the view's text and not the
    // "page 3" that was loaded.
    ASSERT_EQ(QWROI_ControlGetBinary(host.control, &image), 0);
    EXPECT_EQ(ViewStateOf(image.memory), "page 7");
    QWROI_ControlFreeBinary(host.control, &image);
    // saved in place, the new state replaces the one that was read, and is the one applied next
    view.saves = "page 9";
    ASSERT_EQ(QWROI_ControlSave(host.control), 0);
    ASSERT_NE(c->view_state, nullptr);
    // The whole text is read without a seek, so after a save the stream stands at its start.
    EXPECT_EQ(ReadAll(c->view_state), "page 9");

    // a copy into a compound file takes the object and the state along
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // With 0 as the number this also creates the file, so the copy is written over an existing
    // empty one.
    GetTempFileNameA(folder, "QWD", 0, name);
    QWROISAVEAS as{};
    strcpy(as.name, name);
    ASSERT_EQ(QWROI_ControlSaveAs(host.control, &as), 0);
    QWROI_ControlClear(host.control);  // the control keeps the file open
    IStorage* file = nullptr;
    ASSERT_EQ(StgOpenStorage(qw::ole::WideText(name).c_str(), nullptr, STGM_SHARE_DENY_WRITE | STGM_READ, nullptr,
                             0, &file),
              S_OK);
    IStream* stream = nullptr;
    // Not fatal on failure, so that the storage is still released and the temporary file deleted.
    EXPECT_EQ(file->OpenStream(kViewStateStream, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &stream), S_OK);
    if (stream) {
        EXPECT_EQ(ReadAll(stream), "page 9");
        stream->Release();
    }
    file->Release();
    DeleteFileA(name);
}

// The blob holds a view state just as before. What keeps it from being opened, and the object from
// being activated, is the display type alone.
TEST_F(DocumentState, AnObjectShownAsContentHasNoViewState)
{
    Host host;
    ASSERT_EQ(QWROI_ControlSetBinary(host.control, DocumentBlob("page 3").data()), 0);
    EXPECT_EQ(qw::ole::ControlOf(host.control)->view_state, nullptr);
    EXPECT_EQ(host.ServerLog().find("DoVerb"), std::string::npos) << host.ServerLog();
}

class DesignSave : public BuiltinTest {
protected:
    // This fixture is built on the one with a session and not on the OLE one, so it starts and
    // ends OLE itself.
    void SetUp() override { ASSERT_EQ(QWROI_Init(), 0); }
    void TearDown() override
    {
        // The test leaves the thread without a session in its last round, so the session is put
        // back before anything else is torn down.
        rt_move_thread(s());
        QWROI_Term();
    }
};

TEST_F(DesignSave, ASaveInDesignModeBindsTheSessionToTheThreadAgain)
{
    // The design round comes first on purpose of contrast: the same save is then repeated with 0,
    // where nothing may be bound.
    for (int design : {1, 0}) {
        Host host(QWS_PICTURE_PROGID, design, s());
        // Done in each round after the host is made. Otherwise the second round could still see
        // the session that the first one bound.
        rt_clear_thread();
        ASSERT_EQ(QWROI_ControlSave(host.control), 0);
        EXPECT_EQ(rt_get_current_this(), design ? static_cast<void*>(s()) : nullptr) << "design " << design;
    }
}

}  // namespace
}  // namespace qwt
