// The engine's multibyte text helpers (the CP932 cases run in the CTest entry with a Japanese
// locale, where the ANSI code page is 932) and the naming and lookup utilities.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "controls/theme/theme.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

/* 0x82 0xA0 is one double-byte character of code page 932; 0x82 0x41 one whose trail byte reads
 * as "A". */
TEST(MultibyteText, CountsAndCaseKeepDoubleBytePairs)
{
    if (!rfIsMultibyteCP())
        GTEST_SKIP() << "the ANSI code page is not a double-byte one in this run";
    // The byte literals below only mean pairs if 0x82 is a lead byte, which a double-byte code
    // page other than 932 need not give.
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    // The literal is split because a hex escape takes all the hex digits after it: "\xA0a" would
    // be read as one escape.
    const char pair_a[] = "\x82\xA0" "a";
    // Two characters are the pair (2 bytes) and "a" (1 byte), so 3 bytes.
    EXPECT_EQ(rfCharsToBytes(pair_a, 2), 3u);
    EXPECT_EQ(rfMbsCharCount(pair_a), 2u);
    // One byte of a pair is not a whole character and counts 0; both bytes count 1.
    EXPECT_EQ(rfBytesToChars("\x82\xA0", 1), 0u);
    EXPECT_EQ(rfBytesToChars("\x82\xA0", 2), 1u);
    EXPECT_EQ(rfBytesToChars("a\x82", 5), 1u) << "a lead byte before the terminator is no character";
    // The trail byte 0x41 has the value of "A". A byte-by-byte lowering would turn it into 0x61
    // and so change the character; only the "B" after the pair may change.
    char text[] = "\x82\x41" "B";
    rfStrLower(text);
    EXPECT_EQ(std::string(text), std::string("\x82\x41" "b"));
    char upper[] = "\x82\x61" "cd";
    // The count is in bytes: 3 covers the pair and "c", so "c" is raised, "d" is left, and the
    // trail byte 0x61 stays although it reads as "a".
    EXPECT_EQ(rfStrUpperN(upper, 3), 3);
    EXPECT_EQ(std::string(upper), std::string("\x82\x61" "Cd"));
}

// With the edit controls' character counting forced on (as under version 6 of the common
// controls), the theme helper's selections take and give byte positions: bytes 2 to 3 over a
// double-byte character and "ab" select the "a".
TEST(MultibyteText, EditSelectionsInBytesOverADoubleByteCharacter)
{
    if (!rfIsMultibyteCP())
        GTEST_SKIP() << "the ANSI code page is not a double-byte one in this run";
    HWND edit = CreateWindowExA(0, "EDIT", "\x82\xA0" "ab", WS_POPUP, 0, 0, 120, 24, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(edit);
    // This setting outlives the test, so it is put back below. The checks in between are EXPECTs,
    // which carry on after a failure and still reach the reset.
    qw::theme::set_edit_counts_characters(true);
    QWXPSetSel(edit, 2, 3);
    DWORD start = 0, end = 0;
    // Asked directly, without the helper: the pair is bytes 0 and 1 but character 0, so byte 2 is
    // character 1 and byte 3 is character 2.
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u) << "the control's own positions are characters";
    EXPECT_EQ(end, 2u);
    DWORD byte_start = 0, byte_end = 0;
    // The way back through the helper turns characters 1 and 2 into bytes 2 and 3 again.
    QWXPGetSel(edit, &byte_start, &byte_end);
    EXPECT_EQ(byte_start, 2u);
    EXPECT_EQ(byte_end, 3u);
    // Replacing the selection shows which character the positions really covered, whatever unit
    // they are counted in.
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("X"));
    char text[16] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string("\x82\xA0" "Xb")) << "the \"a\" was selected";
    qw::theme::set_edit_counts_characters(false);
    DestroyWindow(edit);
}

