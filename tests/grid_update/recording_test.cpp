// The write path's statements and requests exactly, against the recording driver: literal and
// bound statements, the order of the passes and their counts, the where options, the failure that
// keeps every row, the host's answers to the notifications, and stored-procedure updates.
#include <string.h>
#include <algorithm>
#include <functional>
#include "grid/data/update.h"
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/grid_update/blob_items.h"
#include "values/decimal.h"

namespace {

using grtest::GridHost;

/* The event-flag bits that ask for the update's notifications: database errors (first word),
 * update start, update end and the SQL preview (second word). */
constexpr uint32_t kWantDbError = 0x20000000, kWantStart = 0x1000000, kWantEnd = 0x2000000, kWantSql = 0x20000000;

constexpr char kEmpColumns[] = "column=(type=number name=id dbname=\"emp.id\" key=yes) "
                               "column=(type=char(10) name=name dbname=\"emp.name\" update=yes)";

constexpr char kEmpUpdatableId[] = "column=(type=number name=id dbname=\"emp.id\" key=yes update=yes) "
                                   "column=(type=char(10) name=name dbname=\"emp.name\" update=yes)";

std::string empSyntax(const char* extra = "updatewhere=0", const char* columns = kEmpColumns)
{
    return std::string("release 9;\ndetail(height=20)\ntable(") + columns +
           " retrieve=\"SELECT id, name FROM emp\" update=\"emp\" " + extra + ")\n";
}

/* What the bind request received, copied while the call runs. */
std::vector<DBI_PARAM> g_binds;
std::vector<std::string> g_bind_texts;
std::vector<double> g_bind_numbers;
void QWAPI keepBinds(DBI_SESSION* s)
{
    auto* list = reinterpret_cast<shlist*>(s->arg_ptr);
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
        auto* p = static_cast<DBI_PARAM*>(n->data);
        g_binds.push_back(*p);
        g_bind_texts.push_back(p->indicator >= 0 && p->type == 2 ? static_cast<const char*>(p->value) : "");
        g_bind_numbers.push_back(p->indicator >= 0 && p->type == 3 ? *static_cast<const double*>(p->value) : 0);
    }
}

/* The procedure call's parameter records (80 bytes each), and an output written back. */
struct ProcParam {
    void* data;
    int32_t indicator, length, scale, type;
    uint8_t reserved[20];
    uint16_t output, r42, r44, decimal_text;
    uint8_t rest[32];
};
static_assert(sizeof(ProcParam) == 80, "procedure parameter record");
std::vector<ProcParam> g_proc;
std::vector<std::string> g_proc_texts;
std::string g_procedure;
void QWAPI keepProcedure(DBI_SESSION* s)
{
    g_procedure = reinterpret_cast<const char*>(s->arg_4);
    auto* list = reinterpret_cast<shlist*>(s->arg_ptr);
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
        auto* p = static_cast<ProcParam*>(n->data);
        g_proc.push_back(*p);
        g_proc_texts.push_back(p->type == 2 && p->data ? static_cast<const char*>(p->data) : "");
        if (p->output && p->type == 2 && p->data)
            strcpy(static_cast<char*>(p->data), "z");
    }
}

class RecordingUpdate : public dbtest::DbiTest {
protected:
    void SetUp() override
    {
        DbiTest::SetUp();
        answers();
        g_binds.clear();
        g_bind_texts.clear();
        g_bind_numbers.clear();
        g_proc.clear();
        g_proc_texts.clear();
    }
    void TearDown() override
    {
        host.reset();
        DbiTest::TearDown();
    }
    /* Every DELETE and UPDATE touches one row unless a test says otherwise. */
    void answers() { tst.answer(DBIREQ_ROWS, 0, 0, 1, ""); }
    /* Forgets the records and scripted answers for the next case: one row touched, and the bind
     * style the driver answers when one is given. */
    void restart(long bind_style = -1)
    {
        tst.reset();
        answers();
        if (bind_style >= 0)
            tst.answer(DBIREQ_242, 0, 0, static_cast<uintptr_t>(bind_style), "");
    }
    /* A grid with its own transaction through the recording driver. */
    GridHost& grid(const std::string& text)
    {
        host.reset(); /* the old host lets go of the callbacks first */
        host = std::make_unique<GridHost>(text);
        if (host->grid) {
            static const char* const kSettings[RF_DB_SETTING_COUNT] = {"TST", "", "", "server", "", "", "", ""};
            for (int i = 0; i < RF_DB_SETTING_COUNT; i++)
                rfSetDBSettingWorker(host->grid, i, kSettings[i]);
        }
        return *host;
    }
    /* A retrieved row appended to a buffer: id (null for a null pointer) and name. */
    void retrieved(const double* id, const char* name, int buffer = RF_PRIMARY)
    {
        RF_INSTANCE* g = host->grid;
        int32_t index = rfBufferRowCount(g->definition, buffer);
        ASSERT_TRUE(rfBufferStoreItem(g, buffer, index, 1, id ? rfItemValueCopy(g, 1, id) : nullptr));
        ASSERT_TRUE(
            rfBufferStoreItem(g, buffer, index, 2, name ? qwstg_strdup(g->stg, name, g->stg_pool) : nullptr));
    }
    std::vector<std::string> statements() const { return tst.texts(DBIREQ_PREPARE); }
    std::unique_ptr<GridHost> host;
};

const double k7 = 7, k8 = 8, k9 = 9;

TEST_F(RecordingUpdate, LiteralStatementsQuoteTextAndCommitTheOwnConnection)
{
    struct Case {
        const double* id;
        bool remove;
        const char* sql;
    } cases[] = {
        {&k7, false, "UPDATE emp SET name = 'O''Brien' WHERE id = 7 "},
        {&k7, true, "DELETE FROM emp WHERE id = 7 "},
        {nullptr, false, "UPDATE emp SET name = 'O''Brien' WHERE id IS NULL "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        restart();
        GridHost& h = grid(empSyntax());
        retrieved(c.id, "a");
        if (c.remove)
            ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);
        else
            ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "O'Brien"), 0);
        EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
        EXPECT_EQ(statements(), std::vector<std::string>{c.sql});
        EXPECT_EQ(tst.times(DBIREQ_START_TRAN), 1);
        EXPECT_EQ(tst.times(DBIREQ_COMMIT), 1);
        EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), 0);
        // the flags are reset: nothing is left to write
        EXPECT_EQ(rfOpModifiedCount(h.grid), 0);
        EXPECT_EQ(rfOpDeletedCount(h.grid), 0);
        EXPECT_TRUE(h.boxes.empty());
    }
}

