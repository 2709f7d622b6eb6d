/* The ANSI and escape-syntax ("{oj ...}") outer-join builder that drivers call to answer the
 * outer-join request, the remote-procedure request and the release of parameter lists (each record's value buffer,
 * a text's first character cleared first, then the record). */
#include <string.h>
#include <string>
#include <vector>
#include "database/sql/sql.h"

namespace {

/* A name as written into the FROM clause: each period-separated part in double quotes unless the
 * session never delimits or the part is quoted already. */
std::string quoted(const DBI_SESSION* s, const char* name)
{
    // Works part by part: dbo.emp becomes "dbo"."emp", and a part that already starts with a quote
    // is copied unchanged. A null name gives an empty text.
    if (name == nullptr)
        return "";
    if (s->no_delimit)
        return name;
    std::string out;
    const char* p = name;
    for (;;) {
        const char* dot = strchr(p, '.');
        std::string part = dot ? std::string(p, dot) : std::string(p);
        if (!part.empty() && part[0] == '"')
            out += part;
        else
            out += "\"" + part + "\"";
        if (dot == nullptr)
            break;
        out += '.';
        p = dot + 1;
    }
    return out;
}

// Null and empty count as equal; otherwise the comparison is exact, case included.
bool same(const char* a, const char* b)
{
    return strcmp(a ? a : "", b ? b : "") == 0;
}

bool has(const char* text)
{
    return text != nullptr && text[0] != 0;
}

/* Two join sides (a table with its correlation name) are one. */
bool sides_match(const char* table_a, const char* correlation_a, const char* table_b, const char* correlation_b)
{
    // When both sides have correlation names, these alone decide, so emp e1 and emp e2 are
    // different sides of a self-join. When only one side has one, they differ even for the same
    // table.
    if (has(correlation_a) && has(correlation_b))
        return same(correlation_a, correlation_b);
    if (!has(correlation_a) && !has(correlation_b))
        return same(table_a, table_b);
    return false;
}

// The direction comes from which column outer_column repeats: the left one gives a LEFT join,
// anything else a RIGHT join.
bool is_left(const DBI_JOIN* j)
{
    return same(j->outer_column, j->left_column);
}

// Sends a message through the session's entry while another request is being answered, so the
// fields it overwrites and the driver's status and answer are put back afterwards. The caller
// carries on building after a report.
void report(DBI_SESSION* s, const char* text)
{
    const int32_t request = s->request, status = s->status;
    const uintptr_t answer = s->answer, arg_ptr = s->arg_ptr;
    s->arg_ptr = reinterpret_cast<uintptr_t>(text);
    s->request = DBIREQ_241;
    if (s->entry != nullptr)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
    s->request = request;
    s->status = status;
    s->answer = answer;
    s->arg_ptr = arg_ptr;
}

} // namespace

