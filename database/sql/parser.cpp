/* The SQL text analyser: single forward passes over the text with keyword tests at each
 * position, under four lexical states (normal, quoted string, quoted name, comment). Not a
 * grammar: it recognises the shapes of SELECT texts that grids, pipelines and tools need and
 * treats everything else as text. */
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include "database/dbi/internal.h"
#include "database/dbi/messages.h"
#include "database/sql/sql.h"

namespace {

// Left in the session's status when a FROM or WHERE text cannot be read. DBI_ParseFrom and
// DBI_ParseWhere return 0 either way, so callers must look at the status.
constexpr long kParseError = DBI_STATUS_INTERFACE;

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool digit_char(char c)
{
    return c >= '0' && c <= '9';
}

// The end of the text counts as a separator, so a keyword that is the last word still matches.
// Parentheses and quotes do not count, so "from(" is not the word from; DBI_ParseFrom pads its
// clause copy with blanks for this reason.
bool separator(char c)
{
    return c == 0 || blank(c) || c == ',';
}

const char* skip_blanks(const char* p)
{
    while (blank(*p))
        ++p;
    return p;
}

int upper(char c)
{
    return qwstg_ansitoupper(static_cast<unsigned char>(c));
}

/* The keyword test at p inside a text that starts at start. */
bool keyword_at(const char* start, const char* p, const char* keyword)
{
    const size_t n = strlen(keyword);
    if (n == 0)
        return false;
    // A one-character keyword is an operator and needs no separator around it, so "=" is found
    // inside "a=b".
    if (n == 1)
        return *p == keyword[0] || upper(*p) == upper(keyword[0]);
    // A longer keyword needs a separator before it inside the same text. At offset 0 it does not
    // match, and DBI_ParseBasicSelect relies on that when it reads offset 0 as not found.
    if (p == start || !separator(p[-1]) || p[-1] == 0)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (p[i] == 0 || upper(p[i]) != upper(keyword[i]))
            return false;
    return separator(p[n]);
}

// Unlike keyword_at this does not look at the character before p, so it also works at the very
// start of a text. The caller must already know that p stands at the start of a word.
bool first_word(const char* p, const char* keyword)
{
    const size_t n = strlen(keyword) & 0xFFFF;
    // strnlen stops at the end of the text, so p[n] is read only when at least n characters
    // precede it.
    if (strnlen(p, n) < n || !separator(p[n]))
        return false;
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, p, static_cast<int>(n), keyword,
                          static_cast<int>(n)) == CSTR_EQUAL;
}

/* Steps over what the normal state skips (blanks, comments, quoted strings and names) and
 * answers the next ordinary character (or the end). */
const char* skip_lexical(const char* p)
{
    // The callers walk a text with skip_lexical(p + 1), one ordinary character at a time, which is
    // how words inside comments and quotes escape their keyword tests. p must not be at the end
    // when 1 is added. An unclosed comment or quote runs to the end of the text.
    for (;;) {
        if (*p == 0)
            return p;
        if (blank(*p)) {
            ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p != 0 && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p != 0)
                p += 2;
        } else if (p[0] == '\'') {
            // Two quotes in a row are stepped over as a pair, which covers the empty literal. For
            // '''a' the pair goes first and the rest, 'a', is then skipped as a literal of its
            // own, so the scan ends in the right place.
            if (p[1] == '\'') {
                p += 2;
                continue;
            }
            ++p;
            while (*p != 0) {
                if (p[0] == '\'') {
                    // A doubled quote stands for a quote inside the literal, so the literal goes
                    // on: 'it''s' is skipped as one piece.
                    if (p[1] == '\'') {
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                ++p;
            }
        } else if (p[0] == '"') {
            ++p;
            while (*p != 0 && *p != '"')
                ++p;
            if (*p != 0)
                ++p;
        } else {
            return p;
        }
    }
}

bool comment_at(const char* p)
{
    return p[0] == '/' && p[1] == '*';
}

// p must stand on the opening mark of a comment. An unclosed comment gives the end of the text,
// not a position past it.
const char* skip_comment(const char* p)
{
    p += 2;
    while (*p != 0 && !(p[0] == '*' && p[1] == '/'))
        ++p;
    return *p ? p + 2 : p;
}

/* A word: up to the end, a blank or a comma, then the blanks. */
const char* skip_word(const char* p)
{
    while (!separator(*p))
        ++p;
    // The result may be a comma or the end, since neither is stepped over. Callers handle those
    // themselves.
    return skip_blanks(p);
}

/* A name token into out (size bytes): a double-quoted token keeps its quotes. */
const char* read_token(const char* p, char* out, size_t size)
{
    size_t n = 0;
    // Characters beyond size - 1 are dropped, but the reading goes on, so the returned position is
    // behind the whole token even when out holds a shortened copy.
    auto put = [&](char c) {
        if (n + 1 < size)
            out[n++] = c;
    };
    if (*p == '"') {
        put(*p++);
        while (*p != 0) {
            if (*p == '"') {
                put(*p++);
                // A doubled quote is part of the name and both characters are kept, so "a""b"
                // comes out exactly as written.
                if (*p == '"') {
                    put(*p++);
                    continue;
                }
                break;
            }
            put(*p++);
        }
    } else {
        // An unquoted token ends at a blank, a comma or a dot. A parenthesis does not end it, so
        // callers that care must separate parentheses beforehand.
        while (*p != 0 && !blank(*p) && *p != ',' && *p != '.')
            put(*p++);
    }
    out[n] = 0;
    return p;
}

// Works in place and drops each double quote, inner ones too: "a""b" becomes ab.
void strip_double_quotes(char* text)
{
    char* q = text;
    for (char* p = text; *p; ++p)
        if (*p != '"')
            *q++ = *p;
    *q = 0;
}

// dst must have room for DBI_NAME_SIZE bytes. Longer names are cut, and the result is terminated
// in either case.
void copy_name(char* dst, const char* src)
{
    const size_t n = strnlen(src, DBI_NAME_SIZE - 1);
    memmove(dst, src, n);
    dst[n] = 0;
}

/* A vendor keyword list of the driver (requests 184-186): an array ended by an empty text. */
const char* const* vendor_list(DBI_SESSION* s, long request)
{
    // Clearing the answer first means that a session without an entry, or a driver that sets
    // nothing, yields a null list, which vendor_word_at accepts. The call overwrites the session's
    // answer and request, so callers must store their own answer afterwards.
    s->answer = 0;
    s->request = request;
    if (s->entry != nullptr)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
    auto list = reinterpret_cast<const char* const*>(s->answer);
    // These lists are optional extras, so a driver that reports failure for the request must not
    // leave an error status behind.
    s->status = 0;
    return list;
}

const char* vendor_word_at(const char* const* list, const char* start, const char* p)
{
    for (; list != nullptr && *list != nullptr && (*list)[0] != 0; ++list)
        if (keyword_at(start, p, *list))
            return *list;
    return nullptr;
}

// Single words are enough here: "group" and "order" end the clause without a look at the "by"
// after them.
const char* const kClauseEnds[] = {"where", "group", "having", "union", "for", "order"};
const char* const kJoinWords[] = {"join", "outer", "cross", "natural", "full", "inner", "key", "left", "right"};

bool any_of(const char* start, const char* p, const char* const* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (keyword_at(start, p, words[i]))
            return true;
    return false;
}

template <size_t N>
bool any_of(const char* start, const char* p, const char* const (&words)[N])
{
    return any_of(start, p, words, N);
}

/* The clause-end test with the driver's own clause-ending words. */
struct ClauseEnds {
    DBI_SESSION* s;
    const char* const* vendor;
    // A driver word has a side effect: its offset and length are left in the session's arg_ptr and
    // arg_int. The offset counts from start, which is the original text in DBI_ParseFrom but the
    // padded clause copy in the two list builders.
    bool at(const char* start, const char* p) const
    {
        if (any_of(start, p, kClauseEnds))
            return true;
        if (const char* word = vendor_word_at(vendor, start, p)) {
            s->arg_ptr = static_cast<uintptr_t>(p - start);
            s->arg_int = static_cast<int32_t>(strlen(word));
            return true;
        }
        return false;
    }
};

/* One part of an identifier (see DBI_ParseIdentifier). */
const char* read_part(DBI_SESSION* s, DBI_IDENTIFIER* id, const char* start, const char* p, char* part)
{
    part[0] = 0;
    if (*p == 0)
        return p;
    char token[139];
    const char* after = read_token(p, token, sizeof token);
    // An empty token in a table name may be an omitted owner. A text that begins with two dots, as
    // in "..t", is read on to the table at once, and DBI_ParseIdentifier supplies the owner later.
    if (token[0] == 0 && id->table) {
        if (p[0] == '.' && p[1] == '.') {
            p += 2;
            after = read_token(p, token, sizeof token);
        } else if (p[0] == '.' && p > start && p[-1] == '.') {
            // In "db..t" the second part starts on the second dot. It takes the session's
            // connect_b as its text, and p stays on that dot so that the caller's loop goes on to
            // "t". The parts are then db, connect_b and t.
            copy_name(part, s->connect_b ? s->connect_b : "");
            return p;
        }
    }
    // For a column text an empty part is an error, so "a..b" stops here. The position still moves
    // over blanks, so the caller sees where reading ended.
    if (token[0] == 0) {
        id->error = 1;
        return skip_blanks(p);
    }
    after = skip_blanks(after);
    const char quote = s->quote_char ? s->quote_char : '"';
    // An unquoted name, or an empty quoted one, goes through the driver. It receives the address
    // of the local token, and whatever the token holds after the call is what gets copied into
    // part; a nonzero status rejects the name.
    if (token[0] != quote || token[1] == quote) {
        // arg_ptr is borrowed for this one request and put back, because callers may be holding an
        // offset or another argument in it.
        const uintptr_t arg_ptr = s->arg_ptr;
        s->arg_ptr = reinterpret_cast<uintptr_t>(token);
        s->status = 0;
        s->request = DBIREQ_19;
        if (s->entry != nullptr)
            reinterpret_cast<DBI_ENTRY>(s->entry)(s);
        if (s->status != 0)
            id->error = 1;
        s->status = 0;
        s->arg_ptr = arg_ptr;
    } else if (!id->error) {
        // The driver does not see a properly quoted name. The outer quotes are cut off here: "a b"
        // with its quotes has 5 characters, of which the middle 3 are kept.
        size_t n = strlen(token);
        if (n >= 2) {
            memmove(token, token + 1, n - 2);
            token[n - 2] = 0;
        }
    }
    copy_name(part, token);
    return after;
}

/* Frees a list whose entries are plain storage blocks. */
void free_plain_list(DBI_SESSION* s, shlist*& list)
{
    // Suits table references, whose names are arrays inside the record, so one release per entry
    // is enough. Join records own further texts and need free_join_list instead.
    if (list == nullptr)
        return;
    for (shlist_node* n = list->first; n; n = n->next)
        qwstg_fee(s->storage, n->data);
    shlist_delete(list);
    list = nullptr;
}

void free_join(DBI_SESSION* s, DBI_JOIN* j)
{
    if (j == nullptr)
        return;
    // Each text may be null, because a join record is zeroed when made and filled step by step.
    // This makes it fit for half-built joins too.
    char** texts[] = {&j->left_column, &j->right_column, &j->op, &j->outer_column, &j->generated,
                      &j->left_table, &j->right_table, &j->left_correlation, &j->right_correlation};
    for (char** t : texts)
        if (*t) qwstg_fee(s->storage, *t);
    qwstg_fee(s->storage, j);
}

void free_join_list(DBI_SESSION* s, shlist*& list)
{
    if (list == nullptr)
        return;
    for (shlist_node* n = list->first; n; n = n->next)
        free_join(s, static_cast<DBI_JOIN*>(n->data));
    shlist_delete(list);
    list = nullptr;
}

char* storage_text(DBI_SESSION* s, const std::string& text)
{
    return qwstg_strdup(s->storage, text.c_str(), s->subpool);
}

// Decides whether a table written twice in a FROM clause is stored once. "t" and "t" are the same
// reference, while "t a" and "t b", or "t" and "t a", stay separate, since a self-join needs both.
bool same_ref(const DBI_TABLEREF* a, const DBI_TABLEREF* b)
{
    auto same = [](const char* x, const char* y) {
        return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, x, -1, y, -1) == CSTR_EQUAL;
    };
    if (!same(a->table, b->table))
        return false;
    // Owners are compared only when both are known, so a reference without an owner matches one
    // with any owner.
    if (a->owner[0] && b->owner[0] && !same(a->owner, b->owner))
        return false;
    if (!a->correlation[0] && !b->correlation[0])
        return true;
    return a->correlation[0] && b->correlation[0] && same(a->correlation, b->correlation);
}