// The counterpart of the double-byte cases: a run skips either this test or those, depending on
// its ANSI code page.
TEST(SingleByteText, FlagIsClearAndCountsAreBytes)
{
    if (rfIsMultibyteCP())
        GTEST_SKIP() << "this run has a double-byte code page";
    EXPECT_EQ(rfIsMultibyteCP(), 0);
    EXPECT_EQ(rfBytesToChars("abc", 2), 2u);
    char text[] = "aBc";
    // Only the first two characters are treated: "a" becomes "A", "B" is upper case already, and
    // "c" lies beyond the count.
    EXPECT_EQ(rfStrCaseN(text, 2, RF_CASE_UPPER), 2);
    EXPECT_STREQ(text, "ABc");
    // A null text counts 0, even when the caller asks for 3.
    for (auto count : {rfMbsCharCount(nullptr), rfCharsToBytes(nullptr, 3), rfBytesToChars(nullptr, 3)})
        EXPECT_EQ(count, 0u);
}

TEST(GridNames, UniqueObjectNamesSkipTakenNamesAndNeverRepeat)
{
    RF_INSTANCE* inst = qwt::CompileGrid(
        "release 9;\ndetail(height=80)\ntable(column=(type=long name=a))\n"
        "column(band=detail id=1 name=obj_5 x=1 y=1 width=50 height=20)\n");
    // The index has to be built first, since taken names are found through it.
    ASSERT_TRUE(rfRebuildNameIndex(inst));
    unsigned long counter = 5;
    // The search starts at the counter's number: 5 is taken by the column, so 6 is given and the
    // counter is left at 7, the next number to try.
    EXPECT_STREQ(rfUniqueObjectName(inst, nullptr, &counter), "obj_6");
    EXPECT_EQ(counter, 7u);
    EXPECT_STREQ(rfUniqueObjectName(inst, nullptr, &counter), "obj_7");
    std::string first = rfUniqueObjectName(inst, nullptr, &counter);
    // No entry was passed so far, so obj_6 was handed out but not recorded; with the counter set
    // back it is free to be given again.
    counter = 5;
    // The index keeps the address of this entry, not a copy, so the entry has to live as long as
    // the index is used.
    RF_NAME_ENTRY entry{};
    std::string second = rfUniqueObjectName(inst, &entry, &counter);
    EXPECT_EQ(second, "obj_6");
    EXPECT_EQ(shhash_search(inst->name_index, "obj_6"), &entry) << "the entry joins the index";
    counter = 5;
    EXPECT_STREQ(rfUniqueObjectName(inst, nullptr, &counter), "obj_7") << "obj_6 is taken now";
    rfFree(inst);
}

TEST(GridNames, MadeNamesAreLowerCaseWithTheirNumber)
{
    RF_INSTANCE* inst = qwt::CompileGrid(
        "release 9;\ndetail(height=80)\ntable(column=(type=long name=a))\n"
        "column(band=detail id=1 name=total_1 x=1 y=1 width=50 height=20)\n");
    ASSERT_TRUE(rfRebuildNameIndex(inst));
    // Without an index nothing is checked for being taken: total_1 is made although the column has
    // that name. With the index, two lines down, the number goes on to 2.
    EXPECT_STREQ(rfMakeUniqueName(inst->stg, nullptr, inst->stg_pool, "Total", 0), "total_1");
    EXPECT_STREQ(rfMakeUniqueName(inst->stg, nullptr, inst->stg_pool, "Total", 1), "total_1_t");
    EXPECT_STREQ(rfMakeUniqueName(inst->stg, inst->name_index, inst->stg_pool, "Total", 0), "total_2");
    // A base of 300 characters is cut, so that the finished name has at most 261.
    std::string long_base(300, 'x');
    char* cut = rfMakeUniqueName(inst->stg, nullptr, inst->stg_pool, long_base.c_str(), 0);
    ASSERT_NE(cut, nullptr);
    EXPECT_LE(strlen(cut), 261u);
    EXPECT_EQ(rfMakeUniqueName(inst->stg, nullptr, inst->stg_pool, nullptr, 0), nullptr);
    rfFree(inst);
}

