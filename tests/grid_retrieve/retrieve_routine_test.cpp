// Retrieve called as a script calls it, on a data store object of the system class whose grid is a
// windowless one connected through our ODBC driver to a SQLite file: scalar and array retrieval
// arguments as the interpreter evaluates them, typed arrays and arrays of the type any, the empty
// array, and an array of mixed kinds refused before anything is retrieved.
#include <stdio.h>
#include "tests/esql/fixture.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/support/host_temp_file.h"

namespace {

using grtest::GridHost;

std::string sqliteFile()
{
    return qwt::HostTempFile("grid_retrieve_args", "db");
}

std::string syntax(const char* where, const char* arguments)
{
    return std::string("release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"ra_t.id\") "
                       "column=(type=char(20) name=name dbname=\"ra_t.name\") retrieve=\"SELECT id, name FROM ra_t ") +
           where + " ORDER BY id\" arguments=(" + arguments + "))\n";
}

class RetrieveRoutine : public esqltest::EsqlTest {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    void SetUp() override
    {
        EsqlTest::SetUp();
        store = system_object(kDataStore);
        ASSERT_NE(store, nullptr);
        std::string parm = dbtest::connect_string_parm("DRIVER=SQLite3;Database=" + sqliteFile() + ";Timeout=2000");
        DBI_LogIn(s.get()->storage, "ODBC", "", "", "", parm.c_str(), 0, &db);
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->status, 0) << db->message;
        DBI_Connect(db, "", "", "", "");
        ASSERT_EQ(db->status, 0) << db->message;
        for (const char* sql : {"DROP TABLE IF EXISTS ra_t", "CREATE TABLE ra_t (id integer primary key, name varchar(20))",
                                "INSERT INTO ra_t VALUES (1, 'a'), (2, 'O''Brien'), (3, 'c'), (4, 'd'), (5, NULL)"}) {
            DBI_Step(db, sql);
            ASSERT_EQ(db->status, 0) << sql << ": " << db->message;
        }
        DBI_Commit(db);
    }
    void TearDown() override
    {
        ob_set_underlying_object(s, store, nullptr);
        host.reset();
        for (OT_DATA_NODE& n : arrays)
            ot_free_array(s, &n);
        if (db)
            DBI_Disconnect(db);
    }
    GridHost& grid(const std::string& text)
    {
        host = std::make_unique<GridHost>(text);
        EXPECT_NE(host->grid, nullptr);
        rfSetTransWorker(host->grid, db);
        ob_set_underlying_object(s, store, host->grid);
        return *host;
    }
    /* An array argument of the element type holding the items (item nodes of their own types). */
    OT_DATA_NODE array(unsigned short type, std::vector<OT_DATA_NODE> items)
    {
        OB_NARRAY* a = ot_array_create_unbounded(s, type, OT_FLAGS_APART);
        for (size_t i = 0; i < items.size(); ++i)
            *ot_array_index(s, a, static_cast<unsigned long>(i)) = items[i]; /* counted from 0 */
        arrays.push_back({reinterpret_cast<unsigned long>(a), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY), type});
        return arrays.back();
    }
    OT_DATA_NODE number(double v)
    {
        auto* d = static_cast<double*>(qwstg_alc(s.get()->storage, sizeof v, nullptr));
        *d = v;
        return {reinterpret_cast<unsigned long>(d), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    }
    OT_DATA_NODE text(const char* t)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s.get()->storage, t, nullptr)), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    static OT_DATA_NODE longValue(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    /* Retrieve on the data store with the arguments: the routine's long result. */
    long retrieve(std::vector<OT_DATA_NODE> args)
    {
        ob_set_curr_rtinst_and_return(s, store);
        ot_set_arglist(s, args.empty() ? nullptr : args.data(), nullptr);
        RF_Retrieve(s, static_cast<unsigned long>(args.size()));
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        OT_RETURN_VAL* slot = ot_take_return_val(s, &group);
        return slot ? static_cast<long>(slot->node.data) : -99;
    }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (long r = 1; r <= host->rows(); ++r)
            out.push_back(host->text(r, 1));
        return out;
    }
    static constexpr unsigned short kDataStore = 16499;
    OB_RTINST* store = nullptr;
    DBI_SESSION* db = nullptr;
    std::unique_ptr<GridHost> host;
    std::vector<OT_DATA_NODE> arrays;
};

using Ids = std::vector<std::string>;

TEST_F(RetrieveRoutine, ArrayArgumentsSelectTheRowsTheirElementsName)
{
    grid(syntax("WHERE id IN (:ids)", "(\"ids\", numberlist)"));
    EXPECT_EQ(retrieve({array(OT_TYPE_LONG, {longValue(4), longValue(1), longValue(3)})}), 3);
    EXPECT_EQ(ids(), (Ids{"1", "3", "4"}));

    // an array of the type any whose values are all numbers, a null among them
    OT_DATA_NODE null_item{0, OT_FLAGS_NULL_APART, OT_TYPE_DOUBLE};
    EXPECT_EQ(retrieve({array(OT_TYPE_ANY, {number(2), null_item, longValue(5)})}), 2);
    EXPECT_EQ(ids(), (Ids{"2", "5"}));

    // the empty array selects nothing
    EXPECT_EQ(retrieve({array(OT_TYPE_LONG, {})}), 0);
    EXPECT_EQ(host->rows(), 0);
}

TEST_F(RetrieveRoutine, StringArraysAreQuotedAndMixWithScalarArguments)
{
    grid(syntax("WHERE name IN (:names) AND id > :low", "(\"names\", stringlist) (\"low\", number)"));
    EXPECT_EQ(retrieve({array(OT_TYPE_STRING, {text("O'Brien"), text("c"), text("z")}), longValue(2)}), 1);
    EXPECT_EQ(ids(), (Ids{"3"}));
    EXPECT_EQ(retrieve({array(OT_TYPE_STRING, {text("O'Brien"), text("c")}), longValue(1)}), 2);
    EXPECT_EQ(ids(), (Ids{"2", "3"}));
}

TEST_F(RetrieveRoutine, AnArrayOfMixedKindsIsRefusedBeforeAnyRetrieve)
{
    GridHost& h = grid(syntax("WHERE id IN (:ids)", "(\"ids\", numberlist)"));
    h.want(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(retrieve({array(OT_TYPE_LONG, {longValue(1), longValue(2)})}), 2);
    h.notices.clear();
    EXPECT_EQ(retrieve({array(OT_TYPE_ANY, {text("1"), longValue(2)})}), -1);
    EXPECT_TRUE(h.notices.empty()) << "no retrieve starts";
    EXPECT_EQ(ids(), (Ids{"1", "2"})) << "the rows of the last retrieve stay";
}

}  // namespace
