// The grid engine as a host loads it: loading qwrfeng.dll registers the four grid window classes
// and the property atom, unloading takes the classes away; the rich-text class's procedure bound
// by name; the store switch through the exports, and a store's screen renderer freed with it.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/foundation.h"
#include "grid/model/records.h"

namespace {

// Looks up an export by name and gives it the caller's function type. Nothing checks that type
// against the export, so the calling convention and parameters must be spelled exactly. A missing
// export yields null, which the tests assert against before calling.
template <class F>
F Entry(HMODULE module, const char* name)
{
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // pointer types.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The classes can only disappear at the end if FreeLibrary drops the last reference, so nothing
// else in the process may keep the module loaded while this runs.
TEST(GridEngineLoad, RegistersTheFourWindowClassesUntilUnloaded)
{
    HMODULE module = LoadLibraryA("qwrfeng.dll");
    ASSERT_NE(module, nullptr);
    struct Class {
        const char* name;
        UINT style;
        int extra;
        bool light_grey;
    } classes[] = {{"qwrf90", 0x400B, 4, false},
                   {"qwrflb90", 0x480B, 4, false},
                   {"qwrfst90", 0x400B, 4, false},
                   {"QWRTC80RF", 0x4008, 8, true}};
    // System cursors are shared: each load returns the same handle, so comparing handles below is
    // valid.
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    for (const Class& c : classes) {
        SCOPED_TRACE(c.name);
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(module, c.name, &wc));
        EXPECT_EQ(wc.style, c.style);
        EXPECT_EQ(wc.cbWndExtra, c.extra);
        EXPECT_EQ(wc.cbClsExtra, 0);
        EXPECT_EQ(wc.hIcon, nullptr);
        EXPECT_EQ(wc.lpszMenuName, nullptr);
        EXPECT_EQ(wc.hCursor, arrow);
        // A window class may give a system colour index plus one in place of a brush handle. The
        // stock brush is a shared object, so its handle can be compared directly as well.
        HBRUSH background = c.light_grey ? static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))
                                         : reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        EXPECT_EQ(wc.hbrBackground, background);
    }
    // FindAtomA only searches the process's atom table and adds nothing, so a nonzero answer means
    // the atom was already there.
    EXPECT_NE(FindAtomA("rfprop"), 0);
    /* the graph engine's start-up, which the attach ran with the module */
    auto graph_init = Entry<long(__stdcall*)(HINSTANCE)>(module, "BGR_Init");
    ASSERT_NE(graph_init, nullptr);
    // This is a repeated call on a module that is already started, and it must still report 1.
    EXPECT_EQ(graph_init(module), 1);
    EXPECT_TRUE(FreeLibrary(module));
    for (const Class& c : classes) {
        WNDCLASSA wc{};
        EXPECT_FALSE(GetClassInfoA(module, c.name, &wc)) << c.name << " is still registered";
    }
}

TEST(GridEngineLoad, CarriesItsDotPatternsCursorsAndErrorDialog)
{
    // Mapped as a data file, the library runs no start-up code and registers no classes; only its
    // resources are read.
    HMODULE module = LoadLibraryExA("qwrfeng.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    /* the dot patterns: 8 x 8, one bit per pixel; every row 0x55, or 0xFF and 0x00 by turns */
    struct Pattern {
        int id;
        BYTE even, odd;
    } patterns[] = {{1, 0x55, 0x55}, {2, 0xFF, 0x00}};
    for (const Pattern& p : patterns) {
        HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(p.id));
        ASSERT_NE(bitmap, nullptr) << p.id;
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 8);
        EXPECT_EQ(info.bmHeight, 8);
        EXPECT_EQ(info.bmBitsPixel, 1);
        BYTE bits[16] = {};
        // Bitmap rows are padded to 16 bits, so eight pixels take one byte plus one of padding,
        // and 8 rows x 2 bytes = 16. Row 0 is therefore at bits[0] and row 1 at bits[2]; for
        // pattern 2 these are 0xFF and 0x00.
        ASSERT_EQ(GetBitmapBits(bitmap, sizeof bits, bits), 16); /* rows of two bytes */
        EXPECT_EQ(bits[0], p.even) << p.id;
        EXPECT_EQ(bits[2], p.odd) << p.id;
        // LoadBitmapA made a new GDI object that the test owns.
        DeleteObject(bitmap);
    }
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(2)), nullptr) << "the row indicator";
    // These sit under a resource type of their own, not the standard cursor type, so LoadCursorA
    // would not find them by number.
    for (int cursor : {3, 4, 5})
        EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(cursor), "QWCURSOR"), nullptr) << cursor;
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(11), MAKEINTRESOURCEA(5)), nullptr) << "the error dialog";
    FreeLibrary(module);
}

