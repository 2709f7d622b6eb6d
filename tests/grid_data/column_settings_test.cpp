/* Column settings of a grid window at run time: value lists (written through the one entry writer,
 * grown by index + 51 and found through their hashes), formats, validation rules, border styles,
 * tab order with the focus that follows, object position between bands, and the mouse wheel. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "tests/grid_data/grid_test_window.h"

namespace {

// These tests compile one small three-column grid and drive it through the rf calls and numbered
// grid messages, then check the answers against the definition, the band lists or a recorded list
// of scrolls. Each test builds its own Window, so changes to a grid do not reach the next test.
// The scroll list and the keyboard state lie outside the grid, so the wheel test clears the one
// between steps and puts the other back. The wiring is installed by this initializer, before any
// test body runs.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// In a value list a TAB parts display text from data and a slash ends each entry, so column a
// starts with three entries while b and c have none. The data fills three rows of a, b, c.
const char kSyntax[] =
    "release 9;\ndetail(height=80)\n"
    "table(column=(type=char(10) name=a values=\"Red\tR/Green\tG/Blue\tB/\") column=(type=long name=b)"
    " column=(type=char(10) name=c))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=60 y=1 width=50 height=20 tabsequence=20)\n"
    "column(band=detail id=3 name=c x=120 y=1 width=50 height=20 tabsequence=30)\n"
    "text(band=detail name=t x=1 y=30 width=50 height=20 text=\"t\")\n"
    "data(\"R\" 1 \"x\" \"G\" 2 \"y\" \"B\" 3 \"z\")\n";

struct Window : qwt::CompiledGridWindow {
    Window() : CompiledGridWindow(kSyntax)
    {
        RF_DEFINITION* def = inst->definition;
        // Definition columns count from 1 and tab entries from 0, so column b is columns[2] but
        // tab[1].
        for (int i = 0; i < 3; ++i)
            tab[i] = def->columns[i + 1].object;
        // The definition borrows this object's array, which has room for three entries; a larger
        // count would read past it.
        def->tab_columns = tab;
        def->tab_column_count = 3;
    }
    // A failure comes back as its number in angle brackets, so an error cannot pass for an empty
    // value.
    std::string value(short column, short index) const
    {
        char out[64] = {};
        long r = rfGetColumnValue(w, column, out, sizeof out, index);
        return r == 0 ? out : "<" + std::to_string(r) + ">";
    }
    // Follows the next links from the first object, so the names come out in the band's stacking
    // order; a missing band gives an empty list.
    std::vector<std::string> band(RF_BAND* b) const
    {
        std::vector<std::string> names;
        for (RF_GOB* o = b ? b->first_object : nullptr; o; o = o->next)
            names.push_back(o->name ? o->name : "?");
        return names;
    }
    RF_GOB* tab[3] = {};
};

TEST(ValueLists, TheCompiledListAndTheRunTimeWriterAreOneRecord)
{
    Window g;
    RF_CODE_TABLE* t = g.inst->definition->columns[1].code_table;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->count, 3);
    // Capacity is the zero-based index plus 51: the first entry, index 0, makes room for 51, and
    // the other two fit.
    EXPECT_EQ(t->capacity, 51);
    // The last argument picks the text to search by: 1 for the display text, 0 for the data.
    ASSERT_NE(rfCodeTableFind(t, "Green", 1), nullptr);
    EXPECT_STREQ(rfCodeTableFind(t, "Green", 1)->data, "G");
    EXPECT_STREQ(rfCodeTableFind(t, "B", 0)->display, "Blue");
    EXPECT_EQ(g.value(1, 2), "Green\tG");
    // Five letters, the TAB and one data letter make 7; the terminator is not counted.
    EXPECT_EQ(rfGetColumnValueLength(g.w, 1, 2), 7);
    // Entries count from 1. An index outside the list still answers 0, with empty text.
    EXPECT_EQ(g.value(1, 0), "");
    EXPECT_EQ(g.value(1, 4), "");
    /* index 10 on three entries appends the fourth; an existing entry is replaced and rehashed */
    EXPECT_EQ(rfSetColumnValue(g.w, 1, "Pink\tP", 10), 0);
    EXPECT_EQ(g.value(1, 4), "Pink\tP");
    EXPECT_EQ(rfSetColumnValue(g.w, 1, "Lime\tL", 2), 0);
    // The table is fetched again, so the checks do not rely on it keeping its address across
    // writes.
    t = g.inst->definition->columns[1].code_table;
    EXPECT_EQ(rfCodeTableFind(t, "Green", 1), nullptr);
    EXPECT_STREQ(rfCodeTableFind(t, "L", 0)->display, "Lime");
    /* a column without a list gets one */
    EXPECT_EQ(rfSetColumnValue(g.w, 3, "Red\tR", 1), 0);
    EXPECT_EQ(g.value(3, 1), "Red\tR");
    EXPECT_EQ(rfGetColumnValueLength(g.w, 3, 1), 5);
    /* without a TAB the text is both */
    EXPECT_EQ(rfSetColumnValue(g.w, 3, "Plain", 2), 0);
    EXPECT_EQ(g.value(3, 2), "Plain\tPlain");
    EXPECT_EQ(rfResetColumnValues(g.w, 3), 0);
    EXPECT_EQ(g.inst->definition->columns[3].code_table, nullptr);
    // With the list gone, a second reset gives the same error as a column that does not exist.
    EXPECT_EQ(rfResetColumnValues(g.w, 3), RF_E_COLUMN);
    EXPECT_EQ(rfSetColumnValue(g.w, 9, "x", 1), RF_E_COLUMN);
}

