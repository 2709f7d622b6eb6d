// Table and column names of a pipeline on a session: splitting written names into database,
// owner and bare name (quoted names unquoted), the qualified name as written, and the names
// delimited for the destination's statements.
#include <string.h>

#include <string>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

// Both the splitting in PDP_Adjustnames and the check in delimited take the character from here,
// so they agree on what a quoted name looks like; a double quote stands in without a session or
// when the session has none set.
char quote_of(const DBI_SESSION* s)
{
    return (s != nullptr && s->quote_char != 0) ? s->quote_char : '"';
}

/* A word delimited by the driver when it needs it (the word itself otherwise). */
std::string delimited(DBI_SESSION* s, const char* word)
{
    if (word == nullptr)
        return std::string();
    // A word that already starts with the quote passes unchanged, so it is not delimited twice.
    if (s == nullptr || word[0] == quote_of(s))
        return word;
    // Room for each character doubled, two delimiters and the NUL: "ab" gets 7 bytes.
    std::string out(2 * strlen(word) + 3, '\0');
    // The session's cursor is set aside for the driver call and put back, so the caller's open
    // cursor survives.
    const int32_t cursor = s->open_cursor;
    s->open_cursor = 0;
    DBI_DelimitReservedWord(s, word, out.data());
    s->open_cursor = cursor;
    out.resize(strlen(out.c_str()));
    // The buffer starts zeroed, so a driver that writes nothing leaves it empty and the plain word
    // is used.
    return out.empty() ? std::string(word) : out;
}

namespace {

/* Whether the owner is written: it differs from the session's default owner and the driver does
 * not refuse qualified names (request 267 answers 0); the default owner only with a database. */
bool owner_written(DBI_SESSION* s, const char* owner, const char* database)
{
    if (owner == nullptr || owner[0] == 0)
        return false;
    const char* default_owner = s != nullptr ? s->connect_b : nullptr;
    // With default owner "dbo", the name "dbo.t" shortens to "t", but "db.dbo.t" keeps its owner.
    // The driver is not asked in either case.
    if (default_owner != nullptr && strcmp(owner, default_owner) == 0)
        return database != nullptr && database[0] != 0;
    if (s == nullptr)
        return true;
    s->request = DBIREQ_267;
    // Cleared first, so a driver that leaves the answer alone counts as accepting qualified names.
    s->answer = 0;
    DBI_DatabaseInfo(s);
    const bool refused = s->answer != 0;
    // This wipes any status the session held, so a caller must read an earlier failure before
    // asking for a name.
    s->status = 0;
    return !refused;
}

}  // namespace

std::string statement_name(DBI_SESSION* s, const DPtable& t)
{
    // A quoted name goes into statements whole, as written, without its split parts.
    if (t.quoted && t.written_name != nullptr)
        return t.written_name;
    std::string out;
    if (t.database != nullptr && t.database[0] != 0)
        out += delimited(s, t.database) + ".";
    if (owner_written(s, t.owner, t.database))
        out += delimited(s, t.owner) + ".";
    return out + delimited(s, t.table_name);
}

}  // namespace qw::pipeline

using namespace qw::pipeline;

// Unlike statement_name, the parts are joined without delimiting and the quoted form is not
// consulted.
char* QWAPI DP_BuildTablename(DBI_SESSION* s, DPinfo* r, DBI_SESSION*, DPtable* t)
{
    if (r == nullptr || t == nullptr || t->table_name == nullptr)
        return nullptr;
    std::string out;
    if (t->database != nullptr && t->database[0] != 0)
        out += std::string(t->database) + ".";
    if (owner_written(s, t->owner, t->database))
        out += std::string(t->owner) + ".";
    out += t->table_name;
    return dup(r, out);
}

long QWAPI DP_Parsetname(DPinfo* r, DPtable* t, DBI_SESSION* s, const char* text, char quote)
{
    if (r == nullptr || t == nullptr)
        return 0;
    if (quote == 0)
        quote = '"';
    // Copied before anything is freed, because the text may be one of the description's own
    // strings.
    std::string name = text ? text : "";
    free_text(r, t->written_name);
    if (!name.empty() && name[0] == quote) {
        t->quoted = 1;
        t->written_name = dup(r, name);
        // Unquote in place: drop the first character, and a quote unless another one follows.
        std::string plain;
        // A doubled quote becomes one and single quotes vanish: "dbo"."a""b" turns into dbo.a"b.
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] == quote) {
                if (i + 1 < name.size() && name[i + 1] == quote) {
                    plain += quote;
                    ++i;
                }
                continue;
            }
            plain += name[i];
        }
        name = plain;
    } else {
        t->quoted = 0;
    }
    std::string parts[3];
    int count = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        // The third part takes the rest, further dots included: a.b.c.d gives a, b and c.d.
        if (count == 2 || dot == std::string::npos) {
            parts[count++] = name.substr(start);
            break;
        }
        parts[count++] = name.substr(start, dot - start);
        start = dot + 1;
    }
    free_text(r, t->table_name);
    free_text(r, t->owner);
    free_text(r, t->database);
    if (count == 3) {
        t->database = dup(r, parts[0]);
        t->owner = dup(r, parts[1]);
        t->table_name = dup(r, parts[2]);
    } else if (count == 2) {
        t->owner = dup(r, parts[0]);
        t->table_name = dup(r, parts[1]);
    } else {
        t->table_name = dup(r, parts[0]);
        // A bare name gets the session's default owner, which owner_written later leaves out of
        // statements when there is no database.
        t->owner = dup(r, s != nullptr ? s->connect_b : nullptr);
    }
    return name.empty() ? 0 : 1;
}

long QWAPI DP_Parsecname(DPinfo* r, DPcolumn* c, const char* text, char quote)
{
    if (r == nullptr || c == nullptr || text == nullptr)
        return 0;
    if (quote == 0)
        quote = '"';
    // Both fields are freed before the text is read, so the text must not point to either of them.
    free_text(r, c->name);
    free_text(r, c->qualifier);
    if (text[0] == quote) {
        // A quoted column name keeps its quotes and is not split at dots.
        c->name = dup(r, text);
        return 1;
    }
    const char* dot = strchr(text, '.');
    if (dot == nullptr) {
        c->name = dup(r, text);
        return text[0] != 0 ? 1 : 0;
    }
    // Split at the first dot: t.c gives qualifier t and name c, while a.b.c gives a and b.c.
    c->qualifier = dup(r, std::string(text, dot));
    c->name = dup(r, dot + 1);
    return dot[1] != 0 ? 1 : 0;
}

long QWAPI PDP_Adjustnames(DPinfo* r, DBI_SESSION* s, DPtable* t)
{
    if (r == nullptr || t == nullptr)
        return -1;
    const char quote = quote_of(s);
    // A missing written name is parsed as empty text, which also empties the table name, so call
    // this while the written name is still present.
    std::string written = t->written_name ? t->written_name : "";
    DP_Parsetname(r, t, s, written.c_str(), quote);
    // Only a quoted name stays, since statement_name reads it.
    if (!t->quoted)
        free_text(r, t->written_name);
    for (int i = 0; i < t->column_count; ++i) {
        DPcolumn& c = t->columns[i];
        if (c.column_name == nullptr)
            continue;
        DP_Parsecname(r, &c, c.column_name, quote);
        // Freed only now, as it was the text just parsed; a column without one is skipped and
        // keeps its earlier name.
        free_text(r, c.column_name);
    }
    return 0;
}
