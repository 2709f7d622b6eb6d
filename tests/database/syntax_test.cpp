// Generated statement text: the session's statement lines, the key-syntax requests with their
// arguments and the line builder's layout of 120-character lines.
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

// The text has static storage because the test compares its address: the call must return the
// driver's pointer itself, not a copy.
char g_key_text[] = "alter table t add primary key (id)";

TEST_F(DbiTest, StatementLinesAndKeySyntax)
{
    DBI_SESSION* s = login();
    qwstg_statistics before{}, after{};
    // Counted after the log-in, so the difference covers only the statement lines and their list.
    qwstg_stat(storage, &before);
    DBI_AddSyntaxLine(s, "create table t (id int)");
    DBI_AddSyntaxLine(s, "create index ix on t (id)");
    ASSERT_NE(s->syntax_lines, nullptr);
    ASSERT_EQ(s->syntax_lines->count, 2);
    EXPECT_STREQ(static_cast<DBI_SYNTAX_LINE*>(s->syntax_lines->first->data)->text, "create table t (id int)");
    DBI_DeleteSyntaxList(s);
    EXPECT_EQ(s->syntax_lines, nullptr);
    qwstg_stat(storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks);

    tst.reset();
    // The answer value is an integer, so the driver's text travels in it as a cast pointer.
    tst.answer(DBIREQ_ALTER_PK_SYNTAX, 0, 0, reinterpret_cast<uintptr_t>(g_key_text), "");
    char* text = nullptr;
    int a = 0;
    // The number 5 reaches the driver in arg_6 and 6 in arg_int. The no-log call below crosses
    // them the other way: 3 goes to arg_int and 4 to arg_6.
    DBI_AlterPrimaryKeySyntax(s, &a, 5, 6, &text);
    EXPECT_EQ(text, g_key_text);
    const TST_RECORD* r = tst.last(DBIREQ_ALTER_PK_SYNTAX);
    EXPECT_EQ(r->block.arg_ptr, reinterpret_cast<uintptr_t>(&a));
    EXPECT_EQ(r->block.arg_6, 5u);
    EXPECT_EQ(r->block.arg_int, 6);
    // A failed request gives no text.
    tst.answer(DBIREQ_CREATE_PK_SYNTAX, -1, -1, reinterpret_cast<uintptr_t>(g_key_text), "refused");
    DBI_TABLE table{};
    // The variable still holds the text of the previous call, and the failing answer carries a
    // pointer too, so null shows that the call itself clears the result.
    DBI_CreatePrimaryKeySyntax(s, &table, 2, &text);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(tst.last(DBIREQ_CREATE_PK_SYNTAX)->block.arg_int, 2);
    // The no-log form marks the block for the call only.
    tst.answer(DBIREQ_CREATE_PK_SYNTAX, 0, 0, 0, "");
    s->no_log = 0;
    DBI_CreateNoLogPKeySyntax(s, &table, "pk_t", 3, 4);
    r = tst.last(DBIREQ_CREATE_PK_SYNTAX);
    EXPECT_EQ(r->block.no_log, 1);
    EXPECT_STREQ(r->text[TST_ARG_OWNER], "pk_t");
    EXPECT_EQ(r->block.arg_6, 4u);
    EXPECT_EQ(r->block.arg_int, 3);
    EXPECT_EQ(s->no_log, 0);
    DBI_Disconnect(s);
}

TEST_F(DbiTest, LineBuilderPadsIndentsAndMeasures)
{
    DBI_SESSION* s = login();
    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    DBI_SYNTAX_BUILDER* b = nullptr;
    DBI_StartSyntax(s, 4, window, 9, &b);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value, 9);
    EXPECT_GT(b->semicolon, 0);
    // Callers write straight to the write position and advance it themselves. No terminator is
    // added, and finishing the line does the padding.
    auto write = [&](const char* text) {
        memcpy(b->write, text, strlen(text));
        b->write += strlen(text);
    };
    write("create table t (");
    // The first line has 16 characters and gets 104 blanks. With 0 a further line begins, indented
    // by 7 blanks; with 1 the text ends there. The second line is thus 7 + 7 characters and 106
    // blanks.
    DBI_FinishLine(s, 0, b);
    write("id int)");
    DBI_FinishLine(s, 1, b);
    const std::string first = std::string("create table t (") + std::string(120 - 16, ' ');
    const std::string second = std::string(7, ' ') + "id int)" + std::string(120 - 14, ' ');
    EXPECT_EQ(std::string(b->text), first + second);
    SIZE blanks{};
    HDC dc = GetDC(window);
    // The first line is measured in the same window the builder was given. The extent may be
    // larger, since another line could be wider.
    GetTextExtentPoint32A(dc, first.c_str(), 120, &blanks);
    ReleaseDC(window, dc);
    EXPECT_GE(b->extent.cx, blanks.cx) << "the widest line's extent";

    // More than a line's worth written at once counts as lines of its own; the room never
    // overflows: a line started past the last one is final.
    DBI_SYNTAX_BUILDER* c = nullptr;
    DBI_StartSyntax(s, 2, window, 0, &c);
    const std::string long_text(150, 'x');
    memcpy(c->write, long_text.data(), long_text.size());
    c->write += long_text.size();
    DBI_FinishLine(s, 0, c);
    // The room is 2 × 120 = 240 characters. The 150 written fill the first line and 30 of the
    // second, so 90 blanks follow, with no indent and no third line despite the 0.
    EXPECT_EQ(std::string(c->text), long_text + std::string(90, ' '));
    DBI_EndSyntax(s, c);
    DBI_EndSyntax(s, b);
    DBI_EndSyntax(s, nullptr);
    DestroyWindow(window);
    DBI_Disconnect(s);
}

}  // namespace
