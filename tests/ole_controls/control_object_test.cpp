// The OLE control object through its exports: creation and the site's reference, a pointer that
// names no control, an object taken in (host names, flags, names) and let go, the contents as a
// compound-file image, and drawing.
#include <gtest/gtest.h>

#include <string.h>

#include <thread>

#include "tests/ole_controls/host.h"

namespace qwt {
namespace {

// As a signed value the high word 0xF058 is -4008 and the low word 0xFFF7 is -9. The tests compare
// whole packed results, so both halves have to match.
constexpr int kNullPacked = static_cast<int>(0xF058FFF7u);
// Same high word, -4008, but the low word is 0xFFFF, that is -1. This tells the three entries
// checked against it apart from those that answer with -9.
constexpr int kNullPackedNothing = static_cast<int>(0xF058FFFFu);

using ControlObject = OleControlTest;

// The site's count shows who owns what: it stands at 1 once the control exists, rises while a
// caller holds the pointer it asked for, and is back at 0 after the destroy. The site lives on the
// stack, so the control must have let go before the test returns.
TEST_F(ControlObject, CreationHoldsTheSiteUntilTheLastReference)
{
    RecordingSite site;
    QWROIINITINFO info{};
    info.site = &site;
    void* control = nullptr;
    ASSERT_EQ(QWROI_ControlCreate(&info, &control), 0);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(site.references(), 1);
    IROIControlSite* got = nullptr;
    EXPECT_EQ(QWROI_ControlGetIROIControlSite(control, &got), 0);
    EXPECT_EQ(got, &site);
    // The getter hands out a counted reference. Without this release the count would still be 1
    // after the destroy, and the check for 0 below would fail.
    got->Release();
    int display = -1;
    EXPECT_EQ(QWROI_ControlGetDisplayType(control, &display), 0);
    EXPECT_EQ(display, 1);  // as content until told otherwise
    // Destroying does not clear the caller's variable, so the same stale address can be passed a
    // second time below to see it refused.
    EXPECT_EQ(QWROI_ControlDestroy(control), 0);
    EXPECT_EQ(site.references(), 0);
    // the pointer names nothing any more
    EXPECT_EQ(QWROI_ControlDestroy(control), kNullPacked);
}

// The refusals come in several shapes: packed codes, a plain 0 from the entries that answer yes or
// no, and the named QWROI codes. A caller has to know which family an entry belongs to before
// testing its result.
TEST_F(ControlObject, APointerThatNamesNoControlIsRefusedByEveryEntry)
{
    // The address of a local int is neither null nor a control, so it exercises the lookup itself
    // and not just a null check.
    int token = 0;
    void* bogus = &token;
    // Starts at 5 so that the 0 expected after the GetIsOCX call proves the entry wrote to it even
    // though it failed.
    int out = 5;
    RECT r{};
    QWROIACTIVATION a{};
    // packed wrappers
    EXPECT_EQ(QWROI_ControlActivate(bogus, &a), kNullPacked);
    // A null pointer gets the same packed code here as the address of the local int does
    // elsewhere.
    EXPECT_EQ(QWROI_ControlClear(nullptr), kNullPacked);
    EXPECT_EQ(QWROI_ControlSetDisplayType(bogus, 0), kNullPacked);
    EXPECT_EQ(QWROI_ControlGetIsOCX(bogus, &out), kNullPacked);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(QWROI_ControlInPlaceDeactivate(bogus), kNullPacked);
    EXPECT_EQ(QWROI_ControlInPlaceResizeBorder(bogus, 1, &r), kNullPacked);
    EXPECT_EQ(QWROI_ControlCanPaste(bogus, &out), kNullPacked);
    // the three whose "nothing there" answer stands for a null control
    EXPECT_EQ(QWROI_ControlSelect(bogus, &out), kNullPackedNothing);
    EXPECT_EQ(QWROI_ControlSave(bogus), kNullPackedNothing);
    EXPECT_EQ(QWROI_ControlSaveSameStorage(bogus, 0), kNullPackedNothing);
    // raw entries
    EXPECT_EQ(QWROI_ControlPointInIPWindow(bogus, 1, 2), 0);
    EXPECT_EQ(QWROI_ControlTranslateAccelerator(bogus, nullptr), 0);
    EXPECT_EQ(QWROI_ControlAttributeChanged(bogus, 17), 0);
    EXPECT_EQ(QWROI_ControlSetNotify(bogus, nullptr, nullptr), QWROI_NO_CONTROL);
    EXPECT_EQ(QWROI_ControlHasBinary(bogus, &out), QWROI_NO_CONTROL);
    // With both arguments unusable the missing output wins: the answer is QWROI_NO_BLOB and not
    // QWROI_NO_CONTROL, so the output pointer is judged before the control.
    EXPECT_EQ(QWROI_ControlHasBinary(bogus, nullptr), QWROI_NO_BLOB);
    QWROIBINARY binary{};
    // A null control is refused here, yet two lines further down a pointer that names no control
    // succeeds with the same zeroed record. The three calls together fix the order of the checks.
    EXPECT_EQ(QWROI_ControlFreeBinary(nullptr, &binary), QWROI_NO_CONTROL);
    EXPECT_EQ(QWROI_ControlFreeBinary(bogus, nullptr), QWROI_NO_BLOB);
    EXPECT_EQ(QWROI_ControlFreeBinary(bogus, &binary), 0);  // nothing held: nothing to free
}

// The record belongs to a thread, so the test needs a fresh one that nobody has called QWROI_Init
// on. Create, destroy and QWROI_Term all run inside it, with the control gone before the thread's
// record is ended.
TEST_F(ControlObject, AThreadWithoutItsOleRecordGetsOneFromTheFirstCreate)
{
    // Both start at -1, a value that success never gives. They are filled in the thread and
    // checked after the join, when no other thread can still be writing them.
    int created = -1, destroyed = -1;
    std::thread([&] {
        RecordingSite site;
        QWROIINITINFO info{};
        info.site = &site;
        void* control = nullptr;
        created = QWROI_ControlCreate(&info, &control);
        destroyed = QWROI_ControlDestroy(control);
        QWROI_Term();
    }).join();
    EXPECT_EQ(created, 0);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(ControlObject, AnInsertedObjectGetsTheHostNamesAndIsLetGoByClear)
{
    Host host(QWS_PICTURE_PROGID);
    EXPECT_NE(host.ServerLog().find("SetHostNames Orders|Chart 1\n"), std::string::npos) << host.ServerLog();
    EXPECT_TRUE(host.site.Has("ContentsChanged"));
    // Each flag starts at the opposite of the expected answer (0 where 1 is expected, 1 where 0
    // is), so an entry that succeeds without writing would be caught.
    int has = 0, ocx = 1;
    EXPECT_EQ(QWROI_ControlHasBinary(host.control, &has), 0);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(QWROI_ControlGetIsOCX(host.control, &ocx), 0);
    EXPECT_EQ(ocx, 0);
    char name[64] = {};
    EXPECT_EQ(QWROI_ControlUserClassName(host.control, name, sizeof name), 0);
    EXPECT_STREQ(name, QWS_PICTURE_TYPE);

    // Changing the name while an object is held passes the new pair on at once: the server's log
    // gains a second SetHostNames line with the document part changed and the application part
    // kept.
    EXPECT_EQ(QWROI_ControlSetDisplayName(host.control, "Chart 2"), 0);
    EXPECT_NE(host.ServerLog().find("SetHostNames Orders|Chart 2\n"), std::string::npos);

    // The probe is fetched before the clear because afterwards the control has no object to reach
    // it through. The reference held here lets the log still be read once the control has let go.
    IQwServerProbe* probe = host.Probe();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(QWROI_ControlClear(host.control), 0);
    char text[2048] = {};
    probe->Log(text, sizeof text);
    probe->Release();
    EXPECT_NE(std::string(text).find("Close\n"), std::string::npos) << text;  // closed without saving
    EXPECT_TRUE(host.site.Has("ContentsCleared"));
    EXPECT_EQ(QWROI_ControlHasBinary(host.control, &has), 0);
    EXPECT_EQ(has, 0);
    // nothing held: the operations that need an object say so
    EXPECT_EQ(QWROI_ControlUserClassName(host.control, name, sizeof name), E_FAIL);
    // Starts as a non-null dummy so the null expected below proves that the failing call resets
    // the output. The dummy must never be used or released.
    IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
    // This entry answers with the bare number -4105, not with a packed pair as the list box and
    // syntax entries do for an empty control.
    EXPECT_EQ(QWROI_ControlGetIUnknown(host.control, &unknown), -4105);
    EXPECT_EQ(unknown, nullptr);
}

TEST_F(ControlObject, AnUnknownClassInsertsNothing)
{
    Host host;
    // The high word 0xEFFB is -4101 and the low word 0xFFFF is -1.
    EXPECT_EQ(host.Insert("No.Such.Class"), static_cast<int>(0xEFFBFFFFu));  // -4101, nothing there
    QWROIINSERTCLASS unterminated;
    // Every byte becomes 'A', so the record holds no terminating zero anywhere. The entry has to
    // stop at the end of the record by itself, and then treats the name like any class it cannot
    // find.
    memset(&unterminated, 'A', sizeof unterminated);
    EXPECT_EQ(QWROI_ControlInsertClass(host.control, &unterminated), static_cast<int>(0xEFFBFFFFu));
    int has = 1;
    QWROI_ControlHasBinary(host.control, &has);
    EXPECT_EQ(has, 0);
}

// The colour is the payload: it is set after insertion, saved into the image, carried in a blob
// and read back from a second control, so a match cannot come from a freshly made object.
TEST_F(ControlObject, TheObjectTravelsAsACompoundFileImage)
{
    Host source(QWS_PICTURE_PROGID);
    IQwServerProbe* probe = source.Probe();
    ASSERT_NE(probe, nullptr);
    probe->SetColour(RGB(12, 34, 56));
    probe->Release();
    QWROIBINARY image{};
    ASSERT_EQ(QWROI_ControlGetBinary(source.control, &image), 0);
    ASSERT_NE(image.data, nullptr);
    // A compound file starts with a header of 512 bytes, so a real image has to be larger than
    // that.
    ASSERT_GT(image.size, 512u);
    EXPECT_EQ(memcmp(image.data, "\xD0\xCF\x11\xE0", 4), 0);  // a compound file

    // The blob is a 4-byte length followed by the image bytes. An image of 3072 bytes, for
    // example, gives a blob of 3076 bytes with 3072 in the first four.
    std::string blob(4, '\0');
    const int32_t n = static_cast<int32_t>(image.size);
    memcpy(&blob[0], &n, 4);
    blob.append(static_cast<const char*>(image.data), image.size);
    // The blob owns its own copy by now, so the image can be freed before it is loaded. Freeing
    // also resets the record, which is why its memory handle is null afterwards.
    EXPECT_EQ(QWROI_ControlFreeBinary(source.control, &image), 0);
    EXPECT_EQ(image.memory, nullptr);

    Host copy;
    EXPECT_EQ(QWROI_ControlSetBinary(copy.control, blob.data()), 0);
    EXPECT_NE(copy.ServerLog().find("Load\n"), std::string::npos);
    IQwServerProbe* loaded = copy.Probe();
    ASSERT_NE(loaded, nullptr);
    COLORREF colour = 0;
    loaded->GetColour(&colour);
    loaded->Release();
    EXPECT_EQ(colour, RGB(12, 34, 56));

    // a blob that is no compound file loads nothing and leaves the control empty
    const char bad[] = "\x08\x00\x00\x00notafile";
    // The length says 8 and "notafile" has 8 characters, so the prefix is right and only the
    // content is wrong. The control still holds the loaded picture at this point, so the 0 read
    // below also shows that a failed load drops the previous object.
    EXPECT_NE(QWROI_ControlSetBinary(copy.control, bad), 0);
    int has = 1;
    QWROI_ControlHasBinary(copy.control, &has);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(QWROI_ControlSetBinary(copy.control, nullptr), QWROI_NO_BLOB);
}

// Draws into the caller's device context and reads one pixel back from it. The rectangle and the
// pixel are given apart, so a caller can look outside the drawn area as well. A failed draw is
// reported, but the pixel is still returned.
COLORREF PixelAfterShow(Host& host, HDC dc, RECT rect, int x, int y)
{
    QWROI_DRAW_RECORD record{dc, rect, nullptr, nullptr};
    EXPECT_EQ(QWROI_ControlShow(host.control, &record), 0);
    return GetPixel(dc, x, y);
}

TEST_F(ControlObject, TheScreenIsDrawnFromTheCachedPicture)
{
    Host host(QWS_PICTURE_PROGID, 1);  // in design mode the picture of any object is cached
    IQwServerProbe* probe = host.Probe();
    ASSERT_NE(probe, nullptr);
    probe->SetColour(RGB(255, 0, 0));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context because a new memory context holds a 1 by 1
    // monochrome bitmap, and one made compatible with that would have no colours to compare.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 40);
    ReleaseDC(nullptr, screen);
    // The former bitmap is kept so it can be put back at the end: a bitmap cannot be deleted while
    // it is selected into a context.
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    // The rectangle covers columns 5 to 24 and rows 5 to 14, since right and bottom are exclusive.
    // Pixel (5, 5) is its first corner, and (30, 5) lies to the right of it.
    EXPECT_EQ(PixelAfterShow(host, dc, RECT{5, 5, 25, 15}, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 30, 5), RGB(255, 255, 255));  // nothing outside the rectangle
    // the picture stays until the view changes: a new colour is not seen before
    probe->SetColour(RGB(0, 0, 255));
    EXPECT_EQ(PixelAfterShow(host, dc, RECT{5, 5, 25, 15}, 6, 6), RGB(255, 0, 0));
    // The server reports the change, the control asks the site to repaint, and the next draw takes
    // a new picture. Only after this step does blue replace red.
    probe->RaiseViewChange();
    EXPECT_TRUE(host.site.Has("Invalidate"));
    EXPECT_EQ(PixelAfterShow(host, dc, RECT{5, 5, 25, 15}, 6, 6), RGB(0, 0, 255));
    // an empty rectangle draws nothing
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The background was painted white again first, so white at (5, 5) means that nothing was
    // drawn over it.
    EXPECT_EQ(PixelAfterShow(host, dc, RECT{5, 5, 5, 5}, 5, 5), RGB(255, 255, 255));
    probe->Release();
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(ControlObject, AMetafileReceivesTheObjectsOwnDrawing)
{
    Host host(QWS_PICTURE_PROGID);
    IQwServerProbe* probe = host.Probe();
    ASSERT_NE(probe, nullptr);
    probe->SetColour(RGB(0, 128, 0));
    probe->Release();
    // With no file name the metafile is recorded in memory. The context only collects calls, so no
    // pixel can be read from it: it is closed into a handle and played onto a bitmap before the
    // colours are checked.
    HDC recording = CreateMetaFileA(nullptr);
    ASSERT_EQ(GetDeviceCaps(recording, TECHNOLOGY), DT_METAFILE);
    QWROI_DRAW_RECORD record{recording, RECT{0, 0, 20, 20}, nullptr, nullptr};
    EXPECT_EQ(QWROI_ControlShow(host.control, &record), 0);
    HMETAFILE metafile = CloseMetaFile(recording);
    ASSERT_NE(metafile, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 30, 30);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 30, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayMetaFile(dc, metafile);
    // the first row and column are there too: no cached picture was copied
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 128, 0));
    // Right and bottom of the rectangle are 20 and exclusive, so (19, 19) is the last pixel the
    // object should fill.
    EXPECT_EQ(GetPixel(dc, 19, 19), RGB(0, 128, 0));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteMetaFile(metafile);
}

TEST_F(ControlObject, TypeInformationNeedsAnObjectWithARegisteredLibrary)
{
    Host empty;
    // Created without WS_VISIBLE, so it is never shown. It merely gives the entry a real list box
    // to fill and the test one to count.
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    QWROI_LISTBOX_INFO record{list, 0, 0};
    EXPECT_EQ(QWROI_ControlListBox(empty.control, &record), static_cast<int>(0xEFF7FFFFu));  // -4105
    // The second argument is null as well, yet the answer is about the missing object, the same
    // code as from the list box entry.
    EXPECT_EQ(QWROI_ControlEnumSyntax(empty.control, nullptr), static_cast<int>(0xEFF7FFFFu));
    Host host(QWS_PICTURE_PROGID);
    // the stand-in registers no type library: nothing is listed
    EXPECT_EQ(QWROI_ControlListBox(host.control, &record), static_cast<int>(0xEFCAFFF7u));  // -4150
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    DestroyWindow(list);
}

TEST_F(ControlObject, DisplayTypeChangesOnlyWhenItDiffers)
{
    Host host(QWS_PICTURE_PROGID);
    // Insertion has already written to the log. Emptying it leaves just what the two calls below
    // cause.
    host.site.log.clear();
    EXPECT_EQ(QWROI_ControlSetDisplayType(host.control, 1), 0);
    EXPECT_FALSE(host.site.Has("Invalidate"));
    // The type was 1, as for any new control, so setting 1 changed nothing and was silent. Going
    // from 1 to 0 is a real change and asks for exactly one repaint.
    EXPECT_EQ(QWROI_ControlSetDisplayType(host.control, 0), 0);
    EXPECT_EQ(host.site.Count("Invalidate"), 1);
    int type = -1;
    QWROI_ControlGetDisplayType(host.control, &type);
    EXPECT_EQ(type, 0);
}

// No object is inserted, so both settings belong to the control itself. The outputs start at -1,
// which neither setting uses here.
TEST_F(ControlObject, ContentsAllowedAndLinkOptionsAreKeptAsTheyAreSet)
{
    Host host;
    EXPECT_EQ(QWROI_ControlSetContentsAllowed(host.control, 2), 0);
    EXPECT_EQ(QWROI_ControlSetLinkUpdateOptions(host.control, 1), 0);
    int contents = -1, link = -1;
    QWROI_ControlGetContentsAllowed(host.control, &contents);
    QWROI_ControlGetLinkUpdateOptions(host.control, &link);
    EXPECT_EQ(contents, 2);
    EXPECT_EQ(link, 1);
}

} // namespace
} // namespace qwt