// Modify of a column's key flag changes the columns the statements find a row by.
TEST_F(RecordingUpdate, TheKeysAModifySetsAreTheKeysTheStatementsFindTheRowBy)
{
    struct Case {
        const char* modify;
        bool remove;
        const char* sql;
    } cases[] = {
        {"#1.key=no #2.key=yes", true, "DELETE FROM emp WHERE name = 'a' "},
        {"#2.key=yes", true, "DELETE FROM emp WHERE id = 7 AND name = 'a' "},
        {"#2.key=yes #2.key=no", true, "DELETE FROM emp WHERE id = 7 "},
        {"#1.key=no #2.key=yes #1.update=yes", false, "UPDATE emp SET id = 9 WHERE name = 'a' "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modify);
        restart();
        GridHost& h = grid(empSyntax());
        retrieved(&k7, "a");
        char* answer = rfModifyCore(h.grid, c.modify);
        EXPECT_EQ(answer, nullptr) << answer;
        rfPoolFree(h.grid, answer);
        if (c.remove)
            ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);
        else
            ASSERT_EQ(rfSetItemDoubleWorker(h.grid, 1, 1, &k9), 0);
        EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
        EXPECT_EQ(statements(), std::vector<std::string>{c.sql});
    }
}

TEST_F(RecordingUpdate, BindStyleTwoSendsMarkersAndTypedBindRecords)
{
    tst.answer(DBIREQ_242, 0, 0, 2, "");
    tst.handler(DBIREQ_244, &keepBinds);
    GridHost& h = grid(empSyntax());
    retrieved(&k7, "a");
    retrieved(&k8, "b");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "O'Brien"), 0);
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 2, 2, "c"), 0);
    ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0);
    EXPECT_EQ(tst.texts(DBIREQ_243), (std::vector<std::string>{"UPDATE emp SET name = ? WHERE id = ? ",
                                                               "UPDATE emp SET name = ? WHERE id = ? "}));
    EXPECT_EQ(tst.times(DBIREQ_PREPARE), 0);
    EXPECT_EQ(tst.times(DBIREQ_245), 2);
    ASSERT_EQ(g_binds.size(), 4u);
    EXPECT_EQ(g_binds[0].type, 2);
    EXPECT_EQ(g_bind_texts[0], "O'Brien");  // bound values travel unchanged
    EXPECT_EQ(g_binds[0].indicator, 7);
    EXPECT_EQ(g_binds[0].max_length, 10);
    EXPECT_STREQ(g_binds[0].name, ":1");
    EXPECT_EQ(g_binds[1].type, 3);
    EXPECT_EQ(g_bind_numbers[1], 7.0);
    EXPECT_STREQ(g_binds[1].name, ":2");
    EXPECT_EQ(g_bind_texts[2], "c");
}

TEST_F(RecordingUpdate, AKeptStatementServesOnlyTheTextItWasPreparedFrom)
{
    // where option 2 compares the columns each deleted row changed: the two DELETEs differ
    tst.answer(DBIREQ_242, 0, 0, 2, "");
    GridHost& h = grid(empSyntax("updatewhere=2"));
    retrieved(&k7, "a");
    retrieved(&k8, "b");
    retrieved(&k9, "c");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "edited"), 0);
    ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);
    ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);
    ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);
    ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0);
    EXPECT_EQ(tst.texts(DBIREQ_243), (std::vector<std::string>{"DELETE FROM emp WHERE id = ? AND name = ? ",
                                                               "DELETE FROM emp WHERE id = ? "}));
    EXPECT_EQ(tst.times(DBIREQ_245), 3);
    EXPECT_EQ(tst.times(DBIREQ_246), 1);  // after the pass
}

TEST_F(RecordingUpdate, PassesRunInTheirOrderAndCountWhatTheyWrote)
{
    GridHost& h = grid(empSyntax("updatewhere=0", kEmpUpdatableId));
    h.want(0, kWantEnd);
    retrieved(&k7, "gone");
    retrieved(&k8, "k");
    retrieved(&k9, "m");
    ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);  // id 7 to the delete buffer
    const double k80 = 80;
    ASSERT_EQ(rfSetItemDoubleWorker(h.grid, 1, 1, &k80), 0);  // id 8 becomes 80: its key changed
    ASSERT_EQ(rfInsertRow(h.grid, 0), 3);
    const double k10 = 10;
    ASSERT_EQ(rfSetItemDoubleWorker(h.grid, 3, 1, &k10), 0);
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 3, 2, "new"), 0);
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 2, 2, "n"), 0);  // id 9 modified
    ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
    EXPECT_EQ(statements(), (std::vector<std::string>{
                                "DELETE FROM emp WHERE id = 7 ",
                                "DELETE FROM emp WHERE id = 8 ",
                                "INSERT INTO emp ( id, name ) VALUES ( 80, 'k' )",
                                "UPDATE emp SET name = 'n' WHERE id = 9 ",
                                "INSERT INTO emp ( id, name ) VALUES ( 10, 'new' )",
                            }));
    ASSERT_EQ(h.count(RFN_UPDATEEND), 1);
    const grtest::Notice& end = h.notices.back();
    EXPECT_EQ(end.words[0], 1u);
    EXPECT_EQ(end.words[1], 2u);
    EXPECT_EQ(end.words[2], 1u);
}

/* Items of the fixed-size types set three times through their own setters (the later sets write
 * over the value where it lies): the UPDATE sets the last values and compares the retrieved ones;
 * after it, the values written are the originals of the next changes. */
TEST_F(RecordingUpdate, ItemsSetAgainInPlaceAreWrittenOverTheirRetrievedValues)
{
    const char* columns = "column=(type=long name=id dbname=\"emp.id\" key=yes) "
                          "column=(type=long name=l dbname=\"emp.l\" update=yes) "
                          "column=(type=number name=n dbname=\"emp.n\" update=yes) "
                          "column=(type=real name=r dbname=\"emp.r\" update=yes) "
                          "column=(type=decimal(2) name=d dbname=\"emp.d\" update=yes)";
    GridHost& h = grid(empSyntax("updatewhere=2", columns));
    RF_INSTANCE* g = h.grid;
    const int32_t id = 7, l = 1;
    const double n = 1.5;
    const float r = 2.5f;
    PSH_DEC d{};
    ConvAsciiToDecimal(&d, "3.25");
    const void* retrieved[] = {&id, &l, &n, &r, &d};
    for (int c = 1; c <= 5; ++c)
        ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, 0, c, rfItemValueCopy(g, c, retrieved[c - 1])));
    auto setAll = [&](const long(&longs)[3], const double(&numbers)[3], const float(&reals)[3],
                      const char* const(&decimals)[3]) {
        for (int k = 0; k < 3; ++k) {
            PSH_DEC dec{};
            ConvAsciiToDecimal(&dec, decimals[k]);
            ASSERT_EQ(rfSetItemLongWorker(g, 1, 2, &longs[k]), 0);
            ASSERT_EQ(rfSetItemDoubleWorker(g, 1, 3, &numbers[k]), 0);
            ASSERT_EQ(rfSetItemRealWorker(g, 1, 4, &reals[k]), 0);
            ASSERT_EQ(rfSetItemDecimalWorker(g, 1, 5, &dec), 0);
        }
    };
    setAll({4, 5, 6}, {4.5, 5.5, 6.5}, {7.5f, 8.5f, 9.5f}, {"1.111", "2.222", "3.336"});
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
    setAll({8, 9, 10}, {0.25, 0.5, 0.75}, {-1.5f, -2.5f, -3.5f}, {"4", "5", "6.004"});
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
    EXPECT_EQ(statements(), (std::vector<std::string>{
                                "UPDATE emp SET l = 6, n = 6.5, r = 9.5, d = 3.34 WHERE id = 7 AND l = 1 AND "
                                "n = 1.5 AND r = 2.5 AND d = 3.25 ",
                                "UPDATE emp SET l = 10, n = 0.75, r = -3.5, d = 6.00 WHERE id = 7 AND l = 6 AND "
                                "n = 6.5 AND r = 9.5 AND d = 3.34 "}));
    EXPECT_EQ(rfOpModifiedCount(g), 0);
}

