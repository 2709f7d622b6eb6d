// The pictures a new control loads from its picture names: the image lists of picture list boxes,
// drop-down picture list boxes, list views and tree views read back (counts, sizes, the colour of
// each image), a name that loads as nothing shown as "NotFound!" in its place, the item height
// raised to the pictures, the tree view's state list with its first picture twice, and the list
// and tree views' colours and indent. Run on the platform's list and tree views and on our own.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/dib_canvas.h"
#include "tests/windows/field_object.h"
#include "tests/windows/fixture.h"
#include "windows/hooks.h"

namespace {

using windowstest::FieldObject;
using windowstest::RuntimeSession;
using windowstest::TestWindow;

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

class InitialPictures : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        FN_LAYER_HOOKS mine = fn_layer_hooks();
        mine.convert_units = doubled_units;
        saved_hooks = fn_exchange_layer_hooks(mine);
        qw::controls::force_own_implementations(GetParam());
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        // "NotFound!" is a resource of the built runtime library.
        runtime = LoadLibraryExA("qwcore.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(runtime, nullptr);
        own_instance = rt.rec->runtime_instance;
        rt.rec->runtime_instance = runtime;
        red = write("red.bmp", 4, 4, kRed);
        green = write("green.bmp", 6, 6, kGreen);
        blue = write("blue.bmp", 8, 8, kBlue);
    }
    void TearDown() override
    {
        for (CTLDATA* r : records) {
            if (r->hwnd)
                DestroyWindow(r->hwnd);
            FN_CtlFree(rt.s, r);
            delete r;
        }
        EXPECT_EQ(qw::windows::shared_resource_count(rt.s), 0) << "every picture released";
        rt.rec->runtime_instance = own_instance;
        FreeLibrary(runtime);
        QWC_UnregisterAllClasses();
        qw::controls::force_own_implementations(false);
        for (const std::string& f : files)
            DeleteFileA(f.c_str());
        fn_exchange_layer_hooks(saved_hooks);
    }
    // Two pixels to the unit, so that a conversion the wrong way shows.
    static long doubled_units(long value, long mode) { return mode >= 3 ? value * 2 : value / 2; }

    std::string write(const char* name, int width, int height, COLORREF colour)
    {
        files.push_back(qw_test::write_bitmap_file("initial", name, width, height, colour));
        return files.back();
    }
    FieldObject& object()
    {
        objects.push_back(std::make_unique<FieldObject>(rt.s));
        FieldObject& o = *objects.back();
        o.clear();
        o.set_int(2, 1);    // visible
        o.set_int(6, 200);  // width
        o.set_int(7, 100);  // height
        return o;
    }
    CTLDATA* create(FieldObject& o, unsigned short code)
    {
        auto* r = new CTLDATA{};
        records.push_back(r);
        EXPECT_EQ(FN_FieldGetByClass(rt.s, &o, code, r), 1) << code;
        EXPECT_EQ(FN_CtlCreate(rt.s, r, parent.hwnd), 1) << code;
        return r;
    }
    // The colour each image of the list draws in its middle, in list order; empty without a list.
    static std::vector<COLORREF> colours(QWImageList list)
    {
        std::vector<COLORREF> all;
        const int n = list ? QWImageList_GetImageCount(list) : 0;
        for (int k = 0; k < n; ++k) {
            qw_test::Canvas canvas(64, 64);
            QWImageList_Draw(list, k, canvas.dc(), 0, 0, ILD_NORMAL);
            int x = 0, y = 0;
            QWImageList_GetIconSize(list, &x, &y);
            all.push_back(canvas.at(x / 2, y / 2));
        }
        return all;
    }
    static long run_word(const CTLDATA* r, int k) { return static_cast<const long*>(r->runtime_data)[k]; }
    static QWImageList list_at(const CTLDATA* r, int k) { return reinterpret_cast<QWImageList>(run_word(r, k)); }

    RuntimeSession rt;
    TestWindow parent;
    FN_LAYER_HOOKS saved_hooks = {};
    HMODULE runtime = nullptr;
    HINSTANCE own_instance = nullptr;
    std::string red, green, blue;
    std::vector<std::string> files;
    std::vector<std::unique_ptr<FieldObject>> objects;
    std::vector<CTLDATA*> records;
};

TEST_P(InitialPictures, PictureListsTakeTheirPicturesWithNotFoundInTheMissingOnesPlace)
{
    const std::string missing = red + ".missing";
    // Per family: the class, its item, picture-name and first size fields, the item-height
    // message.
    struct Family {
        unsigned short code;
        unsigned long items, names, sizes;
        UINT get_height;
    };
    for (const Family& f : {Family{16532, 30, 37, 38, LB_GETITEMHEIGHT}, Family{16524, 34, 39, 40, CB_GETITEMHEIGHT}}) {
        SCOPED_TRACE(f.code);
        FieldObject& o = object();
        o.set_strings(f.items, {"one", "two", "three"});
        o.set_strings(f.names, {red.c_str(), missing.c_str(), green.c_str()});
        o.set_int(f.sizes + 1, 24);  // the pictures' height; the width is the first picture's
        CTLDATA* r = create(o, f.code);
        QWImageList list = list_at(r, FN_PL_IMAGES);
        ASSERT_NE(list, nullptr);
        const std::vector<COLORREF> shown = colours(list);
        ASSERT_EQ(shown.size(), 3u) << "the missing picture keeps its place";
        EXPECT_EQ(shown[0], kRed);
        EXPECT_NE(shown[1], kRed);
        EXPECT_NE(shown[1], kGreen);
        EXPECT_EQ(shown[2], kGreen) << "scaled to the list's size";
        int x = 0, y = 0;
        QWImageList_GetIconSize(list, &x, &y);
        EXPECT_EQ(x, 4);
        EXPECT_EQ(y, 24);
        EXPECT_EQ(run_word(r, FN_PL_PICTURE_WIDTH), 4);
        EXPECT_EQ(run_word(r, FN_PL_PICTURE_HEIGHT), 24);
        EXPECT_EQ(o.get_int(f.sizes), 4) << "the size made is written back";
        EXPECT_EQ(SendMessageA(r->hwnd, f.get_height, 0, 0), 24) << "the items are raised to the pictures";
    }

    FieldObject& none = object();
    none.set_strings(30, {"one"});
    EXPECT_EQ(list_at(create(none, 16532), FN_PL_IMAGES), nullptr) << "no names, no list";
}

