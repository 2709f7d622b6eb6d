/* GetSQLSelect and SetSQLSelect: the grid's SELECT as SQL text (the painter form converted for
 * the application's database), and its replacement, checked first against the database: the new
 * statement must yield as many columns as the grid stores, each of a type that fits; its one
 * FROM table becomes the update table (a join leaves the grid without one). */
#include <string.h>
#include "grid/data/database.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"

namespace {

/* 1 when a result column's driver type fits the grid column's type. */
bool typeFits(int32_t driver_type, int coltype)
{
    switch (driver_type) {
    case 1:
    case 2:
    case 14:
        return coltype == RF_COLTYPE_CHAR;
    default:
        if (!rfNumericDriverType(driver_type))
            return false;
        return coltype == RF_COLTYPE_NUMBER || coltype == RF_COLTYPE_DECIMAL || coltype == RF_COLTYPE_REAL ||
               coltype == RF_COLTYPE_LONG || coltype == RF_COLTYPE_ULONG;
    case 9:
        return coltype == RF_COLTYPE_DATETIME;
    case 7:
        return coltype == RF_COLTYPE_DATE;
    case 8:
        return coltype == RF_COLTYPE_TIME;
    case 18:
        return coltype == RF_COLTYPE_TIMESTAMP;
    }
}

/* The database-error report of SetSQLSelect: message 48 with the session's text, or 49. */
long selectError(RF_TRANSACTION* t, uint16_t message, const char* sql)
{
    rfReportDbError(t, message, sql);
    return -1;
}

}  // namespace

long rfGetSQLSelectText(RF_INSTANCE* g, char** text)
{
    RF_DEFINITION* def = g->definition;
    if (def->source_kind != RF_SOURCE_RETRIEVE) {
        if (text)
            *text = nullptr;
        return -1;
    }
    if (!text)
        return -1;
    RF_SYNTAX_WRITER w{g->stg, g->stg_pool, nullptr, 0, 0, 0};
    rfSyntaxSelectText(def, &w);
    char* retrieve = rfWriterTake(&w);
    if (!retrieve)
        retrieve = qwstg_strdup(g->stg, "", g->stg_pool);
    if (_strnicmp(retrieve, "QWSELECT", 8) == 0 && def->app_session) {
        char* sql = nullptr;
        DBI_QWToSQL(retrieve, g->stg, g->stg_pool, def->app_session, &sql);
        if (sql) {
            qwstg_fee(g->stg, retrieve);
            retrieve = sql;
        }
    }
    /* in query mode the select carries the criteria typed and the sort row's order */
    if ((g->state_flags & RF_STATE_QUERY_MODE) && rfDataHooks().query_criteria_text) {
        const RF_DATA_HOOKS& hooks = rfDataHooks();
        char* criteria = hooks.query_criteria_text(g);
        char* sort = hooks.query_sort_text ? hooks.query_sort_text(g) : nullptr;
        if (criteria) {
            if (char* merged = rfSelectMergeClauses(g, retrieve, criteria, def->app_session)) {
                qwstg_fee(g->stg, retrieve);
                retrieve = merged;
            }
            rfPoolFree(g, criteria);
        }
        if (sort) {
            if (char* ordered = rfSelectOrderByClause(g, retrieve, sort, def->app_session)) {
                qwstg_fee(g->stg, retrieve);
                retrieve = ordered;
            }
            rfPoolFree(g, sort);
        }
    }
    *text = retrieve;
    return 0;
}

long rfSetSQLSelect(RF_INSTANCE* g, const char* text)
{
    RF_DEFINITION* def = g->definition;
    if (def->source_kind != RF_SOURCE_RETRIEVE || g->presentation_style == RF_STYLE_CROSSTAB || !text)
        return -1;
    auto replaceSelect = [&]() -> long {
        char* copy = qwstg_strdup(g->stg, text, g->stg_pool);
        if (!copy)
            return -1;
        /* the new text carries no argument markers */
        def->select = copy;
        def->markers = nullptr;
        return 1;
    };
    if (!def->update_table || !*def->update_table)
        return replaceSelect();
    RF_TRANSACTION t;
    if (!rfTransReady(g, &t))
        return -1;
    struct Close {
        RF_TRANSACTION& t;
        ~Close()
        {
            t.session->arg_text = nullptr; /* the caller's text is not kept */
            rfTransCancelDisconnect(&t);
        }
    } close{t};
    DBI_SESSION* s = t.session;
    s->status = 0;
    DBI_Prepare(s, text, 0);
    shlist* columns = nullptr;
    if (s->status == 0)
        DBI_Describe(s, 0, &columns);
    if (s->status != 0)
        return selectError(&t, RF_MSG_SELECT_ERROR, text);
    columns = s->columns;
    long stored = 0;
    for (int c = 1; c < def->column_limit; c++)
        stored += rfColumnFetched(def->columns[c]) ? 1 : 0;
    if (!columns || shlist_get_count(columns) != stored) {
        DBI_Cancel(s);
        return selectError(&t, RF_MSG_COLUMNS_MISMATCH, text);
    }
    shlist* tables = nullptr;
    DBI_ParseFrom(s, text, &tables, nullptr);
    char* table = nullptr;
    if (tables && shlist_get_count(tables) == 1) {
        auto* entry = static_cast<const DBI_TABLE*>(tables->first->data);
        table = qwstg_strdup(g->stg, entry->name, g->stg_pool);
    }
    if (tables)
        DBI_FreePrepList(s, &tables);
    s->status = 0;
    int column = 0;
    for (shlist_node* n = columns->first; n; n = n->next) {
        do
            column++;
        while (column < def->column_limit && !rfColumnFetched(def->columns[column]));
        const auto* c = static_cast<const DBI_COLUMN*>(n->data);
        if (column >= def->column_limit || !typeFits(c->type, def->columns[column].coltype)) {
            if (table)
                qwstg_fee(g->stg, table);
            DBI_Cancel(s);
            return selectError(&t, RF_MSG_COLUMNS_MISMATCH, text);
        }
    }
    DBI_Cancel(s);
    if (!table || _stricmp(table, def->update_table) != 0)
        def->update_table = table;
    else
        qwstg_fee(g->stg, table);
    return replaceSelect();
}

long rfOpGetSQLSelect(RF_INSTANCE* inst, char** text)
{
    if (text)
        *text = nullptr;
    return rfDatabaseOperation(inst, -1, [&](RF_INSTANCE* g) { return rfGetSQLSelectText(g, text); });
}

long rfOpSetSQLSelect(RF_INSTANCE* inst, const char* text)
{
    return rfDatabaseOperation(inst, -1, [&](RF_INSTANCE* g) { return rfSetSQLSelect(g, text); });
}