/* A pass over many rows just retrieved, more than the row store takes originals arrays for from
 * the storage at once, where every set is the first change of its row: each row keeps its own
 * original, which GetItem's original and the update's WHERE read, through a row set unmodified in
 * the middle of the pass (its original dropped) and a deleted row (found by its original); after
 * the update the values written are the next pass's originals. Once the update dropped the
 * changes the grid's storage holds the blocks it held before them. */
TEST_F(RecordingUpdate, FirstChangesOfManyRowsKeepEachRowsOwnOriginal)
{
    const char* columns = "column=(type=long name=id dbname=\"emp.id\" key=yes) "
                          "column=(type=long name=l dbname=\"emp.l\" update=yes)";
    GridHost& h = grid(empSyntax("updatewhere=2", columns));
    RF_INSTANCE* g = h.grid;
    constexpr int32_t kRows = 3 * static_cast<int32_t>(kRowRunBlocks) + 5;
    constexpr long kUnmodified = kRowRunBlocks + 3, kDeleted = 2 * kRowRunBlocks + 1;
    /* the row of id n retrieved with l = 1000 + n */
    for (int32_t n = 1; n <= kRows; ++n) {
        const int32_t l = 1000 + n;
        ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, n - 1, 1, rfItemValueCopy(g, 1, &n)));
        ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, n - 1, 2, rfItemValueCopy(g, 2, &l)));
    }
    auto blocks = [g] {
        qwstg_statistics s{};
        qwstg_stat(g->stg, &s);
        return s.used_blocks;
    };
    const long retrieved_blocks = blocks();
    auto item = [g](long row, bool original) {
        double d = -1;
        EXPECT_EQ(rfGetItemDoubleWorker(g, row, 2, &d, RF_PRIMARY, original ? 1 : 0), 0) << row;
        return d;
    };
    std::vector<long> ids; /* of the rows 1, 2, ... */
    for (long n = 1; n <= kRows; ++n)
        ids.push_back(n);
    /* pass p writes l = 1000 (p + 1) + id over 1000 p + id: the row set unmodified in the first
     * keeps no original then, and its value is the second pass's original as the others' are */
    for (long pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        restart();
        const long base = pass * 1000, written = base + 1000;
        for (long r = 1; r <= static_cast<long>(ids.size()); ++r) {
            const long v = written + ids[r - 1];
            ASSERT_EQ(rfSetItemLongWorker(g, r, 2, &v), 0) << r;
            if (pass == 1 && r == kUnmodified) {
                ASSERT_EQ(rfSetItemStatusWorker(g, r, 0, RF_PRIMARY, RF_NOT_MODIFIED), 0);
            }
        }
        std::vector<std::string> expected;
        for (long r = 1; r <= static_cast<long>(ids.size()); ++r) {
            const long id = ids[r - 1];
            const bool kept = !(pass == 1 && id == kUnmodified);
            const long original = base + id;
            EXPECT_EQ(item(r, false), static_cast<double>(written + id)) << r;
            EXPECT_EQ(item(r, true), static_cast<double>(kept ? original : written + id)) << r;
            EXPECT_EQ(rfGetItemStatusWorker(g, r, 2, RF_PRIMARY), kept ? 1 : 0) << r;
            if (kept && !(pass == 1 && id == kDeleted))
                expected.push_back("UPDATE emp SET l = " + std::to_string(written + id) + " WHERE id = " +
                                   std::to_string(id) + " AND l = " + std::to_string(original) + " ");
        }
        if (pass == 1) {
            ASSERT_EQ(rfOpDeleteRow(g, kDeleted), 1);
            ids.erase(ids.begin() + (kDeleted - 1));
            expected.insert(expected.begin(), "DELETE FROM emp WHERE id = " + std::to_string(kDeleted) +
                                                  " AND l = " + std::to_string(base + kDeleted) + " ");
        }
        ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
        EXPECT_EQ(statements(), expected);
        EXPECT_EQ(rfOpModifiedCount(g), 0);
        /* the deleted row's block went with the update, and the changes' blocks with the reset */
        EXPECT_EQ(blocks(), retrieved_blocks - 1);
    }
}

/* The setters' direct road (a fixed-size value written over in its place, as the definition's
 * roads allow) closes with every change to what it rests on: the sets after each change below
 * answer exactly as the setters' frame answers, taken by the same steps on a grid whose roads are
 * held shut before every set: the codes, the values and kept originals, the item and row status,
 * the notifications and the update's statements. Before the change the road is open. */