TEST_P(InitialPictures, AListViewsThreeListsColoursAndItemPictures)
{
    FieldObject& o = object();
    o.set_long(22, RGB(10, 20, 30));  // text colour
    o.set_long(23, RGB(200, 210, 220));
    o.set_strings(49, {"north", "south"});
    o.set_ints(50, {2, 1});
    o.set_strings(51, {red.c_str(), green.c_str()});  // large
    o.set_strings(55, {blue.c_str()});                // small
    o.set_strings(59, {green.c_str(), red.c_str()});  // state
    o.set_int(52, 32);
    o.set_int(53, 32);
    o.set_int(56, 16);
    o.set_int(57, 16);
    CTLDATA* r = create(o, 16534);
    auto list = [&](int kind) {
        return reinterpret_cast<QWImageList>(SendMessageA(r->hwnd, LVM_GETIMAGELIST, kind, 0));
    };
    EXPECT_EQ(colours(list(LVSIL_NORMAL)), (std::vector<COLORREF>{kRed, kGreen}));
    EXPECT_EQ(colours(list(LVSIL_SMALL)), (std::vector<COLORREF>{kBlue}));
    EXPECT_EQ(colours(list(LVSIL_STATE)), (std::vector<COLORREF>{kGreen, kRed}));
    int x = 0, y = 0;
    QWImageList_GetIconSize(list(LVSIL_NORMAL), &x, &y);
    EXPECT_EQ(x, 32);
    QWImageList_GetIconSize(list(LVSIL_STATE), &x, &y);
    EXPECT_EQ(x, 6) << "the state list takes its first picture's size";

    for (int k = 0; k < 2; ++k) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = k;
        SendMessageA(r->hwnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(item.iImage, k == 0 ? 1 : 0) << "picture n is image n - 1";
    }
    if (GetParam())
        return;  // our own list view keeps no colours and no extended styles
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(r->hwnd, LVM_GETBKCOLOR, 0, 0)), RGB(200, 210, 220));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(r->hwnd, LVM_GETTEXTBKCOLOR, 0, 0)), RGB(200, 210, 220));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(r->hwnd, LVM_GETTEXTCOLOR, 0, 0)), RGB(10, 20, 30));
    EXPECT_EQ(SendMessageA(r->hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & 0x1FFF, 2) << "the style every list view has";
}

TEST_P(InitialPictures, ATreeViewsStatePicturesStartWithTheFirstTwice)
{
    struct Case {
        const char* name;
        bool check_boxes;  // the control made a state list of its own, which is emptied first
    };
    for (const Case& c : {Case{"plain", false}, Case{"check boxes", true}}) {
        SCOPED_TRACE(c.name);
        FieldObject& o = object();
        o.set_strings(42, {green.c_str(), blue.c_str()});
        o.set_strings(46, {red.c_str(), green.c_str()});
        o.set_int(37, c.check_boxes ? 1 : 0);
        CTLDATA* r = create(o, 16553);
        auto list = [&](int kind) {
            return reinterpret_cast<QWImageList>(SendMessageA(r->hwnd, TVM_GETIMAGELIST, kind, 0));
        };
        EXPECT_EQ(colours(list(TVSIL_NORMAL)), (std::vector<COLORREF>{kGreen, kBlue}));
        EXPECT_EQ(colours(list(TVSIL_STATE)), (std::vector<COLORREF>{kRed, kRed, kGreen}));
        EXPECT_EQ(list_at(r, FN_TV_PICTURES), list(TVSIL_NORMAL)) << "kept with the record, freed with it";
        EXPECT_EQ(list_at(r, FN_TV_STATE_PICTURES), list(TVSIL_STATE));
    }
}

TEST_P(InitialPictures, ATreeViewsIndentAndColours)
{
    FieldObject& set = object();
    set.set_int(28, 15);
    set.set_long(22, RGB(10, 20, 30));
    set.set_long(23, RGB(200, 210, 220));
    CTLDATA* r = create(set, 16553);
    EXPECT_EQ(SendMessageA(r->hwnd, TVM_GETINDENT, 0, 0), 30) << "15 units are 30 pixels";
    EXPECT_EQ(set.get_int(28), 15);

    FieldObject& own = object();
    CTLDATA* plain = create(own, 16553);
    const long indent = static_cast<long>(SendMessageA(plain->hwnd, TVM_GETINDENT, 0, 0));
    EXPECT_GT(indent, 1);
    EXPECT_EQ(own.get_int(28), indent / 2) << "the control's own indent written back in units";

    if (GetParam())
        return;  // our own tree view keeps no colours
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(r->hwnd, TVM_GETTEXTCOLOR, 0, 0)), RGB(10, 20, 30));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(r->hwnd, TVM_GETBKCOLOR, 0, 0)), RGB(200, 210, 220));
}

INSTANTIATE_TEST_SUITE_P(Implementations, InitialPictures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Own" : "Platform"; });

}  // namespace
