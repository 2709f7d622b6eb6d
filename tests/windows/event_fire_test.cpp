// Firing system events: the typed arguments each argument pattern builds from a message's
// parameters (hand-computed, with the units stand-in of the fixture: x units are pixels * 2, y
// units pixels * 3), what goes back to the message's memory, the Message object's fields, the
// qwm_other fallback, consumption, a suspended session, and notifications of controls.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/message_recorder.h"
#include "tests/support/test_instance.h"
#include "tests/windows/event_fire_fixture.h"
#include "foundation/storage_fail.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "windows/events/events.h"
#include "windows/grid/engine.h"

namespace windowstest {
namespace {

// Type codes as the argument nodes carry them. saw() derives from the code both the expected flags
// and whether 16 or 32 bits are compared, so a code added here also has to be placed in the right
// group there.
enum : unsigned short {
    I = 1, L = 2, S = 6, B = 7, U = 9, UL = 10, C = 18, KEY = 16427, DRAG = 16488,
    SQL_REQUEST = 16456, SQL_TYPE = 16457, GRID_OBJECT = 16521, GRID_BUFFER = 16560
};
constexpr unsigned short kNull = 0xFFFF;  // an expected null value (of the type given)

// For a null value only type and flags are compared; value and text are then ignored. text counts
// for type S alone.
struct Want {
    unsigned short type;
    long value;                // 16-bit values compare their low word
    const char* text = nullptr;
    bool null = false;
};
Want null_of(unsigned short type) { return {type, 0, nullptr, true}; }
Want text(const char* t) { return {S, 0, t}; }

// Compares what the event saw with the expected arguments, flags included.
::testing::AssertionResult saw(const std::vector<Want>& want)
{
    // The arguments of an earlier firing stay in the recorder when an event does not run. Tests
    // therefore set calls to 0 before firing, and the check of calls comes before any comparison.
    const auto& got = recorder().args;
    if (recorder().calls == 0)
        return ::testing::AssertionFailure() << "the event did not run";
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " arguments, expected " << want.size();
    for (size_t i = 0; i < want.size(); ++i) {
        const SeenArg& g = got[i];
        const Want& w = want[i];
        // Types whose value fills only 16 bits of the data word. They carry other flags than the
        // 32-bit ones, and the high half of their word is not compared.
        const bool narrow = w.type == I || w.type == U || w.type == B || w.type == C || w.type == KEY ||
                            w.type == SQL_REQUEST || w.type == SQL_TYPE || w.type == GRID_BUFFER;
        const bool apart = w.type == S || w.type == DRAG || w.type == GRID_OBJECT;
        // Null is decided first, so a null has the flags 0x0D01 whatever its type. The bits 0x00C0
        // are left out of the comparison below: 0x0D40 would pass for 0x0D00.
        const unsigned short flags = w.null ? 0x0D01 : apart ? 0x0D00 : narrow ? 0x0500 : 0x1D00;
        if (g.type != w.type || (g.flags & ~0x00C0) != flags)
            return ::testing::AssertionFailure() << "argument " << i << ": type " << g.type << " flags 0x" << std::hex
                                                 << g.flags << ", expected type " << std::dec << w.type << " flags 0x"
                                                 << std::hex << flags;
        if (w.null)
            continue;
        // Strings are compared by content, narrow values by their low word, so an expected -2
        // matches a data word of 0x0000FFFE. The remaining types have to match in all 32 bits,
        // which for an object is its address.
        if (w.type == S) {
            if (g.text != w.text)
                return ::testing::AssertionFailure() << "argument " << i << ": \"" << g.text << "\", expected \""
                                                     << w.text << "\"";
        } else if (narrow ? (g.data & 0xFFFF) != (static_cast<unsigned long>(w.value) & 0xFFFF)
                          : g.data != static_cast<unsigned long>(w.value)) {
            return ::testing::AssertionFailure() << "argument " << i << ": " << static_cast<long>(g.data)
                                                 << ", expected " << w.value;
        }
    }
    return ::testing::AssertionSuccess();
}

long id(const char* name) { return FN_SysEvtSrch(name); }

// Fires one event per row on the same object and compares the arguments the recorder saw. The
// answer stays 0 and nothing is written back, so the rows do not affect each other, and a failing
// row is reported by its event name while the rest still run.
TEST_F(EventFiring, ArgumentsByPattern)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    // These are static because the table below is static too and keeps their addresses as message
    // parameters.
    static char hello[] = "hello", abc[] = "abc";
    static RECT rect = {1, 2, 3, 4};
    static WINDOWPOS pos = {nullptr, reinterpret_cast<HWND>(0x10), 1, 2, 3, 4, 0x20};
    static NMLISTVIEW changed = {};
    // The focus is in both states, the selection only in the new one. That gives 3 (index 2 plus
    // one), then 0, 1, 1, 1 and 0. changed_text also reports a text change, and only its last
    // argument turns to 1.
    changed.iItem = 2;
    changed.uNewState = LVIS_SELECTED | LVIS_FOCUSED;
    changed.uOldState = LVIS_FOCUSED;
    changed.uChanged = LVIF_STATE;
    static NMLISTVIEW changed_text = changed;
    changed_text.uChanged = LVIF_STATE | LVIF_TEXT;
    static char new_label[] = "new";
    // Index 4 reaches the event as 5. In no_label the index -1 stays -1 instead of becoming 0, and
    // the null text pointer gives a null string, not an empty one.
    static NMLVDISPINFOA label = {};
    label.item.iItem = 4;
    label.item.pszText = new_label;
    static NMLVDISPINFOA no_label = {};
    no_label.item.iItem = -1;
    static NMTREEVIEWA tree = {};
    tree.itemOld.hItem = reinterpret_cast<HTREEITEM>(0x11);
    tree.itemNew.hItem = reinterpret_cast<HTREEITEM>(0x22);
    // Two longs directly behind the notification header, the layout the event reads. The old index
    // -1 stays -1 and the new index 2 becomes 3.
    static struct {
        NMHDR header;
        long old_index, new_index;
    } tab = {{}, -1, 2};
    const LPARAM unreadable = 0x10;  // the first page is never mapped

