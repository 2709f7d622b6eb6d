// GetTrans, SetTrans and SetTransObject called as a script calls them, on a data store object of
// the system class whose grid is a windowless one: the connection settings move between the
// grid and transaction objects of the system class field by field, and SetTransObject hands the
// grid the connected transaction's session, which the next retrieve uses.
#include "tests/esql/fixture.h"
#include "tests/grid_retrieve/fixture.h"

namespace {

using grtest::GridHost;

const char kSyntax[] =
    "release 9;\ndetail(height=20)\ntable(column=(type=char(10) name=a dbname=\"t.a\") retrieve=\"SELECT a FROM t\")\n";

/* Each transaction field and the grid setting it carries. */
struct FieldSetting {
    unsigned long field;
    int setting;
    const char* text;
};
constexpr FieldSetting kFields[] = {
    {RTDB_TR_DBMS, RF_DB_VENDOR, "TST"},           {RTDB_TR_CONNECT_A, RF_DB_DATABASE, "db"},
    {RTDB_TR_CONNECT_B, RF_DB_USERID, "user"},     {RTDB_TR_CONNECT_C, RF_DB_DATABASEPASS, "dbpass"},
    {RTDB_TR_LOGIN_B, RF_DB_LOGID, "logid"},       {RTDB_TR_LOGIN_C, RF_DB_LOGPASS, "logpass"},
    {RTDB_TR_LOGIN_A, RF_DB_SERVER, "server"},     {RTDB_TR_DBPARM, RF_DB_PARM, "Parm=1"},
};

class TransactionRoutines : public esqltest::EsqlTest {
protected:
    void SetUp() override
    {
        EsqlTest::SetUp();
        store = system_object(kDataStore);
        ASSERT_NE(store, nullptr);
        host = std::make_unique<GridHost>(kSyntax);
        ASSERT_NE(host->grid, nullptr);
        ob_set_underlying_object(s, store, host->grid);
    }
    void TearDown() override
    {
        ob_set_underlying_object(s, store, nullptr);
        host.reset();
    }
    /* A routine called on the data store with one object argument: its answer, -99 for null. */
    long call(long(QWAPI* routine)(obthis*, unsigned long), OB_RTINST* argument)
    {
        OT_DATA_NODE arg = argument ? OT_DATA_NODE{reinterpret_cast<unsigned long>(argument), OT_FLAGS_APART, kTransactionClass}
                                    : OT_DATA_NODE{0, kNullObjectFlags, kTransactionClass};
        ob_set_curr_rtinst_and_return(s, store);
        ot_set_arglist(s, &arg, nullptr);
        routine(s, 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group;
        OT_RETURN_VAL* slot = ot_take_return_val(s, &group);
        if (!slot || (slot->node.flags & OT_FLAG_NULL))
            return -99;
        return static_cast<short>(slot->node.data & 0xFFFF);
    }
    std::string setting(int which)
    {
        char out[64] = {};
        rfGetDBSettingWorker(host->grid, which, out, sizeof out - 1);
        return out;
    }
    static constexpr unsigned short kDataStore = 16499;
    OB_RTINST* store = nullptr;
    std::unique_ptr<GridHost> host;
};

TEST_F(TransactionRoutines, SetTransAndGetTransMoveEachFieldToItsSetting)
{
    OB_RTINST* from = system_object(kTransactionClass);
    ASSERT_NE(from, nullptr);
    for (const FieldSetting& f : kFields)
        set_text(from, f.field, f.text);
    EXPECT_EQ(call(RF_SetTrans, from), 1);
    for (const FieldSetting& f : kFields)
        EXPECT_EQ(setting(f.setting), f.text) << "field " << f.field;

    OB_RTINST* to = system_object(kTransactionClass);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(call(RF_GetTrans, to), 1);
    for (const FieldSetting& f : kFields)
        EXPECT_EQ(text(to, f.field), f.text) << "field " << f.field;

    // a transaction whose fields are empty clears the settings; a null object changes nothing
    EXPECT_EQ(call(RF_SetTrans, system_object(kTransactionClass)), 1);
    EXPECT_EQ(setting(RF_DB_VENDOR), "");
    EXPECT_EQ(call(RF_GetTrans, nullptr), -99);
    EXPECT_EQ(text(to, RTDB_TR_DBMS), "TST");
}

TEST_F(TransactionRoutines, SetTransObjectHandsTheGridTheConnectedSession)
{
    OB_RTINST* idle = system_object(kTransactionClass);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(call(RF_SetTransObject, idle), -1) << "not connected";
    EXPECT_EQ(host->grid->definition->app_session, nullptr);

    OB_RTINST* t = system_object(kTransactionClass);
    ASSERT_NE(t, nullptr);
    for (const FieldSetting& f : kFields)
        set_text(t, f.field, f.text);
    rtdb_start(s, t);
    ASSERT_EQ(code(t), 0) << err(t);
    RTDB_CONNECTION* connection = rtdb_transaction_resolve(s, t, 1);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(call(RF_SetTransObject, t), 1);
    EXPECT_EQ(host->grid->definition->app_session, connection->session);

    // the retrieve goes to the transaction's connection, not one of the grid's own
    tst.reset();
    tst.answer(DBIREQ_FETCH_NEXT, 1, DBI_RC_NOT_FOUND, 0, "");
    EXPECT_EQ(rfOpRetrieve(host->grid, 0, nullptr), 0);
    EXPECT_EQ(tst.times(DBIREQ_CONNECT), 0);
    EXPECT_EQ(tst.texts(DBIREQ_PREPARE), std::vector<std::string>{"SELECT a FROM t"});

}

}  // namespace
