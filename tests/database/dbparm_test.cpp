// The DBParm text: parsing, the yes test and replacing one item.
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

// One expected item. A value arrives either as text or as a number; the other field is then null
// or 0.
struct Item {
    const char* name;
    const char* text;  // null: no text value
    long number;
};

TEST_F(DbiTest, DbParmItemsAsParsed)
{
    // Items are split at commas outside quotes, and blanks around names and values are dropped.
    // Inside quotes a doubled quote stands for one, and a missing closing quote lets the value run
    // to the end. Empty quotes or no value give a null text. "20x" is neither number nor text, so
    // item A is dropped and only B remains.
    struct Case {
        const char* dbparm;
        std::vector<Item> items;
    } cases[] = {
        {"SQLCache=20,CacheName='my ''pool'''", {{"SQLCache", nullptr, 20}, {"CacheName", "my 'pool'", 0}}},
        {"DisableBind=Yes", {{"DisableBind", "Yes", 0}}},
        {"DisableBind='Yes'", {{"DisableBind", "Yes", 0}}},
        {"DisableBind=1", {{"DisableBind", nullptr, 1}}},
        {" A = 5 , B='' ,C", {{"A", nullptr, 5}, {"B", nullptr, 0}, {"C", nullptr, 0}}},
        {"A=20x,B=3", {{"B", nullptr, 3}}},
        {"ConnectString='DSN=x;UID=a,b'", {{"ConnectString", "DSN=x;UID=a,b", 0}}},
        {"Quote='unterminated", {{"Quote", "unterminated", 0}}},
    };
    for (const Case& c : cases) {
        DBI_SESSION s{};
        s.storage = storage;
        s.dbparm = const_cast<char*>(c.dbparm);
        shlist* list = nullptr;
        DBI_ParseParms(&s, &list);
        ASSERT_NE(list, nullptr) << c.dbparm;
        // The same list comes back twice, through the pointer and through the session's answer.
        EXPECT_EQ(s.answer, reinterpret_cast<uintptr_t>(list));
        // The loop below indexes the expected items by position, so the test has to stop here if
        // the counts differ.
        ASSERT_EQ(list->count, static_cast<long>(c.items.size())) << c.dbparm;
        size_t i = 0;
        for (shlist_node* n = list->first; n; n = n->next, ++i) {
            auto* p = static_cast<DBI_PARM*>(n->data);
            EXPECT_STREQ(p->name, c.items[i].name) << c.dbparm;
            if (c.items[i].text)
                EXPECT_STREQ(p->text, c.items[i].text) << c.dbparm;
            else
                EXPECT_EQ(p->text, nullptr) << c.dbparm;
            EXPECT_EQ(p->number, c.items[i].number) << c.dbparm;
        }
        DBI_FreeParmList(&s, &list);
        EXPECT_EQ(list, nullptr);
    }
}

TEST_F(DbiTest, EmptyOrBlankDbParmGivesNoList)
{
    // The cast gives the braced list one element type, which a bare nullptr among string literals
    // would prevent.
    for (const char* text : {static_cast<const char*>(nullptr), "", "  \t"}) {
        DBI_SESSION s{};
        s.storage = storage;
        s.dbparm = const_cast<char*>(text);
        // Non-zero starting values show that the parser itself clears both results.
        s.answer = 1;
        shlist* list = reinterpret_cast<shlist*>(1);
        DBI_ParseParms(&s, &list);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(s.answer, 0u);
    }
}

TEST_F(DbiTest, YesValues)
{
    // A number other than 0 means yes whatever the text says, as in "no" with 3. Otherwise only
    // "yes" and "true" count, in either case; "Y" does not.
    struct Case {
        const char* text;
        long number;
        long yes;
    } cases[] = {{"YES", 0, 1}, {"yes", 0, 1}, {"True", 0, 1}, {"No", 0, 0}, {nullptr, 0, 0},
                 {nullptr, 1, 1}, {"no", 3, 1}, {"Y", 0, 0}};
    for (const Case& c : cases) {
        DBI_PARM p{};
        p.text = const_cast<char*>(c.text);
        p.number = c.number;
        EXPECT_EQ(DBI_YesTrue1(&p), c.yes) << (c.text ? c.text : "(null)") << c.number;
    }
    EXPECT_EQ(DBI_YesTrue1(nullptr), 0);
}

TEST_F(DbiTest, ReplacingOneItem)
{
    // Only the value is exchanged. The name is matched without regard to case and keeps its
    // spelling, a quoted value is replaced whole with its commas, and "AB" is no match for "A". A
    // name that is not found is appended.
    struct Case {
        const char* before;
        const char* name;
        const char* value;
        const char* after;
    } cases[] = {
        {"A=1,SQLCache=20", "SQLCache", "30", "A=1,SQLCache=30"},
        {"A=1, SQLCache=20", "SQLCache", "30", "A=1, SQLCache=20,SQLCache=30"},
        {"", "SQLCache", "30", "SQLCache=30"},
        {nullptr, "SQLCache", "30", "SQLCache=30"},
        {"sqlcache=1,B=2", "SQLCache", "9", "sqlcache=9,B=2"},
        {"A='x,''y',B=2", "A", "3", "A=3,B=2"},
        {"AB=1", "A", "2", "AB=1,A=2"},
    };
    for (const Case& c : cases) {
        DBI_SESSION s{};
        s.storage = storage;
        // The text has to come from storage, because whatever s.dbparm points to after the call is
        // freed with qwstg_fee.
        s.dbparm = c.before ? qwstg_strdup(storage, c.before, nullptr) : nullptr;
        DBI_ReplaceDbParm(&s, c.name, c.value);
        EXPECT_STREQ(s.dbparm, c.after) << (c.before ? c.before : "(null)");
        qwstg_fee(storage, s.dbparm);
    }
}

} // namespace
