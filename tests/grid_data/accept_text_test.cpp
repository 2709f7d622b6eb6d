/* Accepting typed text into the current item of a windowless grid: conversion to the column type,
 * the limits of char, long, ulong and real, "null!" and empty texts, the required flag, the code
 * table and the validation rule, the ItemChanged (256) and ItemError (512) notifications with the
 * host's answers, and the messages of a rejected text through the message-box hook. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"
#include "tests/grid_data/grid_test_window.h"

namespace {

const bool kWiring = (qw::qwrfeng::install_wiring(), true);

/* 1 char(10) a (rule: not "bad"), 2 long b, 3 ulong c, 4 real r, 5 number n (required edit),
 * 6 char(4) v (value list, must be in it). */
const char kSyntax[] =
    "release 9;\ndetail(height=80)\n"
    "table(column=(type=char(10) name=a validation=\"isnull(gettext()) or gettext() <> 'bad'\")"
    " column=(type=long name=b) column=(type=ulong name=c) column=(type=real name=r)"
    " column=(type=number name=n) column=(type=char(4) name=v values=\"Red\tR/Green\tG/\"))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10 edit.nilisnull=yes)\n"
    "column(band=detail id=2 name=b x=1 y=1 width=50 height=20 tabsequence=20)\n"
    "column(band=detail id=3 name=c x=1 y=1 width=50 height=20 tabsequence=30)\n"
    "column(band=detail id=4 name=r x=1 y=1 width=50 height=20 tabsequence=40)\n"
    "column(band=detail id=5 name=n x=1 y=1 width=50 height=20 tabsequence=50 edit.required=yes)\n"
    "column(band=detail id=6 name=v x=1 y=1 width=50 height=20 tabsequence=60 edit.validatecode=yes)\n"
    "data(\"old\" 1 1 1 1 \"R\")\n";

/* A windowless grid whose host records the notifications and answers them from a table. */
struct Host : qwt::WindowlessHost {
    Host() : WindowlessHost(kSyntax, 6) {}
    void notified(int code) override
    {
        codes.push_back(code);
        texts.push_back(inst->event_args[2] ? reinterpret_cast<const char*>(inst->event_args[2]) : "<null>");
        if (code == 256)
            rfSetRC(nullptr, changed_answer, inst);
        if (code == 512)
            rfSetRC(nullptr, error_answer, inst);
    }
    /* Types text into column (1-based) of row 1 and accepts it. */
    long type(int column, const char* text)
    {
        inst->definition->current_column = static_cast<int16_t>(column - 1);
        EXPECT_EQ(rfSetCurrentTextWorker(inst, text), RF_OK);
        return rfOpAcceptText(inst, 0, 0);
    }
    std::string item(int column)
    {
        char out[64] = {};
        long r = rfGetItemTextWorker(inst, 1, column, out, sizeof out - 1, 0, 0);
        return r == 0 ? out : r == RF_E_NULL ? "<null>" : "<" + std::to_string(r) + ">";
    }
    std::vector<int> codes;
    std::vector<std::string> texts;
    long changed_answer = 0;
    long error_answer = 0;
};

TEST(AcceptText, TypedTextsAgainstTheColumnTypes)
{
    Host h;
    const struct {
        int column;
        const char* text;
        long answer;
        const char* stored;
    } kCases[] = {
        {2, "2147483647", 1, "2147483647"},
        {2, "2147483648", -1, "2147483647"},
        {3, "4294967295", 1, "4294967295"},
        {3, "4294967296", -1, "4294967295"},
        {3, "-1", -1, "4294967295"},
        {4, "3.4e38", 1, nullptr},
        {4, "3.5e38", -1, nullptr},
        {1, "abcdefghij", 1, "abcdefghij"},
        {1, "abcdefghijk", -1, "abcdefghij"},
        {1, "NuLl!", 1, "<null>"},
        {1, "", 1, "<null>"},
        {6, "x", -1, "R"},
        {6, "G", 1, "G"},
        {6, "Red", 1, "R"}, /* a display value stores its data value */
        {2, "x", -1, "2147483647"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(h.type(c.column, c.text), c.answer) << c.text;
        if (c.stored) {
            EXPECT_EQ(h.item(c.column), c.stored) << c.text;
        }
    }
}

TEST(AcceptText, RejectedTextsShowTheirMessage)
{
    Host h;
    /* the host does not answer ItemError: the box shows message 62 with the text */
    EXPECT_EQ(h.type(1, "bad"), -1);
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0], "Item 'bad' does not pass validation test.");
    EXPECT_EQ(h.item(1), "old");
    /* a required item typed empty: message 34 */
    EXPECT_EQ(h.type(5, "null!"), -1);
    ASSERT_EQ(h.boxes.size(), 2u);
    EXPECT_EQ(h.boxes[1], "Value required for this item.");
    EXPECT_EQ(h.item(5), "1");
}