TEST(ValueLists, AListGrowsByIndexPlus51AndKeepsFindingEveryEntry)
{
    Window g;
    // Each index is one past the current count, so every write appends.
    for (int i = 1; i <= 60; ++i) {
        std::string text = "d" + std::to_string(i) + "\tv" + std::to_string(i);
        ASSERT_EQ(rfSetColumnValue(g.w, 2, text.c_str(), i), 0);
    }
    RF_CODE_TABLE* t = g.inst->definition->columns[2].code_table;
    EXPECT_EQ(t->count, 60);
    // Entry 52 has zero-based index 51 and is the first that does not fit, so the room becomes 51
    // + 51 = 102, enough for the rest.
    EXPECT_EQ(t->capacity, 51 + 51);
    for (int i = 1; i <= 60; ++i) {
        const RF_CODE_ENTRY* e = rfCodeTableFind(t, ("v" + std::to_string(i)).c_str(), 0);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(std::string(e->display), "d" + std::to_string(i));
    }
    // The expected step is strictly greater than the count, so 7 gives 13 and not 7, up to a
    // ceiling of 16381 that 20000 gets as well.
    const struct {
        long count;
        long step;
    } kSteps[] = {{0, 7}, {7, 13}, {17, 23}, {120, 127}, {16380, 16381}, {20000, 16381}};
    for (const auto& s : kSteps)
        EXPECT_EQ(rfRoundUpStep(s.count), s.step) << s.count;
}

TEST(ColumnSettings, FormatValidationAndBorderStyle)
{
    Window g;
    char out[32] = {};
    EXPECT_EQ(rfSetColumnFormat(g.w, 2, "#,##0.00"), 0);
    EXPECT_EQ(rfGetColumnFormat(g.w, 2, out, sizeof out), 0);
    EXPECT_STREQ(out, "#,##0.00");
    EXPECT_EQ(rfGetColumnFormatLength(g.w, 2), 8);
    // RF_E_NO_GRID also answers bad arguments on a valid grid, here a null buffer.
    EXPECT_EQ(rfGetColumnFormat(g.w, 2, nullptr, 0), RF_E_NO_GRID);
    EXPECT_EQ(rfSetColumnValidation(g.w, 2, "b > 1"), 0);
    EXPECT_EQ(rfGetColumnValidation(g.w, 2, out, sizeof out), 0);
    EXPECT_STREQ(out, "b > 1");
    EXPECT_EQ(rfSetColumnValidation(g.w, 2, ""), 0);
    EXPECT_EQ(rfGetColumnValidationLength(g.w, 2), 0);
    /* border styles 0 to 6 compile as number attributes */
    for (int style = 0; style <= 6; ++style) {
        // Message 0x540 sets the style and 0x53F reads it back, both with the column number in the
        // first parameter.
        EXPECT_EQ(rfSendMessage(g.w, 0x540, 2, style), 0) << style;
        EXPECT_EQ(rfSendMessage(g.w, 0x53F, 2, 0), style);
    }
    EXPECT_EQ(rfSendMessage(g.w, 0x540, 2, 7), RF_E_NO_GRID);
    EXPECT_EQ(rfSendMessage(g.w, 0x53F, 9, 0), RF_E_COLUMN);
}

