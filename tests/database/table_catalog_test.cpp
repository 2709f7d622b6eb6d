// The catalog of tables against the recording driver: a table's columns, indexes and keys as the
// driver reports them, the release of table lists, and the table-list cache of a dialog connect,
// which answers the stored list until it is stale or the other list was stored.
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

// Everything comes from the session's storage and subpool, as a driver would allocate it, because
// the code under test later frees the table and the texts it holds.
DBI_TABLE* new_table(DBI_SESSION* b, const char* name, const char* owner, const char* text)
{
    auto* t = static_cast<DBI_TABLE*>(qwstg_alc(b->storage, sizeof(DBI_TABLE), b->subpool));
    // Cleared first, so that the lists and keys a test does not set are null when the table is
    // released.
    memset(t, 0, sizeof *t);
    strcpy(t->name, name);
    t->owner = qwstg_strdup(b->storage, owner, b->subpool);
    // A missing text stays null, while the owner is always duplicated, so "" becomes an empty
    // string rather than null.
    if (text)
        t->text_141 = qwstg_strdup(b->storage, text, b->subpool);
    t->value_129 = 129;
    t->value_137 = 137;
    t->value_145 = 145;
    t->value_503 = 503;
    return t;
}

// The list's address goes back through the answer field. The receiver owns it from then on, and
// the tests release it with DBI_DeleteDir. The second table has an empty owner and no text, to
// cover both forms in the cache.
void QWAPI answer_databases(DBI_SESSION* b)
{
    shlist* list = shlist_new(b->storage, b->subpool);
    shlist_insert(list, new_table(b, "orders", "dbo", "an owned text"));
    shlist_insert(list, new_table(b, "lines", "", nullptr));
    b->answer = reinterpret_cast<uintptr_t>(list);
}

void QWAPI answer_system(DBI_SESSION* b)
{
    shlist* list = shlist_new(b->storage, b->subpool);
    shlist_insert(list, new_table(b, "systables", "sys", nullptr));
    b->answer = reinterpret_cast<uintptr_t>(list);
}

// "owner.name[/text] 129 137 145 503" per table.
std::vector<std::string> described(shlist* list)
{
    std::vector<std::string> out;
    // A null list gives an empty result instead of a crash, so a failed load shows up as a plain
    // mismatch.
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
        auto* t = static_cast<DBI_TABLE*>(n->data);
        out.push_back(std::string(t->owner ? t->owner : "(null)") + "." + t->name + (t->text_141 ? "/" : "") +
                      (t->text_141 ? t->text_141 : "") + " " + std::to_string(t->value_129) + " " +
                      std::to_string(t->value_137) + " " + std::to_string(t->value_145) + " " +
                      std::to_string(t->value_503));
    }
    return out;
}

