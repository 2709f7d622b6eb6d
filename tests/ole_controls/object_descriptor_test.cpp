// Object descriptors: the block's layout, the user type of a class, the descriptor of a linked
// object and of transferred data that has none of its own, and the switch to icon display.
#include <gtest/gtest.h>

#include "ole/object_descriptor.h"
#include "tests/ole_controls/fake_data.h"
#include "tests/ole_controls/host.h"

namespace qwt {
namespace {

using ObjectDescriptors = OleControlTest;

// Must not be registered on the machine running the tests: the "Unknown Type" results depend on
// the lookup finding nothing.
const CLSID kUnregistered = {0x0BADF00D, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// The numeric arguments differ from one another, so two swapped fields in the block would be
// noticed.
TEST_F(ObjectDescriptors, TheBlockHoldsItsHeadThenBothTexts)
{
    HGLOBAL block = qw::ole::BuildObjectDescriptor(CLSID_QwsChart, DVASPECT_CONTENT, SIZEL{300, 200}, POINTL{4, 5},
                                                   OLEMISC_RECOMPOSEONRESIZE, L"Chart", L"Orders");
    ASSERT_NE(block, nullptr);
    const Descriptor d = ReadDescriptor(block);
    // 52 + "Chart\0" (12 bytes) + "Orders\0" (14 bytes)
    EXPECT_EQ(d.size, 78u);
    // The allocation is as large as the size written in the head, with no slack behind the texts.
    EXPECT_EQ(GlobalSize(block), 78u);
    EXPECT_TRUE(IsEqualCLSID(d.clsid, CLSID_QwsChart));
    EXPECT_EQ(d.aspect, static_cast<DWORD>(DVASPECT_CONTENT));
    EXPECT_EQ(d.extent.cx, 300);
    EXPECT_EQ(d.extent.cy, 200);
    EXPECT_EQ(d.point.x, 4);
    EXPECT_EQ(d.point.y, 5);
    EXPECT_EQ(d.status, static_cast<DWORD>(OLEMISC_RECOMPOSEONRESIZE));
    // Offsets count in bytes from the start of the block: the type follows the 52-byte head, and
    // the source follows the type's 12 bytes, 52 + 12 = 64.
    EXPECT_EQ(d.type_offset, 52u);
    EXPECT_EQ(d.source_offset, 64u);
    EXPECT_EQ(d.type, L"Chart");
    EXPECT_EQ(d.source, L"Orders");
    // Looks at how the block was allocated, which its contents cannot show.
    EXPECT_NE(GlobalFlags(block) & GMEM_DDESHARE, 0u);
    // The block belongs to the caller, who frees it.
    GlobalFree(block);

    // without a source the type stands in for it
    block = qw::ole::BuildObjectDescriptor(CLSID_NULL, DVASPECT_ICON, SIZEL{}, POINTL{}, 0, L"Chart", nullptr);
    const Descriptor alone = ReadDescriptor(block);
    // 52 + 12 + 12 = 76: the type is written a second time as the source, instead of both offsets
    // sharing one text.
    EXPECT_EQ(alone.size, 76u);
    EXPECT_EQ(alone.source, L"Chart");
    GlobalFree(block);
}

// The buffers start with other text, so a call that wrote nothing would be caught. The size counts
// characters including the terminator.
TEST_F(ObjectDescriptors, TheUserTypeOfAClassComesFromTheRegistry)
{
    wchar_t name[64] = L"x";
    qw::ole::UserTypeOfClass(CLSID_QwsPicture, name, 64, nullptr);
    // The empty wide literal in front turns the narrow literal of the macro into a wide one when
    // the two are joined.
    EXPECT_STREQ(name, L"" QWS_PICTURE_TYPE);
    qw::ole::UserTypeOfClass(kUnregistered, name, 64, nullptr);
    EXPECT_STREQ(name, L"Unknown Type");
    wchar_t small[5] = L"abcd";
    qw::ole::UserTypeOfClass(kUnregistered, small, 5, nullptr);
    // Five characters hold four of "Unknown Type" and the terminator: the text is cut, not
    // refused.
    EXPECT_STREQ(small, L"Unkn");
}

// For a link the descriptor is drawn from the link itself: the type gets the prefix "Linked " and
// the link's display name replaces the source passed in. For an embedded object the caller's
// source stands.
TEST_F(ObjectDescriptors, ALinkedObjectIsNamedLinkedAndTakesTheLinksSource)
{
    Host host(QWS_LINK_PROGID);
    IOleLink* link = host.Object<IOleLink>(IID_IOleLink);
    ASSERT_NE(link, nullptr);
    // The source must be set before the descriptor is built, since it is read from the link at
    // that moment.
    ASSERT_EQ(link->SetSourceDisplayName(L"C:\\sales.qw"), S_OK);
    link->Release();
    IOleObject* object = host.Object<IOleObject>(IID_IOleObject);
    // "given" must not appear in the result. The null extent leaves the size to be taken from the
    // object.
    HGLOBAL block = qw::ole::ObjectDescriptorOf(object, L"given", DVASPECT_CONTENT, POINTL{1, 2}, nullptr);
    ASSERT_NE(block, nullptr);
    const Descriptor d = ReadDescriptor(block);
    EXPECT_EQ(d.type, L"Linked " QWS_LINK_TYPE);
    EXPECT_EQ(d.source, L"C:\\sales.qw");
    EXPECT_TRUE(IsEqualCLSID(d.clsid, CLSID_QwsLink));
    // 2540 units of a hundredth of a millimetre are 25.4 mm, one inch.
    EXPECT_EQ(d.extent.cx, 2540);  // the view's extent
    EXPECT_EQ(d.point.y, 2);
    GlobalFree(block);

    // an embedded object keeps its own type and the given source
    Host picture(QWS_PICTURE_PROGID);
    IOleObject* embedded = picture.Object<IOleObject>(IID_IOleObject);
    const SIZEL given{10, 20};
    // With an extent passed in, that one is used and not the object's own.
    block = qw::ole::ObjectDescriptorOf(embedded, L"Orders", DVASPECT_CONTENT, POINTL{}, &given);
    const Descriptor e = ReadDescriptor(block);
    EXPECT_EQ(e.type, L"" QWS_PICTURE_TYPE);
    EXPECT_EQ(e.source, L"Orders");
    EXPECT_EQ(e.extent.cy, 20);
    GlobalFree(block);
    embedded->Release();
    object->Release();
}

// Each block offers a single format, so the format reported in used tells which fallback produced
// the descriptor. The last case offers nothing usable and gets no descriptor.
TEST_F(ObjectDescriptors, DataWithoutADescriptorGetsOneFromItsOwnerLinkOrFileName)
{
    STGMEDIUM medium{};
    CLIPFORMAT used = 0;
    {
        FakeData owner_link;
        // Three strings in a row, each with its terminator: class, file, item. The last terminator
        // is the one the compiler adds, and sizeof counts it.
        static const char texts[] = QWS_PICTURE_PROGID "\0C:\\doc.qw\0R1C1";
        // The length is passed explicitly because a string built from the pointer alone would end
        // at the first embedded null, after the class name.
        owner_link.Offer("OwnerLink", std::string(texts, sizeof texts));
        HGLOBAL block = qw::ole::DataObjectDescriptor(&owner_link, &medium, &used);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(used, RegisterClipboardFormatA("OwnerLink"));
        const Descriptor d = ReadDescriptor(block);
        EXPECT_TRUE(IsEqualCLSID(d.clsid, CLSID_QwsPicture));
        EXPECT_EQ(d.type, L"" QWS_PICTURE_TYPE);
        // The source text joins the user type, the file and the item with single spaces.
        EXPECT_EQ(d.source, L"" QWS_PICTURE_TYPE L" C:\\doc.qw R1C1");
        GlobalFree(block);
        EXPECT_EQ(owner_link.count, 1);
    }
    {
        // a file no class claims is a package
        char folder[MAX_PATH], name[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        // With 0 as its number the function also creates the file, so it exists while the
        // descriptor is made. Afterwards only its name is needed, and the file is deleted before
        // the checks so that a failing one leaves nothing behind.
        GetTempFileNameA(folder, "QWD", 0, name);
        FakeData file_name;
        file_name.Offer("FileName", name);
        HGLOBAL block = qw::ole::DataObjectDescriptor(&file_name, &medium, &used);
        DeleteFileA(name);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(used, RegisterClipboardFormatA("FileName"));
        const Descriptor d = ReadDescriptor(block);
        CLSID package{};
        // The class is looked up by its ProgID, so this check needs "Package" to be registered on
        // the machine.
        ASSERT_EQ(CLSIDFromProgID(L"Package", &package), S_OK);
        EXPECT_TRUE(IsEqualCLSID(d.clsid, package));
        wchar_t wide[MAX_PATH];
        // The name was offered in ANSI and the descriptor holds wide text, so the expected value
        // is converted with the same code page.
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
        EXPECT_EQ(d.source, wide);
        GlobalFree(block);
    }
    FakeData text;
    text.Offer(CF_TEXT, "plain");
    EXPECT_EQ(qw::ole::DataObjectDescriptor(&text, &medium, &used), nullptr);
    // used still held the FileName format from the block above, so 0 shows that a failed call
    // clears it.
    EXPECT_EQ(used, 0);
}

// Runs against a real OLE data cache. The aspect is passed by pointer and changed by the call, so
// the second switch starts from the icon aspect that the first one left.
TEST_F(ObjectDescriptors, SwitchingToAnIconStoresThePictureAndToContentAsksForAnUpdate)
{
    IUnknown* cache = nullptr;
    ASSERT_EQ(CreateDataCache(nullptr, CLSID_NULL, IID_IUnknown, reinterpret_cast<void**>(&cache)), S_OK);
    // Without a file name the metafile is recorded in memory.
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 0, 0, 10, 10);
    HGLOBAL icon = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(icon));
    picture->mm = MM_ANISOTROPIC;
    picture->xExt = picture->yExt = 10;
    // Closing ends the recording and the device context with it; from here on only the metafile
    // handle counts.
    picture->hMF = CloseMetaFile(dc);
    GlobalUnlock(icon);

    DWORD aspect = DVASPECT_CONTENT;
    BOOL update = FALSE;
    ASSERT_EQ(qw::ole::SwitchDisplayAspect(cache, &aspect, DVASPECT_ICON, icon, FALSE, FALSE, nullptr, &update),
              S_OK);
    EXPECT_EQ(aspect, static_cast<DWORD>(DVASPECT_ICON));
    // The icon picture was supplied, so the caller has nothing left to fetch from the object.
    EXPECT_FALSE(update);
    IDataObject* data = nullptr;
    ASSERT_EQ(cache->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
    // The cache keeps presentations by aspect, so the request has to name the icon aspect to find
    // the picture just stored.
    FORMATETC f{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
    STGMEDIUM got{};
    EXPECT_EQ(data->GetData(&f, &got), S_OK) << "the icon is in the cache";
    ReleaseStgMedium(&got);
    data->Release();

    ASSERT_EQ(
        qw::ole::SwitchDisplayAspect(cache, &aspect, DVASPECT_CONTENT, nullptr, FALSE, FALSE, nullptr, &update),
        S_OK);
    EXPECT_EQ(aspect, static_cast<DWORD>(DVASPECT_CONTENT));
    // No picture came with the switch back to content, so the caller is told to update the object.
    EXPECT_TRUE(update);
    cache->Release();
    // the cache took no ownership of the picture
    picture = static_cast<METAFILEPICT*>(GlobalLock(icon));
    // Freeing the block does not free the metafile it refers to, so the metafile goes first, while
    // the block is still locked and its handle readable.
    EXPECT_TRUE(DeleteMetaFile(picture->hMF));
    GlobalUnlock(icon);
    GlobalFree(icon);

    // An object without a cache interface is refused with E_INVALIDARG, here also with no update
    // flag to write to.
    FakeData no_cache;
    EXPECT_EQ(
        qw::ole::SwitchDisplayAspect(&no_cache, &aspect, DVASPECT_ICON, nullptr, FALSE, FALSE, nullptr, nullptr),
        E_INVALIDARG);
}

}  // namespace
}  // namespace qwt