    // Many parameters carry extra high bits to show what is cut off: 0x10001 is the boolean 1,
    // 0x30000 the boolean 0 because its low word is 0, and 0x1241 the character 0x41. Points and
    // rectangles are scaled by the fixture's units: (10, 20) gives 20 and 60, the signed x 0xFFFC
    // is -4 and gives -8, and the rectangle 1, 2, 3, 4 gives 2, 6, 6, 12. An unreadable address
    // still lets the event run, with zeros or an empty string.
    static const struct {
        const char* event;
        WPARAM w;
        LPARAM l;
        std::vector<Want> want;
    } kCases[] = {
        {"qwm_bnclicked", 1, 2, {}},
        {"qwm_activateapp", 0x10001, 0, {{B, 1}}},
        {"qwm_cbdeletestring", 0xFFFFFFFE, 0, {{UL, static_cast<long>(0xFFFFFFFE)}}},
        {"qwm_emsetpasswordchar", 0x1241, 0, {{C, 0x41}}},
        {"qwm_paint", 9, 0x1234, {{L, 0x1234}}},
        {"qwm_dropfiles", 77, 5, {{L, 77}}},
        {"qwm_changecbchain", 5, -7, {{L, 5}, {L, -7}}},
        {"qwm_custom01", 3, 4, {{UL, 3}, {L, 4}}},
        {"qwm_lbsetcaretindex", 9, 0x20001, {{UL, 9}, {B, 1}}},
        {"qwm_lbsetsel", 0x30000, 12, {{B, 0}, {UL, 12}}},
        {"qwm_lbsetitemheight", 2, 0x50014, {{UL, 2}, {U, 0x14}}},
        {"qwm_endsession", 1, static_cast<LPARAM>(0x80000000), {{B, 1}, {B, 0}}},
        {"qwm_bmsetstyle", 0x10009, 1, {{U, 9}, {B, 1}}},
        {"qwm_cbseteditsel", 0, MAKELONG(3, 8), {{U, 3}, {U, 8}}},
        {"qwm_hscrollclipboard", 0x99, MAKELONG(2, 0xFFFE), {{L, 0x99}, {U, 2}, {I, -2}}},
        {"qwm_setcursor", 0x55, MAKELONG(1, 0x201), {{L, 0x55}, {U, 1}, {U, 0x201}}},
        {"qwm_initmenupopup", 0x66, MAKELONG(4, 1), {{L, 0x66}, {U, 4}, {B, 1}}},
        {"qwm_lbselitemrange", 1, MAKELONG(2, 5), {{B, 1}, {U, 2}, {U, 5}}},
        {"qwm_showwindow", 1, 3, {{B, 1}, {L, 3}}},
        {"qwm_setfont", 0x77, 1, {{L, 0x77}, {B, 1}}},
        {"qwm_settext", 0, reinterpret_cast<LPARAM>(hello), {text("hello")}},
        {"qwm_settext", 0, 0, {null_of(S)}},
        {"qwm_settext", 0, unreadable, {text("")}},
        {"qwm_lbfindstring", 4, reinterpret_cast<LPARAM>(abc), {{UL, 4}, text("abc")}},
        {"qwm_emreplacesel", 1, reinterpret_cast<LPARAM>(abc), {{B, 1}, text("abc")}},
        {"qwm_char", 0x161, 0, {{C, 0x61}}},
        {"qwm_keydown", 0x41, 0, {{KEY, 0x41}, {UL, 0}}},
        {"qwm_lbuttondown", 1, MAKELONG(10, 20), {{UL, 1}, {I, 20}, {I, 60}}},
        {"qwm_move", 0, MAKELONG(0xFFFC, 7), {{I, -8}, {I, 21}}},
        {"qwm_emsetrect", 0, reinterpret_cast<LPARAM>(&rect), {{L, 2}, {L, 6}, {L, 6}, {L, 12}}},
        {"qwm_emsetrect", 0, unreadable, {{L, 0}, {L, 0}, {L, 0}, {L, 0}}},
        {"qwm_vkeytoitem", MAKELONG(0x41, 3), 0x88, {{U, 0x41}, {U, 3}, {L, 0x88}}},
        {"qwm_menuselect", MAKELONG(7, 0x10), 0x99, {{U, 7}, {U, 0x10}, {L, 0x99}}},
        {"qwm_emsetsel", 1, 2, {{L, 1}, {L, 2}}},
        {"qwm_hscroll", MAKELONG(5, 300), 0, {{U, 5}, {U, 300}}},
        {"qwm_windowposchanged", 0, reinterpret_cast<LPARAM>(&pos),
         {{L, 0x10}, {L, 2}, {L, 6}, {L, 6}, {L, 12}, {UL, 0x20}}},
        {"qwm_windowposchanged", 0, unreadable, {{L, 0}, {L, 0}, {L, 0}, {L, 0}, {L, 0}, {UL, 0}}},
        {"qwm_dragdrop", 0, 0, {null_of(DRAG)}},
        {"qwm_sbnthumbtrack", MAKELONG(5, 40), 0, {{I, 40}}},
        {"qwm_command", MAKELONG(100, 2), 0x999, {{L, 0x999}, {U, 100}, {U, 2}}},
        {"qwm_lvnitemchanged", 0, reinterpret_cast<LPARAM>(&changed), {{I, 3}, {B, 0}, {B, 1}, {B, 1}, {B, 1}, {B, 0}}},
        {"qwm_lvnitemchanged", 0, reinterpret_cast<LPARAM>(&changed_text),
         {{I, 3}, {B, 0}, {B, 1}, {B, 1}, {B, 1}, {B, 1}}},
        {"qwm_lvnitemchanged", 0, unreadable, {{I, -1}, {B, 0}, {B, 0}, {B, 0}, {B, 0}, {B, 0}}},
        {"qwm_lvnendlabeledit", 0, reinterpret_cast<LPARAM>(&label), {{I, 5}, text("new")}},
        {"qwm_lvnendlabeledit", 0, reinterpret_cast<LPARAM>(&no_label), {{I, -1}, null_of(S)}},
        {"qwm_tvnselchanged", 0, reinterpret_cast<LPARAM>(&tree), {{L, 0x11 + 1000}, {L, 0x22 + 1000}}},
        {"qwm_tcnselchanged", 0, reinterpret_cast<LPARAM>(&tab), {{I, -1}, {I, 3}}},
    };
    for (const auto& c : kCases) {
        // Without this reset a firing that never reached the script would be compared with the
        // previous row's arguments.
        recorder().calls = 0;
        EXPECT_EQ(FN_EvtFire(s, ctl->object, c.w, c.l, id(c.event)), FN_EVT_RAN) << c.event;
        EXPECT_TRUE(saw(c.want)) << c.event << " W=" << std::hex << c.w << " L=" << c.l;
    }
}

// A position without the units row is two null values; without the position scale row, the units row
// converts each coordinate.
TEST_F(EventFiring, UnitsWithoutTheirConversionAreNull)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    // The position fired is (10, -20), so the last row expects 10 * 2 = 20 and -20 * 3 = -60. The
    // first argument is the message's W and arrives in each row, also when the position is null.
    const struct {
        bool units_row, position_row;
        std::vector<Want> want;
    } kCases[] = {
        {false, true, {{UL, 1}, null_of(I), null_of(I)}},
        {false, false, {{UL, 1}, null_of(I), null_of(I)}},
        {true, false, {{UL, 1}, {I, 20}, {I, -60}}},
    };
    for (const auto& c : kCases) {
        // Copied afresh in each pass from the fixture's table, so a row set to null in one case is
        // present again in the next.
        FN_LAYER_HOOKS rows = fn_layer_hooks();
        if (!c.units_row)
            rows.convert_units = nullptr;
        if (!c.position_row)
            rows.position_scale = nullptr;
        const FN_LAYER_HOOKS previous = fn_exchange_layer_hooks(rows);
        recorder().calls = 0;
        EXPECT_EQ(FN_EvtFire(s, ctl->object, 1, MAKELONG(10, -20), id("qwm_lbuttondown")), FN_EVT_RAN);
        EXPECT_TRUE(saw(c.want)) << c.units_row << c.position_row;
        // Reached even after a mismatch, since the checks above are EXPECT and not ASSERT. Leaving
        // early here would carry the null rows into the next case.
        fn_exchange_layer_hooks(previous);
    }
}

