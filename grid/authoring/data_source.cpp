/* The data source of a crosstab: a plain grid definition with one column per result column of the
 * grid's retrieve statement, made by preparing and describing the statement on the grid's
 * connection with default values in place of its retrieval arguments. The columns are named from
 * the crosstab's source names when they are as many, else from the described columns. Relies on
 * the database interface, the default arguments, syntax from a description and the compiler. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "database/sql/sql.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"

namespace {

constexpr size_t kNameMax = 40;

/* The grid column type of a described result column, and its length and scale. */
uint8_t columnType(const DBI_COLUMN& c, int32_t* length, int16_t* scale)
{
    *length = 0;
    *scale = 0;
    switch (c.type) {
    case DBI_TYPE_STRING:
    case DBI_TYPE_TEXT:
    case 14:
        *length = c.length > 0 ? c.length : 1;
        return RF_COLTYPE_CHAR;
    case DBI_TYPE_DECIMAL:
        *scale = static_cast<int16_t>(c.scale);
        return RF_COLTYPE_DECIMAL;
    case DBI_TYPE_LONG:
    case DBI_TYPE_INTEGER:
    case DBI_TYPE_INTEGER2:
    case DBI_TYPE_LONG2:
    case DBI_TYPE_BOOLEAN:
        return RF_COLTYPE_LONG;
    case DBI_TYPE_UINT:
    case DBI_TYPE_ULONG:
        return RF_COLTYPE_ULONG;
    case DBI_TYPE_REAL:
        return RF_COLTYPE_REAL;
    case DBI_TYPE_DATE:
        return RF_COLTYPE_DATE;
    case DBI_TYPE_TIME:
        return RF_COLTYPE_TIME;
    case DBI_TYPE_DATETIME:
        return RF_COLTYPE_DATETIME;
    case DBI_TYPE_TIMESTAMP:
        return RF_COLTYPE_TIMESTAMP;
    case DBI_TYPE_BLOB:
        return RF_COLTYPE_BLOB;
    default:
        return RF_COLTYPE_NUMBER;
    }
}

/* A column's name from its description, as generated syntax names it (rfGenTableName). */
std::string describedName(qwstg_context* stg, const DBI_COLUMN& c, int number, int tables)
{
    char* generated = rfGenTableName(stg, nullptr, 0, -1, 1, &c, tables, 0, number);
    std::string name = generated ? generated : "";
    qwstg_fee(stg, generated);
    return name;
}

/* The crosstab's source names, as written and in order; empty when there is none or the list is
 * faulty (rfCrosstabSourceList). */
std::vector<std::string> sourceNames(RF_INSTANCE* grid)
{
    std::vector<std::string> names;
    shlist* list = rfCrosstabSourceList(grid);
    for (void* name = list ? shlist_get_first(list) : nullptr; name; name = shlist_get_next(list))
        names.push_back(static_cast<const char*>(name));
    rfDeleteCrosstabSourceList(grid, list);
    return names;
}

bool startsWith(const char* text, const char* prefix) { return _strnicmp(text, prefix, strlen(prefix)) == 0; }

/* Prepares and describes the substituted statement: the number of tables it reads, 0 on failure. */
int prepareAndDescribe(DBI_SESSION* s, const char* text, bool procedure)
{
    rfPrepareStatement(s, text, procedure);
    if (s->status == 0)
        DBI_Describe(s, 0, nullptr);
    if (s->status != 0)
        return 0;
    if (!procedure)
        return 1;
    /* a procedure call has no FROM clause to read: its columns then count as of one table */
    shlist* tables = nullptr;
    DBI_ParseFrom(s, text, &tables, nullptr);
    int count = tables && s->status == 0 ? static_cast<int>(shlist_get_count(tables)) : 0;
    if (tables)
        DBI_FreePrepList(s, &tables);
    s->status = 0;
    return count > 0 ? count : 1;
}

/* The source grid from the described columns and the statement. */
RF_INSTANCE* sourceGrid(RF_INSTANCE* grid, DBI_SESSION* s, int tables, const char* statement,
                        const RF_ARG_ROWS* args)
{
    shlist* columns = s->columns;
    const int count = columns ? static_cast<int>(shlist_get_count(columns)) : 0;
    if (count <= 0)
        return nullptr;
    const std::vector<std::string> given = sourceNames(grid);
    std::vector<char> bytes(offsetof(RF_SYNTAX_DESC, columns) + sizeof(RF_SYNTAX_DESC_COLUMN) * count, 0);
    auto* desc = reinterpret_cast<RF_SYNTAX_DESC*>(bytes.data());
    desc->count = static_cast<int16_t>(count);
    std::vector<std::string> names;
    int i = 0;
    for (shlist_node* n = columns->first; n; n = n->next, ++i) {
        const auto* c = static_cast<const DBI_COLUMN*>(n->data);
        std::string name = given.size() == static_cast<size_t>(count)
                               ? given[i]
                               : describedName(grid->stg, *c, i + 1, tables);
        /* names the description repeats are told apart by the column's number */
        for (const std::string& other : names)
            if (_stricmp(other.c_str(), name.c_str()) == 0) {
                name += "_" + std::to_string(i + 1);
                break;
            }
        name.resize(std::min(name.size(), kNameMax));
        names.push_back(name);
        RF_SYNTAX_DESC_COLUMN& d = desc->columns[i];
        memcpy(d.name, name.c_str(), name.size());
        d.type = columnType(*c, &d.length, &d.scale);
    }
    char error[256] = {};
    char* syntax = rfSyntaxFromDesc(grid->stg, grid->stg_pool, desc, statement, args,
                                    "rowframe(units=0) style(type=tabular)", error);
    if (!syntax)
        return nullptr;
    char compile_error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* source = rfCompile(syntax, compile_error, grid->session, 0);
    qwstg_fee(grid->stg, syntax);
    return source;
}

}  // namespace

