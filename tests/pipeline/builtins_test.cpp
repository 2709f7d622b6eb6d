// The pipeline object's routines called as the interpreter calls them, on a session with its
// window-layer record: transaction objects connected through our ODBC driver to two SQLite files,
// an error object with a control record, the pipeline's record guarded against forged addresses,
// retrieval values, notifications reaching the object's fields and the transaction objects, and
// the definition loaded from a library entry.
#include "tests/esql/fixture.h"

#include "database/pipeline/pipeline.h"
#include "tests/pipeline/fixture.h"
#include "tests/support/dialog_watchdog.h"
#include "objects/libfiles.h"
#include "windows/hooks.h"
#include "windows/windowlayer.h"

using namespace esqltest;

namespace {

std::string temp_file(const char* prefix, const char* extension = "")
{
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, prefix, 0, file);
    DeleteFileA(file);
    return std::string(file) + extension;
}

constexpr unsigned long kPipeRecord = 1, kSyntax = 2, kName = 3, kRead = 4, kWritten = 5, kErrors = 6;

const char kSyntaxText[] =
    "PIPELINE(type=create,commit=0,errors=0,keyname=\"dst_x\")\r\n"
    "SOURCE(name=\"src\",COLUMN(type=long,name=\"id\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
    " COLUMN(type=char,name=\"name\",dbtype=\"varchar(40)\",nulls_allowed=yes))\r\n"
    "RETRIEVE(statement=\"SELECT id, name FROM src WHERE id = :n OR name IN (:names)\""
    ",arguments((n,Number),(names,String array)))\r\n"
    "DESTINATION(name=\"dst\",COLUMN(type=long,name=\"id\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
    " COLUMN(type=char,name=\"name\",dbtype=\"varchar(40)\",nulls_allowed=yes))\r\n";