TEST(GridNames, LookupsAndBrackets)
{
    // The keys are in upper case and alphabetical order. The search ignores case and answers the
    // row's value, not its position: "Header" gives 1 although it is the third row.
    const RF_KEYWORD table[] = {{"DETAIL", 2}, {"FOOTER", 4}, {"HEADER", 1}};
    EXPECT_EQ(rfNameTableSearch("Header", table, 3), 1);
    EXPECT_EQ(rfNameTableSearch("footer", table, 3), 4);
    EXPECT_EQ(rfNameTableSearch("summary", table, 3), -1);
    EXPECT_EQ(rfNameTableSearch("Header", table, 0), -1);
    // Starts at -1, so that a number written by the call can be told from one left alone.
    int16_t number = -1;
    const char name[] = "header[12]";
    EXPECT_EQ(rfParseBracketIndex(name, &number), 1);
    EXPECT_EQ(number, 12);
    EXPECT_STREQ(name, "header[12]");
    EXPECT_EQ(rfParseBracketIndex("header", &number), 0);
    // Without brackets the number is set to 0; the 12 of the call before does not stay.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(rfParseBracketIndex(nullptr, &number), 0);
}

TEST(GridNames, TopLevelParentStopsAtTheDialogWhenAsked)
{
    HWND top = CreateWindowExA(0, "STATIC", "top", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // A popup created with a parent handle is owned by that window and is not its child, so the
    // walk up from inner has to pass from a child's parent to a popup's owner. "#32770" is the
    // system's dialog class.
    HWND dialog = CreateWindowExA(0, "#32770", "dialog", WS_POPUP, 0, 0, 100, 100, top, nullptr, nullptr, nullptr);
    HWND inner = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    EXPECT_EQ(rfTopLevelParent(inner, 1), dialog);
    EXPECT_EQ(rfTopLevelParent(inner, 0), top);
    // Destroying the owner also destroys the popup it owns and that popup's child.
    DestroyWindow(top);
}

TEST(GridNames, ErrorTextGoesToTheHostOnlyWhenWanted)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, gw::kSyntax);
    RF_INSTANCE* g = grid.instance();
    host.Clear(); /* the size and move notifications of the creation */
    // This bit of the mask decides whether the host hears of errors; with it cleared the same call
    // sends nothing.
    g->event_mask[0] &= ~0x2000u;
    rfRaiseErrorString(g, 146);
    EXPECT_TRUE(host.Codes().empty());
    g->event_mask[0] |= 0x2000u;
    std::string seen;
    // The text is copied while the notification runs, because the instance no longer holds an
    // error text once the call has returned.
    host.OnNotify(2338, [&](HWND w) { seen = reinterpret_cast<const char*>(rfGetNotifyArgs(w, nullptr)[0]); });
    rfRaiseErrorString(g, 146);
    EXPECT_EQ(host.Codes(), (std::vector<int>{2338}));
    EXPECT_EQ(seen, "Rowframe Error");
    EXPECT_EQ(g->error_text, nullptr);
}