TEST_F(RecordingUpdate, TheSettersDirectRoadClosesWithEveryChangeItRestsOn)
{
    const char* columns = "column=(type=long name=id dbname=\"emp.id\" key=yes update=yes) "
                          "column=(type=long name=l dbname=\"emp.l\" update=yes) "
                          "column=(type=number name=n dbname=\"emp.n\" update=yes)";
    const std::string syntax = empSyntax("updatewhere=0", columns);
    /* the other grids a change makes, freed after the update */
    std::vector<RF_INSTANCE*> others;
    auto compiled = [&](const std::string& text) {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* g = rfCompile(text.c_str(), error, nullptr, 0);
        EXPECT_TRUE(g) << error;
        return g;
    };
    auto modify = [](RF_INSTANCE* g, const char* statements) {
        char* answer = rfModifyCore(g, statements);
        EXPECT_EQ(answer, nullptr) << statements << ": " << answer;
        rfPoolFree(g, answer);
    };
    const struct {
        const char* change;
        std::function<void(RF_INSTANCE*)> make;
        /* what runs after the sets and before the update */
        std::function<void(RF_INSTANCE*)> after;
    } kCases[] = {
        {"a column becomes a key", [&](RF_INSTANCE* g) { modify(g, "#2.key=yes"); }, nullptr},
        {"a key column is a key no more", [&](RF_INSTANCE* g) { modify(g, "#1.key=no #2.key=yes"); }, nullptr},
        {"a column gets a display object",
         [&](RF_INSTANCE* g) { modify(g, "create column(band=detail id=2 name=l x=1 y=1 width=40 height=16)"); },
         nullptr},
        {"the rows go to disk", [&](RF_INSTANCE* g) { modify(g, "rowframe.table.data.storage=disk"); }, nullptr},
        {"the rows go to disk and back",
         [&](RF_INSTANCE* g) {
             modify(g, "rowframe.table.data.storage=disk");
             modify(g, "rowframe.table.data.storage=memory");
         },
         nullptr},
        {"query mode", [&](RF_INSTANCE* g) { modify(g, "rowframe.querymode=yes"); },
         [&](RF_INSTANCE* g) { modify(g, "rowframe.querymode=no"); }},
        {"another grid shares the rows",
         [&](RF_INSTANCE* g) {
             others.push_back(compiled(syntax));
             rfSetupInstance(others.back());
             EXPECT_EQ(rfShareDataWorker(g, others.back()), 0);
         },
         nullptr},
        {"the rows are shared and then not",
         [&](RF_INSTANCE* g) {
             others.push_back(compiled(syntax));
             rfSetupInstance(others.back());
             EXPECT_EQ(rfShareDataWorker(g, others.back()), 0);
             EXPECT_EQ(rfShareDataOffWorker(others.back()), 0);
         },
         nullptr},
        {"new contents where l is a number",
         [&](RF_INSTANCE* g) {
             std::string text = syntax;
             text.replace(text.find("type=long name=l"), 9, "type=number");
             RF_INSTANCE* c = compiled(text);
             ASSERT_EQ(rfTakeContents(g, c), 1);
         },
         nullptr},
    };
    const long l[] = {4, 5, 6, 8, 9}, id80 = 80;
    const double n[] = {4.5, 6.5, 8.5};
    /* the steps of a case, with the roads held shut before every set for the slow road, and what
     * they answered and left */
    auto run = [&](const auto& c, bool slow) {
        restart();
        GridHost& h = grid(syntax);
        RF_INSTANCE* g = h.grid;
        /* the retrieved rows: (7, 1, 1.5) and (8, 2, 1.5) */
        const int32_t ids[] = {7, 8}, ls[] = {1, 2};
        const double half = 1.5;
        for (int r = 0; r < 2; ++r) {
            EXPECT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, r, 1, rfItemValueCopy(g, 1, &ids[r])));
            EXPECT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, r, 2, rfItemValueCopy(g, 2, &ls[r])));
            EXPECT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, r, 3, rfItemValueCopy(g, 3, &half)));
        }
        std::string out;
        auto hold = [&] {
            if (slow && g->definition) {
                rfDirectRoadsClose(g->definition);
                g->definition->roads_made = 1;
            }
        };
        auto setLong = [&](long row, int column, const long* v) {
            hold();
            out += std::to_string(rfSetItemLongWorker(g, row, column, v)) + " ";
        };
        auto setNumber = [&](long row, int column, const double* v) {
            hold();
            out += std::to_string(rfSetItemDoubleWorker(g, row, column, v)) + " ";
        };
        /* the third set of an item of a retrieved row takes the road: the first keeps the
         * original, the second marks it kept */
        for (int k = 0; k < 3; ++k) {
            setLong(1, 2, &l[k]);
            setNumber(1, 3, &n[k == 2 ? 1 : 0]);
        }
        if (!slow) {
            EXPECT_TRUE(g->definition->roads_made);
            EXPECT_TRUE(g->definition->roads[RF_ROAD_LONG] & (1u << 2)) << "the road is open before the change";
        }
        c.make(g);
        g = h.grid;
        setLong(1, 2, &l[3]);
        setLong(2, 2, &l[4]);
        setLong(2, 2, &l[3]);
        setLong(2, 1, &id80);
        setNumber(1, 3, &n[2]);
        setNumber(2, 3, &n[2]);
        if (c.after)
            c.after(g);
        out += "\n";
        for (long row = 1; row <= 2; ++row) {
            out += std::to_string(rfGetItemStatusWorker(g, row, 0, RF_PRIMARY)) + ":";
            for (int column = 1; column <= 3; ++column)
                for (long original : {0, 1}) {
                    double d = 0;
                    const long r = rfGetItemDoubleWorker(g, row, column, &d, RF_PRIMARY, original);
                    char text[64];
                    snprintf(text, sizeof text, " %ld/%.17g", r, d);
                    out += text;
                }
            for (int column = 1; column <= 3; ++column)
                out += " " + std::to_string(rfGetItemStatusWorker(g, row, column, RF_PRIMARY));
            out += "\n";
        }
        for (int code : h.codes())
            out += std::to_string(code) + " ";
        out += "\n" + std::to_string(rfOpUpdate(g, 0, 0)) + "\n";
        for (const std::string& statement : statements())
            out += statement + "\n";
        for (RF_INSTANCE* other : others)
            rfFree(other);
        others.clear();
        return out;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.change);
        const std::string fast = run(c, false);
        EXPECT_EQ(fast, run(c, true));
    }
    /* one case by hand: once l is a key, its change moves the row (a delete and an insert), as
     * the change of id moves row 2; the deletes find the rows by both keys */
    const std::string keyed = run(kCases[0], false);
    EXPECT_NE(keyed.find("\nDELETE FROM emp WHERE id = 7 AND l = 1 \nDELETE FROM emp WHERE id = 8 AND l = 2 \n"
                         "INSERT INTO emp ( id, l, n ) VALUES ( 7, 8, 8.5 )\n"
                         "INSERT INTO emp ( id, l, n ) VALUES ( 80, 8, 8.5 )\n"),
              std::string::npos)
        << keyed;
}

TEST_F(RecordingUpdate, KeyInPlaceUpdatesAChangedKeyWithOneStatement)
{
    GridHost& h = grid(empSyntax("updatewhere=0 updatekeyinplace=yes", kEmpUpdatableId));
    retrieved(&k8, "k");
    const double k80 = 80;
    ASSERT_EQ(rfSetItemDoubleWorker(h.grid, 1, 1, &k80), 0);
    ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0);
    EXPECT_EQ(statements(), std::vector<std::string>{"UPDATE emp SET id = 80 WHERE id = 8 "});
}

TEST_F(RecordingUpdate, WhereOptionsAndTheTimestampChooseTheComparedColumns)
{
    const char* columns3 = "column=(type=number name=id dbname=\"emp.id\" key=yes) "
                           "column=(type=char(10) name=name dbname=\"emp.name\" update=yes) "
                           "column=(type=char(10) name=city dbname=\"emp.city\" update=yes)";
    const char* stamped = "column=(type=number name=id dbname=\"emp.id\" key=yes) "
                          "column=(type=char(10) name=name dbname=\"emp.name\" update=yes) "
                          "column=(type=char(10) name=city dbname=\"emp.city\" update=yes) "
                          "column=(type=timestamp name=ts dbname=\"emp.ts\")";
    struct Case {
        const char* extra;
        const char* columns;
        const char* sql;
    } cases[] = {
        {"updatewhere=0", columns3, "UPDATE emp SET name = 'z' WHERE id = 7 "},
        {"updatewhere=1", columns3, "UPDATE emp SET name = 'z' WHERE id = 7 AND name = 'a' AND city = 'c' "},
        {"updatewhere=2", columns3, "UPDATE emp SET name = 'z' WHERE id = 7 AND name = 'a' "},
        {"updatewhere=1", stamped, "UPDATE emp SET name = 'z' WHERE id = 7  AND tsequal(timestamp, 0x0001A) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        restart();
        tst.answer(DBIREQ_TIMESTAMP, 0, 0, reinterpret_cast<uintptr_t>("0x0002B"), "");
        GridHost& h = grid(empSyntax(c.extra, c.columns));
        RF_INSTANCE* g = h.grid;
        retrieved(&k7, "a");
        ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, 0, 3, qwstg_strdup(g->stg, "c", g->stg_pool)));
        if (g->definition->column_limit > 4) {
            ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, 0, 4, qwstg_strdup(g->stg, "0x0001A", g->stg_pool)));
        }
        ASSERT_EQ(rfSetItemStringWorker(g, 1, 2, "z"), 0);
        ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
        EXPECT_EQ(statements(), std::vector<std::string>{c.sql});
        if (g->definition->column_limit > 4) {
            EXPECT_EQ(h.text(1, 4), "0x0002B");  // the server's new timestamp
        }
    }
}

