/* The built-in actions of button objects on a windowless grid whose host records the clicking
 * (2355) and clicked (2356) notifications with their argument words: the row the delete and insert
 * buttons act on by band, the host's refusal, suppressed notifications, disabled buttons, the tab
 * sequence check, the update button without an update table, and property assignments that leave
 * the syntax-modified flag alone. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/model/model.h"
#include "tests/grid_data/grid_test_window.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// The tests below show what the action numbers do: 10 deletes, 11 appends, 12 inserts, 13 updates
// and 0 only notifies. Four delete buttons differ in band, suppression and enabled state, so each
// rule can be tried separately.
const char kSyntax[] =
    "release 9;\nheader(height=20)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=k))\n"
    "column(band=detail id=1 name=k x=1 y=1 width=50 height=18 tabsequence=10)\n"
    "button(band=header name=hdel text=\"Delete\" x=60 y=1 width=40 height=16 action=10)\n"
    "button(band=detail name=ddel text=\"Delete\" x=60 y=1 width=40 height=16 action=10)\n"
    "button(band=detail name=quiet text=\"Delete\" x=60 y=1 width=40 height=16 action=10 suppresseventprocessing=yes)\n"
    "button(band=detail name=off text=\"Delete\" x=60 y=1 width=40 height=16 action=10 enabled=no)\n"
    "button(band=header name=append text=\"Add\" x=60 y=1 width=40 height=16 action=11)\n"
    "button(band=detail name=insert text=\"Ins\" x=60 y=1 width=40 height=16 action=12)\n"
    "button(band=header name=update text=\"Save\" x=60 y=1 width=40 height=16 action=13)\n"
    "button(band=header name=mine text=\"Mine\" x=60 y=1 width=40 height=16 action=0)\n"
    "data(\"a\" \"b\" \"c\")\n";

// A copy of the argument words as they stood during the call, since the instance uses the same
// words for the next notification. Word 0 is the clicked row + 1. The script object is in word 1
// when clicking and in word 2 when clicked, where word 1 holds the result.
struct Notice {
    int code;
    uint32_t words[3];
};

struct Host : qwt::WindowlessHost {
    Host() : WindowlessHost(kSyntax, 1) {}
    void notified(int code) override
    {
        notices.push_back({code, {inst->event_args[0], inst->event_args[1], inst->event_args[2]}});
        // Only the clicking notice is answered: 0 lets the action go on, 1 refuses it.
        if (code == RFN_BUTTONCLICKING)
            rfSetRC(nullptr, refuse, inst);
    }
    // Runs before the base class is torn down. One test stores a pointer there that is no session,
    // and it must be gone before the grid is cleaned up.
    ~Host() override { inst->definition->app_session = nullptr; }
    // Presses a button as if on the given row, counted from 0, with -1 for no row. Earlier notices
    // are dropped first, so the list afterwards belongs to this click alone.
    long click(const char* button, int32_t row)
    {
        RF_GOB* object = rfObjectByName(inst, button, 49);
        EXPECT_TRUE(object) << button;
        inst->click_row = row;
        notices.clear();
        return rfButtonAction(inst, object);
    }
    // Joins the texts of k into one string, with "_" for a row whose item cannot be read as text,
    // such as a newly inserted one. "a_bc_" thus stands for five rows.
    std::string rows()
    {
        std::string out;
        for (int32_t r = 1; r <= rfOpRowCount(inst); ++r) {
            char text[16] = {};
            out += rfGetItemTextWorker(inst, r, 1, text, sizeof text - 1, 0, 0) == 0 ? text : "_";
        }
        return out;
    }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Notice& n : notices)
            out.push_back(n.code);
        return out;
    }
    // The description is allocated from the instance's storage and belongs to the caller, so it is
    // copied and then given back.
    std::string modified() const
    {
        char* text = rfDescribeCore(inst, "rowframe.syntax.modified");
        std::string out = text ? text : "<null>";
        if (text)
            qwstg_fee(inst->stg, text);
        return out;
    }
    std::vector<Notice> notices;
    long refuse = 0;
};

const std::vector<int> kBoth = {RFN_BUTTONCLICKING, RFN_BUTTONCLICKED};

TEST(ButtonActions, DeleteTakesTheCurrentRowFromTheHeaderAndTheButtonsRowFromTheDetail)
{
    Host h;
    // Row indexes count from 0, so 1 is "b". The header button is clicked without a row and has to
    // fall back on this one.
    h.inst->definition->current_row = 1; /* "b" */
    long r = h.click("hdel", -1);
    EXPECT_GT(r, 0);
    EXPECT_EQ(h.rows(), "ac");
    ASSERT_EQ(h.codes(), kBoth);
    EXPECT_EQ(h.notices[0].words[0], 0u) << "the clicked row + 1: no row";
    EXPECT_EQ(h.notices[1].words[1], static_cast<uint32_t>(r)) << "the clicked notice carries the result";

    // With "b" gone, index 1 is "c", and the notices carry it as 2.
    r = h.click("ddel", 1); /* the button on row 2, "c" */
    EXPECT_GT(r, 0);
    EXPECT_EQ(h.rows(), "a");
    ASSERT_EQ(h.codes(), kBoth);
    EXPECT_EQ(h.notices[0].words[0], 2u);
    EXPECT_EQ(h.notices[1].words[0], 2u);
    EXPECT_EQ(h.notices[1].words[2], h.notices[0].words[1]) << "the same script object both times";
}

