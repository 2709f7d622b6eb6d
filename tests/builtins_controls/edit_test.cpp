// The edit built-ins on single-line and multi-line edits (positions in bytes from 1, lines, the
// selection kept by the line functions, scrolling, undo), the edit mask's GetData fit rule and
// SetMask, and the progress bar's and trackbar's ranges read back from the controls.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/builtins_controls/control_fixture.h"
#include "values/editmask.h"
#include "values/values.h"

namespace controlstest {
namespace {

// Adds raw message helpers to the control fixture. The tests set up and read the edit through
// these, not through the built-ins, so an error in a built-in cannot hide behind the same error in
// the check.
class EditBuiltins : public ControlTest {
protected:
    // EM_GETSEL packs the start into the low word and the end into the high word, so one
    // comparison of the result covers both ends of the selection.
    static DWORD selection(HWND edit) { return static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0)); }
    // Positions here count from 0 and the end is exclusive, unlike the built-ins: select(w, 1, 2)
    // marks the one byte the built-ins call position 2.
    static void select(HWND edit, int start, int end) { SendMessageA(edit, EM_SETSEL, start, end); }
    // Reads at most 511 bytes; a longer text would come back cut, so this suits the short texts of
    // these tests.
    static std::string window_text(HWND window)
    {
        char text[512] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
};

TEST_F(EditBuiltins, SelectionFunctionsCountBytesFromOne)
{
    OB_RTINST* edit = open_one(single_line_edit("abcde"));
    HWND w = hwnd_of(edit);
    // An empty selection at the very start: caret 0 becomes position 1, the selected length is 0,
    // and Clear has nothing to delete and answers 0.
    select(w, 0, 0);
    EXPECT_EQ(number(fnEDITPosition, edit), 1);
    EXPECT_EQ(number(fnEDITSelectedLength, edit), 0);
    EXPECT_EQ(number(fnEDITClear, edit), 0);
    EXPECT_EQ(window_text(w), "abcde") << "nothing deleted";
    // Start 3 with length 100 runs past the five bytes, so just "cde" is selected and the answer
    // is the length really selected, 3, not the length asked for.
    EXPECT_EQ(number(fnEDITSelectText, edit, {ulong_(3), ulong_(100)}), 3) << "stops at the end";
    EXPECT_EQ(number(fnEDITSelectedStart, edit), 3);
    EXPECT_EQ(text(fnEDITSelectedText, edit), "cde");
    // Selects "bc"; Cut then answers the two bytes it removed and leaves "ade".
    EXPECT_EQ(number(fnEDITSelectText, edit, {ulong_(2), ulong_(2)}), 2);
    EXPECT_EQ(number(fnEDITCut, edit), 2);
    EXPECT_EQ(window_text(w), "ade");
    EXPECT_EQ(number(fnEDITScroll, edit, {long_(1)}), -1) << "not multi-line";

    // The modified flag is cleared first, because the earlier Cut has already changed the text; a
    // set flag afterwards can then come from ReplaceText alone. The selection is the "d" of "ade",
    // and the answer is the length of the new text, 3.
    SendMessageA(w, EM_SETMODIFY, FALSE, 0);
    select(w, 1, 2);
    EXPECT_EQ(number(fnEDITReplaceText, edit, {str("XYZ")}), 3);
    EXPECT_EQ(window_text(w), "aXYZe");
    EXPECT_NE(SendMessageA(w, EM_GETMODIFY, 0, 0), 0);
    // A boolean result is compared through its low word, here and in the other tests; the upper
    // half of the data word is masked off.
    EXPECT_EQ(call(fnEDITCanUndo, edit).node.data & 0xFFFF, 1u);
    EXPECT_EQ(number(fnEDITUndo, edit), 1);
    // An edit control's undo can itself be undone, so Undo alone does not leave the buffer empty.
    // It is emptied by message before CanUndo is expected to be false and Undo to answer -1.
    SendMessageA(w, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_EQ(call(fnEDITCanUndo, edit).node.data & 0xFFFF, 0u);
    EXPECT_EQ(number(fnEDITUndo, edit), -1);
}

TEST_F(EditBuiltins, LineFunctionsWorkOnTheSelectionStartsLineAndLeaveTheSelection)
{
    // The control itself reports one line even when it holds no text, while the built-in answers 0
    // for an empty edit. The edit with "one line" at the end of this test shows the neighbouring
    // case, text without a line break, counting as 1.
    OB_RTINST* empty = open_one(multi_line_edit(""));
    EXPECT_EQ(number(fnEDITLineCount, empty), 0);
    EXPECT_EQ(text(fnEDITTextLine, empty), "");

    // Offsets from 0: "first" and its line break fill 0 to 6, "second line" is 7 to 17 with its
    // break at 18 and 19, the empty line starts at 20 and "last" at 22. The selections below
    // depend on these numbers.
    OB_RTINST* edit = open_one(multi_line_edit("first\r\nsecond line\r\n\r\nlast"));
    HWND w = hwnd_of(edit);
    EXPECT_EQ(number(fnEDITLineCount, edit), 4);
    select(w, 9, 12);  // "con" of the second line
    // Taken before the line functions run and compared after them, so a function that moves the
    // selection to measure or copy a line must put it back.
    const DWORD before = selection(w);
    EXPECT_EQ(number(fnEDITSelectedLine, edit), 2);
    EXPECT_EQ(number(fnEDITLineLength, edit), 11);
    EXPECT_EQ(selection(w), before);
    EXPECT_EQ(text(fnEDITTextLine, edit), "second line");
    EXPECT_EQ(selection(w), before);
    select(w, 20, 20);  // the empty third line
    EXPECT_EQ(number(fnEDITSelectedLine, edit), 3);
    EXPECT_EQ(text(fnEDITTextLine, edit), "");
    EXPECT_EQ(number(fnEDITLineLength, edit), 0);

    OB_RTINST* one = open_one(multi_line_edit("one line"));
    EXPECT_EQ(number(fnEDITLineCount, one), 1);
}

TEST_F(EditBuiltins, ScrollAnswersTheFirstVisibleLine)
{
    std::string text;
    // Thirty lines are meant to overflow the control; a text that fitted would leave nothing to
    // scroll.
    for (int k = 0; k < 30; ++k)
        text += "line " + std::to_string(k) + "\r\n";
    OB_RTINST* edit = open_one(multi_line_edit(text.c_str(), {{28, 1}}));
    EXPECT_EQ(number(fnEDITScroll, edit, {long_(2)}), 2);
    EXPECT_EQ(number(fnEDITScroll, edit, {long_(-5)}), 0);
}

TEST_F(EditBuiltins, WithoutAControlRecordLongsAnswerMinusOneTextsEmptyAndCanUndoFalse)
{
    // Creates the object without opening a window for it. The class id goes into the high word and
    // the system group into the low word of the type argument.
    OB_RTINST* loose = ob_create_obinst(s, (16549ul << 16) | s->system_group_id);
    ASSERT_NE(loose, nullptr);
    for (Builtin b : {fnEDITClear, fnEDITCopy, fnEDITCut, fnEDITLineCount, fnEDITLineLength, fnEDITPaste,
                      fnEDITPosition, fnEDITSelectedLength, fnEDITSelectedLine, fnEDITSelectedStart, fnEDITUndo,
                      fnPRStepIt})
        EXPECT_EQ(number(b, loose), -1);
    EXPECT_EQ(number(fnEDITScroll, loose, {long_(1)}), -1);
    EXPECT_EQ(number(fnEDITSelectText, loose, {ulong_(1), ulong_(1)}), -1);
    EXPECT_EQ(number(fnEDITReplaceText, loose, {str("x")}), -1);
    EXPECT_EQ(number(fnPRSetRange, loose, {int_(0), int_(5)}), -1);
    EXPECT_EQ(text(fnEDITSelectedText, loose), "");
    EXPECT_EQ(text(fnEDITTextLine, loose), "");
    // The result must still be typed as a boolean, so the type is checked beside the value; a -1
    // like that of the numeric functions would be wrong here.
    const OT_RETURN_VAL undo = call(fnEDITCanUndo, loose);
    EXPECT_EQ(undo.node.type, OT_TYPE_BOOL);
    EXPECT_EQ(undo.node.data & 0xFFFF, 0u);
    // A null argument takes precedence over the missing control: the same call with "x" answers -1
    // above, but with a null string it answers null.
    EXPECT_TRUE(is_null(call(fnEDITReplaceText, loose, {{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING}})));
}

TEST_F(EditBuiltins, ProgressBarsAndTrackbarsTakeTheirRanges)
{
    OB_RTINST* bar = open_one(ranged(16527));
    HWND w = hwnd_of(bar);
    EXPECT_EQ(number(fnPRSetRange, bar, {int_(0), int_(200)}), 1);
    // PBM_GETRANGE answers the low limit for TRUE and the high limit for FALSE.
    EXPECT_EQ(SendMessageA(w, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageA(w, PBM_GETRANGE, FALSE, 0), 200);
    // Position and step are fixed by message so the sums are known: one step gives 0 + 10 = 10,
    // and an offset of 25 then gives 35.
    SendMessageA(w, PBM_SETPOS, 0, 0);
    SendMessageA(w, PBM_SETSTEP, 10, 0);
    EXPECT_EQ(number(fnPRStepIt, bar), 1);
    EXPECT_EQ(SendMessageA(w, PBM_GETPOS, 0, 0), 10);
    EXPECT_EQ(number(fnPROffsetPos, bar, {int_(25)}), 1);
    EXPECT_EQ(SendMessageA(w, PBM_GETPOS, 0, 0), 35);

    OB_RTINST* track = open_one(ranged(16529));
    // The range is set first so that 10 and 20 lie inside it. A trackbar holds a selection range
    // only with the TBS_ENABLESELRANGE style, so reading both ends back also depends on how the
    // window was created.
    SendMessageA(hwnd_of(track), TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    EXPECT_EQ(number(fnTRSetSelectionRange, track, {int_(10), int_(20)}), 1);
    EXPECT_EQ(SendMessageA(hwnd_of(track), TBM_GETSELSTART, 0, 0), 10);
    EXPECT_EQ(SendMessageA(hwnd_of(track), TBM_GETSELEND, 0, 0), 20);
}

// Edit masks: the class registered for the test's module, as qwcore's load step registers it.
class EditMaskBuiltins : public EditBuiltins {
protected:
    // The classes must be registered before a mask control is opened, since a window cannot be
    // created from an unknown class. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        EditBuiltins::SetUp();
        ASSERT_EQ(QWE_RegisterClasses(GetModuleHandleA(nullptr)), 1);
    }
    // The reverse order of SetUp: Windows refuses to unregister a class while a window of it still
    // exists, so the fixture's own teardown goes first.
    void TearDown() override
    {
        EditBuiltins::TearDown();
        QWE_UnregisterClasses(GetModuleHandleA(nullptr));
    }
    // The texts are borrowed pointers; the tests pass string literals, which outlive the call.
    struct Mask {
        long kind;
        const char* mask;
        const char* value;
    };
    // One window of edit masks, each given its mask through SetMask and then its value.
    std::vector<OB_RTINST*> mask_controls(const std::vector<Mask>& masks)
    {
        std::vector<ControlShape> shapes;
        // Each control starts 26 below the one before and is 24 high, so they do not overlap: the
        // third one is at 10 + 52 = 62.
        for (size_t k = 0; k < masks.size(); ++k)
            shapes.push_back({0, 16557, 10, static_cast<long>(10 + 26 * k), 200, 24, 10, 24, 25, nullptr, {}});
        std::vector<OB_RTINST*> edits = open(shapes);
        for (size_t k = 0; k < edits.size(); ++k) {
            // The data type is passed as an enumeration constant, the form a script's enumerated
            // argument has, and not as a plain int.
            const OT_DATA_NODE kind = {static_cast<unsigned long>(masks[k].kind), OT_FLAGS_ENUM_CONST, OT_TYPE_INT};
            // The mask goes in before the value. These are EXPECT checks because an ASSERT returns
            // without a value and cannot be used in a function that returns a vector.
            EXPECT_EQ(number(fnEDITSetMask, edits[k], {kind, str(masks[k].mask)}), 1);
            EXPECT_EQ(QWE_FmtSetDataString(hwnd_of(edits[k]), masks[k].value), 1) << masks[k].value;
        }
        return edits;
    }
};

TEST_F(EditMaskBuiltins, SetMaskKeepsTheDataTypeAndTheMaskInTheObject)
{
    // Checks three places: the object's fields 41 and 42 and the data type the control itself
    // reports. The call to at throws if no control was opened, so the test fails there without
    // reading past the vector.
    OB_RTINST* edit = mask_controls({{QWE_KIND_NUMBER, "###0.00", "12.5"}}).at(0);
    EXPECT_EQ(ob_get_int_field(s, edit, 41), QWE_KIND_NUMBER);
    EXPECT_EQ(field_text(edit, 42), "###0.00");
    EXPECT_EQ(QWE_FmtGetDataType(hwnd_of(edit)), QWE_KIND_NUMBER);
}

TEST_F(EditMaskBuiltins, GetDataAssignsOnlyAVariableThatFitsTheMasksDataType)
{
    struct Case {
        long kind;
        const char* mask;
        const char* value;
        unsigned short variable;
        long answer;
    };
    // Number masks fill decimal and double variables but not strings or dates; a date mask fills a
    // date but not a datetime; a time mask does not fill a string. The refusals matter as much as
    // the matches: GetData does not convert to make a value fit.
    const Case cases[] = {
        {QWE_KIND_STRING, "xxx", "abc", OT_TYPE_STRING, 1},
        {QWE_KIND_STRING, "xxx", "abc", OT_TYPE_DOUBLE, -1},
        {QWE_KIND_NUMBER, "###0.00", "1234.5", OT_TYPE_STRING, -1},
        {QWE_KIND_NUMBER, "###0.00", "1234.5", OT_TYPE_DEC, 1},
        {QWE_KIND_NUMBER, "###0.00", "1234.5", OT_TYPE_DOUBLE, 1},
        {QWE_KIND_DECIMAL, "###0.00", "7.25", OT_TYPE_DEC, 1},
        {QWE_KIND_NUMBER, "###0.00", "1234.5", OT_TYPE_DATE, -1},
        {QWE_KIND_DATE, "dd/mm/yyyy", "02/03/2004", OT_TYPE_DATE, 1},
        {QWE_KIND_DATE, "dd/mm/yyyy", "02/03/2004", OT_TYPE_DATETIME, -1},
        {QWE_KIND_TIME, "hh:mm", "10:30", OT_TYPE_TIME, 1},
        {QWE_KIND_TIME, "hh:mm", "10:30", OT_TYPE_STRING, -1},
    };
    std::vector<Mask> masks;
    for (const Case& c : cases)
        masks.push_back({c.kind, c.mask, c.value});
    const std::vector<OB_RTINST*> edits = mask_controls(masks);
    // Controls and cases are matched by index below, so a different count has to stop the test
    // here.
    ASSERT_EQ(edits.size(), std::size(cases));
    for (size_t k = 0; k < edits.size(); ++k) {
        const Case& c = cases[k];
        OB_RTINST* edit = edits[k];
        // The starting text "kept" serves the string rows. For the other types a refused call is
        // recognised by the null flag still being set.
        Variable v = variable(c.variable, "kept");
        EXPECT_EQ(number(fnEDITGetData, edit, {by_ref(v)}), c.answer) << c.mask << " into type " << c.variable;
        const bool assigned = !(v.node.flags & OT_FLAG_NULL);
        if (c.answer < 0) {
            if (c.variable == OT_TYPE_STRING)
                EXPECT_EQ(text_of(v), "kept") << "the variable left as it was";
            else
                EXPECT_FALSE(assigned) << "the variable left as it was";
            continue;
        }
        switch (c.variable) {
        case OT_TYPE_STRING: EXPECT_EQ(text_of(v), c.value); break;
        case OT_TYPE_DOUBLE: {
            double d = 0;
            // The node holds the address of the double, not its value. The copy avoids reading
            // through a cast pointer; the double row in the table has the value 1234.5.
            std::memcpy(&d, reinterpret_cast<const void*>(v.node.data), sizeof d);
            EXPECT_DOUBLE_EQ(d, 1234.5);
            break;
        }
        case OT_TYPE_DEC: {
            char t[QW_DEC_TEXT_SIZE];
            ConvDecimalToAscii(t, reinterpret_cast<const PSH_DEC*>(v.node.data));
            // Compared as numbers, because the decimal's text need not have the same digits as the
            // input: "1234.50" and "1234.5" are equal here.
            EXPECT_EQ(std::stod(t), std::stod(c.value));
            break;
        }
        // Date and time rows both arrive as a PSH_TIME. With dd/mm/yyyy, "02/03/2004" must give
        // day 2; reading the month first would give 3.
        default: {
            const auto* t = reinterpret_cast<const PSH_TIME*>(v.node.data);
            ASSERT_NE(t, nullptr);
            if (c.variable == OT_TYPE_DATE)
                EXPECT_EQ(t->day, 2);
            else
                EXPECT_EQ(t->minute, 30);
        }
        }
    }
}

}  // namespace
}  // namespace controlstest