TEST(GridEngineLoad, StoreSwitchDecidesWhetherAStoreGetsAWindow)
{
    HMODULE module = LoadLibraryA("qwrfeng.dll");
    ASSERT_NE(module, nullptr);
    using Compile = RF_INSTANCE*(__stdcall*)(const char*, char*, void*, unsigned long);
    using Create = HWND(__stdcall*)(const char*, const char*, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                    RF_INSTANCE*);
    using Behaviour = long(__stdcall*)(long);
    using Send = LRESULT(__stdcall*)(HWND, UINT, WPARAM, LPARAM);
    using Destroy = long(__stdcall*)(RF_INSTANCE*);
    auto compile = Entry<Compile>(module, "rfCompile");
    auto create = Entry<Create>(module, "rfCreateWindow");
    auto behaviour = Entry<Behaviour>(module, "rfSetDataStoreHWndBehavior");
    auto send = Entry<Send>(module, "rfSendMessage");
    auto destroy = Entry<Destroy>(module, "DS_Destroy");
    ASSERT_TRUE(compile && create && behaviour && send && destroy);
    ASSERT_NE(GetProcAddress(module, "WEP"), nullptr);
    ASSERT_NE(GetProcAddress(module, "rfWinProc"), nullptr);
    ASSERT_NE(GetProcAddress(module, "rfCreateWindowEx"), nullptr);
    ASSERT_NE(GetProcAddress(module, "rfTabSortCmp"), nullptr);
    const char syntax[] = "release 9;\ndetail(height=80)\ntable(column=(type=long name=a))\n"
                          "column(band=detail id=1 name=a x=1 y=1 width=50 height=20)\ndata(1 2 3)\n";
    char error[256] = {};
    // The setter answers the setting it replaces: 1 here, the value before any change, and 0 at
    // the second call below, which also puts 1 back.
    EXPECT_EQ(behaviour(0), 1);
    RF_INSTANCE* store = compile(syntax, error, nullptr, 0);
    ASSERT_NE(store, nullptr) << error;
    // Null is the expected result here, but a failed creation could look the same. The two field
    // checks that follow show that the store was set up all the same.
    EXPECT_EQ(create("qwrf90", "", 0x400, 0, 0, 100, 100, nullptr, nullptr, nullptr, store), nullptr);
    EXPECT_TRUE(store->view_flags2 & 0x80);
    EXPECT_EQ(store->char_width, 16);
    EXPECT_EQ(destroy(store), 1);
    EXPECT_EQ(behaviour(1), 0);
    RF_INSTANCE* windowed = compile(syntax, error, nullptr, 0);
    HWND w = create("qwrf90", "", 0x400, 0, 0, 100, 100, nullptr, nullptr, nullptr, windowed);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendMessageA(w, WM_GETDLGCODE, 0, 0), 0) << "a store leaves window messages to default processing";
    // Sent through the library's export, since the same window has just given SendMessageA only
    // the default answer.
    EXPECT_EQ(send(w, 0x528, 0, 0), 3);
    // The window goes before the module, because its procedure lies in the library's code.
    DestroyWindow(w);
    FreeLibrary(module);
}