/* The FROM-clause copy as table references. False on a parse error. */
bool build_table_list(DBI_SESSION* s, const char* clause, shlist* list, long* correlation,
                      const ClauseEnds& ends)
{
    const char* const* pre_table = vendor_list(s, DBIREQ_186);
    const char* const* hints = vendor_list(s, DBIREQ_185);
    // EXPECT waits for a table name. AFTER reads what may follow it: hints, a correlation name, a
    // comma or a join word. CONDITION passes over the text of on or using until a comma at depth 0
    // or a join word brings the next table.
    enum { EXPECT, AFTER, CONDITION } state = EXPECT;
    int depth = 0, braces = 0;
    bool derived = false;
    const char* after_paren = nullptr;
    DBI_TABLEREF* pending = nullptr;
    // Closes the table being read: it is either stored in the list, which then owns it, or
    // released as a duplicate. pending is null afterwards, so calling this twice does no harm.
    auto add_pending = [&]() {
        if (pending == nullptr)
            return;
        for (shlist_node* n = list->first; n; n = n->next)
            if (same_ref(static_cast<DBI_TABLEREF*>(n->data), pending)) {
                qwstg_fee(s->storage, pending);
                pending = nullptr;
                return;
            }
        shlist_insert(list, pending);
        pending = nullptr;
    };
    // Only the unfinished record is released here. The list belongs to the caller, and
    // DBI_ParseFrom frees it when it gets false.
    auto fail = [&]() {
        if (pending) qwstg_fee(s->storage, pending);
        return false;
    };
    const char* p = clause;
    for (;;) {
        p = skip_blanks(p);
        if (*p == 0) {
            if (state == AFTER && !derived)
                add_pending();
            // The clause was a derived table with nothing behind it. For "( select a from t )" the
            // first pass steps over the inside, and this jumps back behind the parenthesis, finds
            // the inner from and reads t as an ordinary table. Clearing after_paren keeps the same
            // parenthesis from being taken twice.
            if (state == EXPECT && derived && after_paren != nullptr) {
                const char* q = after_paren;
                while (*q != 0 && !keyword_at(clause, q, "from"))
                    ++q;
                if (*q == 0)
                    break;
                p = q + 4;
                derived = false;
                depth = 0;
                after_paren = nullptr;
                continue;
            }
            break;
        }
        if (state == EXPECT) {
            if (comment_at(p)) { p = skip_comment(p); continue; }
            if (*p == '(') { if (++depth == 1) after_paren = p + 1; ++p; continue; }
            if (*p == ')') { if (depth > 0) --depth; ++p; continue; }
            if (*p == ',') { ++p; continue; }
            if (*p == '{') {
                p = skip_blanks(p + 1);
                if (first_word(p, "oj")) p = skip_blanks(p + 2);
                ++braces;
                continue;
            }
            if (*p == '}') { if (braces > 0) --braces; ++p; continue; }
            if (vendor_word_at(pre_table, clause, p) || any_of(clause, p, kJoinWords)) { p = skip_word(p); continue; }
            // The inner select is noted only while no table has been stored. Once a table is
            // there, the text in parentheses is just passed over.
            if (depth > 0 && list->count == 0 && keyword_at(clause, p, "select")) {
                derived = true;
                p = skip_word(p);
                continue;
            }
            if (keyword_at(clause, p, "on") || keyword_at(clause, p, "using") || keyword_at(clause, p, "and")) {
                p = skip_word(p);
                state = CONDITION;
                continue;
            }
            // Inside parentheses the text is stepped through one character at a time, without
            // reading names as tables, until the depth is back at 0.
            if (depth > 0) { ++p; continue; }
            derived = false;
            DBI_IDENTIFIER id{};
            id.cursor = p;
            // With table set, DBI_ParseIdentifier puts the last part into qualifier rather than
            // name, which is why the table name is taken from id.qualifier below.
            id.table = 1;
            const char* next = p;
            DBI_ParseIdentifier(s, &id, &next);
            if (id.error || id.qualifier[0] == 0)
                return fail();
            pending = static_cast<DBI_TABLEREF*>(qwstg_alc(s->storage, sizeof(DBI_TABLEREF), s->subpool));
            if (pending == nullptr)
                return false;
            memset(pending, 0, sizeof *pending);
            copy_name(pending->table, id.qualifier);
            copy_name(pending->owner, id.owner);
            // Guarantees progress: if the identifier reading did not move, one character is
            // skipped so the loop cannot stand still.
            p = next > p ? next : p + 1;
            state = AFTER;
        } else if (state == AFTER) {
            if (comment_at(p)) { p = skip_comment(p); continue; }
            if (*p == '(' || *p == ')' || *p == '}') { ++p; continue; }
            if (*p == ',') {
                add_pending();
                // A trailing comma, or one followed directly by a clause end, finishes the list
                // without an error.
                p = skip_blanks(p + 1);
                if (*p == 0 || ends.at(clause, p))
                    break;
                state = EXPECT;
                continue;
            }
            if (*p == '{') {
                p = skip_blanks(p + 1);
                if (first_word(p, "oj")) p = skip_blanks(p + 2);
                continue;
            }
            if (depth == 0 && ends.at(clause, p)) { add_pending(); break; }
            // Hints must be tested before the correlation name, or a hint word would be stored as
            // one. Of the driver's hints only holdlock leaves a trace in the record; the others
            // are dropped.
            if (const char* hint = vendor_word_at(hints, clause, p)) {
                if (pending && _stricmp(hint, "holdlock") == 0) pending->holdlock = 1;
                p = skip_word(p);
                continue;
            }
            if (keyword_at(clause, p, "on") || keyword_at(clause, p, "using") || keyword_at(clause, p, "and")) {
                add_pending();
                p = skip_word(p);
                state = CONDITION;
                continue;
            }
            if (any_of(clause, p, kJoinWords)) { add_pending(); p = skip_word(p); state = EXPECT; continue; }
            if (keyword_at(clause, p, "as")) { p = skip_word(p); continue; }
            if (*p == '.') ++p;
            char name[129];
            p = read_token(p, name, sizeof name);
            strip_double_quotes(name);
            if (name[0] == 0 || pending == nullptr)
                return fail();
            // If several words follow a table, each replaces the one before, so the last one stays
            // as the correlation. The caller's flag, once set, tells that at least one table has a
            // correlation name.
            copy_name(pending->correlation, name);
            if (correlation) *correlation = 1;
        } else {
            if (comment_at(p)) { p = skip_comment(p); continue; }
            // Parentheses and braces share one depth count here. It keeps a comma between function
            // arguments, as in "on f(a, b) = c", from being taken for the start of the next table.
            if (*p == '{' || *p == '(') { ++depth; ++p; continue; }
            if (*p == '}' || *p == ')') { if (depth > 0) --depth; ++p; continue; }
            if (depth == 0 && ends.at(clause, p)) break;
            if (any_of(clause, p, kJoinWords)) { p = skip_word(p); state = EXPECT; continue; }
            if (*p == ',') {
                ++p;
                if (depth == 0) state = EXPECT;
                continue;
            }
            ++p;
        }
    }
    if (pending) add_pending();
    return true;
}

