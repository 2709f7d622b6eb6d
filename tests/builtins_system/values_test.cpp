// The built-ins of values and the desktop: Rgb, SetPointer, KeyDown, CommandParm, CPU, the
// clipboard, ChooseColor, the value tests, SetNull, the array bounds, SizeOf, DoScript and the
// error functions.
#include "tests/builtins_system/system_fixture.h"

#include <cstring>
#include <thread>

#include "foundation/services.h"

namespace qwt {
namespace {

using Values = SystemBuiltins;

TEST_F(Values, RgbPointerAndKeys)
{
    EXPECT_EQ(as_long(call(fnRgb, {int_(255), int_(0), int_(0)})), 255);
    // Red is the lowest byte and blue the third: 255 * 65536 = 16711680.
    EXPECT_EQ(as_long(call(fnRgb, {int_(0), int_(0), int_(255)})), 16711680);
    // A component of 256 comes back as 0 instead of spilling over into green.
    EXPECT_EQ(as_long(call(fnRgb, {int_(256), int_(0), int_(0)})), 0);
    EXPECT_EQ(as_long(call(fnRgb, {int_(1), int_(2), int_(3)})), 0x030201);

    OT_RETURN_VAL r = call(fnSetPointer, {int_(8)});
    EXPECT_EQ(r.node.type, FN_POINTER_ENUM);
    EXPECT_EQ(r.node.flags, 0x0502);
    // SetPointer answers the code that was in force before the call, so this is the state to put
    // back at the end of the pointer checks.
    const long first = static_cast<long>(r.node.data);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(static_cast<long>(call(fnSetPointer, {int_(9)}).node.data), 8) << "the code set before";
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(static_cast<long>(call(fnSetPointer, {int_(2)}).node.data), 9);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));
    // A null code still changes the pointer, back to the arrow, and the answer carries both the
    // null flag and the previous code 2.
    r = call(fnSetPointer, {null_of(OT_TYPE_INT)});
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(static_cast<long>(r.node.data), 2) << "the previous code under the null flag";
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    call(fnSetPointer, {int_(first)});

    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit of an entry marks the key as down. W is cleared explicitly so that the result
    // does not depend on the real keyboard; SetKeyboardState changes this thread's table, which
    // KeyDown is then expected to reflect.
    keys['Q'] = 0x80;
    keys['W'] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(as_int(call(fnKeyDown, {int_('Q')})), 1);
    EXPECT_EQ(as_int(call(fnKeyDown, {int_('W')})), 0);
    keys['Q'] = 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(is_null(call(fnKeyDown, {null_of(OT_TYPE_INT)})));
}