TEST(GridNameIndex, NamesAreLowerCasedAndTheTabListIsMade)
{
    RF_INSTANCE* inst = qwt::CompileGrid(
        "release 9;\ndetail(height=80)\ntable(column=(type=long name=a) column=(type=long name=b))\n"
        "column(band=detail id=1 name=Emp_Name x=1 y=1 width=50 height=20)\n"
        "column(band=detail id=2 x=60 y=1 width=50 height=20)\n"
        "text(band=detail text=\"t\" x=1 y=30 width=50 height=20)\n");
    ASSERT_TRUE(rfRebuildNameIndex(inst));
    auto* entry = static_cast<RF_NAME_ENTRY*>(shhash_search(inst->name_index, "emp_name"));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->object->name, "emp_name");
    int named = 0;
    // Of the three objects only the first has a name, so the walk must meet one entry.
    for (void* e = shhash_get_first(inst->name_index); e; e = shhash_get_next(inst->name_index))
        ++named;
    EXPECT_EQ(named, 1) << "unnamed objects stay out of the index";
    ASSERT_NE(inst->definition->tab_columns, nullptr);
    EXPECT_EQ(inst->definition->text_limit, 512);
    EXPECT_EQ(inst->autosize_margin, -1);
    // Row and column positions of -1 mean none yet: the rebuild selects nothing.
    EXPECT_EQ(inst->definition->first_visible_row, -1);
    EXPECT_EQ(inst->definition->current_column, -1);
    rfFree(inst);
    /* no column objects: one slot, null */
    inst = qwt::CompileGrid("release 9;\ndetail(height=80)\ntable(column=(type=long name=a))\n");
    ASSERT_TRUE(rfRebuildNameIndex(inst));
    ASSERT_NE(inst->definition->tab_columns, nullptr);
    EXPECT_EQ(inst->definition->tab_columns[0], nullptr);
    rfFree(inst);
}

} // namespace

namespace {

// The hook is a lambda without captures, so its answer and the session it was asked for pass
// through these two globals.
const char* g_application_text = nullptr;
obthis* g_asked_for = nullptr;

/* The rebuild of a grid of a session titles its message boxes with the application's display
 * text; a title of its own stays, and so does none when the application has no text. */
TEST(GridNameIndex, AGridOfASessionTakesTheApplicationsDisplayTextAsItsMessageTitle)
{
    // A copy of the current hooks with one entry replaced, so the others work on; the exchange
    // returns the table to put back at the end.
    RF_SCRIPT_HOOKS rows = rfScriptHooks();
    rows.application_text = [](obthis* s) {
        g_asked_for = s;
        return g_application_text;
    };
    const RF_SCRIPT_HOOKS saved = rfScriptExchangeHooks(rows);
    // The session is only an address to compare. No session object lies behind it, and the hook
    // stores the pointer without reading through it.
    int marker = 0;
    obthis* session = reinterpret_cast<obthis*>(&marker);
    const char* plain = "release 9;\ndetail(height=80)\ntable(column=(type=long name=a))\n";
    const struct {
        const char* syntax;
        bool in_session;
        const char* application;
        const char* title;  /* null: none */
        // Whether the hook is to be called at all: not without a session, and not when the grid
        // has its own title.
        bool asked;
    } cases[] = {
        {plain, true, "Orders", "Orders", true},
        {plain, true, "", nullptr, true},
        {plain, true, nullptr, nullptr, true},
        {plain, false, "Orders", nullptr, false},
        {"release 9;\nrowframe(message.title=\"Mine\")\ndetail(height=80)\ntable(column=(type=long name=a))\n", true,
         "Orders", "Mine", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.application ? c.application : "(null)") + (c.in_session ? " in a session" : ""));
        RF_INSTANCE* inst = qwt::CompileGrid(c.syntax);
        ASSERT_NE(inst, nullptr);
        inst->session = c.in_session ? session : nullptr;
        g_application_text = c.application;
        // Cleared for each case, so that a call made in the case before cannot pass for one in
        // this case.
        g_asked_for = nullptr;
        ASSERT_TRUE(rfRebuildNameIndex(inst));
        EXPECT_EQ(g_asked_for, c.asked ? session : nullptr);
        if (c.title)
            EXPECT_STREQ(inst->message_title, c.title);
        else
            EXPECT_EQ(inst->message_title, nullptr);
        // The made-up session is taken off before the grid is freed, so that rfFree never meets
        // it.
        inst->session = nullptr;
        rfFree(inst);
    }
    rfScriptExchangeHooks(saved);
}

} // namespace
