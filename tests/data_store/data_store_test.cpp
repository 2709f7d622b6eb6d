// A data store in a machine-code session of qwcore.dll: made (its constructor body runs the
// creation hook, which loads the grid engine), given a grid by Create with a syntax text,
// connected to a SQLite file through a transaction object, retrieved, read and destroyed; and
// Create's refusals (a syntax error, a null text).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "database/esql/esql.h"
#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "tests/database/fixture.h"
#include "tests/sysclasses/dll_session.h"
#include "windows/windowlayer.h"

namespace {

constexpr unsigned short kDataStore = 16499, kTransaction = 16501;
// Routines of the data store class.
constexpr unsigned short kCreate = 90, kRetrieve = 192, kRowCount = 195,
                         kGetItemString = 142, kSetTransObject = 237;

OT_DATA_NODE text_arg(const char* t)
{
    return {reinterpret_cast<unsigned long>(t), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING};
}
OT_DATA_NODE long_arg(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
OT_DATA_NODE object_arg(OB_RTINST* o, unsigned short type)
{
    return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART | OT_FLAG_BORROWED, type};
}

std::string sqlite_file()
{
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "qds", 0, file);
    DeleteFileA(file);
    return file;
}

const char kSyntax[] =
    "release 9;\ndetail(height=20)\n"
    "table(column=(type=long name=id dbname=\"ds_t.id\" key=yes) column=(type=char(20) name=name dbname=\"ds_t.name\")"
    " retrieve=\"SELECT id, name FROM ds_t ORDER BY id\")\n";

class DataStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.run_with_runtime_library();
        ASSERT_TRUE(session.open_system_types());
        obthis* s = session;
        ASSERT_NE(FN_Init(s, s->storage, GetModuleHandleA(nullptr), 0), nullptr);
    }
    void TearDown() override
    {
        obthis* s = session;
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ob_destroy_obinst(s, *it);
        rtdb_disconnect_all(s);
        FN_Uninit(s);
        if (!file.empty())
            DeleteFileA(file.c_str());
    }
    OB_RTINST* make(unsigned short code)
    {
        OB_RTINST* o = nullptr;
        EXPECT_EQ(ob_instantiate_system_object(session, code, &o), 0);
        if (o)
            made.push_back(o);
        return o;
    }
    long invoke(OB_RTINST* o, unsigned short routine, std::vector<OT_DATA_NODE> args, OT_DATA_NODE* out)
    {
        OT_DATA_NODE none{};
        return ob_invoke_static(o, nullptr, routine, static_cast<unsigned long>(args.size()),
                                args.empty() ? &none : args.data(), out);
    }
    void set_text(OB_RTINST* o, unsigned long field, const std::string& text)
    {
        obthis* s = session;
        ob_set_ptr_field(s, o, field, qwstg_strdup(s->storage, text.c_str(), nullptr));
    }
    // A transaction object connected to a fresh SQLite file holding three rows.
    OB_RTINST* connected()
    {
        obthis* s = session;
        file = sqlite_file();
        OB_RTINST* t = make(kTransaction);
        if (!t)
            return nullptr;
        set_text(t, RTDB_TR_DBMS, "ODBC");
        set_text(t, RTDB_TR_DBPARM,
                 dbtest::connect_string_parm("DRIVER=SQLite3;Database=" + file + ";Timeout=2000"));
        rtdb_start(s, t);
        EXPECT_EQ(ob_get_long_field(s, t, RTDB_TR_CODE), 0);
        for (const char* sql : {"CREATE TABLE ds_t (id integer primary key, name varchar(20))",
                                "INSERT INTO ds_t VALUES (2, 'two')", "INSERT INTO ds_t VALUES (1, 'one')",
                                "INSERT INTO ds_t VALUES (3, 'three')"}) {
            rtdb_executeimmed(s, sql, t);
            EXPECT_EQ(ob_get_long_field(s, t, RTDB_TR_CODE), 0) << sql;
        }
        rtdb_commit(s, t);
        return t;
    }
    std::string item(OB_RTINST* store, long row, long column)
    {
        OT_DATA_NODE out{};
        invoke(store, kGetItemString, {long_arg(row), long_arg(column)}, &out);
        const char* text = ot_node_is_null(&out) ? nullptr : static_cast<const char*>(ot_node_ptr(&out));
        return text ? text : "<null>";
    }

    sctest::DllSession session{1};
    std::vector<OB_RTINST*> made;
    std::string file;
};

TEST_F(DataStore, MadeGivenAGridRetrievedAndDestroyed)
{
    obthis* s = session;
    OB_RTINST* t = connected();
    ASSERT_NE(t, nullptr);
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    // The creation hook made the record and, data stores having windows by default, the
    // engine's hidden window, a child of the desktop; the grid engine is loaded.
    ASSERT_NE(FN_CtlFromObInst(s, store), nullptr);
    ASSERT_NE(GetModuleHandleA("qwrfeng.dll"), nullptr);
    HWND empty = FN_RFGetHandle(s, store);
    ASSERT_TRUE(IsWindow(empty));
    EXPECT_EQ(GetParent(empty), GetDesktopWindow());

    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg(kSyntax)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    EXPECT_FALSE(ot_node_is_null(&out));
    // The grid's own window took the empty one's place; the instance is the store's.
    HWND window = FN_RFGetHandle(s, store);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindow(empty));
    EXPECT_EQ(FN_CtlFromHwnd(window), FN_CtlFromObInst(s, store));
    EXPECT_NE(ob_get_underlying_object(s, store), nullptr);
    // The dot notation's storage: a grid child object in field 2 holding the engine's storage.
    OT_DATA_NODE child{};
    ASSERT_EQ(store->getField(2, &child), 0);
    EXPECT_EQ(child.type, 16521);
    auto* storage_child = reinterpret_cast<OB_RTINST*>(child.data);
    ASSERT_NE(storage_child, nullptr);
    EXPECT_NE(ob_get_ptr_field(s, storage_child, 1), nullptr);

    invoke(store, kSetTransObject, {object_arg(t, kTransaction)}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 1);
    invoke(store, kRetrieve, {}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    invoke(store, kRowCount, {}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    EXPECT_EQ(item(store, 1, 2), "one");
    EXPECT_EQ(item(store, 3, 2), "three");

    // The destruction hook takes the window and the record with the object.
    made.erase(std::find(made.begin(), made.end(), store));
    ob_destroy_obinst(s, store);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(DataStore, CreateRefusesABadSyntaxAndANullText)
{
    obthis* s = session;
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    HWND before = FN_RFGetHandle(s, store);
    ASSERT_TRUE(IsWindow(before));

    // A syntax the compiler refuses: -1, and the store keeps its window.
    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg("release 9;\ntable(column=(type=nosuchtype name=a))\n")}, &out);
    EXPECT_FALSE(ot_node_is_null(&out));
    EXPECT_EQ(static_cast<short>(out.data), -1);
    EXPECT_EQ(FN_RFGetHandle(s, store), before);

    OT_DATA_NODE null_text{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    invoke(store, kCreate, {null_text}, &out);
    EXPECT_TRUE(ot_node_is_null(&out));
    EXPECT_EQ(FN_RFGetHandle(s, store), before);
}

}  // namespace