/* owner.table of a table reference parsed at p (false on an identifier error or no table). */
bool table_at(DBI_SESSION* s, const char* p, std::string& out, const char** next)
{
    DBI_IDENTIFIER id{};
    id.cursor = p;
    id.table = 1;
    *next = p;
    DBI_ParseIdentifier(s, &id, next);
    if (id.error || id.qualifier[0] == 0)
        return false;
    // When the text has no owner, DBI_ParseIdentifier has already put in connect_b if the session
    // has one, so "t" and "u.t" both come out as "u.t" for a connect_b of "u".
    out = id.owner[0] ? std::string(id.owner) + "." + id.qualifier : std::string(id.qualifier);
    return true;
}

bool column_at(DBI_SESSION* s, const char* p, std::string& out, const char** next)
{
    DBI_IDENTIFIER id{};
    id.cursor = p;
    *next = p;
    DBI_ParseIdentifier(s, &id, next);
    if (id.error || id.name[0] == 0)
        return false;
    out.clear();
    if (id.owner[0]) { out += id.owner; out += '.'; }
    if (id.qualifier[0]) { out += id.qualifier; out += '.'; }
    out += id.name;
    return true;
}

/* The table part of a column text, with the default owner in front when it has none. */
std::string table_part(DBI_SESSION* s, const std::string& column)
{
    // Gives a text that compares directly with the output of table_at: "u.t.c" gives "u.t", and
    // "t.c" gives connect_b, a dot and "t". A column without any dot has no table part and gives
    // an empty text.
    size_t dot = column.rfind('.');
    if (dot == std::string::npos)
        return "";
    std::string table = column.substr(0, dot);
    if (table.find('.') == std::string::npos)
        table = std::string(s->connect_b ? s->connect_b : "") + "." + table;
    return table;
}