void rfPrepareStatement(DBI_SESSION* s, const char* text, bool procedure)
{
    s->status = 0;
    if (procedure) {
        long result_set = 1;
        const char* p = text;
        if (isdigit(static_cast<unsigned char>(*p))) {
            result_set = 0;
            for (int digits = 0; digits < 5 && isdigit(static_cast<unsigned char>(*p)); ++digits, ++p)
                result_set = result_set * 10 + (*p - '0');
            while (*p == ' ')
                ++p;
        }
        DBI_ProcPrepare(s, p, result_set);
    } else {
        DBI_Prepare(s, text, 0);
    }
}

bool rfIsProcedureText(const char* text)
{
    return startsWith(text, "execute") || startsWith(text, "exec ") || isdigit(static_cast<unsigned char>(*text));
}

/* The argument rows of the definition's declared retrieval arguments: types 1 to 5 (string,
 * number, datetime, date, time) give the codes 3, 1, 5, 7 and 9, one more for a list. */
std::vector<char> rfArgumentRows(const RF_DEFINITION* def)
{
    const uint16_t count = def->args ? def->args->count : 0;
    std::vector<char> bytes(offsetof(RF_ARG_ROWS, rows) + sizeof(RF_ARG_ROW) * (count ? count : 1), 0);
    auto* rows = reinterpret_cast<RF_ARG_ROWS*>(bytes.data());
    rows->count = rows->count2 = static_cast<int16_t>(count);
    static const uint8_t kCodes[] = {0, 3, 1, 5, 7, 9};
    for (uint16_t i = 0; i < count; ++i) {
        const RF_ARG_DECL& d = rfArgEntries(def->args)[i];
        RF_ARG_ROW& row = rows->rows[i];
        if (d.name)
            strncpy(row.name, d.name, kNameMax);
        const uint8_t code = d.type < sizeof kCodes ? kCodes[d.type] : 1;
        row.type = static_cast<uint8_t>(code + (d.array ? 1 : 0));
    }
    return bytes;
}

RF_INSTANCE* rfAnalyzeDataSource(RF_INSTANCE* grid)
{
    if (!grid || !grid->definition)
        return nullptr;
    RF_DEFINITION* def = grid->definition;
    DBI_SESSION* s = def->app_session ? def->app_session : def->session_in_use;
    if (!s || (def->source_kind != RF_SOURCE_RETRIEVE && def->source_kind != RF_SOURCE_PROCEDURE))
        return nullptr;
    RF_SYNTAX_WRITER w{grid->stg, grid->stg_pool, nullptr, 0, 0, 0};
    rfSyntaxSelectText(def, &w);
    char* text = rfWriterTake(&w);
    if (!text)
        return nullptr;
    if (startsWith(text, "QWSELECT")) {
        char* sql = nullptr;
        DBI_QWToSQL(text, grid->stg, grid->stg_pool, s, &sql);
        qwstg_fee(grid->stg, text);
        if (!sql)
            return nullptr;
        text = sql;
    }
    /* the statement on one line */
    for (char* p = *text ? text + 1 : text; *p; ++p)
        if (*p == '\r' || *p == '\n')
            *p = ' ';
    std::vector<char> rows = rfArgumentRows(def);
    auto* args = reinterpret_cast<const RF_ARG_ROWS*>(rows.data());
    int16_t unused = 0;
    char* substituted = rfDefaultArgs(grid->stg, text, s, args->count ? args : nullptr, &unused);
    RF_INSTANCE* source = nullptr;
    if (substituted) {
        const bool procedure = rfIsProcedureText(text);
        const int tables = prepareAndDescribe(s, substituted, procedure);
        if (tables > 0)
            source = sourceGrid(grid, s, tables, text, args->count ? args : nullptr);
        /* the statement goes; a failure's status stays in the session for the caller to read */
        const long status = s->status;
        DBI_Cancel(s);
        s->arg_text = nullptr; /* the substituted text goes below */
        s->status = status;
        rfDefaultArgsFree(grid->stg, substituted);
    }
    qwstg_fee(grid->stg, text);
    return source;
}
