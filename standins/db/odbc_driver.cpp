// Our ODBC driver: the entry point, the side table of session states and the requests of the
// session, statements, transactions, literals and the pipeline. Texts of the user (log-in texts)
// never change the connection string; values travel bound to markers.
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include "standins/db/odbc_driver.h"
#include "database/sql/sql.h"

namespace qw::odbc {

namespace {

// Guards g_states and is held by whoever writes the remembered pair below.
std::mutex g_lock;
// Owns the states: new_state puts one in, and drop_state takes it out and deletes it.
std::map<const DBI_SESSION*, State*> g_states;

/* The session looked up last and its state, read without the lock: a fetch loop asks for one
 * session's state at every row. Written only under the lock, between two steps of the version
 * (odd while the pair changes), so that a reader which sees the same even version before and after
 * reading the pair has read one whole pair; a table change also clears it. */
std::atomic<uint32_t> g_last_version{0};
// Both halves are atomics because a reader may load them while a writer stores them; the version
// then tells whether the two loaded values belong together.
std::atomic<const DBI_SESSION*> g_last_session{nullptr};
std::atomic<State*> g_last_state{nullptr};

/* Under g_lock. */
void remember(const DBI_SESSION* s, State* st)
{
    // Writers are serialised by g_lock, so a plain load and two stores are enough to step the
    // version, for example from 4 to 5 to 6.
    const uint32_t v = g_last_version.load(std::memory_order_relaxed);
    g_last_version.store(v + 1, std::memory_order_relaxed);
    // Keeps the odd version ahead of the pair's stores. A reader that started at 4 and picks up a
    // new pointer then finds 5 or 6 at its second look, and drops what it read.
    std::atomic_thread_fence(std::memory_order_release);
    g_last_session.store(s, std::memory_order_relaxed);
    g_last_state.store(st, std::memory_order_relaxed);
    // The release store pairs with the acquire load at the start of state_of: whoever sees the new
    // even version also sees the pair written before it.
    g_last_version.store(v + 2, std::memory_order_release);
}

// Finds a session's state, first through the remembered pair without locking, then through the map
// under the lock. Null means the session has none. The returned pointer holds good until
// drop_state runs for that session.
State* state_of(DBI_SESSION* s)
{
    const uint32_t before = g_last_version.load(std::memory_order_acquire);
    // An odd version means a writer is between its two steps, so the pair is not tried and the
    // lock is taken instead.
    if ((before & 1) == 0) {
        const DBI_SESSION* session = g_last_session.load(std::memory_order_relaxed);
        State* st = g_last_state.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // Both conditions are needed: the pair must be for this session, and the version must not
        // have moved while it was being read.
        if (session == s && g_last_version.load(std::memory_order_relaxed) == before)
            return st;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_states.find(s);
    if (it == g_states.end())
        return nullptr;
    // Makes this session the remembered one, so its next lookup takes the short way. Sessions used
    // in turn replace each other here, which costs a locked lookup but never gives a wrong state.
    remember(s, it->second);
    return it->second;
}

// Makes and registers a state, either over a connection of its own or, for a clone, over an
// existing one whose user count goes up by one. drop_state takes one user off again and frees the
// connection when the count reaches zero.
State* new_state(DBI_SESSION* s, Connection* shared)
{
    auto* st = new State();
    if (shared != nullptr) {
        st->conn = shared;
        ++shared->users;
    } else {
        st->conn = new Connection();
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_states[s] = st;
    remember(s, st);
    return st;
}

// Ends the use of a statement and empties its record for the next one. A handle with a cache entry
// goes back to the cache or has its entry discarded, and one without an entry is freed here.
// Calling it on a statement with no handle only clears the fields.
void close_statement(DBI_SESSION* s, Statement& statement, bool keep_in_cache)
{
    if (statement.stmt != SQL_NULL_HSTMT) {
        // Cursor and parameter bindings are released before the buffers below are cleared, since
        // the driver keeps bare pointers to bound buffers.
        SQLFreeStmt(statement.stmt, SQL_CLOSE);
        SQLFreeStmt(statement.stmt, SQL_RESET_PARAMS);
        // A statement kept in the cache is reused with other buffers: its columns leave unbound.
        if (statement.bound_once)
            SQLFreeStmt(statement.stmt, SQL_UNBIND);
        // Going back to the cache takes all three: an entry, a caller that allows it, and a cache
        // still attached to the session.
        if (statement.cache_entry != nullptr && keep_in_cache && s->sql_cache != nullptr)
            DBI_SQLCacheMakeSQLStatementAvailable(s, statement.cache_entry, static_cast<DBI_SQLCACHE*>(s->sql_cache));
        else if (statement.cache_entry != nullptr)
            DBI_SQLCacheDiscardEntry(s, statement.cache_entry, 1);
        else
            SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    }
    // Clearing the handle and the entry makes a second close harmless: it finds nothing left to
    // free or give back.
    statement.stmt = SQL_NULL_HSTMT;
    statement.cache_entry = nullptr;
    statement.params = nullptr;
    statement.values.clear();
    statement.ran_for_describe = false;
    statement.ran = false;
    statement.bound.clear();
    statement.scratch.clear();
    statement.bound_once = false;
}

// Takes the state out of the map first and tears it down afterwards, outside the lock, so the slow
// ODBC calls do not hold up lookups by other sessions. A session without a state is left alone.
void drop_state(DBI_SESSION* s)
{
    State* st;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_states.find(s);
        if (it == g_states.end())
            return;
        st = it->second;
        g_states.erase(it);
        // Empties the remembered pair whichever session it was for. Otherwise state_of could go on
        // handing out this state from the unlocked path after it is deleted.
        remember(nullptr, nullptr);
    }
    // The statements belong to the connection handle, so they are closed before a possible
    // disconnect; false keeps them from being put back into the cache.
    close_statement(s, st->current, false);
    close_statement(s, st->pipeline, false);
    free_columns(s, *st);
    // A parent and its clones may end in any order: the connection lives until the last of them is
    // gone.
    if (--st->conn->users == 0) {
        if (st->conn->connected)
            SQLDisconnect(st->conn->dbc);
        // ODBC asks for this order: disconnect, then free the connection handle, then the
        // environment it was allocated from.
        if (st->conn->dbc) SQLFreeHandle(SQL_HANDLE_DBC, st->conn->dbc);
        if (st->conn->env) SQLFreeHandle(SQL_HANDLE_ENV, st->conn->env);
        delete st->conn;
    }
    delete st;
}

// Tells whether a text opens with SELECT in any letter case, after blanks and opening parentheses,
// so " (Select a" counts. prepare uses the cache and the scrollable cursor only for such texts;
// one that opens with another word, WITH for instance, goes the ordinary way.
bool is_select(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '(')
        ++text;
    return _strnicmp(text, "select", 6) == 0;
}

/* The DBParm value of name: its text, or its number as text; empty when absent. */
std::string parm_value(DBI_SESSION* s, const char* name, bool* present = nullptr)
{
    std::string value;
    if (present) *present = false;
    shlist* list = nullptr;
    // The answer is saved around the parse and put back, so looking up a parameter does not
    // disturb an answer already set.
    const uintptr_t answer = s->answer;
    DBI_ParseParms(s, &list);
    s->answer = answer;
    DBI_PARM* parm = nullptr;
    if (DBI_GetParm(s, list, name, &parm)) {
        if (present) *present = true;
        // The value is copied out before the parsed list, which holds the parameter, is freed.
        if (parm->text != nullptr)
            value = parm->text;
        else
            value = std::to_string(parm->number);
    }
    DBI_FreeParmList(s, &list);
    return value;
}

// Reads a yes/no DBParm; one that is absent counts as no. As in parm_value, the session's answer
// survives the parse.
bool parm_yes(DBI_SESSION* s, const char* name)
{
    shlist* list = nullptr;
    const uintptr_t answer = s->answer;
    DBI_ParseParms(s, &list);
    s->answer = answer;
    DBI_PARM* parm = nullptr;
    bool yes = DBI_GetParm(s, list, name, &parm) && DBI_YesTrue1(parm);
    DBI_FreeParmList(s, &list);
    return yes;
}

/* Under Wine, a drive path given as Database= is turned into the host path the host's driver
 * opens; on Windows (no such entry) the text is left as it is. */
void host_database_path(std::string& connect)
{
    typedef char*(__cdecl * UnixNameFn)(const WCHAR*);
    // Looked up once per process. The entry exists only under Wine, so on Windows the pointer
    // stays null and the function ends at the next test.
    static auto unix_name = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr)
        return;
    // Lowering works byte for byte, so an offset found in the copy is valid in the original, whose
    // letter case must be kept for the path.
    std::string lower = connect;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("database=");
    if (at == std::string::npos || (at > 0 && lower[at - 1] != ';'))
        return;
    // The 9 is the length of "database=". In DSN=a;Database=C:\x.db;UID=u the key is found at 6,
    // so start is 15, end is 22 and the path is C:\x.db. Without a closing semicolon the path runs
    // to the end of the text.
    size_t start = at + 9, end = connect.find(';', start);
    if (end == std::string::npos) end = connect.size();
    std::string path = connect.substr(start, end - start);
    // Only a full path with a drive letter is turned: a relative one, or one that already has the
    // host's form, stays as written.
    if (path.size() < 3 || !isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        (path[2] != '\\' && path[2] != '/'))
        return;
    WCHAR wide[MAX_PATH];
    // A path that does not fit MAX_PATH characters with its ending NUL fails to convert, and the
    // connection text then stays unchanged.
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) == 0)
        return;
    char* host = unix_name(wide);
    if (host == nullptr)
        return;
    connect.replace(start, end - start, host);
    // The host name was allocated on the process heap by Wine, so it is released there and not
    // with free.
    HeapFree(GetProcessHeap(), 0, host);
}