TEST(ButtonActions, RefusedSuppressedAndDisabledClicks)
{
    Host h;
    h.refuse = 1;
    EXPECT_EQ(h.click("ddel", 0), 0);
    EXPECT_EQ(h.codes(), std::vector<int>{RFN_BUTTONCLICKING}) << "a refused click ends at once";
    EXPECT_EQ(h.rows(), "abc");

    // refuse is still 1 here, so the deletion of "a" shows that the suppressed button never put
    // the question.
    EXPECT_GT(h.click("quiet", 0), 0) << "the host is not asked";
    EXPECT_TRUE(h.notices.empty());
    EXPECT_EQ(h.rows(), "bc");

    // Reset first, so that the 0 from the disabled button cannot come from a refusal.
    h.refuse = 0;
    EXPECT_EQ(h.click("off", 0), 0);
    EXPECT_TRUE(h.notices.empty()) << "a disabled button does nothing at all";
    EXPECT_EQ(h.rows(), "bc");

    EXPECT_EQ(h.click("mine", -1), 0) << "a user-defined button only notifies";
    EXPECT_EQ(h.codes(), kBoth);
    EXPECT_EQ(h.rows(), "bc");
}

TEST(ButtonActions, InsertAndAppendRowsNeedATabSequence)
{
    Host h;
    // Both actions answer the 1-based number of the new row: appending to three rows gives 4, and
    // inserting at index 1 gives 2, in front of "b".
    EXPECT_EQ(h.click("append", -1), 4);
    EXPECT_EQ(h.rows(), "abc_");
    EXPECT_EQ(h.click("insert", 1), 2) << "before the button's row";
    EXPECT_EQ(h.rows(), "a_bc_");

    // Without a column in the tab order, each of these actions answers -2 and leaves the rows
    // alone, deleting and updating included.
    h.inst->definition->tab_column_count = 0;
    EXPECT_EQ(h.click("append", -1), -2);
    EXPECT_EQ(h.click("insert", 0), -2);
    EXPECT_EQ(h.click("ddel", 0), -2);
    EXPECT_EQ(h.click("update", -1), -2);
    EXPECT_EQ(h.rows(), "a_bc_");
}

TEST(ButtonActions, UpdateWithoutAnUpdateTableSaysSoAndChangesNothing)
{
    Host h;
    EXPECT_EQ(h.click("update", -1), 0) << "no transaction: nothing happens";
    EXPECT_TRUE(h.boxes.empty());

    /* a session the action never reaches: the missing update table stops it first */
    h.inst->definition->app_session = reinterpret_cast<DBI_SESSION*>(&h);
    // The same answer, 0, as without a session; only the message box tells the two cases apart.
    EXPECT_EQ(h.click("update", -1), 0);
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0], "Rowframe does not have UPDATE capability.");
    EXPECT_EQ(h.rows(), "abc");
}

TEST(ButtonActions, ApplyPropertyKeepsTheSyntaxModifiedFlag)
{
    Host h;
    ASSERT_EQ(h.modified(), "no");
    // The assignment takes effect in the view flags while the syntax still counts as unmodified.
    rfApplyProperty(h.inst, "rowframe.print.preview=yes");
    EXPECT_TRUE(h.inst->view_flags & RF_VIEW_PRINT_PREVIEW);
    EXPECT_EQ(h.modified(), "no");

    char* error = rfModifyCore(h.inst, "rowframe.print.preview=no");
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(h.modified(), "yes") << "a plain Modify marks the syntax";
    // Starting from "yes", the flag must stay "yes": rfApplyProperty leaves the mark as it found
    // it and does not simply clear it.
    rfApplyProperty(h.inst, "rowframe.print.preview=yes");
    EXPECT_EQ(h.modified(), "yes");
    EXPECT_TRUE(h.inst->view_flags & RF_VIEW_PRINT_PREVIEW);
}

} // namespace