class PipelineObject : public EsqlTest {
protected:
    void SetUp() override
    {
        EsqlTest::SetUp();
        rec = FN_Init(s, s.get()->storage, GetModuleHandleA(nullptr), 0);
        ASSERT_NE(rec, nullptr);
        rec->running = 1;
        pipe = object(7);
        pipe->fields[kPipeRecord] = OT_DATA_NODE{0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        for (unsigned long f : {kRead, kWritten, kErrors})
            pipe->fields[f] = OT_DATA_NODE{0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    }
    void TearDown() override
    {
        if (ob_get_long_field(s, pipe, kPipeRecord) != 0 && FN_RtActive(s)) {
            EXPECT_EQ(call(fnpipeDestroy, {}), 1);
        }
        rtdb_disconnect_all(s);
        if (control_window)
            DestroyWindow(control_window);
        FN_Uninit(s);
        for (const std::string& f : files)
            DeleteFileA(f.c_str());
    }
    long call(long(QWAPI* builtin)(obthis*, unsigned long), std::vector<OT_DATA_NODE> args, OB_RTINST* on = nullptr)
    {
        OT_RETURN_VAL r = call_builtin(builtin, on ? on : pipe, std::move(args));
        return r.node.type == OT_TYPE_LONG ? static_cast<long>(r.node.data)
                                           : static_cast<short>(r.node.data & 0xFFFF);
    }
    OT_DATA_NODE obj(OB_RTINST* o) { return OT_DATA_NODE{reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, kSomeClass}; }
    OT_DATA_NODE dbl(double v) { return apart(v, OT_TYPE_DOUBLE); }
    /* A SQLite file with table src (id, name) holding three rows, and its connected transaction. */
    OB_RTINST* database(bool with_rows)
    {
        files.push_back(temp_file("qpb"));
        const std::string dbparm =
            dbtest::connect_string_parm("DRIVER=SQLite3;Database=" + files.back() + ";Timeout=2000");
        OB_RTINST* t = transaction("ODBC", dbparm.c_str());
        for (unsigned long f : {RTDB_TR_LOGIN_A, RTDB_TR_LOGIN_B, RTDB_TR_LOGIN_C})
            set_text(t, f, "");
        rtdb_start(s, t);
        EXPECT_EQ(code(t), 0) << err(t);
        if (with_rows) {
            for (const char* sql : {"CREATE TABLE src (id integer, name varchar(40))",
                                    "INSERT INTO src VALUES (1, 'one')", "INSERT INTO src VALUES (2, 'two')",
                                    "INSERT INTO src VALUES (3, 'three')", "INSERT INTO src VALUES (4, 'four')"})
                rtdb_executeimmed(s, sql, t);
            rtdb_commit(s, t);
        }
        return t;
    }
    /* The error object: a control record on a window of its own. */
    OB_RTINST* error_object()
    {
        Object* e = object(2);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QwPipeErrorObject";
        RegisterClassA(&wc);
        control_window = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
        auto* control = static_cast<CTLDATA*>(qwstg_alc(s.get()->storage, sizeof(CTLDATA), nullptr));
        memset(control, 0, sizeof *control);
        control->object = e;
        control->hwnd = control_window;
        control->style = WS_CHILD | WS_BORDER;
        EXPECT_NE(FN_ActObjAdd(s, control, control_window), nullptr);
        return e;
    }
    /* The ids of a table of the transaction's database, in order. */
    std::vector<std::string> ids(OB_RTINST* t, const char* table)
    {
        std::vector<std::string> out;
        RTDB_CONNECTION* c = rtdb_transaction_resolve(s, t, 1);
        if (c == nullptr)
            return out;
        DBI_SESSION* db = c->session;
        DBI_Prepare(db, (std::string("SELECT id FROM ") + table + " ORDER BY id").c_str(), 0);
        shlist* columns = nullptr;
        DBI_Describe(db, 0, &columns);
        DBI_Execute(db, 0, nullptr);
        for (int guard = 0; db->status == 0 && columns && guard < 100; ++guard) {
            DBI_FetchNext(db, &columns);
            if (db->status != 0)
                break;
            auto* id = static_cast<DBI_COLUMN*>(columns->first->data);
            out.push_back(std::to_string(*static_cast<int32_t*>(id->data)));
        }
        DBI_Cancel(db);
        DBI_CleanUpColumnList(db);
        db->status = 0;
        return out;
    }
    template <typename T>
    OT_DATA_NODE apart(const T& v, unsigned short type)
    {
        void* p = qwstg_alc(s.get()->storage, sizeof(T), s.get()->lvalue_pool);
        memcpy(p, &v, sizeof(T));
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(p), OT_FLAGS_APART, type};
    }
    /* An array holding the items, from its first index (ot_array_index counts from 0). */
    OT_DATA_NODE array_of(unsigned short type, const std::vector<OT_DATA_NODE>& items)
    {
        OB_NARRAY* a = ot_array_create_unbounded(s, OT_TYPE_ANY, OT_FLAGS_APART);
        for (size_t i = 0; i < items.size(); ++i)
            *ot_array_index(s, a, static_cast<unsigned long>(i)) = items[i];
        return OT_DATA_NODE{reinterpret_cast<unsigned long>(a), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY), type};
    }

    DPinfo* record() { return reinterpret_cast<DPinfo*>(static_cast<uintptr_t>(ob_get_long_field(s, pipe, kPipeRecord))); }

    FN_RUNTIME_REC* rec = nullptr;
    Object* pipe = nullptr;
    HWND control_window = nullptr;
    std::vector<std::string> files;
};

TEST_F(PipelineObject, CreateDestroyAndAForgedRecordAddress)
{
    const long record = call(fnpipeCreate, {});
    ASSERT_NE(record, 0);
    ob_set_long_field(s, pipe, kPipeRecord, record);
    // Another address, or a record of this session once destroyed, is no pipeline record.
    ob_set_long_field(s, pipe, kPipeRecord, record + 8);
    for (auto b : {fnpipeDestroy, fnCancel})
        EXPECT_EQ(call(b, {}), -1);
    Object* t = static_cast<Object*>(transaction());
    EXPECT_EQ(call(fnStart, {obj(t), obj(t), obj(t)}), -1);
    ob_set_long_field(s, pipe, kPipeRecord, record);
    EXPECT_EQ(call(fnCancel, {}), 1);
    EXPECT_EQ(call(fnpipeDestroy, {}), 1);
    EXPECT_EQ(ob_get_long_field(s, pipe, kPipeRecord), 0);
    ob_set_long_field(s, pipe, kPipeRecord, record);
    EXPECT_EQ(call(fnpipeDestroy, {}), -1);
    ob_set_long_field(s, pipe, kPipeRecord, 0);
    // Without an active runtime nothing is made.
    rec->running = 0;
    EXPECT_EQ(call(fnpipeCreate, {}), 0);
    rec->running = 1;
}