// True when the text has none of the characters ; { }. In a connection string the semicolon ends
// an attribute and the braces quote a value, so a log id such as a;DSN=b would otherwise read as
// two attributes.
bool safe_attribute(const char* text)
{
    return strpbrk(text, ";{}") == nullptr;
}

// Prepares the ODBC side without connecting: a state if the session has none, then the environment
// and the connection handle. A later log-in finds the environment in place and only reads the two
// options again. connect depends on this having run, since it refuses to work without a connection
// handle.
void login(DBI_SESSION* s)
{
    State* st = state_of(s);
    if (st == nullptr)
        st = new_state(s, nullptr);
    Connection* c = st->conn;
    if (c->env == SQL_NULL_HENV) {
        // The ODBC version has to be declared on the environment before a connection handle can be
        // allocated from it.
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c->env)) ||
            !succeeded(SQLSetEnvAttr(c->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            fail_text(s, msg::kNoEnvironment);
            return;
        }
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, c->env, &c->dbc))) {
            fail_odbc(s, SQL_HANDLE_ENV, c->env);
            return;
        }
    }
    // Both options live in the Connection, so clones that share it see the same values.
    c->disable_bind = parm_yes(s, "DisableBind");
    c->defer_describe = parm_yes(s, "DeferDescribe");
    ok(s);
}

// Builds the connection text, connects, and then records what the data source says about itself.
// The text is the DBParm ConnectString, or DSN= with connect_a when that is absent or empty.
void connect(DBI_SESSION* s)
{
    State* st = state_of(s);
    if (st == nullptr || st->conn->dbc == SQL_NULL_HDBC) {
        fail_text(s, msg::kNotLoggedIn);
        return;
    }
    Connection* c = st->conn;
    if (c->connected && c->users > 1) {
        // A cursor or blob session shares its parent's connection: connecting it again would end
        // the parent's transaction.
        s->quote_char = c->quote;
        s->native_handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c->dbc));
        ok(s);
        return;
    }
    bool given = false;
    std::string text = parm_value(s, "ConnectString", &given);
    if (!given || text.empty())
        text = std::string("DSN=") + (s->connect_a ? s->connect_a : "");
    // The log id and password go in as attributes of their own, never able to add others.
    struct Attribute {
        const char* key;
        const char* value;
        const char* what;
    } attributes[] = {{"UID=", s->login_b, "log id"}, {"PWD=", s->login_c, "log password"}};
    // Adds the attributes that have a value, putting in a semicolon where the text lacks one:
    // DSN=shop with log id u1 becomes DSN=shop;UID=u1. An empty log id or password adds nothing,
    // which leaves the choice to the data source.
    for (const Attribute& a : attributes) {
        if (a.value == nullptr || a.value[0] == 0)
            continue;
        // A refusal returns before the old connection is touched, so a session that was connected
        // stays so.
        if (!safe_attribute(a.value)) {
            char message[128];
            snprintf(message, sizeof message, "28000 The %s holds a character (; { }) that a connection string cannot take.",
                     a.what);
            fail_text(s, message);
            return;
        }
        if (!text.empty() && text.back() != ';')
            text += ';';
        text += a.key;
        text += a.value;
    }
    host_database_path(text);
    // A sole user that connects again gives up its old connection first. The flag is cleared at
    // once, so if the new attempt fails the session counts as not connected.
    if (c->connected) {
        SQLDisconnect(c->dbc);
        c->connected = false;
    }
    SQLCHAR out[1024];
    SQLSMALLINT out_length = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog: missing details make the call
    // fail. The completed string in out is not used further.
    SQLRETURN rc = SQLDriverConnect(c->dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                    SQL_NTS, out, sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) {
        fail_odbc(s, SQL_HANDLE_DBC, c->dbc);
        return;
    }
    c->connected = true;
    // The data source the connection reached (none when the text named a driver): a grid that
    // copies this connection's settings into its own names it when the DBParm is empty.
    if (s->data_source != nullptr)
        qwstg_fee(s->storage, s->data_source);
    // Cleared before the query, so after a failed or empty answer the session holds no name rather
    // than the freed one.
    s->data_source = nullptr;
    SQLCHAR source[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLSMALLINT source_length = 0;
    if (succeeded(SQLGetInfo(c->dbc, SQL_DATA_SOURCE_NAME, source, sizeof source, &source_length)) && source[0])
        s->data_source = qwstg_strdup(s->storage, reinterpret_cast<const char*>(source), nullptr);
    SQLCHAR quote[8] = {};
    SQLSMALLINT quote_length = 0;
    // ODBC reports a blank when the data source has no identifier quotes; the connection then
    // keeps the quote character it had.
    if (succeeded(SQLGetInfo(c->dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &quote_length)) && quote[0] != ' ')
        c->quote = static_cast<char>(quote[0]);
    s->quote_char = c->quote;
    s->native_handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c->dbc));
    ok(s);
}

}  // namespace

