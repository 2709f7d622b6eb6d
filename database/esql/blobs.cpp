// SELECTBLOB and UPDATEBLOB: the blob column, its table and the FROM and WHERE part cut out of the
// compiled text, the key values written as literals, and the blob read or written by the driver.
// Relies on the statement machinery and the database interface's blob requests.
#include <ctype.h>
#include <string.h>

#include "database/esql/statements.h"

namespace qw::esql {

namespace {

// Ignores case but knows nothing of quotes or word limits. Callers pass the word with a blank on
// each side, so the position found is that of the leading blank.
size_t find_word(const std::string& text, const char* word, size_t from = 0)
{
    const size_t length = strlen(word);
    for (size_t i = from; i + length <= text.size(); ++i)
        if (_strnicmp(text.c_str() + i, word, length) == 0)
            return i;
    return std::string::npos;
}

// The word that starts at `from`: up to a blank (or, for a select list, a comma) outside quotes
// and parentheses.
std::string word_at(const std::string& text, size_t from, bool stop_at_comma)
{
    // While a quote is open, blanks, commas and parentheses are plain characters. For "f (a, b) x"
    // the blank before the parenthesis is kept and those inside it do not count, so the word is "f
    // (a, b)".
    std::string out;
    char open = 0;
    int depth = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (open) {
            if (c == open)
                open = 0;
        } else if (c == '\'' || c == '"') {
            open = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ' ' || (stop_at_comma && c == ','))) {
            // A blank followed by "(" opens a parenthesised part of the word.
            if (c == ' ' && i + 1 < text.size() && text[i + 1] == '(') {
                out += c;
                continue;
            }
            break;
        }
        out += c;
    }
    return out;
}

bool blob_empty(const OT_DATA_NODE* n)
{
    // The order matters: the length is asked only of a node that is not null and has data.
    return ot_node_is_null(n) || !n->data || ob_blob_length(ot_node_ptr(n)) == 0;
}

}  // namespace

}  // namespace qw::esql

using namespace qw::esql;

QW_EXTERN_C_BEGIN

long QWAPI rtdb_selectblob(obthis* s, unsigned long stmt, unsigned long c_count, unsigned long d_count,
                           OT_DATA_NODE* inputs, OT_DATA_NODE* outputs, OB_RTINST* transaction)
{
    if (!s)
        return 0;
    const Descriptor d = Descriptor::at_reference(s, stmt);
    ReleaseVars release(s, d, d_count, outputs);
    // A missing transaction is a runtime error. Later failures are reported through the
    // transaction instead, and the function returns 1.
    if (!transaction)
        return rt_error(s, kNullObject);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    const std::vector<HostVar> into = host_vars(d, d_count, outputs);
    // The driver's blob is assigned through this variable, so it must be a blob passed by
    // reference; only the first INTO variable is used.
    if (into.empty() || into[0].node->type != OT_TYPE_BLOB || !ot_node_is_byref(into[0].node)) {
        fail(s, transaction, RTDB_MSG_NOT_A_BLOB);
        return 1;
    }
    const Substitution sub = substitute(s, c, d.text(), d, host_vars(d, c_count, inputs), 0);
    std::string text = sub.text;
    const size_t first_blank = text.find(' ');
    const std::string column = first_blank == std::string::npos ? "" : word_at(text, first_blank + 1, true);
    const size_t from = find_word(text, " from ");
    std::string table;
    if (from != std::string::npos) {
        // " from " has six characters, and further blanks before the table name are passed over.
        size_t t = from + 6;
        while (t < text.size() && text[t] == ' ')
            ++t;
        table = word_at(text, t, true);
        // The driver gets only the part from FROM on. "selectblob pic from emp where id = 3" gives
        // column "pic" and table "emp", and the first 14 characters turn into blanks.
        for (size_t i = 0; i < from; ++i)
            text[i] = ' ';
    }
    DBI_SESSION* session = c->session;
    // Marks the session for the length of the blob request. It has to be cleared on success and on
    // failure alike, which is why no path returns in between.
    session->blob_io = 1;
    void* blob = nullptr;
    DBI_ReadBlob(session, s->storage, s->lvalue_pool, column.c_str(), table.c_str(), text.c_str(), &blob);
    // After an error the INTO variable keeps its value. A null blob without an error is assigned
    // as a null value.
    if (!rtdb_check_status(s, session, transaction, 1)) {
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(into[0].node));
        ot_assign_ref_blob(s, pack, blob, blob == nullptr);
        if (into[0].indicator && ot_node_is_byref(into[0].indicator))
            ot_assign_ref_int(s, static_cast<OT_REFPAK*>(ot_node_ptr(into[0].indicator)), 0, 0);
    }
    session->blob_io = 0;
    DBI_Cancel(session);
    return 1;
}

long QWAPI rtdb_updateblob(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars,
                           OB_RTINST* transaction, OT_DATA_NODE* blob)
{
    if (!s)
        return 0;
    if (!transaction)
        return rt_error(s, kNullObject);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    if (!blob || blob->type != OT_TYPE_BLOB) {
        fail(s, transaction, RTDB_MSG_NOT_A_BLOB);
        return 1;
    }
    // Null, missing and zero-length blobs are refused before the driver is called, so this
    // statement cannot be used to clear a column.
    if (blob_empty(blob)) {
        fail(s, transaction, RTDB_MSG_EMPTY_BLOB);
        return 1;
    }
    const Descriptor d = Descriptor::at_reference(s, stmt);
    // The text is edited before the values are substituted, the reverse of rtdb_selectblob. The
    // descriptor's positions refer to this text, so each edit below must keep its length.
    std::string text = d.text();
    const size_t first_blank = text.find(' ');
    const std::string table = first_blank == std::string::npos ? "" : word_at(text, first_blank + 1, false);
    const size_t set = find_word(text, " set ");
    std::string column;
    if (set != std::string::npos) {
        size_t at = set + 5;
        while (at < text.size() && text[at] == ' ')
            ++at;
        column = word_at(text, at, false);
        // The SET part through the blob's placeholder is blanked; the offsets of the key values stay.
        const size_t equals = text.find('=', set);
        // The end is inclusive: three characters past the equals sign, or one before the
        // after_start reported for position 0, whichever reaches further. Without an equals sign,
        // counting starts from the end of " set ".
        size_t end = equals == std::string::npos ? set + 5 : equals + 3;
        unsigned short before_end = 0, after_start = 0;
        if (d.position(0, &before_end, &after_start) && after_start > end)
            end = after_start - 1;
        for (size_t i = set; i <= end && i < text.size(); ++i)
            text[i] = ' ';
    }
    // "updateblob" becomes "from" and blanks.
    if (text.size() >= 10 && _strnicmp(text.c_str(), "updateblob", 10) == 0)
        text.replace(0, 10, "from      ");
    const Substitution sub = substitute(s, c, text, d, host_vars(d, n, vars), 0, true);
    DBI_SESSION* session = c->session;
    session->blob_io = 1;
    DBI_WriteBlob(session, s->storage, s->lvalue_pool, column.c_str(), table.c_str(), sub.text.c_str(),
                  ot_node_ptr(blob));
    // The outcome is read before anything else is done with the session. Only a failure is
    // followed by a cancel here, whereas rtdb_selectblob cancels in both cases.
    const bool failed = rtdb_check_status(s, session, transaction, 1) != 0;
    session->blob_io = 0;
    if (failed)
        DBI_Cancel(session);
    return 1;
}

QW_EXTERN_C_END