/* The first UPDATE touches its row, every later one none. */
int g_rows_calls = 0;
void QWAPI firstRowOnly(DBI_SESSION* s) { s->answer = g_rows_calls++ == 0 ? 1 : 0; }

TEST_F(RecordingUpdate, AFailedUpdateTakesBackTheTimestampsItReadBack)
{
    const char* stamped = "column=(type=number name=id dbname=\"emp.id\" key=yes) "
                          "column=(type=char(10) name=name dbname=\"emp.name\" update=yes) "
                          "column=(type=timestamp name=ts dbname=\"emp.ts\")";
    restart();
    tst.answer(DBIREQ_TIMESTAMP, 0, 0, reinterpret_cast<uintptr_t>("0x0002B"), "");
    g_rows_calls = 0;
    tst.handler(DBIREQ_ROWS, &firstRowOnly);
    GridHost& h = grid(empSyntax("updatewhere=1", stamped));
    RF_INSTANCE* g = h.grid;
    for (const double* id : {&k7, &k8}) {
        int32_t r = rfBufferRowCount(g->definition, RF_PRIMARY);
        retrieved(id, "a");
        ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, r, 3, qwstg_strdup(g->stg, "0x0001A", g->stg_pool)));
        ASSERT_EQ(rfSetItemStringWorker(g, r + 1, 2, "z"), 0);
    }
    // the first row is written and its new timestamp read; the second finds no row: all is rolled back
    EXPECT_EQ(rfOpUpdate(g, 0, 0), -1);
    EXPECT_EQ(statements().size(), 2u);
    EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), 1);
    // the rows hold the timestamps the database holds again, and keep their changes
    EXPECT_EQ(h.text(1, 3), "0x0001A");
    EXPECT_EQ(h.text(2, 3), "0x0001A");
    EXPECT_EQ(rfRowStatus(g, RF_PRIMARY, 0), RF_DATA_MODIFIED);
    EXPECT_EQ(h.text(1, 2), "z");
    // so the next update compares the first row with its old timestamp again
    g_rows_calls = -1;
    tst.handler(DBIREQ_ROWS, nullptr);
    tst.answer(DBIREQ_ROWS, 0, 0, 1, "");
    EXPECT_EQ(rfOpUpdate(g, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes.back());
    EXPECT_EQ(statements()[2], "UPDATE emp SET name = 'z' WHERE id = 7  AND tsequal(timestamp, 0x0001A) ");
    EXPECT_EQ(h.text(1, 3), "0x0002B");
}

TEST_F(RecordingUpdate, ATimestampThatIsNoLiteralFailsTheRowInsteadOfEnteringTheStatement)
{
    GridHost& h = grid(empSyntax("updatewhere=0",
                                 "column=(type=number name=id dbname=\"emp.id\" key=yes) "
                                 "column=(type=char(10) name=name dbname=\"emp.name\" update=yes) "
                                 "column=(type=timestamp name=ts dbname=\"emp.ts\")"));
    RF_INSTANCE* g = h.grid;
    retrieved(&k7, "a");
    ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, 0, 3, qwstg_strdup(g->stg, "1) OR (1=1", g->stg_pool)));
    ASSERT_EQ(rfSetItemStringWorker(g, 1, 2, "z"), 0);
    EXPECT_EQ(rfOpUpdate(g, 0, 0), -1);
    EXPECT_TRUE(statements().empty());
    EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), 1);
    EXPECT_EQ(rfRowStatus(g, RF_PRIMARY, 0), RF_DATA_MODIFIED);
}

TEST_F(RecordingUpdate, NoRowTouchedRollsBackAndKeepsEveryRow)
{
    tst.answer(DBIREQ_ROWS, 0, 0, 0, "");
    GridHost& h = grid(empSyntax());
    h.want(kWantDbError, kWantEnd);
    retrieved(&k7, "gone");
    retrieved(&k8, "a");
    ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "b"), 0);
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), -1);
    // the DELETE ran and counted 0 rows: the run stopped there
    EXPECT_EQ(statements(), std::vector<std::string>{"DELETE FROM emp WHERE id = 7 "});
    ASSERT_EQ(h.count(RFN_DBERROR), 1);
    const grtest::Notice* error = nullptr;
    for (const grtest::Notice& n : h.notices)
        if (n.code == RFN_DBERROR)
            error = &n;
    EXPECT_EQ(static_cast<int32_t>(error->words[0]), -3);
    EXPECT_NE(error->text.find("Row changed between retrieve and update."), std::string::npos) << error->text;
    EXPECT_NE(error->text.find("No changes made to database."), std::string::npos);
    EXPECT_EQ(error->sql, "DELETE FROM emp WHERE id = 7 ");
    EXPECT_EQ(error->words[3], static_cast<uint32_t>(RF_DELETE));
    EXPECT_EQ(error->words[4], 1u);
    EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), 1);
    EXPECT_EQ(tst.times(DBIREQ_COMMIT), 0);
    EXPECT_EQ(h.boxes.size(), 1u);  // the host did not handle it
    // nothing the user changed is lost, and nothing is marked written
    EXPECT_EQ(rfOpDeletedCount(h.grid), 1);
    EXPECT_EQ(rfRowStatus(h.grid, RF_PRIMARY, 0), RF_DATA_MODIFIED);
    EXPECT_EQ(h.text(1, 2), "b");
    EXPECT_EQ(rfRowHeader(h.grid->definition->buffers[RF_DELETE].rows[0])->status() & RF_ROWF_WRITTEN, 0);
    // the failed run's end carries zero counts
    const grtest::Notice& end = h.notices.back();
    EXPECT_EQ(end.code, RFN_UPDATEEND);
    EXPECT_EQ(end.words[0] + end.words[1] + end.words[2], 0u);
    // the same rows are written again by the next update
    answers();
    tst.answer(DBIREQ_ROWS, 0, 0, 1, "");
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), 0);
    EXPECT_EQ(statements().size(), 3u);
}