// Reads the joins from s->arg_text and leaves the FROM text in s->answer, allocated from the
// session's storage. Style 2 wraps each group of connected joins in {oj ...}; a null style means
// plain ANSI. An empty list gives an empty text.
long QWAPI DBI_OuterJoinSyntax_ANSI(DBI_SESSION* s, long* style)
{
    if (s == nullptr)
        return 0;
    try {
        const bool escape = style != nullptr && *style == 2;
        auto* list = reinterpret_cast<shlist*>(s->arg_text);
        std::string out;
        std::vector<const DBI_JOIN*> joins;
        // Runs parallel to joins: entry k is the group of join k. Every path through the loop must
        // therefore add exactly one entry, including the one that only appends a condition.
        std::vector<int> group_of;
        for (shlist_node* n = list ? list->first : nullptr; n; n = n->next)
            joins.push_back(static_cast<const DBI_JOIN*>(n->data));
        int group = 0;
        auto start_table = [&](const DBI_JOIN* j) {
            out += quoted(s, j->left_table);
            if (has(j->left_correlation)) out += std::string(" ") + j->left_correlation;
        };
        for (size_t i = 0; i < joins.size(); ++i) {
            const DBI_JOIN* j = joins[i];
            if (i == 0) {
                if (escape) out += "{oj ";
                start_table(j);
            } else {
                const DBI_JOIN* previous = joins[i - 1];
                // A join on the same two sides and in the same direction as the one just before it
                // is a further column of a compound key, so it only extends the ON clause. Only
                // the direct predecessor is compared.
                if (is_left(j) == is_left(previous) &&
                    sides_match(j->left_table, j->left_correlation, previous->left_table, previous->left_correlation) &&
                    sides_match(j->right_table, j->right_correlation, previous->right_table, previous->right_correlation)) {
                    out += " AND " + quoted(s, j->left_column) + " = " + quoted(s, j->right_column);
                    group_of.push_back(group);
                    continue;
                }
                // The join extends the current group when its left table already occurs there: a-b
                // followed by b-c gives a JOIN b ON ... JOIN c ON ..., without naming b again. The
                // right table must be new, since naming it a second time would need its own
                // correlation name.
                bool continues = false;
                for (size_t k = 0; k < i; ++k) {
                    const DBI_JOIN* e = joins[k];
                    if (sides_match(j->left_table, j->left_correlation, e->left_table, e->left_correlation) ||
                        sides_match(j->left_table, j->left_correlation, e->right_table, e->right_correlation)) {
                        if (group_of[k] == group)
                            continues = true;
                        else
                            report(s, "ERROR OJ Syntax: Table is referenced in separate outer joins.");
                    }
                    if (sides_match(j->right_table, j->right_correlation, e->left_table, e->left_correlation) ||
                        sides_match(j->right_table, j->right_correlation, e->right_table, e->right_correlation))
                        report(s, "ERROR OJ Syntax: Table is referenced twice without unique correlation name.");
                }
                // An unconnected join starts a new group: a-b followed by c-d gives {oj a ... b
                // ...}, {oj c ... d ...} in the escape style. The number is raised before it is
                // recorded below.
                if (!continues) {
                    if (escape) out += "}";
                    out += ", ";
                    if (escape) out += "{oj ";
                    ++group;
                    start_table(j);
                }
            }
            group_of.push_back(group);
            out += is_left(j) ? " LEFT OUTER JOIN " : " RIGHT OUTER JOIN ";
            out += quoted(s, j->right_table);
            if (has(j->right_correlation)) out += std::string(" ") + j->right_correlation;
            out += " ON " + quoted(s, j->left_column) + " = " + quoted(s, j->right_column);
        }
        if (escape && !joins.empty()) out += "}";
        s->answer = reinterpret_cast<uintptr_t>(qwstg_strdup(s->storage, out.c_str(), s->subpool));
    } catch (...) {
        s->answer = 0;
    }
    return 0;
}

// Passes the call on through session fields and returns 1 whatever the driver did; the outcome has
// to be read from the session. The description reaches the driver only along with a buffer of
// nonzero size.
long QWAPI DBI_RPC_DoCall(DBI_SESSION* s, const char* procedure, shlist* parameters, void* description, void* buffer,
                          long size)
{
    if (s == nullptr)
        return 1;
    uint32_t* block = nullptr;
    if (buffer != nullptr && size != 0) {
        block = static_cast<uint32_t*>(qwstg_alc(s->storage, 80, s->subpool));
        if (block != nullptr) {
            memset(block, 0, 80);
            // The words used lie at byte offsets 0, 8 and 16; the rest of the 80 bytes stay zero.
            // Pointers are stored as 32-bit values.
            block[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
            block[2] = static_cast<uint32_t>(size);
            block[4] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(description));
        }
    }
    s->arg_ptr = reinterpret_cast<uintptr_t>(parameters);
    s->arg_4 = reinterpret_cast<uintptr_t>(procedure);
    s->arg_5 = reinterpret_cast<uintptr_t>(block);
    s->request = DBIREQ_RPC;
    if (s->entry != nullptr)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
    if (block != nullptr)
        qwstg_fee(s->storage, block);
    // The block lived only for the call, so the session must not keep pointing at it.
    s->arg_5 = 0;
    return 1;
}

long QWAPI DBI_ReleaseInputParms(DBI_SESSION* s, shlist** parameters)
{
    if (s == nullptr || parameters == nullptr || *parameters == nullptr)
        return 0;
    for (shlist_node* n = (*parameters)->first; n; n = n->next) {
        auto* p = static_cast<DBI_PARAM*>(n->data);
        if (p == nullptr)
            continue;
        const bool text = p->type == DBI_TYPE_TEXT || p->type == DBI_TYPE_STRING;
        if (p->value != nullptr) {
            if (text) static_cast<char*>(p->value)[0] = 0;
            qwstg_fee(s->storage, p->value);
        }
        // Only the record is freed, not its list node, so n->next can still be read; the nodes go
        // with the list afterwards.
        qwstg_fee(s->storage, p);
    }
    shlist_delete(*parameters);
    *parameters = nullptr;
    return 0;
}