// Each part fires an event with a by-reference argument, lets evt_record change the value and
// looks at the caller's memory afterwards. The recorder copies an argument before changing it, so
// the old value and the written one can both be checked.
TEST_F(EventFiring, ByReferenceValuesGoBackOnlyToWritableMemory)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    recorder().new_text = "result-text";

    // Pattern 24: at most W bytes, ended within them.
    char buffer[32] = "old";
    // W is 6, the size of the buffer in bytes with the end mark counted. Of "result-text" five
    // characters and the terminator fit, which leaves "resul".
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 6, reinterpret_cast<LPARAM>(buffer), id("qwm_gettext")), FN_EVT_RAN);
    EXPECT_TRUE(recorder().args.at(0).by_reference);
    EXPECT_EQ(recorder().args.at(0).text, "old");
    EXPECT_STREQ(buffer, "resul");

    // Pattern 23: the whole text when the memory is writable for its length.
    char line[32] = "abc";
    // Here W is 3 and is passed on as the event's first argument; it does not limit the text. All
    // 11 characters arrive although 3 is smaller.
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 3, reinterpret_cast<LPARAM>(line), id("qwm_emgetline")), FN_EVT_RAN);
    EXPECT_TRUE(saw({{UL, 3}, text("abc")}));
    EXPECT_STREQ(line, "result-text");

    // Read-only memory: the event runs, nothing is written.
    char* page = static_cast<char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(page, nullptr);
    strcpy(page, "fixed");
    DWORD old = 0;
    // The text has to be in the page before the protection changes. W is 32 below, more than the
    // new text needs, so the read-only page is the only thing that can hold the write back.
    VirtualProtect(page, 4096, PAGE_READONLY, &old);
    recorder().calls = 0;
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 32, reinterpret_cast<LPARAM>(page), id("qwm_gettext")), FN_EVT_RAN);
    EXPECT_EQ(recorder().calls, 1);
    EXPECT_EQ(recorder().args.at(0).text, "fixed");
    EXPECT_STREQ(page, "fixed");
    VirtualFree(page, 0, MEM_RELEASE);

    // Pattern 30: the rectangle in units by reference, written back in pixels.
    recorder().add_to_references = 100;
    // The four values are scaled in pairs, left and right by 2, top and bottom by 3. saw()
    // compares them as they were passed, before the recorder added its 100.
    RECT r = {2, 4, 6, 8};
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 0, reinterpret_cast<LPARAM>(&r), id("qwm_emgetrect")), FN_EVT_RAN);
    EXPECT_TRUE(saw({{L, 4}, {L, 12}, {L, 12}, {L, 24}}));
    EXPECT_EQ(r.left, 52);    // (4 + 100) / 2
    EXPECT_EQ(r.top, 37);     // (12 + 100) / 3
    EXPECT_EQ(r.right, 56);   // (12 + 100) / 2
    EXPECT_EQ(r.bottom, 41);  // (24 + 100) / 3
    // Pattern 31 with an unreadable rectangle: zeros, and nothing is written.
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 7, 0x10, id("qwm_lbgetitemrect")), FN_EVT_RAN);
    EXPECT_TRUE(saw({{UL, 7}, {L, 0}, {L, 0}, {L, 0}, {L, 0}}));
}

// A rectangle value whose pack cannot be made (storage full) reaches the event as a null and keeps
// the message's value; the values after it go back to their own fields. Every request of the
// firing is made to fail in turn, so that each of the four packs is the one refused.
TEST_F(EventFiring, ARectangleValueWithoutItsPackKeepsTheOthersInTheirFields)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    recorder().add_to_references = 100;
    static const struct {
        const char* event;
        WPARAM w;
        size_t first;  // the index of the rectangle's first argument
    } kCases[] = {{"qwm_emgetrect", 0, 0}, {"qwm_lbgetitemrect", 7, 1}};
    // What each value must be at the end: the original where its pack was refused, the changed one
    // otherwise. The last two come from (6 * 2 + 100) / 2 = 56 and (8 * 3 + 100) / 3 = 41.
    const LONG original[4] = {2, 4, 6, 8};
    const LONG written[4] = {52, 37, 56, 41};  // (2 * 2 + 100) / 2, (4 * 3 + 100) / 3, ...
    for (const auto& c : kCases) {
        // Collects over all passes which of the four packs was refused at least once. It starts
        // anew for each event.
        bool refused[4] = {};
        // a firing of this event makes far fewer than 200 requests
        for (long n = 1; n < 200; ++n) {
            RECT r = {original[0], original[1], original[2], original[3]};
            recorder().calls = 0;
            recorder().args.clear();
            // Makes the nth storage request from here fail, so raising n moves the failure through
            // the firing. Once n exceeds the number of requests nothing fails, and the pass checks
            // a plain firing with all four values written back.
            qwstg_fail_switch(storage, n, 0);
            FN_EvtFire(s, ctl->object, c.w, reinterpret_cast<LPARAM>(&r), id(c.event));
            // Switched off directly after the firing, before any check, so that a failing ASSERT
            // cannot leave the storage refusing requests while TearDown runs.
            qwstg_fail_switch(storage, 0, 0);
            const LONG got[4] = {r.left, r.top, r.right, r.bottom};
            // The refused request was one the event could not do without. The script did not run
            // then, and the message's rectangle must be unchanged.
            if (recorder().calls == 0) {
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(got[k], original[k]) << c.event << " request " << n << " value " << k;
                continue;
            }
            ASSERT_EQ(recorder().args.size(), c.first + 4) << c.event << " request " << n;
            for (size_t k = 0; k < 4; ++k) {
                const SeenArg& a = recorder().args[c.first + k];
                // Bit 0x0001 is the null mark, the difference between the flags 0x0D01 and 0x0D00
                // in saw(). A refused pack arrives as a plain null and not by reference.
                const bool null = (a.flags & 0x0001) != 0;
                refused[k] = refused[k] || null;
                EXPECT_EQ(a.by_reference, !null) << c.event << " request " << n << " value " << k;
                // Catches values that move up into the place of a refused one. With only the pack
                // of top refused, the rectangle must end as 52, 4, 56, 41.
                EXPECT_EQ(got[k], null ? original[k] : written[k]) << c.event << " request " << n << " value " << k;
            }
        }
        // Proves that the loop did what it is for. If the firing came to make its requests
        // differently and no pack were refused, the checks above would still pass.
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(refused[k]) << c.event << ": no request refused the pack of value " << k;
    }
}

