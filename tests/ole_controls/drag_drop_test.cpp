// Drag and drop of OLE controls: the drop target's effects by keys and its refusals, a drop that
// makes the object and one that cannot, the drop source's answers, the drag data object's
// formats, the clipboard paste refusals, and the property-set stream of an ActiveX control.
#include <gtest/gtest.h>

#include "ole/control.h"
#include "tests/ole_controls/fake_data.h"
#include "tests/ole_controls/host.h"
#include "tests/support/wait_until.h"

namespace qwt {
namespace {

using DragDrop = OleControlTest;

// Gives the tests the object behind the pointer the exports use, so they can call its drop target
// and drop source directly, without a real drag.
qw::ole::Control* C(Host& host) { return qw::ole::ControlOf(host.control); }

TEST_F(DragDrop, TheEffectFollowsTheKeysAndTheHostCanRefuse)
{
    Host host;
    IDropTarget* target = &C(host)->drop_target_site;
    FakeData data;
    struct Case {
        DWORD keys;
        DWORD effect;
    };
    const Case cases[] = {
        {0, DROPEFFECT_MOVE},
        {MK_SHIFT, DROPEFFECT_MOVE},
        {MK_CONTROL, DROPEFFECT_COPY},
        {MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
    };
    for (const Case& c : cases) {
        // A value that no expected effect equals, so an output left unwritten would fail the
        // comparison.
        DWORD effect = 0xFF;
        // The cases enter again and again without a leave between them. Each enter must therefore
        // drop the data object held from the one before.
        EXPECT_EQ(target->DragEnter(&data, c.keys, POINTL{}, &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << "enter with keys " << c.keys;
        effect = 0xFF;
        EXPECT_EQ(target->DragOver(c.keys, POINTL{}, &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << "over with keys " << c.keys;
    }
    EXPECT_TRUE(host.site.Has("NotifyDragEnter 2"));
    EXPECT_TRUE(host.site.Has("NotifyDragWithin 3"));
    // One count is the test's own and one the target's. After four enters a leak would show as 5.
    EXPECT_EQ(data.count, 2) << "the target holds the data once";
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_TRUE(host.site.Has("NotifyDragLeave 4"));
    EXPECT_EQ(data.count, 1);
    DWORD effect = 0xFF;
    // Being over the control without an entered drag is not an error: the call succeeds and the
    // refusal lies in the effect.
    EXPECT_EQ(target->DragOver(0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "nothing held after the leave";

    // From here on the host turns the drag down. The control key would have given a copy, so the
    // missing effect comes from the host's answer, and the count shows that refused data is not
    // kept.
    host.site.drag_answer = -1;
    effect = 0xFF;
    EXPECT_EQ(target->DragEnter(&data, MK_CONTROL, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "the host refused";
    EXPECT_EQ(data.count, 1);
}

TEST_F(DragDrop, AControlRefusesTheDropOfItsOwnDrag)
{
    Host host(QWS_PICTURE_PROGID);
    FakeData data;
    // Set by hand to the state the control is in during its own drag. It is put back below so the
    // control does not end the test as if a drag were running.
    C(host)->dragging_now = 1;
    // Starts as a copy, and the control key asks for a copy, so neither the old value nor the keys
    // can explain the refusal.
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(C(host)->drop_target_site.DragEnter(&data, MK_CONTROL, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_FALSE(host.site.Has("NotifyDragEnter 2")) << "the host is not asked";
    EXPECT_EQ(data.count, 1);
    C(host)->dragging_now = 0;
}

TEST_F(DragDrop, ADroppedSnapshotBecomesTheObjectAndBadDataLeavesTheControlEmpty)
{
    Host source(QWS_PICTURE_PROGID);
    IQwServerProbe* probe = source.Probe();
    ASSERT_NE(probe, nullptr);
    probe->SetColour(RGB(10, 20, 30));
    probe->Release();
    // The returned reference is the test's to release. It is kept until after the drop, since the
    // target builds its object from this data.
    IDataObject* snapshot = C(source)->MakeDragData(SIZEL{}, nullptr);
    ASSERT_NE(snapshot, nullptr);

    Host target(QWS_CHART_PROGID);
    IDropTarget* drop = &C(target)->drop_target_site;
    DWORD effect = 0;
    // A drop needs an enter before it. The last check of this test drops without one and gets
    // E_FAIL.
    ASSERT_EQ(drop->DragEnter(snapshot, MK_CONTROL, POINTL{}, &effect), S_OK);
    ASSERT_EQ(drop->Drop(snapshot, MK_CONTROL, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(target.site.Has("RestoreCursor"));
    EXPECT_TRUE(target.site.Has("ContentsCleared")) << "the chart went first";
    char name[64] = {};
    QWROI_ControlUserClassName(target.control, name, sizeof name);
    EXPECT_STREQ(name, QWS_PICTURE_TYPE);
    IQwServerProbe* dropped = target.Probe();
    ASSERT_NE(dropped, nullptr);
    COLORREF colour = 0;
    dropped->GetColour(&colour);
    dropped->Release();
    // The colour was set on the source before the snapshot was made, so it can only have come
    // along with the data.
    EXPECT_EQ(colour, RGB(10, 20, 30));
    snapshot->Release();

    // text makes no object: the previous object is gone all the same
    FakeData text;
    text.Offer(CF_TEXT, "plain");
    // Entering with text is accepted. Whether the data can make an object is found out at the
    // drop, which by then has already let go of the old one.
    ASSERT_EQ(drop->DragEnter(&text, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(drop->Drop(&text, 0, POINTL{}, &effect), E_FAIL);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    int has = 1;
    QWROI_ControlHasBinary(target.control, &has);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(drop->Drop(&text, 0, POINTL{}, &effect), E_FAIL) << "no drag entered";
}

// A drag with no button held drops at once where the pointer is: on the window found there, which
// is the test's own window once the pointer has arrived (every test program shares the display,
// and another program's window may lie there for a while).
class PointerOver {
public:
    // Remembers where the pointer was, moves it to the middle of the window and waits for it to
    // get there. A constructor cannot stop a test, so the outcome is kept for the caller to
    // assert.
    explicit PointerOver(HWND window)
    {
        GetCursorPos(&saved_);
        RECT box{};
        GetWindowRect(window, &box);
        // For edges at 400 and 500 this gives 450.
        const POINT middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        SetCursorPos(middle.x, middle.y);
        // Two things must hold together: the pointer reports the middle, and the window found
        // there is the wanted one or a child of it. Another window on top would take the drop.
        arrived_ = WaitUntil([&] {
            POINT now{};
            GetCursorPos(&now);
            const HWND found = WindowFromPoint(middle);
            return now.x == middle.x && now.y == middle.y && (found == window || IsChild(window, found));
        });
    }
    // Puts the pointer back at the end of the block, so each drag below has a position of its own.
    ~PointerOver() { SetCursorPos(saved_.x, saved_.y); }
    bool arrived() const { return arrived_; }

private:
    POINT saved_{};
    bool arrived_ = false;
};

TEST_F(DragDrop, ADragOntoAnotherControlMovesTheObjectAndOntoItselfIsRefused)
{
    Host source(QWS_PICTURE_PROGID);
    IQwServerProbe* probe = source.Probe();
    probe->SetColour(RGB(3, 4, 5));
    probe->Release();
    Host target;
    /* low on the screen, where the other test programs' windows (made at the top left) do not lie */
    for (Host* h : {&source, &target}) {
        // The frames go to (400, 600) and (850, 600), keep their size and stay on top of ordinary
        // windows, so each can be hit by the pointer.
        SetWindowPos(h->site.frame, HWND_TOPMOST, h == &source ? 400 : 850, 600, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        UpdateWindow(h->site.frame);
        ASSERT_EQ(QWROI_ControlSetIsDropTarget(h->control, 1), 0);
    }
    {
        PointerOver over(source.site.window);
        ASSERT_TRUE(over.arrived()) << "the pointer over the source";
        // The drag ends over the control it started from, which refuses itself. The result is 0
        // and not an error, and the object is still there.
        EXPECT_EQ(QWROI_ControlDoDragDrop(source.control), 0) << "its own drop is refused";
        int has = 0;
        QWROI_ControlHasBinary(source.control, &has);
        EXPECT_EQ(has, 1);
    }
    {
        PointerOver over(target.site.window);
        ASSERT_TRUE(over.arrived()) << "the pointer over the target";
        // The high word is 4002 and the low word 2, together 262275074. Unlike the failures, a
        // completed drag gives a positive result.
        EXPECT_EQ(QWROI_ControlDoDragDrop(source.control), static_cast<int>((4002u << 16) | 2u));
    }
    int has = 1;
    QWROI_ControlHasBinary(source.control, &has);
    EXPECT_EQ(has, 0) << "moved away";
    // The flag must be down again after the drag, or this control would go on refusing drops from
    // elsewhere.
    EXPECT_EQ(C(source)->dragging_now, 0);
    IQwServerProbe* dropped = target.Probe();
    ASSERT_NE(dropped, nullptr);
    COLORREF colour = 0;
    dropped->GetColour(&colour);
    dropped->Release();
    EXPECT_EQ(colour, RGB(3, 4, 5));
    EXPECT_EQ(QWROI_ControlDoDragDrop(source.control), static_cast<int>(0xEFF7FFFFu)) << "nothing to drag";
    // Both controls stop being drop targets while their windows still exist.
    for (Host* h : {&source, &target})
        QWROI_ControlSetIsDropTarget(h->control, 0);
}

TEST_F(DragDrop, TheDropSourceEndsOnTheButtonAndLetsTheHostSetTheCursor)
{
    Host host(QWS_PICTURE_PROGID);
    IDropSource* source = &C(host)->drop_source;
    // Escape wins even while the button is held. Without it, a released button means drop, and a
    // held one means go on, whatever other keys are down.
    EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON | MK_CONTROL), S_OK);

    struct Case {
        DWORD effect;
        const char* asked;
    };
    // In the first case both move and copy are set and the move cursor is asked for, so move is
    // tested before copy.
    const Case cases[] = {{DROPEFFECT_MOVE | DROPEFFECT_COPY, "SetMoveCursor"},
                          {DROPEFFECT_COPY, "SetCopyCursor"},
                          {DROPEFFECT_LINK, "SetLinkCursor"}};
    for (const Case& c : cases) {
        host.site.log.clear();
        host.site.cursor_answer = 0;
        EXPECT_EQ(source->GiveFeedback(c.effect), DRAGDROP_S_USEDEFAULTCURSORS) << c.asked;
        // Compares the whole log, so exactly one cursor may be asked for. The log is emptied for
        // each case to make that possible.
        EXPECT_EQ(host.site.log, std::vector<std::string>{c.asked});
        host.site.cursor_answer = 1;
        EXPECT_EQ(source->GiveFeedback(c.effect), S_OK) << c.asked << ": the host set its cursor";
    }
    host.site.log.clear();
    // With no effect there is no cursor to ask the host for, and the default one is used.
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_NONE), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_TRUE(host.site.log.empty());
}

TEST_F(DragDrop, TheDragDataOffersTheObjectItsDescriptorAndPictures)
{
    Host host(QWS_PICTURE_PROGID);
    IDataObject* data = C(host)->MakeDragData(SIZEL{}, nullptr);
    ASSERT_NE(data, nullptr);
    const CLIPFORMAT embedded = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Embedded Object"));
    const CLIPFORMAT descriptor = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Object Descriptor"));
    struct Case {
        FORMATETC format;
        HRESULT answer;
    };
    // The first four rows are the formats on offer. The last three each differ in one respect: an
    // aspect, a medium or a format that is not offered.
    const Case cases[] = {
        {{embedded, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE}, S_OK},
        {{descriptor, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, S_OK},
        {{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT}, S_OK},
        {{CF_METAFILEPICT, nullptr, DVASPECT_DOCPRINT, -1, TYMED_MFPICT}, S_OK},
        {{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT}, DV_E_FORMATETC},
        {{embedded, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
    };
    // The question and the delivery are held to the same answer, so the object cannot promise a
    // format it then fails to give.
    for (const Case& c : cases) {
        FORMATETC f = c.format;
        EXPECT_EQ(data->QueryGetData(&f), c.answer) << f.cfFormat << "/" << f.dwAspect;
        STGMEDIUM medium{};
        EXPECT_EQ(data->GetData(&f, &medium), c.answer) << f.cfFormat << "/" << f.dwAspect;
        // A medium is owned by the caller after success. After a refusal there is nothing to
        // release.
        if (c.answer == S_OK)
            ReleaseStgMedium(&medium);
    }

    FORMATETC f{descriptor, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&f, &medium), S_OK);
    const Descriptor d = ReadDescriptor(medium.hGlobal);
    // The empty wide literal joined to the macro makes the whole text wide, to match the string in
    // the descriptor.
    EXPECT_EQ(d.type, L"" QWS_PICTURE_TYPE);
    EXPECT_EQ(d.source, L"Quillenworks");
    ReleaseStgMedium(&medium);

    // the embedded object is a storage the class loads from
    f = FORMATETC{embedded, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
    ASSERT_EQ(data->GetData(&f, &medium), S_OK);
    ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_ISTORAGE));
    CLSID stored{};
    EXPECT_EQ(ReadClassStg(medium.pstg, &stored), S_OK);
    EXPECT_TRUE(IsEqualCLSID(stored, CLSID_QwsPicture));
    ReleaseStgMedium(&medium);

    IEnumFORMATETC* walk = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &walk), S_OK);
    // Room for eight where four are expected, so an extra format would show in the count and not
    // be cut off. Four is also the number of accepted rows above.
    FORMATETC all[8];
    ULONG fetched = 0;
    walk->Next(8, all, &fetched);
    walk->Release();
    EXPECT_EQ(fetched, 4u);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &walk), E_NOTIMPL);
    DWORD connection = 0;
    EXPECT_EQ(data->DAdvise(&f, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->SetData(&f, &medium, FALSE), E_NOTIMPL);
    data->Release();
}

TEST_F(DragDrop, TextOnTheClipboardCanBeNeitherPastedNorLinked)
{
    Host host(QWS_PICTURE_PROGID);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Six bytes: the five letters and the terminating zero that CF_TEXT requires.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    memcpy(GlobalLock(text), "plain", 6);
    GlobalUnlock(text);
    // From here the memory belongs to the clipboard, so the test must not free it.
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    constexpr int kCannotPaste = static_cast<int>(0xF03FFFFFu);  // -4033, nothing there
    EXPECT_EQ(QWROI_ControlClipboardPasteLink(host.control), kCannotPaste);
    // The control holds a picture throughout, so these calls also show that a refused paste costs
    // the user nothing, unlike a failed drop.
    EXPECT_EQ(QWROI_ControlClipboardPaste(host.control), kCannotPaste);
    // a paste that cannot be made is answered before the control is cleared: the object stays
    int has = 0;
    QWROI_ControlHasBinary(host.control, &has);
    EXPECT_EQ(has, 1);
    // nothing the Paste Special dialog could offer: no dialog
    HWND owner = host.site.frame;
    EXPECT_EQ(QWROI_ControlClipboardPasteSpecial(host.control, &owner), kCannotPaste);
    // Leaves the clipboard empty, so the text does not reach the tests that follow.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(DragDrop, AnActiveXControlKeepsItsStateInThePropertySetStream)
{
    Host first(QWS_CONTROL_PROGID);
    IQwServerProbe* probe = first.Probe();
    ASSERT_NE(probe, nullptr);
    probe->SetColour(RGB(7, 8, 9));
    probe->Release();
    IStorage* storage = nullptr;
    // No name is given, so the system picks a temporary file, which goes away with the last
    // release of the storage.
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                               0, &storage),
              S_OK);
    ASSERT_EQ(C(first)->SaveControlState(nullptr, storage), 0);
    // Saving twice into one storage must succeed, so an existing stream of that name is no
    // obstacle.
    EXPECT_EQ(C(first)->SaveControlState(nullptr, storage), 0) << "the stream is replaced";
    EXPECT_NE(first.ServerLog().find("SaveState\n"), std::string::npos);
    IStream* stream = nullptr;
    ASSERT_EQ(storage->OpenStream(L"QWOCXSTREAM", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    // The first four bytes of the stream are the colour itself, which lets the test read it
    // without a second control.
    COLORREF written = 0;
    ULONG read = 0;
    stream->Read(&written, sizeof written, &read);
    // The stream was opened for exclusive use, so it has to be closed before the second control
    // can open it.
    stream->Release();
    EXPECT_EQ(written, RGB(7, 8, 9));

    Host second(QWS_CONTROL_PROGID);
    EXPECT_EQ(C(second)->LoadControlState(nullptr, storage), 0);
    probe = second.Probe();
    COLORREF colour = 0;
    probe->GetColour(&colour);
    probe->Release();
    EXPECT_EQ(colour, RGB(7, 8, 9));

    // a plain object has no property set to write
    Host picture(QWS_PICTURE_PROGID);
    // The storage already contains a stream from the ActiveX control, yet the answer is the error:
    // what counts is the object held, not the storage.
    EXPECT_EQ(C(picture)->SaveControlState(nullptr, storage), -6213);
    storage->Release();
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

TEST_F(DragDrop, APasteSpecialChoiceMakesTheObjectAndLetsGoOfItsSourceAndPicture)
{
    Host source(QWS_PICTURE_PROGID);
    FakeData held;  // stands for the clipboard's data object in the failing case
    held.Offer(CF_TEXT, "plain");
    Host target;
    OLEUIPASTESPECIALA choice{};
    choice.lpSrcDataObj = &held;
    // Adds the count that the call is to use up. From 2 it falls back to 1, the test's own, even
    // though the paste fails.
    held.AddRef();
    EXPECT_EQ(C(target)->ApplyPasteSpecial(&choice), -6116) << "text makes no object";
    EXPECT_EQ(held.count, 1) << "the source was released";
    EXPECT_EQ(choice.lpSrcDataObj, nullptr);

    // The only reference goes into the record, and the call releases it on success as it did on
    // failure. The target is the same control that has just failed, so a refusal does not block a
    // later paste.
    choice.lpSrcDataObj = C(source)->MakeDragData(SIZEL{}, nullptr);
    ASSERT_NE(choice.lpSrcDataObj, nullptr);
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 0, 0, 4, 4);
    // The picture is a moveable block holding a METAFILEPICT, which in turn names a metafile. It
    // is unlocked before the call, which takes it over and frees it.
    choice.hMetaPict = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(choice.hMetaPict));
    picture->mm = MM_ANISOTROPIC;
    picture->hMF = CloseMetaFile(dc);
    GlobalUnlock(choice.hMetaPict);
    ASSERT_EQ(C(target)->ApplyPasteSpecial(&choice), 0);
    EXPECT_EQ(choice.hMetaPict, nullptr) << "the icon picture is freed";
    EXPECT_EQ(choice.lpSrcDataObj, nullptr);
    char name[64] = {};
    QWROI_ControlUserClassName(target.control, name, sizeof name);
    EXPECT_STREQ(name, QWS_PICTURE_TYPE);
}

}  // namespace
}  // namespace qwt