TEST_F(Values, CommandLineRunTimeAndClipboard)
{
    EXPECT_EQ(text(call(fnCommandParm, {})), "");
    rec()->command_line = qwstg_strdup(rec()->storage, "a b", nullptr);
    EXPECT_EQ(text(call(fnCommandParm, {})), "a b");
    // Moving the start back 5000 ms gives CPU a known minimum; the check is a lower bound because
    // the clock runs on between the two lines.
    rec()->start_tick = GetTickCount() - 5000;
    EXPECT_GE(as_long(call(fnCPU, {})), 5000);

    // The first answer is ignored, since what the clipboard held before the test is unknown. From
    // here on each write answers the text it replaced.
    call(fnClipboardSys, {string_("first")});
    EXPECT_EQ(text(call(fnClipboardSys, {string_("second")})), "first");
    EXPECT_EQ(text(call(fnClipboardSys, {})), "second");
    const OT_RETURN_VAL null = call(fnClipboardSys, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(text(call(fnClipboardSys, {})), "second") << "a null text leaves the clipboard";

    // A block another program put there without a terminator gives its bytes and no more. The
    // display's clipboard keeps text formats terminated within their block (Wine's takes the last
    // byte for the terminator), so what comes back is at most the block's bytes.
    const char unterminated[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // SetClipboardData needs a movable block and takes ownership of it on success, so the test
    // does not free it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof unterminated);
    ASSERT_NE(block, nullptr);
    memcpy(GlobalLock(block), unterminated, sizeof unterminated);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
    CloseClipboard();
    const std::string read = text(call(fnClipboardSys, {}));
    EXPECT_GE(read.size(), 7u);
    // The expected side is cut to at most 8 bytes, so a read that ran past the block would be
    // longer and fail here. Both "abcdefg" and "abcdefgh" pass.
    EXPECT_EQ(std::string(unterminated, sizeof unterminated).substr(0, read.size()), read);
}

// A clipboard viewer or the display's clipboard manager opens the clipboard for a moment after
// each change: the built-in waits for it rather than answer "" or drop the text it was given.
TEST_F(Values, ClipboardHeldOpenForAMomentByAnotherWindow)
{
    call(fnClipboardSys, {string_("kept")});
    for (const bool writing : {false, true}) {
        HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The holder opens the clipboard for a window of its own, signals, and keeps it for 150
        // ms. It signals even if opening failed, so the main thread is not left waiting; the probe
        // below then reports the failure.
        std::thread holder([opened] {
            HWND viewer = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            const BOOL open = OpenClipboard(viewer);
            SetEvent(opened);
            Sleep(150);
            if (open)
                CloseClipboard();
            DestroyWindow(viewer);
        });
        // This must not be an ASSERT: returning early would destroy a thread that is still
        // joinable, which terminates the program.
        EXPECT_EQ(WaitForSingleObject(opened, 5000), WAIT_OBJECT_0);
        // The probe proves that the clipboard is really held when the built-in is called. If it
        // does succeed it has to close again, or this thread would keep the clipboard open itself.
        const BOOL mine = OpenClipboard(nullptr);
        if (mine)
            CloseClipboard();
        EXPECT_FALSE(mine) << "the other window holds the clipboard";
        // The reading pass comes first and leaves "kept" in place, so the writing pass can expect
        // it as the replaced text. The check after the loop shows that "later" was stored despite
        // the wait.
        if (writing)
            EXPECT_EQ(text(call(fnClipboardSys, {string_("later")})), "kept");
        else
            EXPECT_EQ(text(call(fnClipboardSys, {})), "kept");
        holder.join();
        CloseHandle(opened);
    }
    EXPECT_EQ(text(call(fnClipboardSys, {})), "later");
}

CHOOSECOLORA g_choose;
std::vector<COLORREF> g_custom_in;
int g_choose_ok;
int QWAPI answer_colour(CHOOSECOLORA* c)
{
    // The copy of the structure still points to the caller's custom colours, so those 16 entries
    // are copied separately, before the answer below changes the last one.
    g_choose = *c;
    g_custom_in.assign(c->lpCustColors, c->lpCustColors + 16);
    if (g_choose_ok) {
        // An accepted dialog hands back a new colour and alters custom slot 15, the last one, so
        // the test can see both results reach the script's variables.
        c->rgbResult = 0x123456;
        c->lpCustColors[15] = 0x0000FF;
    }
    return g_choose_ok;
}

TEST_F(Values, ChooseColorThroughItsHook)
{
    const OS_COLORDIALOG_HOOK saved = osSetColorDialogHook(answer_colour);
    TestWindow top;
    auto colour = variable(long_(0x00FF00));
    EXPECT_EQ(as_int(call(fnChooseColor, {by_ref(*colour)})), -1) << "no live top window";

    CTLDATA record = {};
    record.hwnd = top.hwnd;
    // With the record in the active list and the frame window set, the built-in finds the owner
    // window it lacked in the call above.
    ASSERT_NE(FN_ActObjAdd(s(), &record, nullptr), nullptr);
    rec()->frame_window = top.hwnd;
    // The handle packs the item type into the high 16 bits and the group into the low 16.
    const unsigned long handle = static_cast<unsigned long>(OT_TYPE_LONG) << 16 | OB_NO_GROUP;
    OB_NARRAY* a = ot_array_create_unbounded(s(), handle, ot_get_array_item_style(s(), handle));
    // Only two items are filled, 0x10 and 0x11, so the test can tell given colours from the white
    // defaults and see the array grow.
    for (unsigned long i = 0; i < 2; ++i) {
        OT_DATA_NODE* item = ot_array_index(s(), a, i);
        item->data = 0x10 + i;
        item->flags = OT_FLAGS_INLINE32;
        item->type = OT_TYPE_LONG;
    }
    auto custom = variable({reinterpret_cast<unsigned long>(a),
                            static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY), OT_TYPE_LONG});
    g_choose_ok = 1;
    EXPECT_EQ(as_int(call(fnChooseColor, {by_ref(*colour), by_ref(*custom)})), 1);
    // The hook copied the structure before answering, so this is the variable's initial colour,
    // not the chosen 0x123456.
    EXPECT_EQ(g_choose.rgbResult, 0x00FF00u);
    EXPECT_EQ(g_choose.Flags, static_cast<DWORD>(CC_FULLOPEN | CC_RGBINIT));
    EXPECT_EQ(g_choose.hwndOwner, top.hwnd);
    EXPECT_EQ(g_custom_in[0], 0x10u);
    EXPECT_EQ(g_custom_in[1], 0x11u);
    EXPECT_EQ(g_custom_in[2], 0xFFFFFFu) << "the rest start white";
    EXPECT_EQ(static_cast<long>(colour->node.data), 0x123456);
    // All 16 slots are written back: the unbounded array grows from 2 items to 16, and item 15
    // holds the colour the hook put there.
    EXPECT_EQ(ot_array_num_items(s(), a), 16u);
    EXPECT_EQ(ot_array_index(s(), a, 15)->data, 0x0000FFu);

    g_choose_ok = 0;
    // The hook's zero answer becomes 0, distinct from the -1 for a missing window, and the
    // variable keeps the colour of the previous call.
    EXPECT_EQ(as_int(call(fnChooseColor, {by_ref(*colour)})), 0) << "cancelled";
    EXPECT_EQ(static_cast<long>(colour->node.data), 0x123456);
    rec()->frame_window = nullptr;
    osSetColorDialogHook(saved);
}

TEST_F(Values, TestsForNullDatesTimesNumbersAndObjects)
{
    // The value and the null flag are checked separately, because a null answer also reads as
    // false. IsNull itself answers a plain true for a null argument, while IsDate, IsNumber and
    // IsValid pass the null on.
    const struct {
        const char* what;
        Builtin builtin;
        OT_DATA_NODE arg;
        bool value, null;
    } cases[] = {
        {"IsNull(null)", fnIsNull, null_of(OT_TYPE_STRING), true, false},
        {"IsNull(1)", fnIsNull, int_(1), false, false},
        {"IsDate date", fnIsDate, string_("2001-02-03"), true, false},
        {"IsDate no date", fnIsDate, string_("abc"), false, false},
        {"IsDate(null)", fnIsDate, null_of(OT_TYPE_STRING), false, true},
        {"IsTime time", fnIsTime, string_("10:20:30"), true, false},
        {"IsTime no time", fnIsTime, string_("25:61"), false, false},
        {"IsNumber number", fnIsNumber, string_("12.5"), true, false},
        {"IsNumber empty", fnIsNumber, string_(""), false, false},
        {"IsNumber text", fnIsNumber, string_("1x"), false, false},
        {"IsNumber(null)", fnIsNumber, null_of(OT_TYPE_STRING), false, true},
        {"IsValid(null)", fnIsValid, null_of(0x4001), false, true},
        {"IsValid(number)", fnIsValid, int_(3), false, false},
    };
    for (const auto& c : cases) {
        const OT_RETURN_VAL r = call(c.builtin, {c.arg});
        EXPECT_EQ(r.node.type, OT_TYPE_BOOL) << c.what;
        EXPECT_EQ(as_int(r) != 0, c.value) << c.what;
        EXPECT_EQ(is_null(r), c.null) << c.what;
    }
    EXPECT_EQ(as_long(call(fnSizeOf, {string_("abc")})), 0);
    EXPECT_TRUE(is_null(call(fnSizeOf, {null_of(OT_TYPE_INT)})));
}

TEST_F(Values, SetNullBoundsAndDoScript)
{
    auto text = variable(string_("abc"));
    EXPECT_EQ(as_int(call(fnSetNull, {by_ref(*text)})), 1);
    // The change is read from the variable's own node, which SetNull reached through the pack; an
    // argument passed by value gives it nothing to change.
    EXPECT_TRUE(text->node.flags & OT_FLAG_NULL);
    EXPECT_EQ(text->node.data, 0u) << "the value was released";
    EXPECT_EQ(as_int(call(fnSetNull, {int_(1)})), -1) << "no reference";

    // The dimensions run 1 to 3 and 0 to 1, with different limits so that a mixed-up dimension or
    // bound shows.
    const OB_ARRAY_BOUND bounds[2] = {{1, 3}, {0, 1}};
    const unsigned long handle = static_cast<unsigned long>(OT_TYPE_INT) << 16 | OB_NO_GROUP;
    OB_NARRAY* a = ot_array_create_bounded(s(), 6, handle, ot_get_array_item_style(s(), handle), 2, bounds);
    ASSERT_NE(a, nullptr);
    auto array = variable({reinterpret_cast<unsigned long>(a), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY),
                           OT_TYPE_INT});
    // Dimensions count from 1, so 0 and 3 both lie outside this two-dimensional array and answer
    // -1.
    const struct {
        Builtin builtin;
        long dimension;
        long expected;
    } cases[] = {
        {fnLowerBound, 1, 1}, {fnUpperBound, 1, 3}, {fnLowerBound, 2, 0},
        {fnUpperBound, 2, 1}, {fnUpperBound, 0, -1}, {fnLowerBound, 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(as_long(call(c.builtin, {by_ref(*array), int_(c.dimension)})), c.expected) << c.dimension;
    EXPECT_EQ(as_long(call(fnUpperBound, {by_ref(*array)})), 3) << "dimension 1 when absent";
    auto scalar = variable(int_(4));
    EXPECT_EQ(as_long(call(fnUpperBound, {by_ref(*scalar)})), -1) << "not an array";
    // A null dimension is not treated like an absent one: the answer is null, with -1 as the data
    // under the flag.
    const OT_RETURN_VAL null = call(fnLowerBound, {by_ref(*array), null_of(OT_TYPE_INT)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(as_long(null), -1);

    auto result = variable(string_("old"));
    // DoScript answers -1 for this script and still replaces the old result text with an empty
    // string.
    EXPECT_EQ(as_int(call(fnDoScript, {string_("x = 1"), by_ref(*result)})), -1);
    EXPECT_STREQ(reinterpret_cast<const char*>(result->node.data), "");
}

}  // namespace
}  // namespace qwt