// The rich-text library and hosts bind the procedure of class QWRTC80RF by its name.
TEST(GridEngineLoad, TheRichTextClassProcedureIsBoundByName)
{
    HMODULE module = LoadLibraryA("qwrfeng.dll");
    ASSERT_NE(module, nullptr);
    FARPROC procedure = GetProcAddress(module, "rfrte_WndProc");
    ASSERT_NE(procedure, nullptr);
    // Importers may bind by number, so a change to the export list must keep 3353 on this
    // procedure.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(3353)), procedure) << "its ordinal";
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(module, "QWRTC80RF", &wc));
    EXPECT_EQ(reinterpret_cast<void*>(wc.lpfnWndProc), reinterpret_cast<void*>(procedure));
    FreeLibrary(module);
}

// A store set up without a window draws through a screen renderer of its own, which goes with the
// store whether DS_Destroy or rfFree ends it: the shared heap holds as many blocks as before.
TEST(GridEngineLoad, AStoresScreenRendererGoesWithTheStore)
{
    HMODULE module = LoadLibraryA("qwrfeng.dll");
    ASSERT_NE(module, nullptr);
    // Adds no reference, so there is no matching FreeLibrary; it relies on qwcore.dll being loaded
    // by now.
    HMODULE core = GetModuleHandleA("qwcore.dll");
    ASSERT_NE(core, nullptr);
    using Compile = RF_INSTANCE*(__stdcall*)(const char*, char*, void*, unsigned long);
    using Create = HWND(__stdcall*)(const char*, const char*, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                    RF_INSTANCE*);
    using End = long(__stdcall*)(RF_INSTANCE*);
    using Stat = long(__stdcall*)(qwstg_context*, qwstg_statistics*);
    auto compile = Entry<Compile>(module, "rfCompile");
    auto create = Entry<Create>(module, "rfCreateWindow");
    auto behaviour = Entry<long(__stdcall*)(long)>(module, "rfSetDataStoreHWndBehavior");
    auto destroy = Entry<End>(module, "DS_Destroy");
    auto free_grid = Entry<End>(module, "rfFree");
    auto stat = Entry<Stat>(core, "qwstg_stat");
    ASSERT_TRUE(compile && create && behaviour && destroy && free_grid && stat);
    // Counts blocks, not bytes, so even one small block left behind changes the result.
    auto blocks = [stat] {
        qwstg_statistics s{};
        stat(nullptr, &s);
        return s.used_blocks;
    };
    const char syntax[] = "release 9;\ndetail(height=20)\ntable(column=(type=long name=a))\n"
                          "column(band=detail id=1 name=a x=1 y=1 width=50 height=18)\ndata(1 2)\n";
    const long saved_behaviour = behaviour(0);
    // The lambda returns a value, which rules out the ASSERT macros; it returns null after a
    // failed compile, and the loop below asserts on that.
    auto store = [&]() -> RF_INSTANCE* {
        char error[256] = {};
        RF_INSTANCE* s = compile(syntax, error, nullptr, 0);
        EXPECT_NE(s, nullptr) << error;
        if (s) {
            EXPECT_EQ(create("qwrf90", "", 0x400, 0, 0, 100, 100, nullptr, nullptr, nullptr, s), nullptr);
        }
        return s;
    };
    // Without this warm-up those one-time blocks would fall between the first pair of counts and
    // look like a leak.
    free_grid(store()); /* what the first store makes once for the process */
    const struct {
        const char* by;
        bool destroy;
    } ends[] = {{"DS_Destroy", true}, {"rfFree", false}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.by);
        const long before = blocks();
        RF_INSTANCE* s = store();
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->screen_renderer, nullptr);
        // Both fields point at one object, so the teardown must release it once, not once for each
        // field.
        EXPECT_EQ(s->renderer, s->screen_renderer);
        if (e.destroy)
            EXPECT_EQ(destroy(s), 1);
        else
            free_grid(s);
        // Equality catches both directions: a higher count means something was left behind, a
        // lower one that something older was freed too.
        EXPECT_EQ(blocks(), before);
    }
    // Puts back the setting that was in force before this test switched windows off.
    behaviour(saved_behaviour);
    FreeLibrary(module);
}

} // namespace