TEST_F(PipelineObject, StartCopiesTheRowsTheRetrievalValuesSelect)
{
    OB_RTINST* from = database(true);
    OB_RTINST* to = database(false);
    OB_RTINST* e = error_object();
    ob_set_long_field(s, pipe, kPipeRecord, call(fnpipeCreate, {}));
    set_text(pipe, kSyntax, kSyntaxText);
    // A number and a string array: id = 1 OR name IN ('three', 'four').
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(1),
                             array_of(OT_TYPE_STRING, {str("three"), str("four")})}),
              1);
    EXPECT_EQ(ids(to, "dst"), (std::vector<std::string>{"1", "3", "4"}));
    EXPECT_EQ(ob_get_long_field(s, pipe, kRead), 3);
    EXPECT_EQ(ob_get_long_field(s, pipe, kWritten), 3);
    EXPECT_EQ(ob_get_long_field(s, pipe, kErrors), 0);
    // An array of type any with items of two types runs nothing.
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(2), array_of(OT_TYPE_ANY, {str("one"), lng(2)})}),
              DP_ERR_ARGUMENTS);
    // A second create run finds the table: -3, and the destination keeps its rows.
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(2), array_of(OT_TYPE_STRING, {str("x")})}),
              DP_ERR_TABLE_EXISTS);
    EXPECT_EQ(ids(to, "dst"), (std::vector<std::string>{"1", "3", "4"}));
}

// The same run into a PostgreSQL table: the destination is made there with its key as a primary
// key, and the rows the values select arrive.
TEST_F(PipelineObject, StartCopiesTheRowsIntoPostgreSql)
{
    const char* pg = getenv("QW_TEST_PG");
    if (pg == nullptr)
        GTEST_SKIP() << "no PostgreSQL server: scripts/test starts one and names it in QW_TEST_PG";
    OB_RTINST* from = database(true);
    OB_RTINST* to = transaction("ODBC", dbtest::connect_string_parm(pg).c_str());
    for (unsigned long f : {RTDB_TR_LOGIN_A, RTDB_TR_LOGIN_B, RTDB_TR_LOGIN_C})
        set_text(to, f, "");
    rtdb_start(s, to);
    ASSERT_EQ(code(to), 0) << err(to);
    rtdb_executeimmed(s, "DROP TABLE IF EXISTS dst_builtins", to);
    rtdb_commit(s, to);
    OB_RTINST* e = error_object();
    ob_set_long_field(s, pipe, kPipeRecord, call(fnpipeCreate, {}));
    std::string syntax = kSyntaxText;
    syntax.replace(syntax.find("name=\"dst\""), 10, "name=\"dst_builtins\"");
    // Its own key name: an index is named in the schema's one name space, where the run tests'
    // table keeps its "dst_x" from an earlier run on the same server.
    syntax.replace(syntax.find("keyname=\"dst_x\""), 15, "keyname=\"dst_builtins_x\"");
    set_text(pipe, kSyntax, syntax.c_str());
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(1), array_of(OT_TYPE_STRING, {str("three"), str("four")})}),
              1);
    EXPECT_EQ(ids(to, "dst_builtins"), (std::vector<std::string>{"1", "3", "4"}));
    EXPECT_EQ(ob_get_long_field(s, pipe, kWritten), 3);
    // PostgreSQL can add a primary key to the new table: the key is one, named as the syntax says.
    {
        DBI_SESSION* db = rtdb_transaction_resolve(s, to, 1)->session;
        shlist* tables = shlist_new(db->storage, nullptr);
        auto* table = static_cast<DBI_TABLE*>(qwstg_alc(db->storage, sizeof(DBI_TABLE), nullptr));
        memset(table, 0, sizeof *table);
        strcpy(table->name, "dst_builtins");
        shlist_insert(tables, table);
        DBI_TableExplode(db, table, 1);
        auto* key = static_cast<DBI_KEY*>(table->primary_key);
        ASSERT_NE(key, nullptr) << db->message;
        EXPECT_STREQ(key->name, "dst_builtins_x");
        EXPECT_EQ(key->column_count, 1);
        EXPECT_EQ(key->columns[0], 1);
        DBI_DeleteDir(db->storage, &tables);
    }
    // A second append of the same rows refuses all three.
    syntax.replace(syntax.find("type=create"), 11, "type=append");
    set_text(pipe, kSyntax, syntax.c_str());
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(1), array_of(OT_TYPE_STRING, {str("three"), str("four")})}),
              1);
    EXPECT_EQ(ob_get_long_field(s, pipe, kErrors), 3);
    EXPECT_EQ(ids(to, "dst_builtins"), (std::vector<std::string>{"1", "3", "4"}));
    rtdb_executeimmed(s, "DROP TABLE dst_builtins", to);
    rtdb_commit(s, to);
}