TEST_F(DbiTest, TableListCacheAnswersTheStoredListWhileFresh)
{
    unsigned char record[64] = {};
    const char* texts[] = {"TST", "la", "lb", "lc", "ca", "cb", "cc"};
    const size_t offsets[] = {4, 8, 12, 16, 20, 24, 28};
    for (size_t i = 0; i < 7; ++i)
        memcpy(record + offsets[i], &texts[i], 4);
    const char* parm = "";
    memcpy(record + 46, &parm, 4);
    memcpy(record + 50, &storage, 4);
    DBI_SESSION* s = nullptr;
    DBI_DialogConnect(record, 0, &s);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->cache_file, nullptr);
    EXPECT_EQ(s->cache_seconds, 1800u);  // no product INI entry: the default
    // The path is copied because the session's own text is gone by the time the file is looked for
    // after the disconnect.
    const std::string file = s->cache_file;
    tst.handler(DBIREQ_DATABASE_LIST, answer_databases);
    tst.handler(DBIREQ_SYSTEM_DATABASE_LIST, answer_system);
    // ".lines" shows that an empty owner comes back from the cache still empty; a null one would
    // read "(null).lines".
    const std::vector<std::string> databases = {"dbo.orders/an owned text 129 137 145 503", ".lines 129 137 145 503"};

    shlist* first = nullptr;
    DBI_DatabaseLoad(s, &first);
    EXPECT_EQ(described(first), databases);
    shlist* second = nullptr;
    // Status and message are spoiled on purpose: a cache hit makes no driver call, so it has to
    // reset both itself.
    strcpy(s->message, "left over");
    s->status = 7;
    DBI_DatabaseLoad(s, &second);
    EXPECT_EQ(tst.times(DBIREQ_DATABASE_LIST), 1) << "the second load is the cache's";
    EXPECT_EQ(described(second), databases);
    // A hit builds a new list, so each caller owns and releases its own.
    EXPECT_NE(second, first);
    EXPECT_EQ(s->status, 0);
    EXPECT_STREQ(s->message, "");

    // The system list replaces the stored one: the database list is asked for again.
    shlist* system = nullptr;
    DBI_SystemDatabaseLoad(s, nullptr, &system);
    EXPECT_EQ(described(system), std::vector<std::string>{"sys.systables 129 137 145 503"});
    shlist* third = nullptr;
    // Only one list is stored at a time. Storing the system list displaced the database list, so
    // this load is a miss and in turn displaces the system list.
    DBI_DatabaseLoad(s, &third);
    EXPECT_EQ(tst.times(DBIREQ_DATABASE_LIST), 2);
    // A cache hit of the system list frees the previous list it was handed.
    shlist* system_again = nullptr;
    // A miss again, which hands the previous list to the driver in arg_ptr and leaves "system"
    // allocated here. It also stores the system list, so the next call is a hit.
    DBI_SystemDatabaseLoad(s, system, &system_again);
    EXPECT_EQ(tst.times(DBIREQ_SYSTEM_DATABASE_LIST), 2) << "the database list was stored last";
    EXPECT_EQ(tst.last(DBIREQ_SYSTEM_DATABASE_LIST)->block.arg_ptr, reinterpret_cast<uintptr_t>(system));
    shlist* system_cached = nullptr;
    DBI_SystemDatabaseLoad(s, system_again, &system_cached);  // a hit: system_again is freed
    EXPECT_EQ(tst.times(DBIREQ_SYSTEM_DATABASE_LIST), 2);
    EXPECT_EQ(described(system_cached), std::vector<std::string>{"sys.systables 129 137 145 503"});

    // A stale cache asks the driver.
    s->cache_time -= 1800;
    shlist* stale = nullptr;
    DBI_SystemDatabaseLoad(s, nullptr, &stale);
    EXPECT_EQ(tst.times(DBIREQ_SYSTEM_DATABASE_LIST), 3);

    // The driver kept "system" when it was handed over on a miss; the recording one frees nothing.
    for (shlist** list : {&first, &second, &system, &third, &system_cached, &stale}) {
        DBI_DeleteDir(storage, list);
        EXPECT_EQ(*list, nullptr);
    }
    DBI_Disconnect(s);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << "disconnect deletes the file";
}

// The size has to cover the highest offset written below, 410.
constexpr size_t kIndexSize = 420;

// An index record is laid out by byte offset: the name at 0, the unique flag at 265 and the
// primary mark 'Y' or 'N' at 410. The integers go in with memcpy because their offsets are not
// multiples of four.
void* new_index(DBI_SESSION* b, const char* name, bool primary, bool unique)
{
    auto* index = static_cast<char*>(qwstg_alc(b->storage, kIndexSize, b->subpool));
    memset(index, 0, kIndexSize);
    strcpy(index, name);
    index[410] = primary ? 'Y' : 'N';
    const int32_t flag = unique ? 1 : 0, v129 = 7, v273 = 9;
    memcpy(index + 265, &flag, 4);
    memcpy(index + 129, &v129, 4);
    memcpy(index + 273, &v273, 4);
    strcpy(index + 281, "dbo");
    index[269] = 'A';
    return index;
}