/* The FROM-clause copy as outer joins; null list when it has none. False on an error. */
bool build_join_list(DBI_SESSION* s, const char* clause, shlist** out, const ClauseEnds& ends)
{
    const char* const* pre_table = vendor_list(s, DBIREQ_186);
    const char* const* hints = vendor_list(s, DBIREQ_185);
    // The clause-end test leaves offsets in arg_ptr, so it starts from zero for this pass.
    s->arg_ptr = 0;
    shlist* list = nullptr;
    DBI_JOIN* join = nullptr;
    std::string first_table, first_correlation;
    bool have_first = false, right_side = false;
    // States: 1 first table, 2 its correlation, 3 behind a finished join, 4 opens a record, 5 side
    // words and right table, 6 its correlation and on, 7 left column, 8 equals sign, 9 right
    // column. A case that changes state without moving p lets the next state see the same word
    // again.
    int state = 1;
    auto fail = [&]() {
        free_join(s, join);
        free_join_list(s, list);
        return false;
    };
    const char* const kOtherJoins[] = {"join", "outer", "cross", "natural", "full", "inner", "key"};
    const char* p = clause;
    for (;;) {
        p = skip_blanks(p);
        if (*p == 0) {
            if (state == 6)
                return fail();
            break;
        }
        if (comment_at(p)) { p = skip_comment(p); continue; }
        const bool left = keyword_at(clause, p, "left"), right = keyword_at(clause, p, "right");
        switch (state) {
        case 1:
            if (*p == '{') { p = skip_blanks(p + 1); if (first_word(p, "oj")) p += 2; continue; }
            if (*p == '(') { ++p; continue; }
            if (vendor_word_at(pre_table, clause, p)) { p = skip_word(p); continue; }
            if (left || right) { state = 4; continue; }
            // Only joins that begin with left or right can be recorded, so any other join word
            // fails the whole clause.
            if (any_of(clause, p, kOtherJoins)) return fail();
            {
                // The table is kept as raw text and parsed in state 4, when a left or right shows
                // that it is needed. In "a, b left join c" the text a is overwritten by b, which
                // becomes the left table.
                const char* e = p;
                while (!separator(*e) && *e != '(' && *e != ')' && *e != '{' && *e != '}') ++e;
                first_table.assign(p, e);
                have_first = true;
                first_correlation.clear();
                p = e;
            }
            state = 2;
            continue;
        case 2: case 3:
            if (*p == ',') {
                p = skip_blanks(p + 1);
                if (*p == 0 || ends.at(clause, p)) goto done;
                state = 1;
                continue;
            }
            if (ends.at(clause, p)) goto done;
            if (state == 2) {
                if (*p == '(' || *p == ')') return fail();
                if (vendor_word_at(hints, clause, p)) { p = skip_word(p); continue; }
                if (left || right) { state = 4; continue; }
                if (any_of(clause, p, kOtherJoins)) return fail();
                if (keyword_at(clause, p, "as")) { p = skip_word(p); continue; }
                const char* e = p;
                while (!separator(*e) && *e != '(' && *e != ')') ++e;
                first_correlation.assign(p, e);
                p = e;
                continue;
            }
            if (*p == '(' || *p == ')' || *p == '}') { ++p; continue; }
            if (*p == '{') { p = skip_blanks(p + 1); if (first_word(p, "oj")) p += 2; continue; }
            if (left || right) { state = 4; continue; }
            return fail();
        case 4: {
            join = static_cast<DBI_JOIN*>(qwstg_alc(s->storage, sizeof(DBI_JOIN), s->subpool));
            if (join == nullptr) return fail();
            memset(join, 0, sizeof *join);
            right_side = false;
            // Only the first join after a table has its left side in first_table. In a chain,
            // later joins find have_first false and get their left table in state 9.
            if (have_first) {
                std::string table;
                const char* next;
                if (!table_at(s, first_table.c_str(), table, &next)) return fail();
                join->left_table = storage_text(s, table);
                have_first = false;
                if (!first_correlation.empty()) {
                    char name[129];
                    read_token(first_correlation.c_str(), name, sizeof name);
                    strip_double_quotes(name);
                    if (name[0] == 0) return fail();
                    join->left_correlation = storage_text(s, name);
                }
                first_correlation.clear();
            }
            state = 5;
            continue;
        }
        case 5:
            if (*p == '{' || *p == '(' || *p == ')') return fail();
            if (keyword_at(clause, p, "join") || keyword_at(clause, p, "outer") || left || right) {
                // The last left or right seen decides the side. It is used in state 9 to choose
                // the outer column.
                if (left) right_side = false;
                if (right) right_side = true;
                p = skip_word(p);
                continue;
            }
            if (any_of(clause, p, kOtherJoins)) return fail();
            {
                std::string table;
                const char* next;
                if (!table_at(s, p, table, &next)) return fail();
                join->right_table = storage_text(s, table);
                p = next;
            }
            state = 6;
            continue;
        case 6:
            // The end of the text was handled before the switch, so *p is not zero here and strchr
            // cannot match its own terminator.
            if (strchr("}{)(,", *p) != nullptr || ends.at(clause, p) || keyword_at(clause, p, "using") ||
                keyword_at(clause, p, "and") || any_of(clause, p, kJoinWords))
                return fail();
            if (keyword_at(clause, p, "on")) { p = skip_word(p); state = 7; continue; }
            if (keyword_at(clause, p, "as")) { p = skip_word(p); continue; }
            {
                char name[129];
                p = read_token(p, name, sizeof name);
                strip_double_quotes(name);
                if (name[0] == 0) return fail();
                // A further word replaces the correlation, so the earlier copy has to be released
                // first.
                if (join->right_correlation) qwstg_fee(s->storage, join->right_correlation);
                join->right_correlation = storage_text(s, name);
            }
            continue;
        case 7: {
            std::string column;
            const char* next;
            if (!column_at(s, p, column, &next)) return fail();
            join->left_column = storage_text(s, column);
            p = next;
            state = 8;
            continue;
        }
        case 8:
            if (*p != '=') return fail();
            join->op = storage_text(s, "=");
            ++p;
            state = 9;
            continue;
        case 9: {
            std::string column;
            const char* next;
            if (!column_at(s, p, column, &next)) return fail();
            join->right_column = storage_text(s, column);
            p = next;
            // A chained join takes its left table from the columns. With connect_b "u", "left join
            // c on b.id = c.id" gives right_table "u.c" and the column table parts "u.b" and
            // "u.c"; the second equals the right table, so left_table becomes "u.b". The
            // comparison is exact, including case.
            if (join->left_table == nullptr && join->right_table != nullptr) {
                std::string left_part = table_part(s, join->left_column), right_part = table_part(s, join->right_column);
                if (left_part == join->right_table)
                    join->left_table = storage_text(s, right_part);
                else if (right_part == join->right_table)
                    join->left_table = storage_text(s, left_part);
            }
            // If neither column names the right table directly, for instance because it was
            // written with a correlation name, the nearest earlier join supplies its right table
            // and correlation as the left side.
            if (join->left_table == nullptr && list != nullptr) {
                for (shlist_node* n = list->last; n; n = n->prev) {
                    auto* earlier = static_cast<DBI_JOIN*>(n->data);
                    if (earlier->right_table) {
                        join->left_table = storage_text(s, earlier->right_table);
                        if (earlier->right_correlation)
                            join->left_correlation = storage_text(s, earlier->right_correlation);
                        break;
                    }
                }
            }
            join->outer_column = storage_text(s, right_side ? join->right_column : join->left_column);
            // The list is made with the first finished join, so a clause without outer joins
            // leaves it null and the caller gets 0.
            if (list == nullptr) list = shlist_new(s->storage, s->subpool);
            shlist_insert(list, join);
            // The list owns the record now. Without this reset, fail or the cleanup at done would
            // release it a second time.
            join = nullptr;
            state = 3;
            continue;
        }
        }
    }
done:
    free_join(s, join);  // a join the text ended inside of
    *out = list;
    (void)right_side;
    return true;
}

} // namespace

// text must point into a larger text, because the character before it is read. For keywords longer
// than one character that character must be a blank or a comma, or the answer is 0.
long QWAPI DBI_DoCompare(const char* text, const char* keyword)
{
    if (text == nullptr || keyword == nullptr)
        return 0;
    // The character before the position belongs to the caller's text.
    return keyword_at(text - 1, text, keyword) ? 1 : 0;
}

long QWAPI DBI_DoCompareFirst(const char* text, const char* keyword)
{
    return (text && keyword && first_word(text, keyword)) ? 1 : 0;
}

// Only blanks are skipped. A comment in front of the keyword gives 0.
long QWAPI DBI_DoCompareFirstWithSkip(const char* text, const char* keyword)
{
    return (text && keyword && first_word(skip_blanks(text), keyword)) ? 1 : 0;
}

// Splits a dotted name into up to five parts and assigns them from the right, since the last part
// is the one that must be there. A column "a.b.c.d" gives name d, qualifier c and owner b, and a
// is dropped; as a table the same text gives qualifier d and owner c.
long QWAPI DBI_ParseIdentifier(DBI_SESSION* s, DBI_IDENTIFIER* id, const char** text)
{
    if (s == nullptr || id == nullptr || id->cursor == nullptr)
        return 0;
    const char* start = id->cursor;
    const char* p = id->cursor;
    char parts[5][DBI_NAME_SIZE];
    int count = 0;
    while (count < 5) {
        p = read_part(s, id, start, p, parts[count]);
        ++count;
        // A part that failed or came out empty ends the reading, even when a dot follows.
        if (id->error || parts[count - 1][0] == 0 || *p != '.')
            break;
        p = skip_blanks(p + 1);
    }
    if (!id->error) {
        int last = count - 1;
        if (id->table) {
            copy_name(id->qualifier, parts[last]);
            if (last >= 1) copy_name(id->owner, parts[last - 1]);
        } else {
            copy_name(id->name, parts[last]);
            if (last >= 1) copy_name(id->qualifier, parts[last - 1]);
            if (last >= 2) copy_name(id->owner, parts[last - 2]);
        }
    }
    // The default owner is filled in whenever none was written, even for a one-part name or after
    // an error. A caller that must know whether the owner was really written has to check the text
    // itself, as DBI_ParseColList does.
    if (id->owner[0] == 0 && s->connect_b != nullptr)
        copy_name(id->owner, s->connect_b);
    id->cursor = p;
    if (text != nullptr)
        *text = p;
    return 0;
}