TEST(TabOrder, LeavingTheSequenceMovesTheFocusToItsFirstColumn)
{
    Window g;
    RF_DEFINITION* def = g.inst->definition;
    def->current_row = 1;
    def->current_column = 1; /* column b */
    /* the same position changes nothing and answers it */
    EXPECT_EQ(rfSendMessage(g.w, 0x532, 2, 20), 20);
    EXPECT_EQ(def->current_column, 1);
    /* position 0 on the current column: its old position, out of the sequence, focus on a */
    EXPECT_EQ(rfSendMessage(g.w, 0x532, 2, 0), 20);
    // A column outside the sequence stores 32766 rather than 0, and the call that brings it back
    // answers 0, not this stored number.
    EXPECT_EQ(rfColumnPart(def->columns[2].object)->tab_sequence, 32766);
    EXPECT_EQ(def->current_row, 1);
    // The current column is an index into the tab order, which has just changed, so the check goes
    // through the object it leads to.
    ASSERT_NE(rfCurrentColumnObject(g.inst), nullptr);
    EXPECT_EQ(rfColumnPart(rfCurrentColumnObject(g.inst))->column, 1);
    /* back into the sequence behind c: it was out, so 0 */
    EXPECT_EQ(rfSendMessage(g.w, 0x532, 2, 40), 0);
    // Position 40 sorts after a at 10 and c at 30, which puts b at index 2.
    EXPECT_EQ(rfColumnPart(def->tab_columns[2])->column, 2);
    EXPECT_EQ(rfSendMessage(g.w, 0x532, 2, -1), RF_E_NO_GRID);
    EXPECT_EQ(rfSendMessage(g.w, 0x532, 9, 1), RF_E_COLUMN);
}

TEST(Position, BandsAndStackingOrder)
{
    Window g;
    // The syntax declares no background band; the later step that creates one depends on this.
    ASSERT_EQ(g.inst->background_band, nullptr);
    EXPECT_EQ(g.band(g.inst->detail_band), (std::vector<std::string>{"a", "b", "c", "t"}));
    /* an unknown band text only restacks */
    EXPECT_EQ(rfPosition(g.w, "A", "unknown", 0), 0);
    // "A" found object a, so names match without regard to case. The last argument 0 puts the
    // object first, where a already was.
    EXPECT_EQ(g.band(g.inst->detail_band), (std::vector<std::string>{"a", "b", "c", "t"}));
    // A last argument of 1 moves the object to the end of its band.
    EXPECT_EQ(rfPosition(g.w, "b", "unknown", 1), 0);
    EXPECT_EQ(g.band(g.inst->detail_band), (std::vector<std::string>{"a", "c", "t", "b"}));
    /* background: made when missing, the object first there */
    EXPECT_EQ(rfPosition(g.w, "t", "background", 0), 0);
    ASSERT_NE(g.inst->background_band, nullptr);
    EXPECT_EQ(g.band(g.inst->background_band), (std::vector<std::string>{"t"}));
    EXPECT_EQ(g.band(g.inst->detail_band), (std::vector<std::string>{"a", "c", "b"}));
    // Taking t out of the middle must leave the band's tail pointer on b.
    EXPECT_EQ(g.inst->detail_band->last_object->name, std::string("b"));
    EXPECT_EQ(rfPosition(g.w, "c", "BACKGROUND", 0), 0);
    EXPECT_EQ(g.band(g.inst->background_band), (std::vector<std::string>{"c", "t"}));
    // Unlike an unknown band, an unknown object is an error.
    EXPECT_EQ(rfPosition(g.w, "nothing", "detail", 0), RF_E_NO_GRID);
}