// These two steer answer_indexes, which takes no arguments of its own. They must be set before
// each explosion that asks for indexes.
bool g_primary_index;
bool g_unique_index;

void QWAPI answer_columns(DBI_SESSION* b)
{
    auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(b->storage, sizeof(DBI_COLUMN), b->subpool));
    memset(c, 0, sizeof *c);
    c->name = qwstg_strdup(b->storage, "id", b->subpool);
    shlist* list = shlist_new(b->storage, b->subpool);
    shlist_insert(list, c);
    b->answer = reinterpret_cast<uintptr_t>(list);
}

// Only the first index follows the two switches. The second is never primary or unique, so there
// are two indexes in every case.
void QWAPI answer_indexes(DBI_SESSION* b)
{
    shlist* list = shlist_new(b->storage, b->subpool);
    shlist_insert(list, new_index(b, "pk_orders", g_primary_index, g_unique_index));
    shlist_insert(list, new_index(b, "ix_orders", false, false));
    b->answer = reinterpret_cast<uintptr_t>(list);
}

void QWAPI answer_one_block(DBI_SESSION* b)
{
    shlist* list = shlist_new(b->storage, b->subpool);
    shlist_insert(list, qwstg_alc(b->storage, 16, b->subpool));
    b->answer = reinterpret_cast<uintptr_t>(list);
}

void QWAPI answer_key(DBI_SESSION* b)
{
    auto* key = static_cast<char*>(qwstg_alc(b->storage, 426, b->subpool));
    memset(key, 0, 426);
    // The name tells a key fetched from the driver apart from one built out of an index, which
    // would be called "pk_orders".
    strcpy(key, "from_the_driver");
    b->answer = reinterpret_cast<uintptr_t>(key);
}