// Has two modes. With tables given, it builds the table references; with tables null, it builds
// the outer-join list and hands it over through the session's answer alone. Either list can be
// released with DBI_FreePrepList.
long QWAPI DBI_ParseFrom(DBI_SESSION* s, const char* text, shlist** tables, long* correlation)
{
    if (tables) *tables = nullptr;
    if (correlation) *correlation = 0;
    if (s == nullptr)
        return 0;
    s->arg_text = const_cast<char*>(text);
    shlist* list = tables ? shlist_new(s->storage, s->subpool) : nullptr;
    if (text == nullptr) {
        if (tables) *tables = list;
        return 0;
    }
    ClauseEnds ends{s, vendor_list(s, DBIREQ_184)};
    int depth = 0;
    const char* from = nullptr;
    // Depth tracking finds the from of the outer select. In "select (select max(x) from a) from b"
    // the first from is at depth 1 and is passed over.
    for (const char* p = skip_lexical(text); *p; p = skip_lexical(p + 1)) {
        if (*p == '(') ++depth;
        else if (*p == ')' && depth > 0) --depth;
        else if (depth == 0 && keyword_at(text, p, "from")) {
            from = p;
            break;
        }
    }
    // A text without a from is not an error: a table request gets an empty list rather than null,
    // and the status is not set here.
    if (from == nullptr) {
        s->answer = reinterpret_cast<uintptr_t>(list);
        if (tables) *tables = list;
        return 0;
    }
    // The clause, with every parenthesis and brace standing alone between blanks.
    std::string clause;
    depth = 0;
    // Without the blanks around parentheses, keyword_at would miss the select in "(select a"
    // because a parenthesis is no separator. Names would also swallow a closing parenthesis, since
    // read_token does not stop at one.
    for (const char* p = skip_blanks(from + 4); *p; ++p) {
        if (*p == '(') ++depth;
        else if (*p == ')' && depth > 0) --depth;
        // Clause ends count only at depth 0, so a where inside a derived table stays in the copy.
        if (depth == 0 && !clause.empty() && ends.at(text, p))
            break;
        if (*p == '(' || *p == ')' || *p == '{' || *p == '}') {
            clause += ' ';
            clause += *p;
            clause += ' ';
        } else {
            clause += *p;
        }
    }
    s->status = 0;
    if (tables) {
        if (!build_table_list(s, clause.c_str(), list, correlation, ends)) {
            // On failure nothing partial is handed out: the list is released, *tables stays null
            // from the top of the function and the correlation flag goes back to 0.
            free_plain_list(s, list);
            if (correlation) *correlation = 0;
            strncpy(s->message, DBI_LoadString(DBI_MSG_FROM_CLAUSE), sizeof s->message - 1);
            // strncpy does not terminate a text that fills the field, so the last byte is set by
            // hand.
            s->message[sizeof s->message - 1] = 0;
            s->status = kParseError;
            s->return_code = DBI_RC_ERROR;
            s->answer = 0;
            return 0;
        }
        *tables = list;
        s->answer = reinterpret_cast<uintptr_t>(list);
    } else {
        shlist* joins = nullptr;
        if (!build_join_list(s, clause.c_str(), &joins, ends)) {
            s->status = kParseError;
            s->answer = 0;
            return 0;
        }
        // The join list, or 0 without outer joins (never the driver's answer to a word list).
        s->answer = reinterpret_cast<uintptr_t>(joins);
    }
    return 0;
}

long QWAPI DBI_LookForKeyWord(DBI_SESSION* s, const char* keyword, const char* text, long* found, long* offset,
                              long* length)
{
    if (found) *found = 0;
    if (offset) *offset = 0;
    if (length) *length = 0;
    if (s == nullptr)
        return 0;
    s->arg_int = 0;
    s->arg_ptr = 0;
    s->arg_text = const_cast<char*>(text);
    if (text == nullptr || keyword == nullptr)
        return 0;
    // Takes the first occurrence outside quotes and comments, at any parenthesis depth, so a word
    // inside a subquery can be the one found. Offset and length go both to the caller's variables
    // and to the session.
    for (const char* p = skip_lexical(text); *p; p = skip_lexical(p + 1)) {
        if (keyword_at(text, p, keyword)) {
            s->arg_ptr = static_cast<uintptr_t>(p - text);
            s->arg_int = static_cast<int32_t>(strlen(keyword));
            if (offset) *offset = static_cast<long>(p - text);
            if (length) *length = s->arg_int;
            if (found) *found = 1;
            return 0;
        }
    }
    return 0;
}

long QWAPI DBI_ParseBasicSelect(DBI_SESSION* s, const char* text, const char** tail)
{
    if (tail) *tail = nullptr;
    if (s == nullptr || text == nullptr)
        return 0;
    // Offset 0 can stand for not found, because keyword_at does not match a word of this length at
    // the start of a text.
    auto offset_of = [&](const char* keyword) {
        long found = 0, offset = 0;
        DBI_LookForKeyWord(s, keyword, text, &found, &offset, nullptr);
        return found ? offset : 0;
    };
    long at = offset_of("where");
    if (at == 0) {
        // Without a where, the tail starts at whichever of group and having comes first, and order
        // is the last resort. With group at 20 and having at 35 the tail begins at 20. It points
        // into the caller's text and is not a copy.
        long group = offset_of("group"), having = offset_of("having");
        if (group && having) at = group < having ? group : having;
        else at = group ? group : having;
        if (at == 0) at = offset_of("order");
    }
    if (at != 0) {
        if (tail) *tail = text + at;
        s->answer = reinterpret_cast<uintptr_t>(text + at);
    }
    return 0;
}

long QWAPI DBI_ParseKeyWords(DBI_SESSION* s, const char* text, long* flag)
{
    if (flag) *flag = 0;
    if (s == nullptr || text == nullptr)
        return 0;
    s->arg_text = const_cast<char*>(text);
    const char* const aggregates[] = {"avg", "count", "max", "min", "sum"};
    bool after_from = false;
    const char* p = skip_blanks(text);
    if (first_word(p, "select"))
        p += 6;
    for (p = skip_lexical(p); *p; p = skip_lexical(p + 1)) {
        if (keyword_at(text, p, "from")) {
            after_from = true;
            // Leaves p on the last letter of from, so that the p + 1 of the loop goes on right
            // behind the word.
            p += 3;
            continue;
        }
        if ((keyword_at(text, p, "group") && first_word(skip_blanks(p + 5), "by")) || keyword_at(text, p, "union") ||
            keyword_at(text, p, "distinct")) {
            if (flag) *flag = 1;
            return 0;
        }
        if (after_from || !(p == text || separator(p[-1])))
            continue;
        // The first word of the select list decides: an aggregate, or a plain list.
        for (const char* a : aggregates) {
            const size_t n = strlen(a);
            // keyword_at cannot be used, since a parenthesis is no separator. "count(*)" and
            // "count (*)" match, while "counter" does not, because the character after the name
            // must be a parenthesis or a blank.
            if (_strnicmp(p, a, n) == 0 && (p[n] == '(' || blank(p[n]))) {
                if (flag) *flag = 1;
                return 0;
            }
        }
        return 0;
    }
    return 0;
}

long QWAPI DBI_GetColumnExpression(DBI_SESSION* s, const char* text, short item, char** expression)
{
    if (expression) *expression = nullptr;
    if (s == nullptr)
        return 0;
    s->arg_text = const_cast<char*>(text);
    s->answer = 0;
    if (text == nullptr)
        return 0;
    const char* p = skip_blanks(text);
    if (!first_word(p, "select"))
        return 0;
    p = skip_blanks(p + 6);
    if (first_word(p, "distinct")) p = skip_blanks(p + 8);
    else if (first_word(p, "all")) p = skip_blanks(p + 3);
    // item counts from 1. If the list ends before that number is reached, the result stays null.
    for (short number = 1; *p; ++number) {
        // One item: to a comma, from or into at depth 0 outside quotes.
        const char* start = p;
        const char* alias = nullptr;
        bool expression_item = false, star = false;
        int depth = 0;
        char quote = 0;
        for (; *p; ++p) {
            if (quote) {
                if (*p == quote) quote = 0;
                continue;
            }
            if (*p == '\'' || *p == '"') { quote = *p; continue; }
            if (*p == '(') { ++depth; expression_item = true; continue; }
            if (*p == ')') { if (depth > 0) --depth; continue; }
            if (depth > 0) continue;
            if (*p == ',' || keyword_at(text, p, "from") || keyword_at(text, p, "into")) break;
            if (strchr("+-/%=", *p) || (p[0] == '|' && p[1] == '|')) expression_item = true;
            if (*p == '*' && !expression_item) star = true;
            // The text after as replaces the whole item, but only once something has marked the
            // item as an expression. In "select sum(x) as total, b from t" item 1 gives "total"
            // and item 2 gives "b".
            if (expression_item && keyword_at(text, p, "as")) alias = skip_blanks(p + 2);
        }
        if (number == item && !star) {
            const char* from = alias ? alias : start;
            std::string out(from, p);
            while (!out.empty() && blank(out.back())) out.pop_back();
            char* copy = storage_text(s, out);
            if (expression) *expression = copy;
            s->answer = reinterpret_cast<uintptr_t>(copy);
            return 0;
        }
        // A star stands for an unknown number of columns, so there is no single expression to
        // return.
        if (star && number == item) return 0;
        if (*p != ',') return 0;
        p = skip_blanks(p + 1);
    }
    return 0;
}