// Two different kinds of "no": FN_EVT_NO_SCRIPT for an object whose class does not have the event,
// FN_EVT_NOT_FIRED when the session or the object does not allow a firing at all, even for an
// event the class has.
TEST_F(EventFiring, FireAnswersRanNoScriptOrNotFired)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 0, 0, id("qwm_bnclicked")), FN_EVT_RAN);
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 0, 0, id("qwm_timer")), FN_EVT_NO_SCRIPT) << "the class has no such event";
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 0, 0, -1), FN_EVT_NO_SCRIPT);
    EXPECT_EQ(FN_EvtFire(s, nullptr, 0, 0, id("qwm_bnclicked")), FN_EVT_NOT_FIRED);
    rec->suspended = 1;
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 0, 0, id("qwm_bnclicked")), FN_EVT_NOT_FIRED);
    EXPECT_EQ(FN_EvtFireHwnd(window(), 0, 0, id("qwm_bnclicked")), FN_EVT_NOT_FIRED);
    rec->suspended = 0;
    // Neither mode fires anything, even though the class has a script for this event. Runtime mode
    // has to be set again afterwards, or the firings further down would be refused as well.
    for (long mode : {OB_MODE_DEBUG, OB_MODE_NO_EVENTS}) {
        ob_set_mode(s, mode);
        EXPECT_EQ(FN_EvtFire(s, ctl->object, 0, 0, id("qwm_bnclicked")), FN_EVT_NOT_FIRED) << mode;
    }
    ob_set_mode(s, OB_MODE_RUNTIME);
    recorder().calls = 0;
    // The window alone is given here; the control record registered for it leads to the object.
    // The count shows that the script really ran once.
    EXPECT_EQ(FN_EvtFireHwnd(window(), 0, 0, id("qwm_bnclicked")), FN_EVT_RAN);
    EXPECT_EQ(recorder().calls, 1);
    // The parameters are in the Message object's fields 3 and 4 when the event runs.
    EXPECT_EQ(FN_EvtFire(s, ctl->object, 0x12, 0x34, id("qwm_custom01")), FN_EVT_RAN);
    // Read after the firing: the fields keep W and L once the event has ended.
    OT_DATA_NODE* field = nullptr;
    ASSERT_EQ(rec->message_object->getFieldAddress(FN_MSG_FIELD_WORD, &field), 0);
    EXPECT_EQ(field->data, 0x12u);
    ASSERT_EQ(rec->message_object->getFieldAddress(FN_MSG_FIELD_LONG, &field), 0);
    EXPECT_EQ(field->data, 0x34u);
}

// A Message object of another kind than the local objects (its fields reached through its field
// operation): an event's parameters and TriggerEvent's reach its fields 3 and 4 alike, a 16-bit
// field kept 16 bits wide, the null mark cleared, the fields around them untouched.
TEST_F(EventFiring, TheParametersReachAMessageObjectOfAnotherKind)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "btn");
    ASSERT_NE(ctl, nullptr);
    qwt::TestInstance other(nullptr, 7);
    // Makes the word field 16 bits wide while the long field stays 32 bits, so the same call has
    // to store its two parameters in different widths.
    other.fields[FN_MSG_FIELD_WORD].type = OT_TYPE_INT;
    OB_RTINST* local = rec->message_object;
    // The object lives on this function's stack, so the session's own Message object must be back
    // in place before the function ends. That is done before the checks.
    rec->message_object = &other;
    const long fired = FN_EvtFire(s, ctl->object, 0x12345, -2, id("qwm_custom01"));
    // A copy, because FN_SetMessageParms writes to the same two fields next.
    const std::vector<OT_DATA_NODE> after_event = other.fields;
    FN_SetMessageParms(s, 7, 0x10000);
    rec->message_object = local;
    EXPECT_EQ(fired, FN_EVT_RAN);
    // 0x12345 is cut to 0x2345 in the 16-bit field. The long field keeps its full width, as the
    // 0x10000 set by the second call shows.
    EXPECT_EQ(after_event[FN_MSG_FIELD_WORD].data, 0x2345u);
    EXPECT_EQ(after_event[FN_MSG_FIELD_WORD].flags, OT_FLAGS_INLINE16);
    EXPECT_EQ(after_event[FN_MSG_FIELD_LONG].data, static_cast<unsigned long>(-2));
    EXPECT_EQ(after_event[FN_MSG_FIELD_LONG].flags, OT_FLAGS_INLINE32);
    EXPECT_EQ(other.fields[FN_MSG_FIELD_WORD].data, 7u);
    EXPECT_EQ(other.fields[FN_MSG_FIELD_LONG].data, 0x10000u);
    // These two fields were null from the start and must still be, so neither call may write
    // beside its own fields.
    for (unsigned long untouched : {FN_MSG_FIELD_NUMBER, FN_MSG_FIELD_PROCESSED})
        EXPECT_TRUE(ot_node_is_null(&other.fields[untouched])) << untouched;
}

// The previous procedure of the test's window: what reaches it is recorded.
WNDPROC g_previous = nullptr;
// Handed to FN_EvtFireOrDefault as the procedure to go on to; it is not installed on the window.
// Messages below WM_USER are not recorded, so window messages of the system cannot disturb the
// expected order. g_previous has to be set before the first call.
LRESULT CALLBACK previous_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m >= WM_USER)
        qwt::RecordEvent("previous", "message");
    return CallWindowProcA(g_previous, w, m, wp, lp);
}