TEST(AcceptText, TheHostsAnswersToItemChangedAndItemError)
{
    Host h;
    /* 256 answered 0 stores, with the row, and the text in the third word */
    EXPECT_EQ(h.type(2, "12"), 1);
    EXPECT_EQ(h.codes, (std::vector<int>{256}));
    EXPECT_EQ(h.texts[0], "12");
    EXPECT_EQ(h.item(2), "12");
    /* the same value again (12.0 is 12) stores nothing and sends nothing */
    h.codes.clear();
    EXPECT_EQ(h.type(2, "12.0"), 1);
    EXPECT_TRUE(h.codes.empty());
    /* 256 answered 2: nothing stored, the focus may move */
    h.changed_answer = 2;
    EXPECT_EQ(h.type(2, "13"), 1);
    EXPECT_EQ(h.item(2), "12");
    /* 256 answered 1: the ItemError path with the rejected value's display text; 512 answered 1
     * rejects quietly, 3 rejects and lets the focus move */
    h.changed_answer = 1;
    h.error_answer = 1;
    h.codes.clear();
    h.texts.clear();
    EXPECT_EQ(h.type(2, "14"), -1);
    EXPECT_EQ(h.codes, (std::vector<int>{256, 512}));
    EXPECT_EQ(h.texts[1], "14");
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_EQ(h.item(2), "12");
    h.error_answer = 3;
    EXPECT_EQ(h.type(2, "14"), 1);
    EXPECT_EQ(h.item(2), "12");
    /* a failing rule answered 2 by the host: accepted after all */
    h.changed_answer = 0;
    h.error_answer = 2;
    EXPECT_EQ(h.type(1, "bad"), 1);
    EXPECT_EQ(h.item(1), "bad");
    EXPECT_TRUE(h.boxes.empty());
}

TEST(AcceptText, KeptEditTextOfAWindowlessGrid)
{
    Host h;
    h.inst->definition->current_column = 1;
    EXPECT_EQ(rfSetCurrentTextWorker(h.inst, "7"), RF_OK);
    char out[16] = {};
    EXPECT_EQ(rfGetCurrentTextWorker(h.inst, out, sizeof out, nullptr), RF_OK);
    EXPECT_STREQ(out, "7");
    EXPECT_EQ(rfOpAcceptText(h.inst, 0, 0), 1);
    EXPECT_EQ(h.inst->pending_edit_text, nullptr);
    EXPECT_EQ(rfGetCurrentTextWorker(h.inst, out, sizeof out, nullptr), RF_OK);
    EXPECT_STREQ(out, "7") << "the current item's text once the kept text is gone";
    /* a failed accept keeps the text */
    h.error_answer = 1;
    EXPECT_EQ(rfSetCurrentTextWorker(h.inst, "x"), RF_OK);
    EXPECT_EQ(rfOpAcceptText(h.inst, 0, 0), -1);
    ASSERT_NE(h.inst->pending_edit_text, nullptr);
    EXPECT_STREQ(h.inst->pending_edit_text, "x");
    /* no current row: nothing to do */
    h.inst->definition->current_column = -1;
    EXPECT_EQ(rfSetCurrentTextWorker(h.inst, "1"), RF_E_NO_CURRENT);
}

TEST(AcceptText, QueryModeStoresCriteriaTexts)
{
    Host h;
    h.inst->state_flags |= RF_STATE_QUERY_MODE;
    EXPECT_EQ(h.type(1, "like"), 1);
    EXPECT_EQ(h.item(1), "'like'");
    EXPECT_EQ(h.type(1, "> 5"), 1);
    EXPECT_EQ(h.item(1), "> 5");
    /* a text the criteria check refuses goes through ItemError */
    RF_DATA_HOOKS rows = rfDataHooks();
    rows.query_criteria_check = [](RF_INSTANCE*, const char*, int, int32_t) { return 0; };
    RF_DATA_HOOKS saved = rfDataExchangeHooks(rows);
    h.error_answer = 1;
    EXPECT_EQ(h.type(1, "= x"), -1);
    EXPECT_EQ(h.item(1), "> 5");
    rfDataExchangeHooks(saved);
    h.inst->state_flags &= ~RF_STATE_QUERY_MODE;
}

TEST(InsertRow, BeforeTheCurrentRowTheSameRowStaysCurrent)
{
    Host h;
    RF_DEFINITION* def = h.inst->definition;
    def->current_column = 0;
    EXPECT_EQ(rfOpInsertRow(h.inst, 0), 2);
    ASSERT_EQ(def->current_row, 0);
    h.codes.clear();
    h.texts.clear();
    /* inserted before row 1: the row-changing notification, then the index moves on with its row */
    EXPECT_EQ(rfOpInsertRow(h.inst, 1), 1);
    ASSERT_FALSE(h.codes.empty());
    EXPECT_EQ(h.codes[0], 2050);
    EXPECT_EQ(def->current_row, 1);
    char out[16] = {};
    EXPECT_EQ(rfGetItemTextWorker(h.inst, 2, 2, out, sizeof out - 1, 0, 0), 0);
    EXPECT_STREQ(out, "1") << "the old first row is row 2";
}

} // namespace