TEST_F(PipelineObject, DestroyWhileRunningAnswersMinus14AndKeepsThePipeline)
{
    OB_RTINST* from = database(true);
    OB_RTINST* to = database(false);
    OB_RTINST* e = error_object();
    ob_set_long_field(s, pipe, kPipeRecord, call(fnpipeCreate, {}));
    set_text(pipe, kSyntax, kSyntaxText);
    record()->running = 1;  // as inside a meter event of a run
    EXPECT_EQ(call(fnpipeDestroy, {}), DP_ERR_CLOSE_RUNNING);
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e)}), DP_ERR_RUNNING);
    record()->running = 0;
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(2), array_of(OT_TYPE_STRING, {str("none")})}), 1);
    EXPECT_EQ(ids(to, "dst"), (std::vector<std::string>{"2"}));
}

TEST_F(PipelineObject, RepairWritesTheEditedRefusedRow)
{
    OB_RTINST* from = database(true);
    OB_RTINST* to = database(false);
    for (const char* sql : {"CREATE TABLE dst (id integer primary key, name varchar(40))", "INSERT INTO dst VALUES (3, 'old')"})
        rtdb_executeimmed(s, sql, to);
    rtdb_commit(s, to);
    OB_RTINST* e = error_object();
    ob_set_long_field(s, pipe, kPipeRecord, call(fnpipeCreate, {}));
    std::string syntax = kSyntaxText;
    syntax.replace(syntax.find("type=create"), 11, "type=append");
    set_text(pipe, kSyntax, syntax.c_str());
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(1), array_of(OT_TYPE_STRING, {str("three"), str("four")})}),
              1);
    EXPECT_EQ(ob_get_long_field(s, pipe, kErrors), 1);
    HWND grid = record()->status_record->error_window;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(SendMessageA(grid, 0x528, 0, 0), 1);
    EXPECT_EQ(pipetest::grid_item(grid, 1, 2), "3");
    ASSERT_EQ(FN_RFSetItemString(grid, 1, 2, "5"), 0);
    EXPECT_EQ(call(fnRepair, {obj(to)}), 1);
    EXPECT_EQ(ids(to, "dst"), (std::vector<std::string>{"1", "3", "4", "5"}));
    // Repair through a transaction that is not connected does nothing.
    OB_RTINST* idle = transaction("ODBC");
    EXPECT_EQ(call(fnRepair, {obj(idle)}), -1);
    EXPECT_EQ(code(idle), -1);
}

