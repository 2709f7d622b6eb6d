/* The grid's script routines of the database side: the SQL preview, DBCancel, the last database
 * error, ResetTransObject, GetTrans and SetTrans, which move the connection settings between the
 * script's transaction object and the grid, and SetTransObject, which gives the grid the
 * object's connection. */
#include <string.h>
#include "grid/data/database.h"
#include "grid/data/routines.h"
#include "database/esql/esql.h"
#include "objects/instances/local/local.h"

namespace qw::grid::data {

namespace {

/* The fields of the script's transaction object and the grid's setting each carries. */
struct TransField {
    unsigned long field;
    int setting;
};
/* In the order GetTrans copies them ... */
constexpr TransField kGetOrder[] = {{1, RF_DB_VENDOR},       {5, RF_DB_LOGID},    {6, RF_DB_LOGPASS},
                                    {7, RF_DB_SERVER},       {2, RF_DB_DATABASE}, {3, RF_DB_USERID},
                                    {4, RF_DB_DATABASEPASS}, {14, RF_DB_PARM}};
/* ... and SetTrans. */
constexpr TransField kSetOrder[] = {{2, RF_DB_DATABASE}, {1, RF_DB_VENDOR},  {4, RF_DB_DATABASEPASS},
                                    {5, RF_DB_LOGID},    {6, RF_DB_LOGPASS}, {7, RF_DB_SERVER},
                                    {3, RF_DB_USERID},   {14, RF_DB_PARM}};

}  // namespace

long rw_get_sql_preview(RF_INSTANCE* g, RoutineCall&) { return reinterpret_cast<long>(g->sql_preview); }
long rw_set_sql_preview(RF_INSTANCE* g, RoutineCall& c)
{
    return rfSQLSetSyntaxWorker(g, reinterpret_cast<const char*>(c.arg[0]));
}
long rw_db_cancel(RF_INSTANCE* g, RoutineCall&) { return rfDBCancelWorker(g); }
long rw_db_error_code(RF_INSTANCE* g, RoutineCall&) { return g->definition->db_error_code; }
long rw_db_error_message(RF_INSTANCE* g, RoutineCall&)
{
    const char* text = g->definition->db_error_text;
    return reinterpret_cast<long>(qwstg_strdup(g->stg, text ? text : "", g->stg_pool));
}
long rw_reset_trans_object(RF_INSTANCE* g, RoutineCall&) { return rfResetTransWorker(g); }

long rw_get_trans(RF_INSTANCE* g, RoutineCall& c)
{
    auto* object = reinterpret_cast<OB_RTINST*>(c.arg[0]);
    if (!object)
        return -1;
    qwstg_context* stg = reinterpret_cast<const OB_THIS_HEAD*>(c.s)->storage;
    for (const TransField& f : kGetOrder) {
        long n = rfGetDBSettingLength(g, f.setting);
        if (n < 0)
            return -1;
        auto* text = static_cast<char*>(qwstg_alc(stg, static_cast<size_t>(n) + 1, nullptr));
        if (!text)
            return -1;
        text[0] = 0;
        rfGetDBSettingWorker(g, f.setting, text, n + 1);
        text[n] = 0;
        ob_set_ptr_field(c.s, object, f.field, text);
    }
    return 1;
}

long rw_set_trans(RF_INSTANCE* g, RoutineCall& c)
{
    auto* object = reinterpret_cast<OB_RTINST*>(c.arg[0]);
    if (!object)
        return -1;
    for (const TransField& f : kSetOrder)
        rfSetDBSettingWorker(g, f.setting, static_cast<const char*>(ob_get_ptr_field(c.s, object, f.field)));
    return 1;
}

/* The script transaction object's connection (the embedded-SQL runtime's record) gives its
 * driver session to the grid: 0, or -1 when the object has no connection. */
long rw_set_trans_object(RF_INSTANCE* g, RoutineCall& c)
{
    auto* object = reinterpret_cast<OB_RTINST*>(c.arg[0]);
    RTDB_CONNECTION* connection = object ? rtdb_transaction_resolve(c.s, object, 1) : nullptr;
    if (!connection || !connection->session)
        return -1;
    return rfSetTransWorker(g, connection->session);
}

}  // namespace qw::grid::data