// Each firing uses its own message number, and steps records in one list whether the script, the
// previous procedure or both were reached. The list is compared at the end, so the order of the
// firings is part of the test.
TEST_F(EventFiring, MessagesReachTheScriptOrThePreviousProcedure)
{
    CTLDATA* ctl = control(window(), FN_CLASS_COMMAND_BUTTON, "win");
    ASSERT_NE(ctl, nullptr);
    g_previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window(), GWLP_WNDPROC));
    qwt::MessageRecorder steps;
    auto fire = [&](UINT message, long event) {
        return FN_EvtFireOrDefault(previous_proc, window(), message, 1, 2, event);
    };

    // A script that answers a value consumes the message.
    recorder().answer = 5;
    EXPECT_EQ(fire(WM_USER + 1, id("qwm_custom01")), 5);
    // One that sets the processed field and answers 0 consumes it too.
    recorder().answer = 0;
    // The script answers 0, the same as a message nobody handled, so the processed field alone
    // tells that it is consumed.
    recorder().set_processed = true;
    EXPECT_EQ(fire(WM_USER + 2, id("qwm_custom01")), 0);
    // One that does neither leaves it to the previous procedure.
    recorder().set_processed = false;
    fire(WM_USER + 3, id("qwm_custom01"));
    // No script for the event: qwm_other gets it, with the message's number.
    recorder().calls = 0;
    // The class has no qwm_timer, so qwm_other runs instead, with W and L as its two arguments.
    // The event number no longer says which message it was; the Message object's number field
    // does. The script consumes nothing, so the previous procedure is called too.
    fire(WM_USER + 4, id("qwm_timer"));
    EXPECT_EQ(recorder().message_number, static_cast<unsigned long>(WM_USER + 4));
    EXPECT_TRUE(saw({{UL, 1}, {L, 2}}));
    // So does an event the button class declares that this script does not implement.
    recorder().calls = 0;
    fire(WM_USER + 7, id("qwm_bnsetfocus"));
    EXPECT_EQ(recorder().calls, 1);
    EXPECT_EQ(recorder().message_number, static_cast<unsigned long>(WM_USER + 7));
    // FN_EVT_NONE stands for a message without any system event. It goes to qwm_other in the same
    // way.
    fire(WM_USER + 5, FN_EVT_NONE);
    // A suspended session fires nothing: the message goes on.
    rec->suspended = 1;
    fire(WM_USER + 6, id("qwm_custom01"));
    rec->suspended = 0;
    // Read against the firings: the first two are consumed and leave one entry each, the next four
    // reach the script and then the previous procedure, and the last one, in the suspended
    // session, reaches only the procedure.
    EXPECT_TRUE(steps.Matches({
        qwt::Event("win", "event"),
        qwt::Event("win", "event"),
        qwt::Event("win", "event"),
        qwt::Event("previous", "message"),
        qwt::Event("win", "event"),
        qwt::Event("previous", "message"),
        qwt::Event("win", "event"),
        qwt::Event("previous", "message"),
        qwt::Event("win", "event"),
        qwt::Event("previous", "message"),
        qwt::Event("previous", "message"),
    }));
    // Preset to 1 so that the check shows the call writes 0 for a null window and does not leave
    // the variable alone.
    long handled = 1;
    EXPECT_EQ(FN_EvtFireMessage(nullptr, WM_USER, 0, 0, id("qwm_custom01"), &handled), 0);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(FN_CallPrevProc(nullptr, window(), WM_USER, 0, 0), 0);
}

// Sends notifications as a parent window gets them, with the child's id in the low word of W and
// the code in the high word, and checks which event of the child runs and which answer goes back
// to the parent.
TEST_F(EventFiring, ControlNotificationsFireTheControlsEvents)
{
    HWND button = CreateWindowA("BUTTON", "b", WS_CHILD, 0, 0, 10, 10, window(), reinterpret_cast<HMENU>(1000),
                                GetModuleHandleA(nullptr), nullptr);
    HWND list = CreateWindowA("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 10, 100, window(),
                              reinterpret_cast<HMENU>(1001), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
    // Selects the second entry, so that a selection exists when the change is notified below.
    // Setting it by message sends the parent no CBN_SELCHANGE.
    SendMessageA(list, CB_SETCURSEL, 1, 0);
    CTLDATA* b = control(button, FN_CLASS_COMMAND_BUTTON, "button");
    CTLDATA* d = control(list, FN_CLASS_DROPDOWN_LIST, "list");
    ASSERT_TRUE(b && d);
    EXPECT_EQ(b->kind, FN_KIND_BUTTON);

    recorder().answer = 3;
    // The script's answer 3 is returned as the notification's result. The order list shows that
    // the child's object got the event and not the window's.
    EXPECT_EQ(FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), button), 3);
    ASSERT_FALSE(recorder().order.empty()) << "the button's clicked event did not run";
    EXPECT_EQ(recorder().order.back(), "button");
    EXPECT_TRUE(saw({}));
    // A code without an event fires nothing; the drop-down's error space (-1) is one.
    recorder().calls = 0;
    EXPECT_EQ(FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1001, 0xFFFF), list), 0);
    EXPECT_EQ(recorder().calls, 0);
    // A selection change gives the selection plus one, then the modified event.
    recorder().answer = 0;
    recorder().order.clear();
    // One notification causes two events. Both must be declared by the test class for the count to
    // reach 2.
    FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1001, CBN_SELCHANGE), list);
    EXPECT_EQ(recorder().calls, 2) << "qwm_cbnselchange, then qwm_cbnmodified";
    // The suspended session leaves the notification to the control.
    rec->suspended = 1;
    recorder().calls = 0;
    EXPECT_EQ(FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), button), 0);
    EXPECT_EQ(recorder().calls, 0);
    rec->suspended = 0;

    // WM_NOTIFY: the kind's table by the header's code; a label edit's non-zero answer becomes 0.
    HWND view = CreateWindowA(WC_LISTVIEWA, "", WS_CHILD, 0, 0, 10, 10, window(), reinterpret_cast<HMENU>(1002),
                              GetModuleHandleA(nullptr), nullptr);
    CTLDATA* v = control(view, 16534, "view");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, FN_KIND_LIST_VIEW);
    // Item 0 is the first entry, which the event sees as 1. The text pointer is left null, as it
    // is when an edit is cancelled, and gives a null string.
    NMLVDISPINFOA info = {};
    info.hdr.hwndFrom = view;
    info.hdr.code = LVN_ENDLABELEDITA;
    info.item.iItem = 0;
    // The same answer 1 serves both notifications below: the label edit turns it into 0, while the
    // item change passes it on as 1.
    recorder().answer = 1;
    recorder().calls = 0;
    EXPECT_EQ(FN_EvtNotifyNM(window(), WM_NOTIFY, 1002, &info.hdr), 0);
    EXPECT_TRUE(saw({{I, 1}, null_of(S)}));
    NMLISTVIEW item = {};
    item.hdr.hwndFrom = view;
    item.hdr.code = LVN_ITEMCHANGED;
    item.iItem = 1;
    EXPECT_EQ(FN_EvtNotifyNM(window(), WM_NOTIFY, 1002, &item.hdr), 1);
    // The header's address cannot be read, so its code is unknown; the call has to come back with
    // 0.
    EXPECT_EQ(FN_EvtNotifyNM(window(), WM_NOTIFY, 1002, reinterpret_cast<NMHDR*>(0x10)), 0);
}

// The WM_COMMAND messages a window got, and the keys, as procedures put behind it.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;
std::vector<WPARAM> g_keys;
// Put behind the fixture's window for a while. DefWindowProcA is the procedure that window's class
// was registered with, so the window behaves as before apart from the record.
LRESULT CALLBACK recording_commands(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND)
        g_commands.emplace_back(wparam, lparam);
    return DefWindowProcA(window, message, wparam, lparam);
}
// One saved procedure serves both edits: they are of the same window class, so the value taken
// from the mask also fits the single-line edit.
WNDPROC g_edit_proc = nullptr;
LRESULT CALLBACK recording_keys(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KEYDOWN)
        g_keys.push_back(wparam);
    return CallWindowProcA(g_edit_proc, window, message, wparam, lparam);
}