long QWAPI DBI_SquishSyntax(qwstg_context* storage, qwstg_subpool* pool, const char* text, char** result)
{
    if (result == nullptr)
        return 0;
    *result = nullptr;
    if (text == nullptr)
        return 0;
    // An empty text comes back as the caller's own pointer, not as a new storage block, so the
    // result must not be released as one in that case.
    if (*text == 0) {
        *result = const_cast<char*>(text);
        return 0;
    }
    const size_t length = qwstg_huge_strlen(text);
    // The first block is the full length for short texts and 512 bytes for longer ones.
    // qwstg_str_build receives the buffer, capacity and fill count by address, so it can replace
    // the block as the text grows.
    long capacity = static_cast<long>(length < 512 ? length + 1 : 512), used = 0;
    char* out = static_cast<char*>(qwstg_alc(storage, static_cast<size_t>(capacity), pool));
    if (out == nullptr)
        return 0;
    out[0] = 0;
    char quote = 0;
    char one[2] = {0, 0};
    for (const char* p = text; *p; ++p) {
        // Outside quotes a run of blanks shrinks to one, so "a   b" becomes "a b", while the same
        // run inside a literal or quoted name is kept. Tabs and line breaks are copied as they
        // are.
        if (quote == 0 && *p == ' ' && p[1] == ' ')
            continue;  // the last blank of a run stays
        if (quote != 0 && *p == quote) quote = 0;
        else if (quote == 0 && (*p == '\'' || *p == '"')) quote = *p;
        one[0] = *p;
        qwstg_str_build(storage, pool, &out, &capacity, &used, one);
    }
    *result = out;
    return 0;
}

long QWAPI DBI_FreePrepList(DBI_SESSION* s, shlist** list)
{
    if (s == nullptr || list == nullptr || *list == nullptr)
        return 0;
    // A table list and an outer-join list come here alike; a join record owns its texts, and its
    // block has the join record's size, which a table reference's never has.
    static_assert(sizeof(DBI_JOIN) != sizeof(DBI_TABLEREF), "the records are told apart by size");
    for (shlist_node* n = (*list)->first; n; n = n->next) {
        if (qwstg_sz(s->storage, n->data) == sizeof(DBI_JOIN))
            free_join(s, static_cast<DBI_JOIN*>(n->data));
        else
            qwstg_fee(s->storage, n->data);
    }
    shlist_delete(*list);
    *list = nullptr;
    return 0;
}