TEST_F(PipelineObject, StartWithoutWhatItNeedsAnswersMinusOne)
{
    OB_RTINST* from = database(true);
    OB_RTINST* to = database(false);
    OB_RTINST* e = error_object();
    ob_set_long_field(s, pipe, kPipeRecord, call(fnpipeCreate, {}));
    // No syntax.
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(1)}), -1);
    set_text(pipe, kSyntax, kSyntaxText);
    // An error object without a control record.
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(object(2))}), -1);
    // A transaction that is not connected gets the not-connected status.
    OB_RTINST* idle = transaction("ODBC");
    EXPECT_EQ(call(fnStart, {obj(from), obj(idle), obj(e)}), -1);
    EXPECT_EQ(code(idle), -1);
    // Fewer than three objects.
    EXPECT_EQ(call(fnStart, {obj(from), obj(to)}), -1);
    // Declared arguments without values ask the dialog; cancelled, nothing runs.
    qwt::DialogWatchdog dog({}, IDCANCEL);
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e)}), DP_ERR_ARGUMENTS);
    EXPECT_TRUE(dog.Wait());
}

TEST_F(PipelineObject, ADatabaseFailureReachesTheFailingTransaction)
{
    OB_RTINST* from = database(false);  // no table src
    OB_RTINST* to = database(false);
    OB_RTINST* e = error_object();
    ob_set_long_field(s, pipe, kPipeRecord, call(fnpipeCreate, {}));
    set_text(pipe, kSyntax, kSyntaxText);
    EXPECT_EQ(call(fnStart, {obj(from), obj(to), obj(e), dbl(1), array_of(OT_TYPE_STRING, {str("x")})}),
              DP_ERR_SOURCE);
    EXPECT_EQ(code(from), -1);
    EXPECT_NE(err(from).find("src"), std::string::npos) << err(from);
    EXPECT_EQ(code(to), 0);
}

TEST_F(PipelineObject, TheDefinitionComesFromTheFirstLibraryHoldingTheEntry)
{
    auto library_with = [&](const char* entry, const std::string& text) {
        files.push_back(temp_file("qpl", ".qwl"));
        EXPECT_EQ(LMI_CreateLibrary(s.get()->storage, files.back().c_str(), nullptr), 0);
        LMI_LIBRARY* l = LMI_OpenLibrary(s.get()->storage, files.back().c_str(), LMI_MODE_READ_WRITE, 0);
        EXPECT_NE(l, nullptr);
        if (entry) {
            EXPECT_EQ(LMI_OpenEntry(l, entry, LMI_MODE_WRITE, nullptr), 0);
            EXPECT_EQ(LMI_WriteEntry(l, text.data(), static_cast<long>(text.size())), static_cast<long>(text.size()));
        }
        LMI_CloseLibrary(l);
        return files.back();
    };
    const std::string long_name(123, 'p');  // 127 bytes with ".srp"
    const std::string none = library_with(nullptr, "");
    const std::string first = library_with("copy.srp", "first");
    const std::string second = library_with("copy.srp", "second");
    const std::string longest = library_with((long_name + ".srp").c_str(), "longest");
    const char* list[] = {none.c_str(), first.c_str(), second.c_str(), longest.c_str()};
    ob_set_liblist(s, list, 4);
    struct Case {
        std::string name;
        long answer;
        const char* syntax;
    } cases[] = {
        {"copy", 1, "first"},
        {long_name, 1, "longest"},
        {"absent", 0, "kept"},
        {long_name + "p", 0, "kept"},  // longer than an entry name can be
        {std::string(300, 'q'), 0, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        set_text(pipe, kSyntax, "kept");
        set_text(pipe, kName, c.name.c_str());
        EXPECT_EQ(FN_PipelineLoadSyntax(s, pipe), c.answer);
        EXPECT_EQ(text(pipe, kSyntax), c.syntax);
    }
    // The window layer's update of the name field loads it through its row of the wiring.
    set_text(pipe, kName, "copy");
    ASSERT_NE(fn_layer_hooks().pipeline_load_syntax, nullptr);
    EXPECT_EQ(fn_layer_hooks().pipeline_load_syntax(s, pipe), 1);
    EXPECT_EQ(text(pipe, kSyntax), "first");
}

}  // namespace