TEST_F(RecordingUpdate, TheHostCanRefuseStopAndSkip)
{
    // refusal at update start: nothing is connected
    {
        GridHost& h = grid(empSyntax());
        h.want(0, kWantStart);
        h.on_code = [](int code) { return code == RFN_UPDATESTART ? 1 : 0; };
        retrieved(&k7, "a");
        ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "b"), 0);
        EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), -1);
        EXPECT_EQ(tst.count(), 0);
    }
    // stop (1) at the preview fails the run; skip (2) counts as written without a statement
    for (long answer : {1L, 2L}) {
        SCOPED_TRACE(answer);
        restart();
        GridHost& h = grid(empSyntax());
        h.want(0, kWantSql);
        long row_seen = 0, buffer_seen = -1;
        h.on_code = [&](int code) {
            if (code != RFN_SQL)
                return 0L;
            row_seen = rfUpdateSQLGetRowWorker(h.grid);
            buffer_seen = rfUpdateSQLGetQWorker(h.grid);
            return answer;
        };
        retrieved(&k7, "a");
        ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "b"), 0);
        EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), answer == 1 ? -1 : 0);
        EXPECT_TRUE(statements().empty());
        EXPECT_EQ(row_seen, 1);
        EXPECT_EQ(buffer_seen, RF_PRIMARY);
        EXPECT_EQ(tst.times(DBIREQ_COMMIT), answer == 1 ? 0 : 1);
        // outside an update there is no update position
        EXPECT_EQ(rfUpdateSQLGetRowWorker(h.grid), RF_E_NO_GRID);
        EXPECT_EQ(rfUpdateSQLGetQWorker(h.grid), RF_E_NO_GRID);
    }
}

TEST_F(RecordingUpdate, TheHostMayReplaceThePreviewedText)
{
    GridHost& h = grid(empSyntax());
    h.want(0, kWantSql);
    h.on_code = [&](int code) {
        if (code == RFN_SQL)
            rfSQLSetSyntaxWorker(h.grid, "UPDATE emp SET name = 'host' WHERE id = 7");
        return 0L;
    };
    retrieved(&k7, "a");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "b"), 0);
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), 0);
    EXPECT_EQ(statements(), std::vector<std::string>{"UPDATE emp SET name = 'host' WHERE id = 7"});
    ASSERT_EQ(h.count(RFN_SQL), 1);
    EXPECT_EQ(h.notices[0].words[0], 3u);  // update
    EXPECT_EQ(h.notices[0].words[1], 4u);  // an UPDATE statement
}

TEST_F(RecordingUpdate, WithoutCapabilityOrWithTheApplicationsTransaction)
{
    {
        GridHost& h = grid("release 9;\ndetail(height=20)\ntable(" + std::string(kEmpColumns) +
                           " retrieve=\"SELECT id, name FROM emp\")\n");
        retrieved(&k7, "a");
        EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), -1);
        ASSERT_EQ(h.boxes.size(), 1u);
        EXPECT_NE(h.boxes[0].find("Rowframe does not have UPDATE capability."), std::string::npos);
        EXPECT_EQ(tst.count(), 0);
    }
    // the application's session is used as it is: never started, committed or rolled back
    DBI_SESSION* session = login();
    ASSERT_NE(session, nullptr);
    DBI_Connect(session, "", "", "", "");
    for (long rows : {1L, 0L}) {
        tst.reset();
        tst.answer(DBIREQ_ROWS, 0, 0, static_cast<uintptr_t>(rows), "");
        GridHost& h = grid(empSyntax());
        rfSetTransWorker(h.grid, session);
        retrieved(&k7, "a");
        ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "b"), 0);
        EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), rows ? 0 : -1);
        EXPECT_EQ(tst.times(DBIREQ_CONNECT), 0);
        EXPECT_EQ(tst.times(DBIREQ_START_TRAN) + tst.times(DBIREQ_COMMIT) + tst.times(DBIREQ_ROLLBACK), 0);
        EXPECT_EQ(tst.times(DBIREQ_CANCEL), rows ? 0 : 1);
        EXPECT_EQ(tst.times(DBIREQ_DISCONNECT), 0);
    }
    host.reset();
    DBI_Disconnect(session);
}

TEST_F(RecordingUpdate, ResetOffKeepsTheChangesForTheNextUpdate)
{
    GridHost& h = grid(empSyntax());
    retrieved(&k7, "a");
    retrieved(&k8, "gone");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "b"), 0);
    ASSERT_EQ(rfOpDeleteRow(h.grid, 2), 1);
    ASSERT_EQ(rfOpUpdate(h.grid, 0, 1), 0);
    EXPECT_EQ(rfOpModifiedCount(h.grid), 1);
    EXPECT_EQ(rfOpDeletedCount(h.grid), 1);
    ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0);
    EXPECT_EQ(statements().size(), 4u);
    EXPECT_EQ(rfOpModifiedCount(h.grid), 0);
    EXPECT_EQ(rfOpDeletedCount(h.grid), 0);
    // a grid that is no window gets -5 from the window entry
    EXPECT_EQ(rfClearOriginalValues(GetDesktopWindow()), RF_E_NO_GRID);
}

TEST_F(RecordingUpdate, InsertsLeaveNullsOutOfLiteralsAndBindThem)
{
    for (long style : {0L, 2L}) {
        SCOPED_TRACE(style);
        restart(style);
        g_binds.clear();
        g_bind_numbers.clear();
        tst.handler(DBIREQ_244, &keepBinds);
        GridHost& h = grid(empSyntax("updatewhere=0", kEmpUpdatableId));
        ASSERT_EQ(rfInsertRow(h.grid, 0), 1);
        ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, nullptr), 0);  // modified, still null
        const double big = 3e9;
        ASSERT_EQ(rfInsertRow(h.grid, 0), 2);
        ASSERT_EQ(rfSetItemDoubleWorker(h.grid, 2, 1, &big), 0);
        ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0);
        if (style == 0) {
            // the all-null row writes nothing; a large number takes the exponent form
            EXPECT_EQ(statements(), std::vector<std::string>{"INSERT INTO emp ( id ) VALUES ( 3.0e+9 )"});
        } else {
            EXPECT_EQ(tst.texts(DBIREQ_243),
                      std::vector<std::string>{"INSERT INTO emp ( id, name ) VALUES ( ?, ? )"});
            EXPECT_EQ(tst.times(DBIREQ_245), 2);  // the second insert reuses the prepared statement
            ASSERT_EQ(g_binds.size(), 4u);
            EXPECT_EQ(g_binds[0].indicator, -1);
            EXPECT_EQ(g_binds[1].indicator, -1);
            EXPECT_EQ(g_bind_numbers[2], 3e9);
        }
    }
}

TEST_F(RecordingUpdate, StoredProcedureMethodsPassNewAndOriginalValuesAndTakeOutputs)
{
    tst.answer(DBIREQ_249, 0, 0, 1, "");
    tst.handler(DBIREQ_RPC, &keepProcedure);
    GridHost& h = grid(empSyntax("updatewhere=0 update.method=\"emp_upd\" update.type=sp "
                                 "update.arguments=((\"new_name\", column=\"name\", new), (\"old_name\", "
                                 "column=\"name\", orig), (\"unused\", unused), (\"out_name\", column=\"name\", "
                                 "out))"));
    h.want(0, kWantSql);
    retrieved(&k7, "a");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "b"), 0);
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "c"), 0);
    ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
    EXPECT_TRUE(statements().empty());
    EXPECT_EQ(g_procedure, "emp_upd");
    ASSERT_EQ(g_proc.size(), 4u);
    EXPECT_EQ(g_proc_texts[0], "c");
    EXPECT_EQ(g_proc_texts[1], "a");
    EXPECT_EQ(g_proc[0].length, 2);
    EXPECT_EQ(g_proc[2].type, 20);
    EXPECT_EQ(g_proc[2].indicator, -1);
    EXPECT_EQ(g_proc[3].output, 1);
    ASSERT_EQ(h.count(RFN_SQL), 1);
    EXPECT_EQ(h.notices[0].text, "execute emp_upd ");
    EXPECT_EQ(h.text(1, 2), "z");  // the output replaced the item
    // without procedure support in the driver the row fails
    restart();
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "d"), 0);
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), -1);
    EXPECT_EQ(tst.times(DBIREQ_RPC), 0);
}

}  // namespace