TEST_F(DbiTest, TableExplodeReadsColumnsIndexesAndKeys)
{
    DBI_SESSION* s = login();
    tst.reset();
    qwstg_statistics before{}, after{};
    // Taken before the table list is made and with the session already open, so the final
    // comparison covers exactly what the tables hold.
    qwstg_stat(storage, &before);
    tst.handler(DBIREQ_TABLE_COLUMNS, answer_columns);
    tst.handler(DBIREQ_TABLE_INDEXES, answer_indexes);
    tst.handler(DBIREQ_FOREIGN_KEYS, answer_one_block);
    tst.handler(DBIREQ_PRIMARY_KEY, answer_key);
    tst.answer(DBIREQ_TABLE_NO_INDEX, 0, 0, 1, "");
    shlist* tables = shlist_new(storage, nullptr);

    // A primary key among the indexes: its record is made from the index, no key request.
    g_primary_index = g_unique_index = true;
    DBI_TABLE* orders = new_table(s, "orders", "dbo", nullptr);
    shlist_insert(tables, orders);
    s->status = 0;
    DBI_TableExplode(s, orders, 1);
    // The index columns are asked for once per index, hence twice. The exact list also proves that
    // neither the uniqueness question nor the key request was sent, although both had answers
    // ready.
    EXPECT_EQ(tst.requests(), (std::vector<long>{DBIREQ_TABLE_COLUMNS, DBIREQ_TABLE_INDEXES, DBIREQ_INDEX_COLUMNS,
                                                DBIREQ_INDEX_COLUMNS, DBIREQ_FOREIGN_KEYS}));
    const TST_RECORD* columns = tst.last(DBIREQ_TABLE_COLUMNS);
    EXPECT_EQ(columns->block.arg_ptr, reinterpret_cast<uintptr_t>(orders));
    EXPECT_EQ(columns->block.arg_int, 1);
    EXPECT_STREQ(columns->text[TST_ARG_OWNER], "dbo");
    ASSERT_NE(orders->column_list, nullptr);
    EXPECT_EQ(orders->column_list->count, 1);
    EXPECT_EQ(orders->index_count, 2);
    auto* key = static_cast<char*>(orders->primary_key);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key, "pk_orders");
    // The key record has its own layout, so values move: the index's number at 129 stays at 129,
    // the one at 273 goes to 261, the owner at 281 to 265 and the letter at 269 to 394.
    EXPECT_EQ(dbtest::u32_at(key, 129), 7u);
    EXPECT_EQ(dbtest::u32_at(key, 261), 9u);
    EXPECT_STREQ(key + 265, "dbo");
    EXPECT_EQ(key[394], 'A');
    // The index's own flag already shows uniqueness, so the driver's word is not needed and this
    // mark stays 0.
    EXPECT_EQ(orders->unique_by_driver, 0);
    ASSERT_NE(orders->foreign_keys, nullptr);
    EXPECT_EQ(orders->foreign_keys->count, 1);

    // No primary and no unique index: the driver is asked whether one is unique, then for the key.
    tst.reset();
    tst.handler(DBIREQ_TABLE_COLUMNS, answer_columns);
    tst.handler(DBIREQ_TABLE_INDEXES, answer_indexes);
    tst.handler(DBIREQ_FOREIGN_KEYS, answer_one_block);
    tst.handler(DBIREQ_PRIMARY_KEY, answer_key);
    tst.answer(DBIREQ_TABLE_NO_INDEX, 0, 0, 1, "");
    g_primary_index = g_unique_index = false;
    DBI_TABLE* lines = new_table(s, "lines", "dbo", nullptr);
    shlist_insert(tables, lines);
    DBI_TableExplode(s, lines, 1);
    EXPECT_EQ(tst.times(DBIREQ_TABLE_NO_INDEX), 1);
    EXPECT_EQ(lines->unique_by_driver, 1);
    EXPECT_EQ(tst.times(DBIREQ_PRIMARY_KEY), 1);
    // The key request carries the columns just read, so they have to be loaded before the key is
    // asked for.
    EXPECT_EQ(tst.last(DBIREQ_PRIMARY_KEY)->block.arg_4, reinterpret_cast<uintptr_t>(lines->column_list));
    ASSERT_NE(lines->primary_key, nullptr);
    EXPECT_STREQ(static_cast<char*>(lines->primary_key), "from_the_driver");

    // Without full, no keys; with the columns-only mark, nothing after the columns.
    tst.reset();
    tst.handler(DBIREQ_TABLE_COLUMNS, answer_columns);
    tst.handler(DBIREQ_TABLE_INDEXES, answer_indexes);
    DBI_TABLE* brief = new_table(s, "brief", "dbo", nullptr);
    shlist_insert(tables, brief);
    DBI_TableExplode(s, brief, 0);
    EXPECT_EQ(tst.times(DBIREQ_PRIMARY_KEY) + tst.times(DBIREQ_FOREIGN_KEYS), 0);
    tst.reset();
    tst.handler(DBIREQ_TABLE_COLUMNS, answer_columns);
    DBI_TABLE* only = new_table(s, "only", "dbo", nullptr);
    // The mark wins over the full argument: 1 is passed below, and still no index or key is
    // requested.
    only->columns_only = 1;
    shlist_insert(tables, only);
    DBI_TableExplode(s, only, 1);
    EXPECT_EQ(tst.requests(), std::vector<long>{DBIREQ_TABLE_COLUMNS});

    // A failed column request stops the explosion.
    tst.reset();
    tst.answer(DBIREQ_TABLE_COLUMNS, -1, -1, 0, "no such table");
    DBI_TABLE* missing = new_table(s, "missing", "dbo", nullptr);
    shlist_insert(tables, missing);
    DBI_TableExplode(s, missing, 1);
    EXPECT_EQ(tst.requests(), std::vector<long>{DBIREQ_TABLE_COLUMNS});
    // The list stays null after the failure, so releasing the table later finds no columns to
    // free.
    EXPECT_EQ(missing->column_list, nullptr);

    // The list goes with everything its tables hold.
    DBI_DeleteDir(storage, &tables);
    EXPECT_EQ(tables, nullptr);
    qwstg_stat(storage, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);
    DBI_Disconnect(s);
}

}  // namespace