namespace {

bool same_name_ci(const char* a, const char* b)
{
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

DBI_COLUMNREF* new_columnref(DBI_SESSION* s)
{
    auto* c = static_cast<DBI_COLUMNREF*>(qwstg_alc(s->storage, sizeof(DBI_COLUMNREF), s->subpool));
    if (c) {
        memset(c, 0, sizeof *c);
        // Ascending is the default order; DBI_ParseColSubset changes it when it finds desc. The
        // names start empty from the memset, and the caller must check for null.
        c->ascending = 1;
    }
    return c;
}

/* Every column of the matching table entries, through the driver (request 9). */
void expand_star(DBI_SESSION* s, shlist* tables, const DBI_IDENTIFIER& id, bool written_owner, shlist* out)
{
    for (shlist_node* n = tables ? tables->first : nullptr; n; n = n->next) {
        auto* t = static_cast<DBI_TABLEREF*>(n->data);
        // An empty qualifier, from a plain star, lets every table through. "a.*" takes the entries
        // whose table or correlation name is a, without regard to case.
        if (id.qualifier[0] && !same_name_ci(t->table, id.qualifier) && !same_name_ci(t->correlation, id.qualifier))
            continue;
        // The owner counts only if it was written, because id.owner may hold the session's default
        // instead.
        if (written_owner && !same_name_ci(t->owner, id.owner))
            continue;
        s->arg_text = t->table;
        s->arg_ptr = static_cast<uintptr_t>(t->join_marker);
        s->arg_owner = t->owner;
        s->arg_int = 1;
        s->answer = 0;
        s->status = 0;
        s->request = DBIREQ_TABLE_COLUMNS;
        if (s->entry != nullptr)
            reinterpret_cast<DBI_ENTRY>(s->entry)(s);
        // The status is left set on purpose: the caller reads it, stops its list and clears it.
        // Columns already added to out stay there.
        if (s->status != 0)
            return;
        // The driver's list is used up here. Each record is released after its name has been
        // copied, and then the list itself, which is why item->text must be a copy.
        auto* columns = reinterpret_cast<shlist*>(s->answer);
        for (shlist_node* c = columns ? columns->first : nullptr; c; c = c->next) {
            auto* record = static_cast<DBI_COLUMN*>(c->data);
            if (DBI_COLUMNREF* item = new_columnref(s)) {
                item->text = qwstg_strdup(s->storage, record->name ? record->name : "", s->subpool);
                // The qualifier is stored as written, possibly a correlation name, so that
                // resolve_correlations can still match it later.
                copy_name(item->table, id.qualifier);
                if (written_owner) copy_name(item->owner, id.owner);
                shlist_insert(out, item);
            }
            qw::dbi::free_column_record(s->storage, record);
        }
        if (columns) shlist_delete(columns);
    }
}

/* A column written with a correlation name takes its table's name, and keeps the correlation. */
void resolve_correlations(shlist* columns, shlist* tables)
{
    // For "from t a", a column "a.x" ends up with table t and correlation a. The first table with
    // that correlation wins, and columns without a table are left alone.
    for (shlist_node* n = columns->first; n; n = n->next) {
        auto* c = static_cast<DBI_COLUMNREF*>(n->data);
        if (c->table[0] == 0) continue;
        for (shlist_node* t = tables ? tables->first : nullptr; t; t = t->next) {
            auto* ref = static_cast<DBI_TABLEREF*>(t->data);
            if (ref->correlation[0] && same_name_ci(ref->correlation, c->table)) {
                copy_name(c->correlation, ref->correlation);
                copy_name(c->table, ref->table);
                break;
            }
        }
    }
}

} // namespace

long QWAPI DBI_ParseColList(DBI_SESSION* s, const char* text, shlist* tables, short resolve, shlist** out)
{
    if (out) *out = nullptr;
    if (s == nullptr || text == nullptr)
        return 0;
    s->arg_text = const_cast<char*>(text);
    s->arg_ptr = reinterpret_cast<uintptr_t>(tables);
    s->arg_int = resolve;
    s->answer = 0;
    s->request = DBIREQ_190;
    if (s->entry != nullptr)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
    s->status = 0;
    // The driver is asked first. If it supplies a list of its own, that list is handed out
    // unchanged and the general reading below does not run.
    if (s->answer != 0) {
        if (out) *out = reinterpret_cast<shlist*>(s->answer);
        return 0;
    }
    shlist* list = shlist_new(s->storage, s->subpool);
    if (list == nullptr)
        return 0;
    const char* p = skip_blanks(text);
    bool in_list = false;
    // Finds the select word and steps over distinct or all. If from or into comes first, or no
    // select is found, in_list stays false and the result is an empty list.
    for (; *p && !in_list; p = skip_lexical(p + 1)) {
        if (first_word(p, "select")) {
            p = skip_blanks(p + 6);
            if (first_word(p, "distinct")) p = skip_blanks(p + 8);
            else if (first_word(p, "all")) p = skip_blanks(p + 3);
            in_list = true;
            break;
        }
        if (keyword_at(text, p, "from") || keyword_at(text, p, "into"))
            break;
    }
    while (in_list && *p) {
        p = skip_blanks(p);
        if (comment_at(p)) { p = skip_comment(p); continue; }
        if (keyword_at(text, p, "from") || keyword_at(text, p, "into")) break;
        const char* start = p;
        bool expression = false, star = false, ordinary = false;
        int depth = 0;
        char quote = 0;
        for (; *p; ++p) {
            if (quote) {
                if (*p == quote) quote = 0;
                continue;
            }
            if (depth == 0 && (*p == ',' || keyword_at(text, p, "from") || keyword_at(text, p, "into")))
                break;
            // Anything but blanks after a star means it was a multiplication: "a * b" turns into
            // an expression at b, whereas "t.*" ends with the star and remains one.
            if (star && !blank(*p)) expression = true;
            if (*p == '\'') { quote = *p; expression = true; continue; }
            if (*p == '"') { quote = *p; continue; }
            if (*p == '(' || *p == ')') {
                expression = true;
                if (*p == '(') ++depth; else if (depth > 0) --depth;
                continue;
            }
            // A digit counts as an expression only before any ordinary character: "1" is a
            // constant, but in "col1" the c comes first and the item stays a name. The operators
            // in the list make an expression at any point.
            if (strchr("%+-/=", *p) || (p[0] == '|' && p[1] == '|')) expression = true;
            else if (*p == '*' && depth == 0 && !expression) star = true;
            else if (digit_char(*p) && !ordinary) expression = true;
            else if (!blank(*p)) ordinary = true;
        }
        std::string item(start, p);
        while (!item.empty() && blank(item.back())) item.pop_back();
        if (!item.empty()) {
            // An expression is kept as its whole text, with table and owner left empty, since it
            // cannot be split into name parts.
            if (expression) {
                if (DBI_COLUMNREF* c = new_columnref(s)) {
                    c->text = storage_text(s, item);
                    c->expression = 1;
                    shlist_insert(list, c);
                }
            } else {
                // The star is swapped for a letter so that DBI_ParseIdentifier sees an ordinary
                // name. "t.*" is parsed as "t.Q"; only the qualifier and owner are used
                // afterwards, and the Q is discarded.
                if (star) item[item.find('*')] = 'Q';
                DBI_IDENTIFIER id{};
                id.cursor = item.c_str();
                DBI_ParseIdentifier(s, &id, nullptr);
                // DBI_ParseIdentifier fills in a default owner, so the dots in the text show
                // whether one was written: "u.t.*" has two, "t.*" has one.
                const bool written_owner = std::count(item.begin(), item.end(), '.') >= 2;
                if (star) {
                    expand_star(s, tables, id, written_owner, list);
                    // A driver failure ends the reading but not the call: the columns gathered so
                    // far are returned and the status is cleared.
                    if (s->status != 0) {
                        s->status = 0;
                        break;
                    }
                } else if (DBI_COLUMNREF* c = new_columnref(s)) {
                    c->text = storage_text(s, id.name);
                    copy_name(c->table, id.qualifier);
                    copy_name(c->owner, id.owner);
                    shlist_insert(list, c);
                }
            }
        }
        if (*p == ',') ++p;
    }
    if (resolve) resolve_correlations(list, tables);
    s->answer = reinterpret_cast<uintptr_t>(list);
    if (out) *out = list;
    return 0;
}

long QWAPI DBI_FreeColBlkList(DBI_SESSION* s, shlist** list)
{
    if (s == nullptr || list == nullptr || *list == nullptr)
        return 0;
    for (shlist_node* n = (*list)->first; n; n = n->next) {
        auto* c = static_cast<DBI_COLUMNREF*>(n->data);
        // The text is a block of its own and must go before the record that points to it.
        if (c->text) qwstg_fee(s->storage, c->text);
        qwstg_fee(s->storage, c);
    }
    shlist_delete(*list);
    *list = nullptr;
    return 0;
}

long QWAPI DBI_ParseColSubset(DBI_SESSION* s, const char* text, shlist* tables, short kind, short resolve,
                              shlist** out)
{
    if (out) *out = nullptr;
    if (s == nullptr || text == nullptr)
        return 0;
    s->arg_text = const_cast<char*>(text);
    // Kind 1 reads group by, and any other kind reads order by.
    const bool group = kind == 1;
    const char* word = group ? "group" : "order";
    const char* p = skip_lexical(text);
    for (; *p; p = skip_lexical(p + 1)) {
        if (keyword_at(text, p, word) && first_word(skip_blanks(p + 5), "by")) {
            // Both group and order have five letters, which the 5 in these steps depends on; the 2
            // passes over "by".
            p = skip_blanks(skip_blanks(p + 5) + 2);
            break;
        }
        // With arg_6 set to 1, reaching having or order first means the clause is absent, and no
        // list is made. The clause test above runs first, so a search for order by is not stopped
        // by its own word.
        if (s->arg_6 == 1 && (keyword_at(text, p, "having") || keyword_at(text, p, "order")))
            return 0;
    }
    // Covers both a missing clause and one with nothing behind "by"; *out stays null.
    if (*p == 0)
        return 0;
    shlist* list = shlist_new(s->storage, s->subpool);
    if (list == nullptr)
        return 0;
    while (*p) {
        p = skip_blanks(p);
        if (comment_at(p)) { p = skip_comment(p); continue; }
        if (*p == 0 || (group && (keyword_at(text, p, "having") || keyword_at(text, p, "order"))))
            break;
        DBI_COLUMNREF* c = new_columnref(s);
        if (c == nullptr)
            break;
        const char* start = p;
        int depth = 0;
        char quote = 0;
        bool descending = false;
        for (; *p; ++p) {
            if (quote) { if (*p == quote) quote = 0; continue; }
            if (*p == '\'' || *p == '"') { quote = *p; continue; }
            if (*p == '(') { ++depth; continue; }
            if (*p == ')') { if (depth > 0) --depth; continue; }
            if (depth > 0) continue;
            if (*p == ',') break;
            if (group && (keyword_at(text, p, "having") || keyword_at(text, p, "order"))) break;
            // In order by, the direction word ends the item so that it does not become part of the
            // column text. The loop after the item then passes over it on the way to the comma.
            if (!group && keyword_at(text, p, "asc")) break;
            if (!group && keyword_at(text, p, "desc")) { descending = true; break; }
        }
        std::string item(start, p);
        while (!item.empty() && blank(item.back())) item.pop_back();
        // "group by all a" is reduced to the word all, and the column after it is dropped.
        if (group && _strnicmp(item.c_str(), "all ", 4) == 0)
            item = "all";
        // Texts of up to four characters that start with a nonzero number are column positions, as
        // in "order by 2", and are kept as text instead of being parsed as names.
        if (item == "all" || (item.size() < 5 && atoi(item.c_str()) != 0)) {
            c->text = storage_text(s, item);
        } else {
            DBI_IDENTIFIER id{};
            id.cursor = item.c_str();
            DBI_ParseIdentifier(s, &id, nullptr);
            // An item that is no valid name, for example one the driver rejects, is kept as its
            // whole text.
            if (id.error) {
                c->text = storage_text(s, item);
            } else {
                c->text = storage_text(s, id.name);
                copy_name(c->table, id.qualifier);
                copy_name(c->owner, id.owner);
            }
        }
        // After the item: its direction, then on to the next comma.
        while (*p && *p != ',') {
            if (group && (keyword_at(text, p, "having") || keyword_at(text, p, "order"))) break;
            if (!group && keyword_at(text, p, "desc")) descending = true;
            ++p;
        }
        c->ascending = descending ? 0 : 1;
        shlist_insert(list, c);
        // Anything but a comma here means the end of the text or, for group by, the next clause.
        if (*p == ',') ++p;
        else break;
    }
    if (resolve) resolve_correlations(list, tables);
    s->answer = reinterpret_cast<uintptr_t>(list);
    if (out) *out = list;
    return 0;
}

namespace {

/* The comparison operators of a predicate, first match wins. */
const char* const kWhereOperators[] = {
    "= all", "< all", "> all", "<= all", ">= all", "<> all", "= any", "< any", "> any", "<= any", ">= any",
    "<> any", "not between", "not exists", "not in", "not like", "is not", "=", "<=", ">=", "<>", "<", ">",
    "between", "exists", "in", "like", "is"};

// Longer operators must stand before their shorter beginnings in the table. For "a is not null",
// "is not" matches first and the right operand is "null"; were "is" tested first, the right
// operand would be "not".
const char* where_operator_at(const char* start, const char* p)
{
    for (const char* op : kWhereOperators)
        if (keyword_at(start, p, op))
            return op;
    return nullptr;
}

/* Text between two positions, blanks and line breaks cut from its end. */
std::string trimmed(const char* from, const char* to)
{
    std::string text(from, to);
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    return text;
}

bool starts_with_ci(const char* p, const char* word)
{
    return _strnicmp(p, word, strlen(word)) == 0;
}

void free_predicate(DBI_SESSION* s, DBI_PREDICATE* predicate)
{
    if (predicate == nullptr)
        return;
    if (predicate->left) qwstg_fee(s->storage, predicate->left);
    if (predicate->right) qwstg_fee(s->storage, predicate->right);
    qwstg_fee(s->storage, predicate);
}

/* The length of the word at fault: up to a blank, a comma or the end; a "not" or "is" takes the
 * blanks and the word after it too. */
long fault_length(const char* p)
{
    const char* end = p;
    while (!separator(*end))
        ++end;
    // For "not exists (select" the first word ends after 3 characters, and the second is added
    // along with the blank, which gives a length of 10.
    if (starts_with_ci(p, "not") || starts_with_ci(p, "is")) {
        const char* next = skip_blanks(end);
        if (next != end && *next) {
            end = next;
            while (!separator(*end))
                ++end;
        }
    }
    return static_cast<long>(end - p);
}

/* Reads the predicates that follow the clause keyword. Answers the position at fault, or null. */
const char* read_predicates(DBI_SESSION* s, const char* text, const char* p, shlist* list)
{
    const ClauseEnds ends{s, vendor_list(s, DBIREQ_184)};
    long open = 0;  // leading parentheses not yet closed
    for (;;) {
        p = skip_blanks(p);
        if (*p == 0)
            break;
        if (ends.at(text, p))
            break;
        // A comment, or a leading exists or not outside any open parenthesis, has no left operand
        // to read and is reported as the fault.
        if (comment_at(p) || (open == 0 && (starts_with_ci(p, "exist") || keyword_at(text, p, "not"))))
            return p;
        // start lies before the leading parentheses, so they become part of the left text: "((a =
        // 1" stores "((a" and raises open by 2.
        const char* start = p;
        for (;;) {
            if (p[0] == '(' && p[1] == ')')
                return p;
            if (*p != '(')
                break;
            ++open;
            p = skip_blanks(p + 1);
        }
        const char* left_end = p;
        while (*left_end && !blank(*left_end) && *left_end != '=' && *left_end != '<' && *left_end != '>' &&
               *left_end != '(' && *left_end != ')')
            ++left_end;
        // The left operand must be followed by a blank or a comparison sign. In "upper(a) = 'X'"
        // the fault is at the opening parenthesis, because a call is not read on this side.
        if (left_end == p || *left_end == 0 || *left_end == '(' || *left_end == ')')
            return left_end == p ? p : left_end;
        const char* at_op = skip_blanks(left_end);
        const char* op = where_operator_at(text, at_op);
        if (op == nullptr)
            return at_op;
        auto* predicate = static_cast<DBI_PREDICATE*>(qwstg_alc(s->storage, sizeof(DBI_PREDICATE), s->subpool));
        if (predicate == nullptr)
            return at_op;
        memset(predicate, 0, sizeof *predicate);
        predicate->left = storage_text(s, trimmed(start, left_end));
        const size_t op_length = strlen(op);
        // The operator is copied in the spelling of the text and cut to the size of the field. The
        // zeroed record supplies the terminator.
        memcpy(predicate->op, at_op, std::min(op_length, sizeof predicate->op - 1));
        p = skip_blanks(at_op + op_length);

        // The right operand.
        if (comment_at(p)) {
            free_predicate(s, predicate);
            return p;
        }
        const bool between = strcmp(op, "between") == 0 || strcmp(op, "not between") == 0;
        bool between_and_taken = false;
        const char* right = p;
        int depth = 0;
        char quote = 0;
        for (; *p; ++p) {
            if (quote) {
                if (*p == quote) quote = 0;
                continue;
            }
            if (*p == '\'' || *p == '"') { quote = *p; continue; }
            if (*p == '(') { ++depth; continue; }
            if (depth > 0) {
                if (*p == ')') --depth;
                continue;
            }
            // A closing parenthesis at depth 0 belongs to one opened before the left operand, so
            // it ends this operand.
            if (*p == ')')
                break;
            if (blank(*p)) {
                // The first and of a between belongs to its operand. In "between 1 and 5 and b =
                // 2" the right side becomes "1 and 5", and the second and is left over as the
                // connector.
                if (between && !between_and_taken) {
                    const char* word = skip_blanks(p);
                    if (keyword_at(text, word, "and")) {
                        between_and_taken = true;
                        // The 1 is taken off because the loop adds it again, which puts p on the
                        // first character of the upper bound.
                        p = skip_blanks(word + 3) - 1;
                        continue;
                    }
                }
                break;
            }
        }
        const char* right_end = p;
        if (right_end == right) {
            free_predicate(s, predicate);
            return right;
        }
        // Closes no more parentheses than were opened; a surplus one stays in the text for the
        // next round.
        for (const char* q = skip_blanks(p); open > 0 && *q == ')'; q = skip_blanks(q + 1)) {
            --open;
            p = q + 1;
        }
        const char* after = skip_blanks(p);
        // The connector is stored with the predicate in front of it, so the last predicate of a
        // clause has an empty one.
        if (keyword_at(text, after, "and")) {
            strcpy(predicate->connector, "and");
            p = after + 3;
        } else if (keyword_at(text, after, "or")) {
            strcpy(predicate->connector, "or");
            p = after + 2;
        }
        predicate->right = storage_text(s, trimmed(right, right_end));
        shlist_insert(list, predicate);
    }
    // Parentheses still open when the clause ends are a fault at the place where reading stopped.
    // The predicates read before it stay in the list.
    return open > 0 ? p : nullptr;
}

}  // namespace

long QWAPI DBI_ParseWhere(DBI_SESSION* s, const char* text, short kind, shlist** out, long* error_offset,
                          long* error_length)
{
    if (out) *out = nullptr;
    if (error_offset) *error_offset = 0;
    if (error_length) *error_length = 0;
    if (s == nullptr || text == nullptr)
        return 0;
    s->arg_text = const_cast<char*>(text);
    // Kind 3 offers the text to the driver first. Only if the driver gives neither an answer nor a
    // status does the general reading below take over, and it then looks for where.
    if (kind == 3) {
        s->answer = 0;
        s->status = 0;
        s->arg_ptr = 0;
        s->arg_int = 0;
        s->request = DBIREQ_238;
        if (s->entry != nullptr)
            reinterpret_cast<DBI_ENTRY>(s->entry)(s);
        if (s->answer != 0 || s->status != 0) {
            if (error_offset) *error_offset = static_cast<long>(s->arg_ptr);
            if (error_length) *error_length = s->arg_int;
            if (out) *out = reinterpret_cast<shlist*>(s->answer);
            return 0;
        }
    }
    const char* keyword = kind == 4 ? "having" : "where";
    const char* p = skip_lexical(text);
    while (*p && !keyword_at(text, p, keyword))
        p = skip_lexical(p + 1);
    s->answer = 0;
    if (*p == 0)
        return 0;
    shlist* list = shlist_new(s->storage, s->subpool);
    if (list == nullptr)
        return 0;
    s->answer = reinterpret_cast<uintptr_t>(list);
    // The list is handed out before the reading starts, so after a fault the caller still receives
    // the predicates read up to it and must release them with DBI_FreeWhereList.
    if (out) *out = list;
    const char* fault = read_predicates(s, text, skip_blanks(p + strlen(keyword)), list);
    // Set a second time because read_predicates asks the driver for its word list, and that
    // overwrites the session's answer.
    s->answer = reinterpret_cast<uintptr_t>(list);
    if (fault != nullptr) {
        const long offset = static_cast<long>(fault - text);
        const long length = fault_length(fault);
        s->status = kParseError;
        // Stored after the reading, since the clause-end test may have left the place of a driver
        // word in the same two fields. The offset counts from the start of the caller's text.
        s->arg_ptr = static_cast<uintptr_t>(offset);
        s->arg_int = length;
        if (error_offset) *error_offset = offset;
        if (error_length) *error_length = length;
    }
    return 0;
}

long QWAPI DBI_FreeWhereList(DBI_SESSION* s, shlist** list)
{
    if (s == nullptr || list == nullptr || *list == nullptr)
        return 0;
    for (shlist_node* n = (*list)->first; n; n = n->next)
        free_predicate(s, static_cast<DBI_PREDICATE*>(n->data));
    shlist_delete(*list);
    *list = nullptr;
    return 0;
}