/* A window that counts the scroll messages it gets. */
std::vector<WPARAM> g_scrolls;
// Keeps the whole wParam, so a scroll matches a bare SB_ code only when its high word is 0.
LRESULT CALLBACK countScrolls(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_VSCROLL)
        g_scrolls.push_back(wp);
    return DefWindowProcA(w, m, wp, lp);
}

TEST(Wheel, NotchesScrollLinesOrPagesAndCtrlZooms)
{
    Window g;
    WNDCLASSA wc{};
    wc.lpfnWndProc = countScrolls;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "qwTestWheelTarget";
    RegisterClassA(&wc);
    HWND target = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    UINT lines = 0;
    // The expected counts follow the machine's own wheel setting; a setting of 0 would leave
    // nothing to compare.
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    ASSERT_GT(lines, 0u);
    g_scrolls.clear();
    /* 240 forward: two notches of line-ups */
    EXPECT_EQ(rfWheelZoom(g.inst, target, 0, MAKEWPARAM(0, 240), 100, 0), 0);
    // With 3 lines per notch, 240 / 120 = 2 notches give six line-ups. The list is read without a
    // message loop, so the scrolls must arrive during the call.
    EXPECT_EQ(g_scrolls, std::vector<WPARAM>(2 * lines, SB_LINEUP));
    /* two deltas of -60 make one notch down */
    g_scrolls.clear();
    // The cast keeps the bits of -60 in the high word, where the delta is read as signed. Half a
    // notch scrolls nothing but is remembered for the next call.
    rfWheelZoom(g.inst, target, 0, MAKEWPARAM(0, static_cast<WORD>(-60)), 100, 0);
    EXPECT_TRUE(g_scrolls.empty());
    rfWheelZoom(g.inst, target, 0, MAKEWPARAM(0, static_cast<WORD>(-60)), 100, 0);
    EXPECT_EQ(g_scrolls, std::vector<WPARAM>(lines, SB_LINEDOWN));
    /* more lines than a page holds: pages */
    g_scrolls.clear();
    // With 3 lines per notch the page here holds 2, so the notch becomes a single page-up.
    rfWheelZoom(g.inst, target, 0, MAKEWPARAM(0, 120), static_cast<int>(lines) - 1, 0);
    EXPECT_EQ(g_scrolls, std::vector<WPARAM>{SB_PAGEUP});
    /* a drop-down list takes every message as one notch */
    g_scrolls.clear();
    // No grid is passed here, and a delta of 30, a quarter notch, still scrolls the full number of
    // lines.
    rfWheelZoom(nullptr, target, 0, MAKEWPARAM(0, 30), 100, 1);
    EXPECT_EQ(g_scrolls, std::vector<WPARAM>(lines, SB_LINEUP));
    /* Ctrl held: zoom by 10 through Modify */
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved = keys[VK_CONTROL];
    // The high bit marks a key as held down in this thread's keyboard state.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    g_scrolls.clear();
    rfWheelZoom(g.inst, target, 0, MAKEWPARAM(0, 120), 100, 0);
    // Ctrl is restored before the checks, so nothing later in the thread sees it held.
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    EXPECT_TRUE(g_scrolls.empty());
    char* zoom = rfDescribeGrid(g.inst, "rowframe.zoom");
    EXPECT_STREQ(zoom, "110");
    // The described text comes from the grid's pool, and the caller has to give it back there.
    rfPoolFree(g.inst, zoom);
    DestroyWindow(target);
}

} // namespace
