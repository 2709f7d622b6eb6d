/* Query mode's criteria and sort merged into a stored select, in its plain SQL form (clause
 * keywords found as words outside quotes) and in the painter form "QWSELECT(...)" (WHERE, GROUP,
 * HAVING and NEST items inside its parentheses, ORDER and ARG items after them). An existing
 * condition is kept in parentheses beside the criteria, so an OR of either side cannot reach
 * the other. The criteria and sort texts are query mode's, taken as they are. */
#include <string.h>
#include <string>
#include "grid/data/database.h"

namespace {

bool startsWithNoCase(const char* text, const char* word) { return _strnicmp(text, word, strlen(word)) == 0; }

/* The first offset of any of the keywords (nearest), -1 for none. */
long nearestKeyword(const char* text, std::initializer_list<const char*> keywords)
{
    long best = -1;
    for (const char* k : keywords) {
        long at = rfFindKeyword(text, k);
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best;
}

/* The position of the first item of the painter form among names, or null. */
const char* findItem(const char* text, std::initializer_list<const char*> names, const char** which = nullptr)
{
    for (const char* p = text; *p; p++) {
        if (startsWithNoCase(p, "NEST")) {
            /* a NEST item is passed over whole: to its "=" and past the value that follows */
            const char* eq = strchr(p, '=');
            if (!eq)
                return nullptr;
            const char* value = eq + 1;
            while (*value == ' ')
                value++;
            const char* after = *value == '(' ? rfSkipParenValue(value) : value + 1;
            if (!after)
                return nullptr;
            p = after - 1;
            continue;
        }
        for (const char* n : names)
            if (startsWithNoCase(p, n)) {
                if (which)
                    *which = n;
                return p;
            }
    }
    return nullptr;
}

char* poolCopy(RF_INSTANCE* g, const std::string& text) { return qwstg_strdup(g->stg, text.c_str(), g->stg_pool); }

/* Index of the ")" walking back from end that brings count closing parentheses to 0. */
long cutBack(const std::string& text, size_t end, int count)
{
    for (long i = static_cast<long>(end) - 1; i >= 0; i--)
        if (text[static_cast<size_t>(i)] == ')' && --count == 0)
            return i;
    return -1;
}

/* Items that only open or close a parenthesis: the converter writes an EXP1 with unbalanced
 * parentheses as it stands, without wrapping it, so they group the items between them. */
constexpr const char* kOpenGroup = "WHERE(EXP1=\"(\") ";
constexpr const char* kCloseGroup = "WHERE(EXP1=\")\")";
constexpr const char* kCloseGroupAnd = "WHERE(EXP1=\")\" LOGIC=\"and\") ";

std::string mergeStructured(const char* select, const char* criteria)
{
    std::string text = select;
    const char* where = findItem(select, {"WHERE("});
    if (where) {
        /* the application's conditions and the user's criteria each form one group:
           "( old ) and ( criteria )", so an OR on either side stays on its side */
        const char* which = nullptr;
        const char* stop = findItem(where, {"ORDER(", "GROUP(", "HAVING(", "ARG("}, &which);
        size_t at = stop ? static_cast<size_t>(stop - select) : text.size();
        bool inner = which && (strcmp(which, "GROUP(") == 0 || strcmp(which, "HAVING(") == 0);
        size_t insert = at;
        if (!inner) {
            /* ORDER and ARG items and the end of the text lie after the closing parenthesis of
               "QWSELECT(": the criteria go before it */
            long cut = cutBack(text, at, 1);
            if (cut >= 0)
                insert = static_cast<size_t>(cut);
        }
        size_t first = static_cast<size_t>(where - select);
        std::string head = text.substr(0, first) + kOpenGroup + text.substr(first, insert - first);
        while (!head.empty() && head.back() == ' ')
            head.pop_back();
        std::string out = head + " " + kCloseGroupAnd + kOpenGroup + criteria + " " + kCloseGroup;
        std::string rest = text.substr(insert);
        return rest.empty() ? out : out + (inner ? " " : "") + rest;
    }
    /* no WHERE item: after the last COLUMN( or COMPUTE( item */
    const char* last = nullptr;
    for (const char* p = select; (p = findItem(p, {"COLUMN(", "COMPUTE("})) != nullptr; p++)
        last = p;
    const char* from = last ? last + 1 : select;
    const char* which = nullptr;
    const char* stop = findItem(from, {"ORDER(", "GROUP(", "HAVING(", "ARG("}, &which);
    size_t insert;
    if (stop && (strcmp(which, "GROUP(") == 0 || strcmp(which, "HAVING(") == 0)) {
        insert = static_cast<size_t>(stop - select);
    } else {
        size_t end = stop ? static_cast<size_t>(stop - select) : text.size();
        int count = 1;
        if (!stop) {
            int closing = 0;
            for (long i = static_cast<long>(text.size()) - 1; i >= 0 && (text[i] == ')' || text[i] == ' '); i--)
                closing += text[static_cast<size_t>(i)] == ')';
            if (closing > 2)
                count = closing - 1;
        }
        long cut = cutBack(text, end, count);
        insert = cut >= 0 ? static_cast<size_t>(cut) : end;
    }
    return text.substr(0, insert) + " " + criteria + " " + text.substr(insert);
}

}  // namespace

const char* rfSkipParenValue(const char* text)
{
    int depth = 0;
    bool quoted = false;
    for (const char* p = text; *p; p++) {
        if (*p == '\'' && p[1] == '\'') {
            p++;
            continue;
        }
        if (quoted) {
            if (*p == '\'')
                quoted = false;
            continue;
        }
        if (*p == '\'')
            quoted = true;
        else if (*p == '(')
            depth++;
        else if (*p == ')' && --depth == 0)
            return p + 1;
    }
    return nullptr;
}

char* rfSelectMergeClauses(RF_INSTANCE* g, const char* select, const char* criteria, DBI_SESSION*)
{
    if (!criteria || !*criteria)
        return poolCopy(g, select);
    if (startsWithNoCase(select, "QWSELECT("))
        return poolCopy(g, mergeStructured(select, criteria));
    std::string text = select;
    long where = rfFindKeyword(select, "where");
    if (where >= 0) {
        /* the condition ends at the first clause that follows it */
        const char* condition = select + where + 5;
        long end = nearestKeyword(condition, {"group by", "having", "order by"});
        size_t at = end >= 0 ? static_cast<size_t>(condition - select + end) : text.size();
        size_t start = static_cast<size_t>(condition - select);
        while (start < at && text[start] == ' ')
            start++;
        size_t stop = at;
        while (stop > start && text[stop - 1] == ' ')
            stop--;
        std::string out = text.substr(0, start) + "(" + text.substr(start, stop - start) + ") and (" + criteria +
                          ")";
        if (at < text.size())
            out += " " + text.substr(at);
        return poolCopy(g, out);
    }
    long tail = nearestKeyword(select, {"group by", "having", "order by"});
    if (tail < 0)
        return poolCopy(g, text + " where " + criteria);
    std::string head = text.substr(0, static_cast<size_t>(tail));
    while (!head.empty() && head.back() == ' ')
        head.pop_back();
    return poolCopy(g, head + " where " + criteria + " " + text.substr(static_cast<size_t>(tail)));
}

char* rfSelectOrderByClause(RF_INSTANCE* g, const char* select, const char* sort, DBI_SESSION*)
{
    if (!sort || !*sort)
        return poolCopy(g, select);
    std::string text = select;
    if (startsWithNoCase(select, "QWSELECT(")) {
        const char* order = findItem(select, {"ORDER("});
        if (order)
            return poolCopy(g, text.substr(0, static_cast<size_t>(order - select)) + sort);
        return poolCopy(g, text + " " + sort);
    }
    long order = rfFindKeyword(select, "order by");
    if (order >= 0)
        return poolCopy(g, text.substr(0, static_cast<size_t>(order) + 9) + sort);
    return poolCopy(g, text + " order by " + sort);
}