// Allocates a statement handle on the session's connection. On true the caller must see that the
// handle is freed; on false the reason is already in the session and the handle is null, so
// callers just return.
bool new_statement(DBI_SESSION* s, State& st, Statement& statement)
{
    if (!st.conn->connected) {
        fail_text(s, msg::kNotConnected);
        return false;
    }
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, st.conn->dbc, &statement.stmt))) {
        statement.stmt = SQL_NULL_HSTMT;
        fail_odbc(s, SQL_HANDLE_DBC, st.conn->dbc);
        return false;
    }
    return true;
}

// Reports the result of a directly run statement and frees its handle on either outcome.
// SQL_NO_DATA is success here: an UPDATE that matches no row gives it. The record still holds the
// old handle value afterwards, so the caller must let it go without using it.
void finish_direct(DBI_SESSION* s, Statement& statement, SQLRETURN rc)
{
    if (rc == SQL_NO_DATA || succeeded(rc)) {
        ok(s);
        SQLLEN rows = 0;
        if (succeeded(SQLRowCount(statement.stmt, &rows)))
            s->answer = static_cast<uintptr_t>(rows);
    } else {
        // The diagnostics belong to the handle, so they are read before it is freed below.
        fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
}

namespace {

/* Prepares text as the session's current statement: SELECTs come from the statement cache. A
 * SELECT of an embedded cursor's session gets a static cursor of its own, outside the cache, so
 * that FETCH FIRST, PRIOR and LAST can move on it. */
void prepare(DBI_SESSION* s, State& st, const char* text, shlist* params)
{
    // The previous statement goes back to the cache first, so preparing the same SELECT again can
    // get the same handle back.
    close_statement(s, st.current, true);
    free_columns(s, st);
    st.bind_failure.clear();
    if (text == nullptr) {
        fail_text(s, msg::kNoStatementText);
        return;
    }
    st.current.text = text;
    st.current.params = params;
    auto* cache = static_cast<DBI_SQLCACHE*>(s->sql_cache);
    const bool scrollable = st.cursor_session && is_select(text);
    if (scrollable)
        cache = nullptr;
    if (cache != nullptr && is_select(text)) {
        DBI_SQLCACHE_ENTRY* entry = nullptr;
        DBI_SQLCacheRequestSqlStatement(s, cache, text, &entry);
        if (entry != nullptr) {
            // The entry carries a handle that is already prepared, so SQLPrepare is skipped.
            // Setting cache_entry makes close_statement return the handle instead of freeing it.
            st.current.stmt = static_cast<SQLHSTMT>(entry->driver_data);
            st.current.cache_entry = entry;
            ok(s);
            return;
        }
    }
    if (!new_statement(s, st, st.current))
        return;
    // A driver without static cursors keeps its forward-only one: the scrolling fetches fail there.
    if (scrollable) {
        // Cursor attributes have to be set before SQLPrepare, as ODBC does not let the cursor type
        // change on a prepared statement.
        SQLSetStmtAttr(st.current.stmt, SQL_ATTR_CURSOR_SCROLLABLE, reinterpret_cast<SQLPOINTER>(SQL_SCROLLABLE), 0);
        SQLSetStmtAttr(st.current.stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    }
    if (!succeeded(SQLPrepare(st.current.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS))) {
        fail_odbc(s, SQL_HANDLE_STMT, st.current.stmt);
        // Nothing has entered this handle in the cache yet, so it is freed directly, after its
        // error was read. The null then makes a following execute report that nothing is prepared.
        SQLFreeHandle(SQL_HANDLE_STMT, st.current.stmt);
        st.current.stmt = SQL_NULL_HSTMT;
        return;
    }
    // Only a statement that prepared well is registered. From then on the entry in cache_entry
    // decides what close_statement does; if it stays null, the handle is freed as usual.
    if (cache != nullptr && is_select(text))
        DBI_SQLCacheRegisterSQLStatement(s, text, st.current.stmt, &st.current.cache_entry);
    ok(s);
}

// Runs a prepared statement through run, for both the session's current statement and the
// pipeline's. A failure is not reported at the end, because run has dealt with it.
void execute(DBI_SESSION* s, Statement& statement)
{
    if (statement.stmt == SQL_NULL_HSTMT) {
        fail_text(s, msg::kNotPrepared);
        return;
    }
    // The statement has already been run, so this execute only takes over that run: a second one
    // would carry it out twice. The flag is cleared, so the next execute runs it again.
    if (statement.ran_for_describe) {
        statement.ran_for_describe = false;
        ok(s);
        return;
    }
    SQLRETURN rc = run(s, statement);
    if (rc == SQL_NO_DATA || succeeded(rc))
        ok(s);
}

// Runs a text at once on a handle of its own, which leaves the session's current statement and its
// open cursor alone. finish_direct sets the answer and frees the handle.
void execute_immediate(DBI_SESSION* s, State& st, const char* text)
{
    Statement statement;
    if (!new_statement(s, st, statement))
        return;
    SQLRETURN rc = SQLExecDirect(statement.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text ? text : "")), SQL_NTS);
    finish_direct(s, statement, rc);
}

// Commits or rolls back at the level of the connection handle, so the work of the sessions sharing
// that connection ends with it.
void end_transaction(DBI_SESSION* s, State& st, SQLSMALLINT completion)
{
    if (!st.conn->connected) {
        fail_text(s, msg::kNotConnected);
        return;
    }
    if (succeeded(SQLEndTran(SQL_HANDLE_DBC, st.conn->dbc, completion)))
        ok(s);
    else
        fail_odbc(s, SQL_HANDLE_DBC, st.conn->dbc);
}

/* The ISO literal of a date, time or datetime value, in single quotes. */
void date_literal(DBI_SESSION* s, State& st)
{
    const auto* t = reinterpret_cast<const PSH_TIME*>(s->arg_ptr);
    if (t == nullptr) {
        fail_text(s, msg::kNoValue);
        return;
    }
    char text[64];
    const bool has_date = t->year != PSH_TIME_NO_DATE, has_time = t->hour != PSH_TIME_NO_TIME;
    // The record counts months from 0 and years from PSH_TIME_YEAR_BASE, while the day is already
    // the calendar day: month 2 and day 5 print as 03-05. The microseconds are padded to six
    // digits, so 250 prints as .000250.
    if (has_date && has_time)
        snprintf(text, sizeof text, "'%04d-%02d-%02d %02d:%02d:%02d.%06ld'", t->year + PSH_TIME_YEAR_BASE,
                 t->month + 1, t->day, t->hour, t->minute, t->second, static_cast<long>(t->usec));
    else if (has_date)
        snprintf(text, sizeof text, "'%04d-%02d-%02d'", t->year + PSH_TIME_YEAR_BASE, t->month + 1, t->day);
    else
        snprintf(text, sizeof text, "'%02d:%02d:%02d'", t->hour, t->minute, t->second);
    // The text is kept in the state because the answer points into it; it stays valid until the
    // session's next literal replaces it.
    st.literal = text;
    // ok sets the answer to 0, so it has to come before the line that sets the pointer.
    ok(s);
    s->answer = reinterpret_cast<uintptr_t>(st.literal.c_str());
}

}  // namespace