namespace blobs {

constexpr char kColumns[] = "column=(type=number name=id dbname=\"emp.id\" key=yes update=yes) "
                            "column=(type=char(10) name=name dbname=\"emp.name\" update=yes) "
                            "column=(type=blob name=pic dbname=\"emp.pic\" update=yes)";

/* What each blob write received, copied while the call runs. */
struct Write {
    std::string column, table, from, bytes;
};
std::vector<Write> g_writes;
void QWAPI keepWrite(DBI_SESSION* s)
{
    const auto* blob = reinterpret_cast<const char*>(s->arg_ptr);
    uint32_t n = 0;
    if (blob)
        memcpy(&n, blob, 4);
    g_writes.push_back({reinterpret_cast<const char*>(s->arg_4), reinterpret_cast<const char*>(s->arg_5),
                        s->arg_text ? s->arg_text : "", blob ? std::string(blob + 4, n) : "(null)"});
}

/* The blob column is the third. */
void setBlob(RF_INSTANCE* g, int32_t row, const std::string& bytes) { gutest::setBlob(g, row, 3, bytes); }

}  // namespace blobs

TEST_F(RecordingUpdate, ChangedBlobsAreWrittenAfterTheirRowByItsKey)
{
    for (long style : {0L, 2L}) {
        SCOPED_TRACE(style);
        restart(style);
        blobs::g_writes.clear();
        tst.handler(DBIREQ_WRITE_BLOB, &blobs::keepWrite);
        GridHost& h = grid(empSyntax("updatewhere=0", blobs::kColumns));
        retrieved(&k7, "a");
        retrieved(&k8, "b");
        ASSERT_EQ(rfSetItemStringWorker(h.grid, 1, 2, "c"), 0);
        blobs::setBlob(h.grid, 1, std::string("\0\xFFx", 3));
        blobs::setBlob(h.grid, 2, "only the blob");
        const double k10 = 10, k11 = 11;
        ASSERT_EQ(rfInsertRow(h.grid, 0), 3);
        ASSERT_EQ(rfSetItemDoubleWorker(h.grid, 3, 1, &k10), 0);
        blobs::setBlob(h.grid, 3, "new");
        ASSERT_EQ(rfInsertRow(h.grid, 0), 4);
        ASSERT_EQ(rfSetItemDoubleWorker(h.grid, 4, 1, &k11), 0);  // no blob: none written
        ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
        // the row whose only change is its blob sends no statement of its own
        if (style == 0)
            EXPECT_EQ(statements(), (std::vector<std::string>{"UPDATE emp SET name = 'c' WHERE id = 7 ",
                                                              "INSERT INTO emp ( id ) VALUES ( 10 )",
                                                              "INSERT INTO emp ( id ) VALUES ( 11 )"}));
        else  // the insert after a blob write prepares again
            EXPECT_EQ(tst.texts(DBIREQ_243),
                      (std::vector<std::string>{"UPDATE emp SET name = ? WHERE id = ? ",
                                                "INSERT INTO emp ( id, name ) VALUES ( ?, ? )",
                                                "INSERT INTO emp ( id, name ) VALUES ( ?, ? )"}));
        ASSERT_EQ(blobs::g_writes.size(), 3u);
        const blobs::Write expected[] = {{"pic", "emp", "FROM emp WHERE id = 7 ", std::string("\0\xFFx", 3)},
                                         {"pic", "emp", "FROM emp WHERE id = 8 ", "only the blob"},
                                         {"pic", "emp", "FROM emp WHERE id = 10 ", "new"}};
        for (size_t i = 0; i < 3; i++) {
            EXPECT_EQ(blobs::g_writes[i].column, expected[i].column);
            EXPECT_EQ(blobs::g_writes[i].table, expected[i].table);
            EXPECT_EQ(blobs::g_writes[i].from, expected[i].from);
            EXPECT_EQ(blobs::g_writes[i].bytes, expected[i].bytes);
        }
        EXPECT_EQ(tst.times(DBIREQ_COMMIT), 1);
        EXPECT_EQ(rfOpModifiedCount(h.grid), 0);
    }
}

TEST_F(RecordingUpdate, AFailedBlobWriteRollsBackAndKeepsEveryRow)
{
    tst.answer(DBIREQ_WRITE_BLOB, -1, 0, 0, "blob refused");
    GridHost& h = grid(empSyntax("updatewhere=0", blobs::kColumns));
    h.want(kWantDbError, kWantEnd);
    retrieved(&k7, "a");
    retrieved(&k8, "b");
    blobs::setBlob(h.grid, 1, "abc");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 2, 2, "c"), 0);
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), -1);
    // the run stopped at the first row's blob: the second row was not written
    EXPECT_EQ(statements().size(), 0u);
    EXPECT_EQ(tst.times(DBIREQ_WRITE_BLOB), 1);
    EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), 1);
    EXPECT_EQ(tst.times(DBIREQ_COMMIT), 0);
    ASSERT_EQ(h.count(RFN_DBERROR), 1);
    for (const grtest::Notice& n : h.notices)
        if (n.code == RFN_DBERROR) {
            EXPECT_NE(n.text.find("blob refused"), std::string::npos) << n.text;
            EXPECT_NE(n.text.find("No changes made to database."), std::string::npos) << n.text;
            EXPECT_EQ(n.sql, "UPDATE emp SET pic = ? WHERE id = 7 ");
        }
    EXPECT_EQ(rfRowStatus(h.grid, RF_PRIMARY, 0), RF_DATA_MODIFIED);
    EXPECT_EQ(rfRowStatus(h.grid, RF_PRIMARY, 1), RF_DATA_MODIFIED);
    EXPECT_EQ(rfOpModifiedCount(h.grid), 2);
}