// An edit that loses the focus with modified text tells its parent (qwm_enmodified, 0x60C) once;
// an edit mask's own skip (0x903) lets Shift go and queues a Tab key, served with the session's
// queue; a single-line edit's 0x903 queues nothing.
TEST_F(EventFiring, EditsTellTheirModificationAndEditMasksSkipOn)
{
    HWND edit = CreateWindowA("edit", "", WS_CHILD, 0, 0, 50, 20, window(), reinterpret_cast<HMENU>(1004),
                              GetModuleHandleA(nullptr), nullptr);
    HWND mask = CreateWindowA("edit", "", WS_CHILD, 0, 30, 50, 20, window(), reinterpret_cast<HMENU>(1005),
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(control(edit, FN_CLASS_SINGLE_LINE_EDIT, "edit") && control(mask, FN_CLASS_EDIT_MASK, "mask"));
    g_commands.clear();
    g_keys.clear();
    // The parent is watched only for the first half of the test; its own procedure is put back
    // before the key tests begin.
    const auto parent_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_commands)));
    // Sets the modified mark by hand, as typing would. FN_EvtNotify clears it when it tells the
    // parent, which is why the second loss of focus adds no command.
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
    FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1004, EN_KILLFOCUS), edit);
    EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), 0);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].first, MAKEWPARAM(1004, 0x60C));
    EXPECT_EQ(g_commands[0].second, reinterpret_cast<LPARAM>(edit));
    FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1004, EN_KILLFOCUS), edit);
    EXPECT_EQ(g_commands.size(), 1u) << "unmodified: nothing to tell";
    SetWindowLongPtrA(window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(parent_proc));

    g_edit_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(mask, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_keys)));
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_keys));
    // The whole key table is read, changed in one place and set again, so the other keys keep
    // their state. Bit 0x80 marks a key as held down, which GetKeyState reports as 0x8000.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    // The single-line edit comes first, while Shift is still down. In the other order Shift would
    // already be released, and the check could not tell the two kinds apart.
    FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1004, 0x903), edit);
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000) << "a single-line edit keeps Shift";
    FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1005, 0x903), mask);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_TRUE(g_keys.empty()) << "queued, not sent";
    // Runs the session's queue, where the Tab waits. Both edits write to g_keys, so a single Tab
    // also proves that the single-line edit queued none.
    ob_run_dispatch_loop(s, 1, 1);
    EXPECT_EQ(g_keys, std::vector<WPARAM>{VK_TAB});
    // The edits outlive this function until TearDown destroys their parent, so they get their own
    // procedure back here.
    SetWindowLongPtrA(mask, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_edit_proc));
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_edit_proc));
}

// Stand-ins for the grid engine's notification entries: the argument words of the notification
// being sent, and the return code the host leaves, with the window and grid each was asked for.
struct GridEngine {
    unsigned long words[6] = {};
    void* drag_object = nullptr;
    long drag_x = 0, drag_y = 0;
    HWND drag_window = nullptr;
    HWND asked_window = nullptr;
    void* asked_grid = nullptr;
    long codes = 0, code = 0;
    HWND code_window = nullptr;
    void* code_grid = nullptr;
};
// Global because the engine's entries are plain functions that get only a window and a grid. SetUp
// resets it, so no test sees the words or counts of the one before.
GridEngine g_grid;
// Returns the array itself, so whatever a test puts into g_grid.words before the notification is
// what the event's arguments are built from.
unsigned long* QWAPI grid_words(HWND window, void* grid)
{
    g_grid.asked_window = window;
    g_grid.asked_grid = grid;
    return g_grid.words;
}
// Counts its calls as well as keeping the last code, so a test can tell "no return code was set"
// from "the code was 0".
long QWAPI grid_set_rc(HWND window, long code, void* grid)
{
    ++g_grid.codes;
    g_grid.code = code;
    g_grid.code_window = window;
    g_grid.code_grid = grid;
    return 1;
}

// Leaves the object a test has chosen and the fixed row 5, and notes the position it was asked
// about. The answer 0 means success here.
long QWAPI grid_drag_object(HWND window, long x, long y, void** object, long* row)
{
    g_grid.drag_window = window;
    g_grid.drag_x = x;
    g_grid.drag_y = y;
    *object = g_grid.drag_object;
    *row = 5;
    return 0;
}

// Adds to the event session a grid engine made of the three functions above. Tests fill the
// argument words, send a notification code and then read back from g_grid what the runtime asked
// and answered.
class GridNotifications : public EventFiring {
protected:
    void SetUp() override
    {
        EventFiring::SetUp();
        g_grid = GridEngine();
        using qw::windows::grid::exchange_engine_slot;
        // Each exchange returns the slot's former entry. All three are kept and put back in
        // TearDown, since the slots are shared by the whole process.
        saved_words = exchange_engine_slot(qw::windows::grid::entry_rfGetNotifyArgs, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(grid_words)));
        saved_rc = exchange_engine_slot(qw::windows::grid::entry_rfSetRC, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(grid_set_rc)));
        saved_drag = exchange_engine_slot(qw::windows::grid::entry_rfDragObjectCreate,
                                          reinterpret_cast<FARPROC>(reinterpret_cast<void*>(grid_drag_object)));
    }
    void TearDown() override
    {
        using qw::windows::grid::exchange_engine_slot;
        // The engine's own entries return before the base class destroys the controls and stops
        // the session.
        exchange_engine_slot(qw::windows::grid::entry_rfGetNotifyArgs, saved_words);
        exchange_engine_slot(qw::windows::grid::entry_rfSetRC, saved_rc);
        exchange_engine_slot(qw::windows::grid::entry_rfDragObjectCreate, saved_drag);
        EventFiring::TearDown();
    }
    // The unused words are zeroed first, so nothing from an earlier notification remains. The
    // array holds six words, so no more than six values may be given.
    void words(std::initializer_list<unsigned long> values)
    {
        std::fill(std::begin(g_grid.words), std::end(g_grid.words), 0ul);
        std::copy(values.begin(), values.end(), g_grid.words);
    }
    FARPROC saved_words = nullptr, saved_rc = nullptr, saved_drag = nullptr;
    // Only the addresses of these two count: they are set as the objects' underlying grids, and
    // the tests compare them with the grid the engine was asked for.
    int grid_instance = 0, store_instance = 0;  // the grids' stand-in instances
};