/* Words the databases reserve that a grid or a pipeline may use as names. */
const char* const kReserved[] = {"select", "from", "where", "order", "group", "by", "table", "user", "date",
                                 "time", "timestamp", "key", "index", "column", "check", "default", "desc",
                                 "asc", "limit", "offset", "primary", "references", "values", "insert", "update",
                                 "delete", "create", "drop", "alter", "and", "or", "not", "null", "in", "is",
                                 "as", "on", "join", "union", "all", "distinct", "case", "when", "then", "else",
                                 "end", "to", "into", "set", "having", "grant", "unique", "foreign", "constraint"};

// A word may stand without quotes when it starts with a letter or underscore, goes on with
// letters, digits or underscores, and is not in the list above in any letter case. So qty_1
// passes, while 2nd, a b and Order need quotes, and an empty word does too. The word must not be
// null.
bool needs_delimiting(const char* word)
{
    // The cast matters: a character above 127 is negative in a signed char, and isalpha is
    // undefined for such values.
    if (!isalpha(static_cast<unsigned char>(word[0])) && word[0] != '_')
        return true;
    for (const char* p = word; *p; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_')
            return true;
    for (const char* r : kReserved)
        if (_stricmp(word, r) == 0)
            return true;
    return false;
}

namespace {

/* Request 172: the word in the identifier quotes, the quote doubled inside, within arg_6 bytes;
 * empty when the word needs no delimiting or does not fit. */
void delimit(DBI_SESSION* s, State* st)
{
    char* out = reinterpret_cast<char*>(s->arg_ptr);
    ok(s);
    if (out == nullptr || s->arg_text == nullptr)
        return;
    // Emptied before the checks, so the early return below already gives the "no quotes needed"
    // result.
    out[0] = 0;
    if (!needs_delimiting(s->arg_text))
        return;
    // This request is also served for a session without a state, and the standard double quote is
    // used then.
    const char quote = st ? st->conn->quote : '"';
    std::string text(1, quote);
    for (const char* p = s->arg_text; *p; ++p) {
        if (*p == quote)
            text += quote;
        text += *p;
    }
    text += quote;
    // With no size given the buffer is taken to hold the word, two quotes and the NUL: 9 bytes for
    // the six letters of my tab. A word with a quote inside grows beyond that: a"b needs 7 bytes
    // where 6 are assumed, so the result is left empty.
    const size_t room = s->arg_6 != 0 ? s->arg_6 : strlen(s->arg_text) + 3;
    // Strictly less, because the NUL that is copied along takes one more byte than size() counts.
    if (text.size() < room)
        memcpy(out, text.c_str(), text.size() + 1);
}

// Asks the data source for a bit mask and answers 1 when a bit of mask is set. Unconnected, or
// when the query fails, the answer stays at the 0 that ok put there.
void info_flag(DBI_SESSION* s, State& st, SQLUSMALLINT what, SQLUINTEGER mask)
{
    SQLUINTEGER bits = 0;
    ok(s);
    if (st.conn->connected && succeeded(SQLGetInfo(st.conn->dbc, what, &bits, sizeof bits, nullptr)))
        s->answer = (bits & mask) != 0 ? 1 : 0;
}

}  // namespace

/* A zeroed table record in the session's storage (the interface frees it with the columns). */
DBI_TABLE* new_table(DBI_SESSION* s, const char* name, const char* owner)
{
    auto* t = static_cast<DBI_TABLE*>(qwstg_alc(s->storage, sizeof(DBI_TABLE), nullptr));
    if (t == nullptr)
        return nullptr;
    // The zeroes also end the name: at most one byte less than the field is copied, so a longer
    // name is cut and still terminated.
    memset(t, 0, sizeof *t);
    strncpy(t->name, name ? name : "", sizeof t->name - 1);
    // An empty owner leaves the pointer null, so readers have one form of "no owner" to test for.
    if (owner != nullptr && owner[0] != 0)
        t->owner = qwstg_strdup(s->storage, owner, nullptr);
    return t;
}

// Reads one column of the fetched row as text of at most 255 bytes. A NULL value and a failed read
// both give an empty string, so callers cannot tell those from an empty value.
std::string column_text(SQLHSTMT stmt, SQLUSMALLINT number)
{
    char text[256] = {};
    SQLLEN ind = 0;
    if (!succeeded(SQLGetData(stmt, number, SQL_C_CHAR, text, sizeof text, &ind)) || ind == SQL_NULL_DATA)
        return "";
    return text;
}

namespace {

int32_t column_type_code(SQLSMALLINT sql_type);

/* Requests 7 and 8 (SQLTables): a list of table records; 9 (SQLColumns): the table's column
 * records; 70: the table record of a FROM entry (its text opens with the table name). */
void catalog(DBI_SESSION* s, State& st, long request)
{
    // This request is answered from the caller's own text without asking the data source, so it
    // works before the statement below is needed.
    if (request == DBIREQ_TABLE_INFO) {
        const char* name = s->arg_text ? s->arg_text : "";
        shlist* list = shlist_new(s->storage, nullptr);
        if (DBI_TABLE* t = new_table(s, name, s->arg_owner))
            shlist_insert(list, t);
        s->answer = reinterpret_cast<uintptr_t>(list);
        return;
    }
    Statement statement;
    if (!new_statement(s, st, statement))
        return;
    SQLRETURN rc;
    if (request == DBIREQ_TABLE_COLUMNS) {
        auto* table = s->arg_text;
        rc = SQLColumns(statement.stmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(table ? table : const_cast<char*>("")),
                        SQL_NTS, nullptr, 0);
    } else {
        rc = SQLTables(statement.stmt, nullptr, 0, nullptr, 0, nullptr, 0,
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE,VIEW")), SQL_NTS);
    }
    if (!succeeded(rc)) {
        fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
        return;
    }
    shlist* list = shlist_new(s->storage, nullptr);
    // An ordinary end of the rows and a failed fetch both end the loop, and an empty catalog gives
    // an empty list, not an error.
    while (list != nullptr && succeeded(SQLFetch(statement.stmt))) {
        if (request == DBIREQ_TABLE_COLUMNS) {
            auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), nullptr));
            if (c == nullptr) break;
            memset(c, 0, sizeof *c);
            c->name = qwstg_strdup(s->storage, column_text(statement.stmt, 4).c_str(), nullptr);
            SQLSMALLINT sql_type = 0;
            // These starting values stand when the driver has no value to give: size 0, and 1,
            // which is ODBC's code for a column that allows nulls.
            SQLINTEGER size = 0, nullable = 1;
            SQLGetData(statement.stmt, 5, SQL_C_SSHORT, &sql_type, 0, nullptr);
            SQLGetData(statement.stmt, 7, SQL_C_SLONG, &size, 0, nullptr);
            SQLGetData(statement.stmt, 11, SQL_C_SLONG, &nullable, 0, nullptr);
            c->native_type = sql_type;
            c->type = column_type_code(sql_type);
            c->length = size;
            c->precision = size;
            // Only a definite SQL_NO_NULLS becomes 21, the code create_table writes as NOT NULL;
            // an unknown nullability counts as 20.
            c->nulls = nullable == SQL_NO_NULLS ? 21 : 20;
            std::string table = column_text(statement.stmt, 3);
            // Cut to the field less one byte; the memset above supplies the ending NUL.
            memcpy(c->table, table.c_str(), std::min(table.size(), sizeof c->table - 1));
            shlist_insert(list, c);
        } else {
            // In the rows of SQLTables column 2 is the schema, used here as the owner, and column
            // 3 the table name.
            std::string owner = column_text(statement.stmt, 2), name = column_text(statement.stmt, 3);
            if (DBI_TABLE* t = new_table(s, name.c_str(), owner.c_str()))
                shlist_insert(list, t);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    s->answer = reinterpret_cast<uintptr_t>(list);
}

/* The pipeline's column type code of an ODBC data type. */
int32_t column_type_code(SQLSMALLINT sql_type)
{
    // Several ODBC types share one code: wide and narrow text are not told apart, and SQL_BIGINT
    // goes with the decimals as 4. The date and time codes of ODBC 2 stand beside those of ODBC 3,
    // since a driver may report either. A type not listed is treated as varying text, 2.
    switch (sql_type) {
    case SQL_CHAR: case SQL_WCHAR: return 1;
    case SQL_VARCHAR: case SQL_WVARCHAR: return 2;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: return 14;
    case SQL_DOUBLE: case SQL_FLOAT: return 3;
    case SQL_REAL: return 21;
    case SQL_DECIMAL: case SQL_NUMERIC: case SQL_BIGINT: return 4;
    case SQL_INTEGER: return 5;
    case SQL_SMALLINT: case SQL_TINYINT: return 6;
    case SQL_BIT: return 16;
    case SQL_TYPE_DATE: case SQL_DATE: return 7;
    case SQL_TYPE_TIME: case SQL_TIME: return 8;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return 9;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return 15;
    default: return 2;
    }
}

/* Request 252: the DBMS's data types (SQLGetTypeInfo) as type-list entries. */
void type_list(DBI_SESSION* s, State& st)
{
    Statement statement;
    if (!new_statement(s, st, statement))
        return;
    if (!succeeded(SQLGetTypeInfo(statement.stmt, SQL_ALL_TYPES))) {
        fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
        return;
    }
    shlist* list = shlist_new(s->storage, nullptr);
    while (list != nullptr && succeeded(SQLFetch(statement.stmt))) {
        auto* e = static_cast<DBI_TYPE_ENTRY*>(qwstg_alc(s->storage, sizeof(DBI_TYPE_ENTRY), nullptr));
        if (e == nullptr) break;
        memset(e, 0, sizeof *e);
        // Column 6 lists in words what a type takes in its brackets, and is empty for a type that
        // takes nothing.
        std::string name = column_text(statement.stmt, 1), params = column_text(statement.stmt, 6);
        SQLSMALLINT sql_type = 0;
        SQLGetData(statement.stmt, 2, SQL_C_SSHORT, &sql_type, 0, nullptr);
        memcpy(e->name, name.c_str(), std::min(name.size(), sizeof e->name - 1));
        e->native_type = sql_type;
        e->type = column_type_code(sql_type);
        for (char& c : params) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        // The words decide the flags: "precision,scale" sets both, "max length" only the first,
        // and an empty text neither. They are searched in lower case because drivers spell them
        // differently.
        e->takes_length = (params.find("length") != std::string::npos || params.find("precision") != std::string::npos) ? 1 : 0;
        e->takes_scale = params.find("scale") != std::string::npos ? 1 : 0;
        shlist_insert(list, e);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    s->answer = reinterpret_cast<uintptr_t>(list);
}

/* Request 61: the columns of the table's primary key, else of its first unique index, as names
 * each ended by a NUL and the list by an empty name (in the session's storage); null without one. */
void unique_key(DBI_SESSION* s, State& st)
{
    SQLCHAR* table = reinterpret_cast<SQLCHAR*>(s->arg_text ? s->arg_text : const_cast<char*>(""));
    std::string names;
    Statement statement;
    if (!new_statement(s, st, statement))
        return;
    if (succeeded(SQLPrimaryKeys(statement.stmt, nullptr, 0, nullptr, 0, table, SQL_NTS)))
        while (succeeded(SQLFetch(statement.stmt)))
            names += column_text(statement.stmt, 4) + '\0';
    SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    // The indexes are asked for only when no primary key came back. The first handle is freed by
    // then, so the same record can take a new one.
    if (names.empty() && new_statement(s, st, statement)) {
        if (succeeded(SQLStatistics(statement.stmt, nullptr, 0, nullptr, 0, table, SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK))) {
            std::string first;
            while (succeeded(SQLFetch(statement.stmt))) {
                const std::string index = column_text(statement.stmt, 6), column = column_text(statement.stmt, 9);
                if (index.empty() || column.empty())
                    continue;  // the table's own statistics row
                if (first.empty())
                    first = index;
                // The rows name one index column each. Only those of the index met first are
                // taken, so columns of different unique indexes are never mixed into one key.
                if (index == first)
                    names += column + '\0';
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
    }
    // A table without a key is no failure: the status is cleared here, and the answer stays 0
    // unless a key is stored below.
    ok(s);
    if (names.empty())
        return;
    // The extra NUL forms the empty name that ends the list: a key of id and line is stored as id,
    // NUL, line, NUL, NUL, which makes 9 bytes.
    names += '\0';
    auto* key = static_cast<char*>(qwstg_alc(s->storage, names.size(), nullptr));
    if (key == nullptr)
        return;
    memcpy(key, names.data(), names.size());
    s->answer = reinterpret_cast<uintptr_t>(key);
}

void scroll(DBI_SESSION* s, State& st, SQLSMALLINT orientation, SQLLEN offset)
{
    if (st.binds != nullptr)
        runtime_fetch(s, st, orientation, offset);
    else
        fetch(s, st, orientation, offset);
}

// Sends a request to its handler. Requests that must work before or without a state come first,
// then the fixed answers, then the stop for sessions without a state; everything in the last
// switch may rely on st. Handlers report through the session's status and answer, so a new case
// has to be placed by whether it needs a state.
void dispatch(DBI_SESSION* s)
{
    const long request = s->request;
    if (request == DBIREQ_FETCH_NEXT) {
        /* the request of every row of a retrieve goes straight to its work */
        if (State* st = state_of(s)) {
            ok(s);
            fetch(s, *st);
            return;
        }
    }
    if (request == DBIREQ_LOGIN) {
        login(s);
        return;
    }
    if (request == DBIREQ_DELIMIT) {
        delimit(s, state_of(s));
        return;
    }
    if (request == DBIREQ_19) {
        // A reserved word or anything but a plain name (a function, an expression) is no identifier.
        ok(s);
        const char* word = reinterpret_cast<const char*>(s->arg_ptr);
        // Status 1 is the message here, not an error, and is set after ok because ok would clear
        // it.
        if (word != nullptr && needs_delimiting(word))
            s->status = 1;
        return;
    }
    if (request == DBIREQ_CURSOR_ATTACH) {
        // A clone gets a state of its own over its parent's connection.
        auto* parent = reinterpret_cast<DBI_SESSION*>(s->arg_ptr);
        State* p = parent ? state_of(parent) : nullptr;
        if (p == nullptr) {
            fail_text(s, msg::kParentNotConnected);
            return;
        }
        // The clone shares only the connection: its current statement and pipeline are its own, so
        // its cursor does not close the parent's.
        new_state(s, p->conn);
        ok(s);
        return;
    }
    State* st = state_of(s);
    if (request == DBIREQ_TERMINATE) {
        // After this st points to a deleted state. Only the session record may be touched from
        // here on, which is all that ok does.
        drop_state(s);
        ok(s);
        return;
    }
    // Clears status and answer for the cases below, so one that just returns reports success with
    // answer 0.
    ok(s);
    switch (request) {
    // fixed answers
    case DBIREQ_CURSOR_SHARES: case DBIREQ_SHARE_CONNECTION: case DBIREQ_NEEDS_EXECUTE:
    case DBIREQ_REUSABLE_AFTER_FAILURE: case DBIREQ_CAN_DESCRIBE_EXTRA: case DBIREQ_132: case DBIREQ_207:
    case DBIREQ_CAN_CURSOR_SESSION:
        s->answer = 1;
        return;
    case DBIREQ_MAX_STRING:
        s->answer = 32767;
        return;
    case DBIREQ_BIND_STYLE: case DBIREQ_253:
        s->answer = (st && st->conn->disable_bind) ? 0 : 2;
        return;
    case DBIREQ_242:  // the bind markers of the direct requests 243-246: "?"
        s->answer = (st && st->conn->disable_bind) ? 0 : 2;
        return;
    case DBIREQ_MARKER_TEXT:
        // The literal lives as long as the module, so the caller gets a pointer that needs no
        // freeing.
        s->answer = reinterpret_cast<uintptr_t>("?");
        return;
    default:
        break;
    }
    if (st == nullptr) {
        if (request == DBIREQ_DISCONNECT || request == DBIREQ_CURSOR_BEGIN || request == DBIREQ_CURSOR_CONNECTED)
            return;
        // Requests that need no connection answer 0; the others need a log-in first.
        if (request == DBIREQ_DATE_LITERAL || request == DBIREQ_CONNECT) {
            fail_text(s, msg::kNotLoggedIn);
        }
        return;
    }
    switch (request) {
    case DBIREQ_CONNECT: connect(s); return;
    case DBIREQ_DISCONNECT:
        // Only the statements are closed here. The connection stays open until drop_state releases
        // its last user or connect replaces it.
        close_statement(s, st->current, false);
        close_statement(s, st->pipeline, false);
        return;
    case DBIREQ_START_TRAN:
        // Turning autocommit off is what opens a transaction in ODBC. Before the connection exists
        // the request passes as a success without doing anything.
        if (st->conn->connected &&
            !succeeded(SQLSetConnectAttr(st->conn->dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
            fail_odbc(s, SQL_HANDLE_DBC, st->conn->dbc);
        return;
    case DBIREQ_COMMIT: end_transaction(s, *st, SQL_COMMIT); return;
    case DBIREQ_ROLLBACK: end_transaction(s, *st, SQL_ROLLBACK); return;
    case DBIREQ_POOL_REUSE: case DBIREQ_POOL_RETURN:
        // Work left unfinished is rolled back when a pooled connection is handed back or taken up
        // again, so it cannot slip into the next user's transaction.
        end_transaction(s, *st, SQL_ROLLBACK);
        return;
    // From now on prepare gives the SELECTs of this session a scrollable cursor and keeps them out
    // of the cache.
    case DBIREQ_CURSOR_CONNECTED: st->cursor_session = true; return;
    case DBIREQ_195: {
        // Whether a primary key can be added to a table afterwards: SQLite cannot.
        char name[64] = "";
        SQLSMALLINT length = 0;
        const bool known = succeeded(SQLGetInfo(st->conn->dbc, SQL_DBMS_NAME, name, sizeof name, &length));
        // A data source that does not tell its name gets 0 as well, so the key is not promised
        // where support is unknown.
        s->answer = known && _strnicmp(name, "SQLite", 6) != 0 ? 1 : 0;
        return;
    }
    case DBIREQ_NEW_DBPARM:
        // Reads the same two options as login, so a changed DBParm takes effect without a new
        // log-in.
        st->conn->disable_bind = parm_yes(s, "DisableBind");
        st->conn->defer_describe = parm_yes(s, "DeferDescribe");
        return;
    case DBIREQ_DEFER_DESCRIBE: s->answer = st->conn->defer_describe ? 1 : 0; return;
    // The handle goes back through arg_ptr; the answer stays 0.
    case DBIREQ_DB_HANDLE: s->arg_ptr = reinterpret_cast<uintptr_t>(st->conn->dbc); return;
    // The text is copied because later requests use it: an immediate execute that brings no text,
    // and the two describe requests for input and output.
    case DBIREQ_PREPARE_IMMEDIATE: st->immediate = s->arg_text ? s->arg_text : ""; return;
    case DBIREQ_EXECUTE_IMMEDIATE:
        execute_immediate(s, *st, s->arg_text ? s->arg_text : st->immediate.c_str());
        return;
    case DBIREQ_PREPARE: prepare(s, *st, s->arg_text, nullptr); return;
    case DBIREQ_PREPARE_PARMS: prepare(s, *st, s->arg_text, reinterpret_cast<shlist*>(s->arg_ptr)); return;
    case DBIREQ_DESCRIBE: describe(s, *st); return;
    case DBIREQ_EXECUTE:
        // Records which statement ran last, so that the rows request counts the current statement
        // here and the pipeline's after request 245.
        st->pipeline_ran = false;
        execute(s, st->current);
        return;
    case DBIREQ_BIND: return;  // the column records' data and indicator pointers are read at each fetch
    case DBIREQ_FETCH_NEXT: fetch(s, *st); return;
    case DBIREQ_ROWS: {
        SQLLEN rows = 0;
        const Statement& ran = st->pipeline_ran ? st->pipeline : st->current;
        if (ran.stmt != SQL_NULL_HSTMT && succeeded(SQLRowCount(ran.stmt, &rows)))
            s->answer = static_cast<uintptr_t>(rows);
        return;
    }
    case DBIREQ_CANCEL:
        // The bind records are the caller's, so the pointer is dropped with the statement;
        // otherwise a later scroll would still write through it.
        st->binds = nullptr;
        st->bind_count = 0;
        close_statement(s, st->current, true);
        return;
    // the embedded statements: run a text, describe, bind and fetch into the caller's buffers
    case DBIREQ_RUNTIME_EXECUTE:
        prepare(s, *st, s->arg_text, nullptr);
        // Execute must not follow a failed prepare: with no handle left it would replace the
        // driver's own message by the one for an unprepared statement.
        if (s->status == 0)
            execute(s, st->current);
        return;
    case DBIREQ_BOUND: execute(s, st->current); return;
    case DBIREQ_SELECT_COUNT: {
        describe(s, *st);
        if (s->status == 0)
            s->answer = static_cast<uintptr_t>(s->columns ? s->columns->count : 0);
        return;
    }
    case DBIREQ_SELECT_INFO: select_info(s, *st); return;
    case DBIREQ_BIND_SELECT: bind_select(s, *st); return;
    case DBIREQ_RUNTIME_FETCH: runtime_fetch(s, *st); return;
    case DBIREQ_CAN_FETCH_FIRST: case DBIREQ_CAN_FETCH_PRIOR: case DBIREQ_CAN_FETCH_LAST: s->answer = 1; return;
    // The scrolling fetches land in the embedded bind records when the statement has them, else
    // in its column records. 166 takes the row number in arg_int (negative: from the end), 167 the
    // distance from the current row.
    case DBIREQ_FETCH_FIRST: scroll(s, *st, SQL_FETCH_FIRST, 0); return;
    case DBIREQ_FETCH_PRIOR: scroll(s, *st, SQL_FETCH_PRIOR, 0); return;
    case DBIREQ_FETCH_LAST: scroll(s, *st, SQL_FETCH_LAST, 0); return;
    case DBIREQ_FETCH_RANDOM: scroll(s, *st, SQL_FETCH_ABSOLUTE, s->arg_int); return;
    case DBIREQ_FETCH_RELATIVE: scroll(s, *st, SQL_FETCH_RELATIVE, s->arg_int); return;
    case DBIREQ_READ_BLOB: read_blob(s, *st); return;
    case DBIREQ_WRITE_BLOB: write_blob(s, *st); return;
    case DBIREQ_CAN_DESCRIBE_OUTPUT: s->answer = 1; return;
    case DBIREQ_CAN_DESCRIBE_INPUT: {
        SQLUSMALLINT supported = SQL_FALSE;
        // Describing parameters is optional for an ODBC driver, so its list of functions is asked;
        // a failed query counts as no.
        s->answer = succeeded(SQLGetFunctions(st->conn->dbc, SQL_API_SQLDESCRIBEPARAM, &supported)) &&
                            supported == SQL_TRUE
                        ? 1
                        : 0;
        return;
    }
    case DBIREQ_DESCRIBE_INPUT:
        // Works on the text saved by the prepare-immediate request. Preparing it replaces the
        // session's current statement.
        prepare(s, *st, st->immediate.c_str(), nullptr);
        if (s->status == 0)
            describe_params(s, *st);
        return;
    case DBIREQ_DESCRIBE_OUTPUT:
        prepare(s, *st, st->immediate.c_str(), nullptr);
        if (s->status == 0)
            describe(s, *st);
        return;
    case DBIREQ_247: {
        auto* entry = reinterpret_cast<DBI_SQLCACHE_ENTRY*>(s->arg_ptr);
        // Frees the ODBC handle held by a cache entry; the entry record itself is left to the
        // cache.
        if (entry != nullptr && entry->driver_data != nullptr)
            SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(entry->driver_data));
        return;
    }
    case DBIREQ_DATE_LITERAL: date_literal(s, *st); return;
    case DBIREQ_CAN_POSITIONED: info_flag(s, *st, SQL_POSITIONED_STATEMENTS, SQL_PS_POSITIONED_UPDATE); return;
    case DBIREQ_DATABASE_LIST: case DBIREQ_TABLE_LIST: case DBIREQ_TABLE_COLUMNS: case DBIREQ_TABLE_INFO:
        catalog(s, *st, request);
        return;
    case DBIREQ_252: type_list(s, *st); return;
    case DBIREQ_UNIQUE_KEY: unique_key(s, *st); return;
    case DBIREQ_TABLE_INDEXES: table_indexes(s, *st); return;
    case DBIREQ_INDEX_COLUMNS: index_columns(s, *st); return;
    case DBIREQ_PRIMARY_KEY: primary_key(s, *st); return;
    case DBIREQ_FOREIGN_KEYS: foreign_keys(s, *st); return;
    case DBIREQ_COLUMN_TABLE: {
        // The column belongs to the FROM entry when the entry's table has a column of its name.
        auto* entry = reinterpret_cast<const char*>(s->arg_ptr);
        auto* column = reinterpret_cast<DBI_COLUMN*>(s->arg_text);
        if (entry == nullptr || column == nullptr || column->name == nullptr) return;
        Statement statement;
        if (!new_statement(s, *st, statement)) return;
        // One fetched row is enough to know that the column is there; without one the answer stays
        // 0.
        if (succeeded(SQLColumns(statement.stmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>(entry)),
                                 SQL_NTS, reinterpret_cast<SQLCHAR*>(column->name), SQL_NTS)) &&
            succeeded(SQLFetch(statement.stmt)))
            s->answer = 1;
        SQLFreeHandle(SQL_HANDLE_STMT, statement.stmt);
        return;
    }
    case DBIREQ_OUTER_JOIN: {
        long style = 0;  // plain ANSI joins: both databases take them
        DBI_OuterJoinSyntax_ANSI(s, &style);
        return;
    }
    // the pipeline's prepare, bind, execute and reset
    case DBIREQ_243:
        // The pipeline has a statement of its own beside the current one, so its updates can run
        // while a retrieve still has its cursor open.
        close_statement(s, st->pipeline, false);
        if (new_statement(s, *st, st->pipeline) &&
            !succeeded(SQLPrepare(st->pipeline.stmt, reinterpret_cast<SQLCHAR*>(s->arg_text ? s->arg_text : const_cast<char*>("")),
                                  SQL_NTS)))
            fail_odbc(s, SQL_HANDLE_STMT, st->pipeline.stmt);
        return;
    // Only the pointer is kept, so the caller's list has to stay alive until the pipeline is
    // closed or given another one.
    case DBIREQ_244: st->pipeline.params = reinterpret_cast<shlist*>(s->arg_ptr); return;
    case DBIREQ_245:
        st->pipeline_ran = true;
        execute(s, st->pipeline);
        return;
    case DBIREQ_139: case DBIREQ_148: case DBIREQ_140: definition_syntax(s, *st, request); return;
    case DBIREQ_CREATE_PK_SYNTAX: primary_key_syntax(s, *st); return;
    // the extended attributes (the catalog tables live beside the data, so no owner names them: 94)
    case DBIREQ_FORMAT_HASH: case DBIREQ_VALID_HASH: case DBIREQ_EDITSTYLE_HASH: catalog_hash(s, *st, request); return;
    case DBIREQ_DESCRIBE_EXTRA: describe_attributes(s, *st); return;
    case DBIREQ_45: case DBIREQ_60: case DBIREQ_EDIT_UPDATE: attribute_syntax(s, *st, request); return;
    case DBIREQ_94: return;
    case DBIREQ_246: close_statement(s, st->pipeline, false); return;
    default: return;  // unknown codes: 0/0 with answer 0
    }
}

}  // namespace

// Binds the parameters afresh and runs a prepared statement, leaving in ran whether it worked. The
// caller gets the raw ODBC code, in which SQL_NO_DATA is a success without affected rows.
SQLRETURN run(DBI_SESSION* s, Statement& statement)
{
    // A cursor still open from an earlier run would make SQLExecute fail; closing when none is
    // open does no harm.
    SQLFreeStmt(statement.stmt, SQL_CLOSE);
    statement.ran_for_describe = false;
    // Reset before the binding, so that a run which stops there does not still count as done from
    // the time before.
    statement.ran = false;
    if (!bind_params(s, statement))
        return SQL_ERROR;
    SQLRETURN rc = SQLExecute(statement.stmt);
    statement.ran = rc == SQL_NO_DATA || succeeded(rc);
    if (!statement.ran)
        fail_odbc(s, SQL_HANDLE_STMT, statement.stmt);
    return rc;
}

// Marks the request as successful and wipes the last message. It also zeroes the answer, so a
// handler has to call it before it stores its result.
void ok(DBI_SESSION* s)
{
    s->status = 0;
    s->return_code = 0;
    s->message[0] = 0;
    s->answer = 0;
}

// Reports an error of the driver itself. The text is copied, cut to the message field and always
// terminated, since strncpy adds no NUL to a text that fills it.
void fail_text(DBI_SESSION* s, const char* text)
{
    s->status = -1;
    s->return_code = DBI_RC_ERROR;
    strncpy(s->message, text, sizeof s->message - 1);
    s->message[sizeof s->message - 1] = 0;
}

// Reports the first diagnostic record of an ODBC handle as the SQLSTATE, a blank and the driver's
// text. It has to be called while the handle is still allocated and before another call on it,
// which would replace the diagnostics.
void fail_odbc(DBI_SESSION* s, SQLSMALLINT type, SQLHANDLE handle)
{
    // The general error state stands in when the handle has no record to give, so the message
    // still opens with a valid SQLSTATE.
    SQLCHAR state[6] = "HY000";
    SQLINTEGER native = 0;
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    char message[DBI_MESSAGE_SIZE + 8];
    snprintf(message, sizeof message, "%s %s", reinterpret_cast<char*>(state), reinterpret_cast<char*>(text));
    // At most 254 bytes, never cut inside a double-byte character.
    size_t n = 0;
    while (message[n] != 0) {
        size_t step = IsDBCSLeadByte(static_cast<BYTE>(message[n])) && message[n + 1] ? 2 : 1;
        // A character is taken whole or not at all: with one byte of room left, a double-byte
        // character is dropped and the text ends one byte short of the limit.
        if (n + step > DBI_MESSAGE_SIZE - 1)
            break;
        n += step;
    }
    message[n] = 0;
    strcpy(s->message, message);
    // The interface reads 0, 1 and 2 as no error.
    s->status = (native == 0 || native == 1 || native == 2) ? -1 : native;
    s->return_code = DBI_RC_ERROR;
}

}  // namespace qw::odbc

// The one entry point: the request, its arguments and its results all travel in the session
// record. A null session is ignored, as there is nowhere to report to.
extern "C" void QWAPI QW_DB_Rout(DBI_SESSION* s)
{
    if (s == nullptr)
        return;
    try {
        qw::odbc::dispatch(s);
    } catch (...) {
        qw::odbc::fail_text(s, qw::odbc::msg::kDriverFailed);
    }
}