TEST_F(RecordingUpdate, ABlobWithoutKeyColumnsOrSetToNull)
{
    // without keys the row cannot be found again: the update fails where the caller sees it
    GridHost& h = grid(empSyntax("updatewhere=0",
                                 "column=(type=number name=id dbname=\"emp.id\" update=yes) "
                                 "column=(type=char(10) name=name dbname=\"emp.name\" update=yes) "
                                 "column=(type=blob name=pic dbname=\"emp.pic\" update=yes)"));
    h.want(kWantDbError, kWantEnd);
    retrieved(&k7, "a");
    blobs::setBlob(h.grid, 1, "abc");
    EXPECT_EQ(rfOpUpdate(h.grid, 0, 0), -1);
    EXPECT_EQ(tst.times(DBIREQ_WRITE_BLOB), 0);
    ASSERT_EQ(h.count(RFN_DBERROR), 1);
    for (const grtest::Notice& n : h.notices) {
        if (n.code == RFN_DBERROR) {
            EXPECT_NE(n.text.find("A blob column cannot be written without key columns."), std::string::npos)
                << n.text;
        }
    }
    EXPECT_EQ(rfRowStatus(h.grid, RF_PRIMARY, 0), RF_DATA_MODIFIED);

    // a blob set to null is a plain statement
    restart();
    GridHost& k = grid(empSyntax("updatewhere=0", blobs::kColumns));
    retrieved(&k7, "a");
    ASSERT_EQ(rfSetItemStatusWorker(k.grid, 1, 3, RF_PRIMARY, 1), 0);  // changed, and null
    ASSERT_EQ(rfOpUpdate(k.grid, 0, 0), 0);
    EXPECT_EQ(statements(), std::vector<std::string>{"UPDATE emp SET pic = NULL WHERE id = 7 "});
    EXPECT_EQ(tst.times(DBIREQ_WRITE_BLOB), 0);
}

TEST_F(RecordingUpdate, RowsTheSqlPreviewInsertsOrDeletesLeaveTheRowBeingWrittenItsBlobs)
{
    // the row (8) whose first blob is set to null and whose second one changed: the preview of
    // the null's statement inserts a row before it, or deletes the row before it
    struct Case {
        const char* name;
        bool insert;
        int32_t rows_after;
    };
    const std::string columns = std::string(blobs::kColumns) +
                                " column=(type=blob name=pic2 dbname=\"emp.pic2\" update=yes)";
    for (const Case& c : {Case{"insert", true, 3}, Case{"delete", false, 1}}) {
        SCOPED_TRACE(c.name);
        restart();
        blobs::g_writes.clear();
        tst.handler(DBIREQ_WRITE_BLOB, &blobs::keepWrite);
        GridHost& h = grid(empSyntax("updatewhere=0", columns.c_str()));
        h.want(0, kWantSql);
        bool once = false;
        h.on_code = [&](int code) {
            if (code == RFN_SQL && !once) {
                once = true;
                if (c.insert)
                    EXPECT_EQ(rfInsertRow(h.grid, 1), 1);
                else
                    EXPECT_EQ(rfOpDeleteRow(h.grid, 1), 1);
            }
            return 0L;
        };
        retrieved(&k7, "a");
        retrieved(&k8, "b");
        ASSERT_EQ(rfSetItemStatusWorker(h.grid, 2, 3, RF_PRIMARY, 1), 0);  // changed, and null
        gutest::setBlob(h.grid, 2, 4, "xyz");
        ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
        EXPECT_EQ(statements(), std::vector<std::string>{"UPDATE emp SET pic = NULL WHERE id = 8 "});
        ASSERT_EQ(blobs::g_writes.size(), 1u);
        EXPECT_EQ(blobs::g_writes[0].column, "pic2");
        EXPECT_EQ(blobs::g_writes[0].from, "FROM emp WHERE id = 8 ");
        EXPECT_EQ(blobs::g_writes[0].bytes, "xyz");
        // the row written is the one marked so, wherever it went
        ASSERT_EQ(h.rows(), c.rows_after);
        const int32_t at = c.insert ? 2 : 0;
        EXPECT_EQ(h.text(at + 1, 1), "8");
        EXPECT_EQ(rfRowStatus(h.grid, RF_PRIMARY, at), RF_NOT_MODIFIED);
    }
}

TEST_F(RecordingUpdate, ThePendingTextOfAGridSharingTheRowsIsWrittenToo)
{
    GridHost& h = grid(empSyntax());
    retrieved(&k7, "a");
    GridHost sharing(empSyntax() +
                     "column(band=detail id=2 name=name x=1 y=1 width=50 height=20 tabsequence=10)\n");
    ASSERT_EQ(rfShareDataWorker(h.grid, sharing.grid), 0);
    // the name cell is current in the sharing grid, and text was typed into it
    RF_DEFINITION* def = sharing.grid->definition;
    RF_GOB* tab[] = {def->columns[2].object};
    ASSERT_NE(tab[0], nullptr);
    def->tab_columns = tab;
    def->tab_column_count = 1;
    def->current_column = 0;
    def->current_row = 0;
    ASSERT_EQ(rfSetCurrentTextWorker(sharing.grid, "typed"), 0);
    ASSERT_EQ(rfOpUpdate(h.grid, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
    EXPECT_EQ(statements(), std::vector<std::string>{"UPDATE emp SET name = 'typed' WHERE id = 7 "});
    EXPECT_EQ(sharing.text(1, 2), "typed");
    EXPECT_EQ(rfShareDataOffWorker(sharing.grid), 0);
    def->tab_columns = nullptr;
    def->tab_column_count = 0;
}

/* The grids told that the rows they share changed (their focus cell set again). */
std::vector<RF_INSTANCE*> g_told;

TEST_F(RecordingUpdate, ATimestampReadBackReachesTheGridsSharingTheRows)
{
    const char* stamped = "column=(type=number name=id dbname=\"emp.id\" key=yes) "
                          "column=(type=char(10) name=name dbname=\"emp.name\" update=yes) "
                          "column=(type=timestamp name=ts dbname=\"emp.ts\")";
    tst.answer(DBIREQ_TIMESTAMP, 0, 0, reinterpret_cast<uintptr_t>("0x0002B"), "");
    GridHost sharing(empSyntax("updatewhere=1", stamped));
    GridHost& h = grid(empSyntax("updatewhere=1", stamped));
    RF_INSTANCE* g = h.grid;
    retrieved(&k7, "a");
    ASSERT_TRUE(rfBufferStoreItem(g, RF_PRIMARY, 0, 3, qwstg_strdup(g->stg, "0x0001A", g->stg_pool)));
    ASSERT_EQ(rfShareDataWorker(g, sharing.grid), 0);
    ASSERT_EQ(rfSetItemStringWorker(g, 1, 2, "z"), 0);

    RF_DATA_HOOKS rows = rfDataHooks();
    rows.set_focus_cell = [](RF_INSTANCE* instance, int32_t, int, int) { g_told.push_back(instance); };
    RF_DATA_HOOKS saved = rfDataExchangeHooks(rows);
    g_told.clear();
    EXPECT_EQ(rfOpUpdate(g, 0, 0), 0) << (h.boxes.empty() ? "" : h.boxes[0]);
    rfDataExchangeHooks(saved);
    EXPECT_EQ(statements(),
              std::vector<std::string>{"UPDATE emp SET name = 'z' WHERE id = 7  AND tsequal(timestamp, 0x0001A) "});
    EXPECT_NE(std::find(g_told.begin(), g_told.end(), sharing.grid), g_told.end()) << "the sharing grid is told";
    EXPECT_EQ(sharing.text(1, 3), "0x0002B");
    EXPECT_EQ(rfRowStatus(sharing.grid, RF_PRIMARY, 0), 0);
    EXPECT_EQ(rfShareDataOffWorker(sharing.grid), 0);
}