TEST_F(GridNotifications, GridEventsTakeTheGridsArgumentWords)
{
    HWND grid_window = CreateWindowA("static", "", WS_CHILD, 0, 0, 10, 10, window(), reinterpret_cast<HMENU>(1003),
                                     GetModuleHandleA(nullptr), nullptr);
    CTLDATA* grid = control(grid_window, FN_CLASS_GRID_CONTROL, "grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->kind, FN_KIND_GRID);
    // Ties the script object to the grid instance. This pointer must later come back as
    // asked_grid, which shows that the words were asked of the right grid.
    ob_set_underlying_object(s, grid->object, &grid_instance);
    static char data[] = "new value", sql[] = "SELECT 1";
    // An argument word is 32 bits wide and holds the address of the text, so the text must still
    // exist when the event runs.
    const auto text_word = [](char* t) { return reinterpret_cast<unsigned long>(t); };
    const auto object = reinterpret_cast<unsigned long>(grid->object);  // a script object of the grid's
    struct Case {
        unsigned short code;
        std::vector<unsigned long> words;
        std::vector<Want> want;
    };
    // Words are passed by position and turned into the event's types. The two positions of code
    // 0x501 stay 10 and 20: unlike those of a mouse message they are not scaled by the units. A
    // zero object word and an unreadable text address both end as nulls, and the event still runs.
    const Case cases[] = {
        {0x302, {7}, {{L, 7}}},  // retrieverow
        {0x100, {3, object, text_word(data)}, {{L, 3}, {GRID_OBJECT, static_cast<long>(object)}, text("new value")}},
        // A text word that names unreadable memory gives a null string; a zero object word null.
        {0x100, {3, 0, 0x10}, {{L, 3}, null_of(GRID_OBJECT), null_of(S)}},
        {0x934, {2, 5, 0}, {{L, 2}, {L, 5}, null_of(GRID_OBJECT)}},  // buttonclicked
        {0x90F, {2, 1, text_word(sql), 1, 4}, {{SQL_REQUEST, 2}, {SQL_TYPE, 1}, text("SELECT 1"), {GRID_BUFFER, 1}, {L, 4}}},
        {0x501, {10, 20, 3, object}, {{I, 10}, {I, 20}, {L, 3}, {GRID_OBJECT, static_cast<long>(object)}}},
        {0x916, {VK_F2, 3}, {{KEY, VK_F2}, {UL, 3}}},  // key
    };
    for (const Case& c : cases) {
        std::fill(std::begin(g_grid.words), std::end(g_grid.words), 0ul);
        std::copy(c.words.begin(), c.words.end(), g_grid.words);
        recorder().calls = 0;
        FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1003, c.code), grid_window);
        EXPECT_TRUE(saw(c.want)) << "code 0x" << std::hex << c.code;
    }
    // These hold the values of the last case only.
    EXPECT_EQ(g_grid.asked_window, grid_window);
    EXPECT_EQ(g_grid.asked_grid, &grid_instance);
    EXPECT_EQ(g_grid.codes, 0) << "an answer of 0 is no return code";

    // A non-zero answer becomes the grid's return code.
    recorder().answer = 1;
    words({7});
    EXPECT_EQ(FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1003, 0x302), grid_window), 1);
    EXPECT_EQ(g_grid.codes, 1);
    EXPECT_EQ(g_grid.code, 1);
    EXPECT_EQ(g_grid.code_window, grid_window);

    // A drop on the grid: no dragged object (no drag runs), then the row and the script object
    // the grid finds under the last message's position.
    g_grid.drag_object = grid->object;
    recorder().answer = 0;
    FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1003, 0xA00), grid_window);
    EXPECT_TRUE(saw({null_of(DRAG), {L, 5}, {GRID_OBJECT, static_cast<long>(object)}}));
    EXPECT_EQ(g_grid.drag_window, grid_window);
    const DWORD at = GetMessagePos();
    // The casts to short keep the sign: on a screen left of or above the main one the coordinates
    // are negative, and a plain LOWORD would make them large positive numbers. The engine is asked
    // in client coordinates, so the position is converted before comparing.
    POINT point = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    ScreenToClient(grid_window, &point);
    EXPECT_EQ(g_grid.drag_x, point.x);
    EXPECT_EQ(g_grid.drag_y, point.y);

    // Without the engine's entry the arguments are zeros.
    FARPROC mine = qw::windows::grid::exchange_engine_slot(qw::windows::grid::entry_rfGetNotifyArgs, nullptr);
    recorder().answer = 0;
    words({7});
    FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1003, 0x302), grid_window);
    EXPECT_TRUE(saw({{L, 0}}));
    qw::windows::grid::exchange_engine_slot(qw::windows::grid::entry_rfGetNotifyArgs, mine);
}

// The keyboard direction an edit or drop-down list asks for when it takes the focus: the
// right-to-left bit differs between the single-line kinds (0x1000) and the multi-line ones (0x4000).
TEST(KeyboardDirection, ByClassAndItsRightToLeftBit)
{
    // Mixed bits show that one bit decides for each kind: a single-line edit with 0x4000 gets 1,
    // since its bit 0x1000 is clear, and an edit mask with 0x3000 gets 1, since 0x4000 is clear.
    // Classes of other kinds answer 0 whatever their style.
    const struct {
        unsigned short code;
        DWORD ex_style;
        long direction;
    } cases[] = {
        {FN_CLASS_SINGLE_LINE_EDIT, 0x1000, 2},     {FN_CLASS_SINGLE_LINE_EDIT, 0x4000, 1},
        {FN_CLASS_DROPDOWN_LIST, 0x7000, 2},        {FN_CLASS_DROPDOWN_PICTURE_LIST, 0, 1},
        {FN_CLASS_MULTILINE_EDIT, 0x4000, 2},       {FN_CLASS_MULTILINE_EDIT, 0x1000, 1},
        {FN_CLASS_EDIT_MASK, 0x6000, 2},            {FN_CLASS_EDIT_MASK, 0x3000, 1},
        {FN_CLASS_COMMAND_BUTTON, 0x7000, 0},       {FN_CLASS_LIST_BOX, 0x1000, 0},
    };
    for (const auto& c : cases) {
        // The record exists in no session and no window. Class code and extended style are all the
        // function needs.
        CTLDATA r = {};
        r.class_code = c.code;
        r.ex_style = c.ex_style;
        EXPECT_EQ(qw::windows::keyboard_direction(&r), c.direction) << c.code << " " << std::hex << c.ex_style;
    }
    EXPECT_EQ(qw::windows::keyboard_direction(nullptr), 0);
}

