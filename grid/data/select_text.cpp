/* The SQL text of a retrieve: query mode's criteria and sort merged into the stored select, the
 * painter form converted to SQL, and every argument marker (the byte 0x01 the compiler left for
 * a ":name" reference) replaced by the argument's value as an SQL literal (text quoted with its
 * quotes doubled, numbers and dates in the database's own form) or by a placeholder bound to a
 * parameter record. Relies on the database interface for literals and the painter form. */
#include <stdio.h>
#include <string.h>
#include <string>
#include "grid/data/database.h"
#include "grid/data/hooks.h"
#include "values/formats.h"

namespace {

constexpr char kMarker = 0x01;
constexpr char kExponentMask[] = "0.0##############e+##0";
constexpr int kMaskBytes = 256;
constexpr int kLiteralSize = 256;
constexpr double kExponentAbove = 2147483647.0;
/* Parameter types of the bound records. */
constexpr int32_t kParamText = 2, kParamDouble = 3, kParamDate = 7, kParamTime = 8, kParamDateTime = 9;

bool startsWithNoCase(const char* text, const char* word) { return _strnicmp(text, word, strlen(word)) == 0; }

/* The number formatting of one statement. */
struct NumberForm {
    char separator = 0;        /* the locale's decimal separator when it is not "." */
    long numeric_literals = 0; /* request 250 */
    long numbers_as_text = 0;  /* request 292 */
    long exponent_large = 0;   /* request 295 */
    unsigned char exponent[kMaskBytes] = {};
};

void loadNumberForm(DBI_SESSION* s, NumberForm& form)
{
    char decimal[8] = "";
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    form.separator = decimal[0] && decimal[0] != '.' ? decimal[0] : 0;
    shformatCmplNumericMask(form.exponent, kExponentMask, kMaskBytes - 1);
    form.numeric_literals = rfDriverAttribute(s, DBIREQ_NUMERIC_LITERALS);
    form.numbers_as_text = rfDriverAttribute(s, DBIREQ_292);
    form.exponent_large = rfDriverAttribute(s, DBIREQ_295);
}

/* A number as the locale's general form (or the exponent form for large magnitudes). */
std::string formatNumber(RF_INSTANCE* g, const NumberForm& form, double value)
{
    char text[40] = "";
    double magnitude = value < 0 ? -value : value;
    const void* mask = form.exponent_large && magnitude > kExponentAbove
                           ? form.exponent
                           : static_cast<const void*>(g->mask_general);
    if (!mask || shformatDouble(text, 35, mask, value, 0) < 0 || !text[0])
        snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

std::string rfNumberLiteral(RF_INSTANCE* g, DBI_SESSION* s, double value, char separator, long numeric_literals);

/* A number written into SQL: the general form, rewritten by the database interface into the
 * database's form when the locale's separator is not "." or the driver asks for it. */
std::string rfNumberLiteral(RF_INSTANCE* g, DBI_SESSION* s, double value, char separator, long numeric_literals)
{
    NumberForm form;
    form.separator = separator;
    std::string text = formatNumber(g, form, value);
    if (separator || numeric_literals) {
        char buffer[kLiteralSize] = "";
        snprintf(buffer, sizeof buffer, "%s", text.c_str());
        DBI_NumericString(s, buffer, kLiteralSize, separator ? separator : '.', numeric_literals, 0);
        s->status = 0;
        text = buffer;
    }
    return text;
}

/* A date, time or datetime value written into SQL by the database's literal form; the value is
 * marked as a date only or a time only first. Empty when the driver gives none. */
std::string rfDateLiteral(DBI_SESSION* s, PSH_TIME value, int type)
{
    if (type == RF_ARG_TYPE_DATE)
        value.hour = PSH_TIME_NO_TIME;
    else if (type == RF_ARG_TYPE_TIME) {
        value.year = PSH_TIME_NO_DATE;
        reinterpret_cast<unsigned char*>(&value)[sizeof value - 1] = 0;
    }
    char* literal = nullptr;
    DBI_DateString(s, &value, &literal);
    /* success with information is success too; a refusal may leave an earlier answer behind */
    std::string text = !DBI_ErrorSQL(s) && literal ? literal : "";
    s->status = 0;
    return text;
}

/* Text between single quotes with every single quote doubled. */
std::string rfQuotedLiteral(const char* text)
{
    std::string out = "'";
    for (const char* p = text; *p; p++) {
        if (*p == '\'')
            out += '\'';
        out += *p;
    }
    out += '\'';
    return out;
}

namespace {

/* Carriage returns and line feeds after the first character become blanks. */
void blankLineBreaks(std::string& text)
{
    for (size_t i = 1; i < text.size(); i++)
        if (text[i] == '\r' || text[i] == '\n')
            text[i] = ' ';
}

/* The select as SQL: the painter form converted through the database interface. False when the
 * conversion gives no text. */
bool toSql(RF_INSTANCE* g, const char* select, DBI_SESSION* s, std::string& out)
{
    if (!startsWithNoCase(select, "QWSELECT")) {
        out = select;
        return true;
    }
    char* sql = nullptr;
    DBI_QWToSQL(select, g->stg, g->stg_pool, s, &sql);
    if (!sql)
        return false;
    out = sql;
    qwstg_fee(g->stg, sql);
    blankLineBreaks(out);
    return true;
}

bool isProcedureCall(const std::string& text)
{
    const char* p = text.c_str();
    while ((*p >= '0' && *p <= '9') || *p == ' ')
        p++;
    return startsWithNoCase(p, "exec ") || startsWithNoCase(p, "execute ") || startsWithNoCase(p, "use proc ");
}

bool endsWith(const std::string& text, const char* tail)
{
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

/* A null literal: "IS NULL" in place of a comparison's " = " outside procedure calls. */
void writeNull(std::string& out, bool procedure)
{
    if (!procedure && endsWith(out, " = ")) {
        out.resize(out.size() - 2);
        out += "IS NULL";
        return;
    }
    out += "NULL";
}

struct Builder {
    RF_INSTANCE* g;
    DBI_SESSION* s;
    NumberForm form;
    bool procedure;
    std::string out;

    void literal(int type, const void* value)
    {
        switch (type) {
        case RF_ARG_TYPE_STRING:
            out += rfQuotedLiteral(static_cast<const char*>(value));
            break;
        case RF_ARG_TYPE_NUMBER:
            out += rfNumberLiteral(g, s, *static_cast<const double*>(value), form.separator,
                                   form.numeric_literals);
            break;
        default:
            out += rfDateLiteral(s, *static_cast<const PSH_TIME*>(value), type);
            break;
        }
    }

    /* A parameter record for value (null: a null value) in the session's storage. */
    DBI_PARAM* param(int type, const void* value, const char* name)
    {
        auto* p = static_cast<DBI_PARAM*>(qwstg_alc(s->storage, sizeof(DBI_PARAM), s->subpool));
        if (!p)
            return nullptr;
        memset(p, 0, sizeof *p);
        snprintf(p->name, 42, ":%.40s", name);
        if (!value) {
            p->indicator = -1;
            p->type = type == RF_ARG_TYPE_STRING   ? kParamText
                      : type == RF_ARG_TYPE_NUMBER ? kParamDouble
                      : type == RF_ARG_TYPE_DATE   ? kParamDate
                      : type == RF_ARG_TYPE_TIME   ? kParamTime
                                                   : kParamDateTime;
            return p;
        }
        if (type == RF_ARG_TYPE_STRING || (type == RF_ARG_TYPE_NUMBER && form.numbers_as_text)) {
            std::string text = type == RF_ARG_TYPE_STRING ? static_cast<const char*>(value)
                                                          : boundNumberText(*static_cast<const double*>(value));
            p->value = qwstg_strdup(s->storage, text.c_str(), s->subpool);
            p->indicator = static_cast<int32_t>(text.size());
            p->length = p->indicator;
            p->type = kParamText;
        } else if (type == RF_ARG_TYPE_NUMBER) {
            p->value = qwstg_alc(s->storage, sizeof(double), s->subpool);
            if (p->value)
                memcpy(p->value, value, sizeof(double));
            p->type = kParamDouble;
        } else {
            p->value = qwstg_alc(s->storage, sizeof(PSH_TIME), s->subpool);
            if (p->value)
                memcpy(p->value, value, sizeof(PSH_TIME));
            p->type = type == RF_ARG_TYPE_DATE   ? kParamDate
                      : type == RF_ARG_TYPE_TIME ? kParamTime
                                                 : kParamDateTime;
        }
        if (!p->value) {
            qwstg_fee(s->storage, p);
            return nullptr;
        }
        return p;
    }

    /* A bound number written as text: the session's own separator, or the database's form. */
    std::string boundNumberText(double value)
    {
        std::string text = formatNumber(g, form, value);
        if (form.separator || form.numeric_literals) {
            char buffer[kLiteralSize] = "";
            snprintf(buffer, sizeof buffer, "%s", text.c_str());
            DBI_NumericString(s, buffer, kLiteralSize, form.separator ? form.separator : '.',
                              form.numeric_literals, 0);
            s->status = 0;
            return buffer;
        }
        return text;
    }
};

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || static_cast<unsigned char>(c) >= 128;
}

}  // namespace

long rfFindKeyword(const char* text, const char* keyword)
{
    size_t n = strlen(keyword);
    bool quoted = false;
    char quote = 0;
    for (const char* p = text; *p; p++) {
        if (quoted) {
            if (*p == quote)
                quoted = false;
            continue;
        }
        if (*p == '\'' || *p == '"') {
            quoted = true;
            quote = *p;
            continue;
        }
        if (_strnicmp(p, keyword, n) != 0)
            continue;
        bool before = p == text || !isWordChar(p[-1]);
        bool after = !isWordChar(keyword[n - 1]) || !isWordChar(p[n]);
        if (before && after)
            return static_cast<long>(p - text);
    }
    return -1;
}

char* rfBuildSelect(RF_INSTANCE* g, const char* select, RF_RETRIEVE_ARGS* arguments, DBI_SESSION* s, long style,
                    shlist** parameters)
{
    *parameters = nullptr;
    if (!select)
        return nullptr;
    RF_DEFINITION* def = g->definition;
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    /* query mode's criteria and sort */
    char* merged = nullptr;
    if (hooks.query_criteria_text) {
        /* the sort row orders the rows also when no criteria restrict them */
        char* criteria = hooks.query_criteria_text(g);
        char* sort = hooks.query_sort_text ? hooks.query_sort_text(g) : nullptr;
        if (criteria || sort) {
            char* with_where = criteria ? rfSelectMergeClauses(g, select, criteria, s) : nullptr;
            const char* base = criteria ? with_where : select;
            merged = base && sort ? rfSelectOrderByClause(g, base, sort, s) : with_where;
            if (merged != with_where && with_where)
                rfPoolFree(g, with_where);
            if (merged)
                select = merged;
        }
        if (criteria)
            rfPoolFree(g, criteria);
        if (sort)
            rfPoolFree(g, sort);
    }
    struct Free {
        RF_INSTANCE* g;
        char*& p;
        ~Free()
        {
            if (p)
                rfPoolFree(g, p);
        }
    } free_merged{g, merged};

    std::string text;
    if (!toSql(g, select, s, text))
        return nullptr;
    if (!def->markers || def->markers->count == 0) {
        blankLineBreaks(text);
        return qwstg_strdup(g->stg, text.c_str(), g->stg_pool);
    }
    Builder b{g, s, {}, isProcedureCall(text), {}};
    RF_RETRIEVE_ARGS* prompted = nullptr;
    if (!arguments) {
        prompted = rfPromptRetrieveArgs(g);
        if (!prompted)
            return reinterpret_cast<char*>(2);
        arguments = prompted;
    }
    struct FreeArgs {
        RF_INSTANCE* g;
        RF_RETRIEVE_ARGS* p;
        ~FreeArgs()
        {
            if (p)
                rfRetrieveArgsFree(g, p);
        }
    } free_prompted{g, prompted};

    for (uint16_t i = 0; i < arguments->count && style != 0; i++)
        if (arguments->entries[i].elements != RF_RETRIEVE_SINGLE)
            style = 0;
    shlist* list = style != 0 ? shlist_new(s->storage, s->subpool) : nullptr;
    loadNumberForm(s, b.form);

    /* the FROM keyword as a word outside quotes starts the part whose markers style 2 binds */
    bool after_from = false, quoted = false;
    uint16_t marker = 0;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\'')
            quoted = !quoted;
        if (!after_from && !quoted && (c == 'f' || c == 'F') && rfFindKeyword(text.c_str() + i, "FROM") == 0 &&
            (i == 0 || !isWordChar(text[i - 1])))
            after_from = true;
        if (c != kMarker) {
            b.out += c;
            continue;
        }
        if (marker >= def->markers->count)
            break;
        uint16_t index = rfMarkerEntries(def->markers)[marker++].index;
        if (index >= arguments->count || !def->args || index >= def->args->count) {
            if (list)
                DBI_ReleaseInputParms(s, &list);
            return nullptr;
        }
        const RF_RETRIEVE_ARG& a = arguments->entries[index];
        const char* name = rfArgEntries(def->args)[index].name;
        if (a.elements != RF_RETRIEVE_SINGLE) {
            void** elements = static_cast<void**>(a.value);
            for (uint16_t e = 0; e < a.elements; e++) {
                if (e)
                    b.out += ',';
                if (!elements || !elements[e])
                    writeNull(b.out, b.procedure);
                else
                    b.literal(a.type, elements[e]);
            }
            continue;
        }
        bool bound = style == 1 || (style != 0 && after_from);
        if (bound && a.value == nullptr) {
            /* sessions here do not compare with a bound null: the null is written as a literal */
            bound = false;
        }
        if (bound && list) {
            DBI_PARAM* p = b.param(a.type, a.value, name);
            if (!p) {
                DBI_ReleaseInputParms(s, &list);
                return nullptr;
            }
            shlist_insert(list, p);
            if (style == 2) {
                b.out += '?';
            } else {
                b.out += ':';
                b.out += name;
            }
            continue;
        }
        if (!a.value) {
            if (b.procedure)
                b.out += "NULL";
            else
                writeNull(b.out, b.procedure);
            continue;
        }
        b.literal(a.type, a.value);
    }
    if (list && shlist_get_count(list) == 0) {
        shlist_delete(list);
        list = nullptr;
    }
    *parameters = list;
    return qwstg_strdup(g->stg, b.out.c_str(), g->stg_pool);
}
