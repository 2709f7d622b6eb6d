// Type matching of a column against a database's data type list, and the splitting of table and
// column names.
#include <string.h>

#include <string>
#include <vector>

#include "tests/pipeline/fixture.h"
#include "database/pipeline/internal.h"

namespace {

using pipetest::PipelineTest;

// Checks how a column is matched to a database's type list, how table and column names are split,
// and how argument texts become typed values. Entries written in braces are turned into the list
// that DP_MatchQWtype searches; it starts from the column and a type code and writes its choice
// back into that column. The name functions likewise fill in the table or column they are given.
// The last test builds an argument list by hand and pairs each argument with a text by position.
struct Entry {
    const char* name;
    int native, type, length, scale;
};

class TypesTest : public PipelineTest {
protected:
    shlist* list_of(const std::vector<Entry>& entries)
    {
        shlist* list = shlist_new(storage, nullptr);
        for (const Entry& e : entries) {
            auto* t = static_cast<DBI_TYPE_ENTRY*>(qwstg_alc(storage, sizeof(DBI_TYPE_ENTRY), nullptr));
            // Zeroed first, so the fields an Entry does not carry are 0.
            memset(t, 0, sizeof *t);
            strcpy(t->name, e.name);
            t->native_type = e.native;
            t->type = e.type;
            t->takes_length = e.length;
            t->takes_scale = e.scale;
            shlist_insert(list, t);
        }
        return list;
    }
};

TEST_F(TypesTest, SubstitutesFollowTheirSequences)
{
    // The width and length are set before the match, and most cases expect them unchanged. Only
    // timestamp to text replaces them: 44 and 43 become 32 and 31, keeping the width one above the
    // length.
    struct Case {
        const char* what;
        std::vector<Entry> list;
        int type;
        int width, length;  // before
        int want_type;
        const char* want_db_type;
        int want_width, want_length;
    } cases[] = {
        {"long without long: 22 before 21 and 3, never 6",
         {{"smallint", 5, 6, 0, 0}, {"bigint", -5, 22, 0, 0}, {"real", 7, 21, 0, 0}}, 5, 44, 43, 22, "bigint", 44, 43},
        {"long without 22: 21", {{"smallint", 5, 6, 0, 0}, {"real", 7, 21, 0, 0}, {"float", 8, 3, 0, 0}}, 5, 44, 43, 21,
         "real", 44, 43},
        {"long without 22 or 21: 3", {{"smallint", 5, 6, 0, 0}, {"float", 8, 3, 0, 0}}, 5, 44, 43, 3, "float", 44, 43},
        {"datetime on a date-only list", {{"date", 91, 7, 0, 0}, {"varchar", 12, 2, 1, 0}}, 9, 44, 43, 7, "date", 44, 43},
        {"money becomes decimal", {{"numeric", 2, 4, 1, 1}, {"float", 8, 3, 0, 0}}, 17, 44, 43, 4, "numeric", 44, 43},
        {"timestamp becomes text of 32", {{"char", 1, 1, 1, 0}, {"varchar", 12, 2, 1, 0}}, 18, 44, 43, 2, "varchar", 32,
         31},
        {"nothing textual: the first entry", {{"integer", 4, 5, 0, 0}}, 1, 11, 10, 5, "integer", 11, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh column for each case, with no type name or native type, so only the type code
        // steers the match.
        DPcolumn column{};
        column.width = c.width;
        column.length = c.length;
        ASSERT_EQ(DP_MatchQWtype(storage, nullptr, list_of(c.list), &column, c.type, 0), 1);
        EXPECT_EQ(column.type, c.want_type);
        EXPECT_STREQ(column.db_type, c.want_db_type);
        EXPECT_EQ(column.width, c.want_width);
        EXPECT_EQ(column.length, c.want_length);
    }
}

TEST_F(TypesTest, TypeNamesAndLengths)
{
    // int8 and bigint share native type -5 and type 22, so only their place in the list tells them
    // apart.
    shlist* list = list_of({{"varchar", 12, 2, 1, 0}, {"numeric", 2, 4, 1, 1}, {"text", -1, 14, 0, 0}, {"int8", -5, 22, 0, 0},
                            {"bigint", -5, 22, 0, 0}});
    DPcolumn named{};
    named.db_type = qwstg_strdup(storage, "numeric(12,2)", nullptr);
    ASSERT_EQ(DP_MatchQWtype(storage, nullptr, list, &named, 3, 0), 1);  // the name wins over the type code
    EXPECT_EQ(named.type, 4);
    EXPECT_EQ(named.bind_type, 4);
    EXPECT_STREQ(named.db_type, "numeric");  // without lengths: cut before "("
    DPcolumn with_lengths{};
    with_lengths.length = 12;
    with_lengths.scale = 2;
    // The list has no entry of type 17, so numeric stands in for it. The last argument, 1, asks
    // for the lengths, and 12 and 2 are added to the name.
    ASSERT_EQ(DP_MatchQWtype(storage, nullptr, list, &with_lengths, 17, 1), 1);
    EXPECT_STREQ(with_lengths.db_type, "numeric(12,2)");
    DPcolumn native{};
    native.native_type = -5;
    // Two entries fit equally well, and the one written first is expected.
    ASSERT_EQ(DP_MatchQWtype(storage, nullptr, list, &native, 22, 0), 1);
    EXPECT_STREQ(native.db_type, "int8");
}

TEST_F(TypesTest, TableAndColumnNames)
{
    // This name becomes the owner when the text gives none, as for "tab".
    DBI_SESSION session{};
    session.connect_b = const_cast<char*>("me");
    DPtable* t = static_cast<DPtable*>(qwstg_alc(storage, sizeof(DPtable), nullptr));
    // The table starts with null names and is then reused for all cases, so the null database
    // expected in the second case shows that the "db" of the first was cleared.
    memset(t, 0, sizeof *t);
    struct Case {
        const char* text;
        const char* database;
        const char* owner;
        const char* name;
        int quoted;
    } cases[] = {
        {"db.own.tab", "db", "own", "tab", 0},
        {"own.tab", nullptr, "own", "tab", 0},
        {"tab", nullptr, "me", "tab", 0},
        {"\"my \"\"odd\"\" table\"", nullptr, "me", "my \"odd\" table", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(DP_Parsetname(record, t, &session, c.text, 0), 1);
        // EXPECT_STREQ takes two null pointers as equal, so a null in the case means the part must
        // be null.
        EXPECT_STREQ(t->database, c.database);
        EXPECT_STREQ(t->owner, c.owner);
        EXPECT_STREQ(t->table_name, c.name);
        EXPECT_EQ(t->quoted, c.quoted);
        // The original text is kept only for a quoted name, whose table name loses the outer
        // quotes and has each doubled quote reduced to one.
        if (c.quoted) {
            EXPECT_STREQ(t->written_name, c.text);
        } else {
            EXPECT_EQ(t->written_name, nullptr);
        }
    }
    DPcolumn column{};
    ASSERT_EQ(DP_Parsecname(record, &column, "a.id", 0), 1);
    EXPECT_STREQ(column.qualifier, "a");
    EXPECT_STREQ(column.name, "id");
    // A dot inside quotes does not split the name. Unlike a table name, the column name keeps its
    // quote marks, and the qualifier "a" from the call before is cleared.
    ASSERT_EQ(DP_Parsecname(record, &column, "\"a.b\"", 0), 1);
    EXPECT_EQ(column.qualifier, nullptr);
    EXPECT_STREQ(column.name, "\"a.b\"");
    // Nothing follows the dot, so the name is refused with 0.
    EXPECT_EQ(DP_Parsecname(record, &column, "a.", 0), 0);
}

}  // namespace

// The texts of the retrieval argument dialog become values by the arguments' types: an array's
// items split at blanks and commas unless quoted; an empty text is a null value, for an array an
// empty array; a date that does not parse is null.
namespace {

TEST_F(PipelineTest, ArgumentTextsBecomeValuesOfTheirTypes)
{
    // A run of blanks and commas gives no empty items, and a quote that is never closed still
    // yields its item, here "g".
    EXPECT_EQ(qw::pipeline::split_argument_items("a, b  'c d,e',f 'g"),
              (std::vector<std::string>{"a", "b", "c d,e", "f", "g"}));
    // The arguments lie at the end of the structure itself, so the size is the offset of args plus
    // five elements.
    auto* list = static_cast<DPargList*>(qwstg_alc(storage, offsetof(DPargList, args) + 5 * sizeof(DParg), nullptr));
    list->count = list->count2 = 5;
    const int types[] = {DP_ARG_NUMBER, DP_ARG_STRING_ARRAY, DP_ARG_DATE, DP_ARG_NUMBER_ARRAY, DP_ARG_STRING};
    for (int i = 0; i < 5; ++i)
        list->args[i] = {{'a'}, static_cast<uint8_t>(types[i])};
    DPargs* v = qw::pipeline::argument_values_from_texts(record, list, {"2.5", "'x y' z", "not a date", "", ""});
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->count, 5);
    EXPECT_EQ(v->values[0].kind, DP_VALUE_NUMBER);
    // -1 marks a single value; an array has its number of items here.
    EXPECT_EQ(v->values[0].items, -1);
    EXPECT_EQ(*static_cast<double*>(v->values[0].value), 2.5);
    ASSERT_EQ(v->values[1].kind, DP_VALUE_TEXT);
    ASSERT_EQ(v->values[1].items, 2);
    EXPECT_STREQ(static_cast<char**>(v->values[1].value)[0], "x y");
    EXPECT_STREQ(static_cast<char**>(v->values[1].value)[1], "z");
    // The kind is set even though the text is no date, so a null value still has its type.
    EXPECT_EQ(v->values[2].kind, DP_VALUE_DATE);
    EXPECT_EQ(v->values[2].value, nullptr);
    EXPECT_EQ(v->values[3].items, 0) << "an empty array";
    // An empty array has a value pointer and 0 items, which sets it apart from the null value that
    // an empty text gives a plain argument.
    EXPECT_NE(v->values[3].value, nullptr);
    EXPECT_EQ(v->values[4].value, nullptr) << "a null text";
    qw::pipeline::free_argument_values(record, v);
    qwstg_fee(storage, list);
}

}  // namespace