// A system character the grid does not use (code 0x912) is asked from the grid (message 0x543)
// and offered to the window's mnemonics: taken, it becomes the grid's return code 1.
LRESULT g_offered_character = 0;
// Plays the grid window: the query 0x543 is answered with the character the test has chosen, and
// all other messages get the default handling.
LRESULT CALLBACK offering_grid_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return message == 0x543 ? g_offered_character : DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(GridNotifications, ASystemCharacterTheGridPassesOnGoesToTheWindowsMnemonics)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = offering_grid_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwOfferingGrid";
    RegisterClassA(&wc);
    ShowWindow(window(), SW_SHOWNOACTIVATE);
    HWND grid_window = CreateWindowA(wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window(),
                                     reinterpret_cast<HMENU>(1004), wc.hInstance, nullptr);
    HWND button = CreateWindowA("button", "Open", WS_CHILD | WS_VISIBLE, 20, 0, 20, 10, window(),
                                reinterpret_cast<HMENU>(1005), wc.hInstance, nullptr);
    // The mnemonics are looked up through the window's own record, so the window needs one as
    // well, and the button is hung below it as first_child.
    CTLDATA* owner = control(window(), FN_CLASS_WINDOW, "window");
    CTLDATA* grid = control(grid_window, FN_CLASS_GRID_CONTROL, "grid");
    CTLDATA* taker = control(button, FN_CLASS_COMMAND_BUTTON, "button");
    ASSERT_TRUE(owner && grid && taker);
    // The accelerator is a small letter and the first case offers a capital 'O', so the match does
    // not depend on case.
    taker->accelerator = 'o';
    owner->first_child = taker;
    ob_set_underlying_object(s, grid->object, &grid_instance);
    // One character the button takes, one that belongs to no control, and 0 for a grid that has no
    // character to offer. Only the first may set a return code.
    const struct {
        LRESULT character;
        int codes;
    } cases[] = {{'O', 1}, {'z', 0}, {0, 0}};
    for (const auto& c : cases) {
        g_grid.codes = 0;
        g_offered_character = c.character;
        recorder().calls = 0;
        FN_EvtNotify(window(), WM_COMMAND, MAKEWPARAM(1004, 0x912), grid_window);
        EXPECT_EQ(g_grid.codes, c.codes) << c.character;
        // The code is handled by the runtime itself; the script sees no event, not even when the
        // button takes the character.
        EXPECT_EQ(recorder().calls, 0) << "the code maps to no event";
        if (c.codes) {
            EXPECT_EQ(g_grid.code, 1);
            EXPECT_EQ(g_grid.code_window, grid_window);
            EXPECT_EQ(GetFocus(), button) << "the mnemonic's control";
        }
    }
    // The link was made by hand, so it is undone by hand before TearDown starts to remove and
    // delete the records.
    owner->first_child = nullptr;
    ShowWindow(window(), SW_HIDE);
}

// Asks the four graph queries about one object of each kind and compares the answers with the
// fields of its record. The cases include an object without a record and a null object, which must
// answer null and 0.
TEST_F(GridNotifications, GraphQueriesReadTheControlRecord)
{
    HWND graph_window = CreateWindowA("static", "", WS_CHILD, 0, 0, 10, 10, window(), nullptr, GetModuleHandleA(nullptr),
                                      nullptr);
    CTLDATA* graph = control(graph_window, FN_CLASS_GRAPH, "graph");
    CTLDATA* grid = control(window(), FN_CLASS_GRID_CONTROL, "grid");
    CTLDATA* store = control(nullptr, FN_CLASS_DATA_STORE, "store");
    ASSERT_TRUE(graph && grid && store);
    int handle = 0;
    // Both arrays are locals that the record points to only for this test. The pointers are
    // cleared at the end, before the arrays go away and TearDown handles the record.
    long graph_words[1] = {13};  // class-data word 0: the graph type, scatter
    void* graph_run[1] = {&handle};
    graph->class_data = graph_words;
    graph->runtime_data = graph_run;
    struct Case {
        OB_RTINST* object;
        HWND window;
        long rowframe;
        void* graph;
        long scatter;
    };
    OB_RTINST* loose = ob_create_obinst(s, control_class);  // no control record
    ASSERT_NE(loose, nullptr);
    // The grid and the data store both count as row frames, the store without having a window. The
    // graph is the only one with a handle, read from word 0 of the runtime data, and its type 13
    // makes it a scatter graph.
    const Case cases[] = {
        {graph->object, graph_window, 0, &handle, 1},
        {grid->object, window(), 1, nullptr, 0},
        {store->object, nullptr, 1, nullptr, 0},
        {loose, nullptr, 0, nullptr, 0},
        {nullptr, nullptr, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GR_GetHandle(s, c.object), c.window);
        EXPECT_EQ(GR_IsRowframe(s, c.object), c.rowframe);
        EXPECT_EQ(GR_GetPGraph(s, c.object), c.graph);
        EXPECT_EQ(GR_IsGraphTypeScatter(s, c.object), c.scatter);
    }
    // The record and its class data are still there, so the 0 answered now comes from the type
    // alone.
    graph_words[0] = 0;  // a type never set
    EXPECT_EQ(GR_IsGraphTypeScatter(s, graph->object), 0);
    graph->class_data = nullptr;
    graph->runtime_data = nullptr;
    // Created directly and not through control(), so it is not in records_ and TearDown would not
    // destroy it.
    ob_destroy_obinst(s, loose);
}

// A data store has no window to find its record by. The notification is therefore matched with the
// object whose routine is running, and the test changes only that object between its two halves.
TEST_F(GridNotifications, AWindowlessDataStoreFiresForTheStoreWhoseRoutineRuns)
{
    CTLDATA* store = control(nullptr, FN_CLASS_DATA_STORE, "store");
    CTLDATA* button = control(window(), FN_CLASS_COMMAND_BUTTON, "button");
    ASSERT_TRUE(store && button);
    ob_set_underlying_object(s, store->object, &store_instance);
    // Window and sender are null and the control id in W is 0, so nothing in it names the store.
    // Only the session is given.
    const FN_DS_NOTIFY retrieve_row = {nullptr, WM_COMMAND, MAKEWPARAM(0, 0x302), nullptr, s};

    // The store's routine runs: its event gets the row, and its answer goes to the store's grid.
    ob_set_curr_rtinst_and_return(s, store->object);
    words({4});
    recorder().answer = 1;
    EXPECT_EQ(FN_DSNotify(&retrieve_row), 1);
    EXPECT_TRUE(saw({{L, 4}}));
    ASSERT_FALSE(recorder().order.empty()) << "the store's event did not run";
    EXPECT_EQ(recorder().order.back(), "store");
    EXPECT_EQ(g_grid.asked_window, nullptr);
    EXPECT_EQ(g_grid.asked_grid, &store_instance);
    EXPECT_EQ(g_grid.codes, 1);
    EXPECT_EQ(g_grid.code_window, nullptr);
    // The return code goes to the same instance the words were asked of. With a null window this
    // pointer is all that tells the engine which grid is meant.
    EXPECT_EQ(g_grid.code_grid, &store_instance);
    // A code of no grid event fires nothing; neither does a notification without a session.
    recorder().calls = 0;
    const FN_DS_NOTIFY unknown = {nullptr, WM_COMMAND, MAKEWPARAM(0, 0x7FF), nullptr, s};
    EXPECT_EQ(FN_DSNotify(&unknown), 0);
    // The code is the one that fired above, so the missing session alone stops it.
    const FN_DS_NOTIFY no_session = {nullptr, WM_COMMAND, MAKEWPARAM(0, 0x302), nullptr, nullptr};
    EXPECT_EQ(FN_DSNotify(&no_session), 0);
    EXPECT_EQ(FN_DSNotify(nullptr), 0);
    EXPECT_EQ(recorder().calls, 0);
    ob_unset_curr_rtinst_and_return(s);

    // Another object's routine runs: no data store, no event.
    ob_set_curr_rtinst_and_return(s, button->object);
    EXPECT_EQ(FN_DSNotify(&retrieve_row), 0);
    EXPECT_EQ(recorder().calls, 0);
    ob_unset_curr_rtinst_and_return(s);
}

}  // namespace
}  // namespace windowstest
