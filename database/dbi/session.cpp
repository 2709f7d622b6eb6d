/* The session lifecycle: log-in, connect, disconnect, terminate, the dialog and dummy connects,
 * the blob session, cursor sessions (clones of a session or fresh log-ins), a replaced DBParm
 * text and the transaction requests with the rules of a hosting transaction server. */
#include <string.h>
#include "database/dbi/internal.h"
#include "database/dbi/messages.h"
#include "database/dbi/sqlcache.h"

namespace qw::dbi {

bool names_no_library(const char* library);
void free_catalog_hash(DBI_SESSION* s, shhash*& hash);

namespace {

DBI_SESSION* new_block(qwstg_context* storage, unsigned long flags)
{
    if (storage == nullptr)
        return nullptr;
    auto* s = static_cast<DBI_SESSION*>(qwstg_alc(storage, sizeof(DBI_SESSION), nullptr));
    if (s == nullptr)
        return nullptr;
    memset(s, 0, sizeof *s);
    s->storage = storage;
    s->flags = flags;
    return s;
}

/* The three DBParm values the interface reads itself. Without a text nothing is read and a
 * disconnect rolls back. */
void read_dbparm(DBI_SESSION* s, const char* dbparm)
{
    if (dbparm == nullptr)
        return;
    s->dbparm = dup(s, dbparm);
    shlist* list = parse_parm_text(s->storage, dbparm);
    DBI_PARM* commit = find_parm(list, "commitondisconnect");
    s->commit_on_disconnect = commit != nullptr ? (parm_is_yes(commit) ? 1 : 0) : 1;
    s->use_context_object = parm_is_yes(find_parm(list, "UseContextObject")) ? 1 : 0;
    if (parm_is_yes(find_parm(list, "ThreadSafe")))
        g_thread_safe = 1;
    free_parm_list(s->storage, list);
}

/* Loads and binds the kind's library: the handle, or null when the kind names none, the
 * library is missing or lacks the entry point. */
HMODULE bind_library(const char* dbms, unsigned long* flags, void** entry)
{
    char name[16];
    DBI_LibraryName(nullptr, 0, name, dbms, nullptr);
    *entry = nullptr;
    if (names_no_library(name))
        return nullptr;
    HMODULE module = DBI_LoadDBInterface(name, flags);
    if (reinterpret_cast<uintptr_t>(module) < 32)
        return nullptr;
    *entry = QWGetDBIProc(name, module);
    if (*entry == nullptr) {
        DBI_FreeDBInterface(module, flags ? *flags : 0);
        return nullptr;
    }
    return module;
}

/* Steps shared by the log-in and the dialog connect: block, DBParm values, library. Answers
 * false (with the block stored, failed) when no library could be bound. */
bool build_session(qwstg_context* storage, const char* dbms, const char* login_a, const char* login_b,
                   const char* login_c, const char* dbparm, unsigned long flags, DBI_SESSION** out)
{
    DBI_SESSION* s = new_block(storage, flags);
    *out = s;
    if (s == nullptr)
        return false;
    read_dbparm(s, dbparm);
    s->dq_literals = 0;
    copy_text(s->dbms, sizeof s->dbms, dbms ? dbms : "");
    void* entry = nullptr;
    HMODULE module = bind_library(s->dbms, &s->flags, &entry);
    if (module == nullptr) {
        fail(s, DBI_MSG_NOT_SUPPORTED, dbms ? dbms : "");
        if (txn_server_hosts() && s->use_context_object == 0 && txn_server_bound(s))
            txn_disable_commit();
        return false;
    }
    s->module = module;
    s->entry = entry;
    s->login_c = dup(s, login_c);
    s->login_b = dup(s, login_b);
    s->login_a = dup(s, login_a);
    return true;
}

void replace_connect_texts(DBI_SESSION* s, const char* a, const char* b, const char* c, const char* d)
{
    if (a) set_text(s, s->connect_a, a);
    if (b) set_text(s, s->connect_b, b);
    if (c) set_text(s, s->connect_c, c);
    if (d) set_text(s, s->connect_d, d);
}

/* A copy of the session for a cursor that shares its connection, with a reference of its own
 * to the driver library. The clone keeps none of the session's block-owned allocations. */
DBI_SESSION* clone_session(DBI_SESSION* s)
{
    auto* c = static_cast<DBI_SESSION*>(qwstg_alc(s->storage, sizeof(DBI_SESSION), nullptr));
    if (c == nullptr)
        return nullptr;
    memcpy(c, s, sizeof *c);
    c->cache_file = nullptr;
    c->columns = nullptr;
    c->format_hash = c->valid_hash = c->editstyle_hash = nullptr;
    c->select_buffer = nullptr;
    c->return_data = nullptr;
    c->sql_cache = nullptr;
    c->work2 = nullptr;
    c->work = nullptr;
    c->reserved_624 = 0;
    c->blob_session = nullptr;
    c->connect_a = dup(s, s->connect_a);
    c->connect_b = dup(s, s->connect_b);
    c->connect_c = dup(s, s->connect_c);
    c->connect_d = dup(s, s->connect_d);
    c->login_a = dup(s, s->login_a);
    c->login_b = dup(s, s->login_b);
    c->login_c = dup(s, s->login_c);
    c->dbparm = dup(s, s->dbparm);
    c->data_source = dup(s, s->data_source);
    c->extra_text = dup(s, s->extra_text ? s->extra_text : "");
    char name[16];
    DBI_LibraryName(nullptr, 0, name, s->dbms, nullptr);
    HMODULE module = names_no_library(name) ? nullptr : DBI_LoadDBInterface(name, &c->flags);
    c->module = module;
    c->storage = s->storage;
    c->entry = s->entry;
    c->native_handle = s->native_handle;
    c->owner_session = s->owner_session;
    c->parent = s;
    if (reinterpret_cast<uintptr_t>(module) < 32) {
        c->module = nullptr;
        c->entry = nullptr;
        DBI_TerminateSQL(c);
        return nullptr;
    }
    return c;
}

DBI_SESSION* fresh_login(DBI_SESSION* s)
{
    DBI_SESSION* c = nullptr;
    DBI_LogIn(s->storage, s->dbms, s->login_a, s->login_b, s->login_c, s->dbparm, s->flags, &c);
    return c;
}

/* A cursor's own session, after the request that asks whether the driver shares the parent's
 * connection: a clone attached to the parent when its answer says so, else a fresh log-in with
 * the parent's texts. Null when neither can be made. */
DBI_SESSION* cursor_session(DBI_SESSION* session)
{
    if (session->answer == 0)
        return fresh_login(session);
    DBI_SESSION* c = clone_session(session);
    if (c == nullptr)
        return nullptr;
    c->arg_ptr = reinterpret_cast<uintptr_t>(session);
    call(c, DBIREQ_CURSOR_ATTACH);
    return c;
}

/* Sends 296 with the answer preset to 0 and answers the driver's answer. */
uintptr_t ask_server_transactions(DBI_SESSION* s)
{
    s->answer = 0;
    call(s, DBIREQ_SERVER_TRANSACTIONS);
    return s->answer;
}

/* Commit and rollback under a hosting server: true when the request was settled here. */
bool settle_by_server(DBI_SESSION* s, bool commit)
{
    if (!txn_server_hosts())
        return false;
    if (ask_server_transactions(s) != 1 || !txn_server_bound(s))
        return false;
    if (s->use_context_object != 0) {
        fail(s, DBI_MSG_TXN_COMMIT);
        return true;
    }
    if (commit)
        txn_set_complete();
    else
        txn_set_abort();
    s->server_controlled = 1;
    s->status = 0;
    s->return_code = 0;
    s->message[0] = 0;
    return true;
}

} // namespace

} // namespace qw::dbi

using namespace qw::dbi;

long QWAPI DBI_LogIn(qwstg_context* storage, const char* dbms, const char* login_a, const char* login_b,
                     const char* login_c, const char* dbparm, unsigned long flags, DBI_SESSION** session)
{
    DBI_SESSION* s = nullptr;
    const bool bound_library = build_session(storage, dbms, login_a, login_b, login_c, dbparm, flags, &s);
    if (session != nullptr)
        *session = s;
    if (!bound_library)
        return 0;
    const bool server_bound = txn_server_bound(s);
    bool commit_disabled = false;
    if (txn_server_hosts()) {
        uintptr_t takes_part = ask_server_transactions(s);
        if (takes_part != 0 && s->use_context_object == 1 && server_bound) {
            s->server_controlled = 1;
        } else if (takes_part == 0 && server_bound) {
            if (s->use_context_object == 0)
                txn_disable_commit();
            fail(s, DBI_MSG_TXN_UNSUPPORTED);
            return 0;
        } else if (s->use_context_object == 0 && server_bound) {
            txn_disable_commit();
            commit_disabled = true;
        }
    }
    call(s, DBIREQ_LOGIN);
    if (!is_error(s)) {
        if (commit_disabled)
            txn_enable_commit();
        qw::dbi::cache_start(s);
    }
    return 0;
}

long QWAPI DBI_Connect(DBI_SESSION* session, const char* connect_a, const char* connect_b, const char* connect_c,
                       const char* connect_d)
{
    if (session == nullptr)
        return 0;
    replace_connect_texts(session, connect_a, connect_b, connect_c, connect_d);
    call(session, DBIREQ_CONNECT);
    if (!is_error(session))
        qw::dbi::cache_start(session);
    return 0;
}

long QWAPI DBI_Disconnect(DBI_SESSION* session)
{
    if (session == nullptr)
        return 0;
    qw::dbi::cache_end(session);
    delete_table_cache(session);
    call(session, DBIREQ_DISCONNECT);
    DBI_TerminateSQL(session);
    return 0;
}

long QWAPI DBI_TerminateSQL(DBI_SESSION* s)
{
    if (s == nullptr)
        return 0;
    if (s->module != nullptr) {
        call(s, DBIREQ_TERMINATE);
        HMODULE self = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&DBI_TerminateSQL), &self);
        if (static_cast<HMODULE>(s->module) != self)
            DBI_FreeDBInterface(static_cast<HMODULE>(s->module), s->flags);
        s->module = nullptr;
    }
    qw::dbi::cache_end(s);
    free_text(s, s->connect_a);
    free_text(s, s->connect_b);
    free_text(s, s->connect_c);
    free_text(s, s->login_b);
    free_text(s, s->login_c);
    free_text(s, s->login_a);
    free_text(s, s->connect_d);
    free_text(s, s->dbparm);
    free_text(s, s->data_source);
    free_text(s, s->extra_text);
    free_catalog_hash(s, s->valid_hash);
    free_catalog_hash(s, s->editstyle_hash);
    free_catalog_hash(s, s->format_hash);
    if (s->work2) qwstg_fee(s->storage, s->work2);
    if (s->work) qwstg_fee(s->storage, s->work);
    qwstg_context* storage = s->storage;
    memset(s, 0, sizeof *s);
    qwstg_fee(storage, s);
    return 0;
}

long QWAPI DBI_DialogConnect(void* connect_record, unsigned long flags, DBI_SESSION** session)
{
    if (session != nullptr)
        *session = nullptr;
    if (connect_record == nullptr)
        return 0;
    auto* record = static_cast<unsigned char*>(connect_record);
    auto text_at = [record](size_t offset) {
        const char* text;
        memcpy(&text, record + offset, sizeof text);
        return text;
    };
    qwstg_context* storage;
    memcpy(&storage, record + 50, sizeof storage);
    DBI_SESSION* s = nullptr;
    const bool bound_library =
        build_session(storage, text_at(4), text_at(8), text_at(12), text_at(16), text_at(46), flags, &s);
    if (session != nullptr)
        *session = s;
    if (!bound_library)
        return 0;
    replace_connect_texts(s, text_at(20), text_at(24), text_at(28), text_at(42));
    s->prompt = (flags & DBI_FLAG_FORCE_PROMPT) ? 1 : record[54];
    s->no_catalog = record[55];
    s->arg_ptr = reinterpret_cast<uintptr_t>(connect_record);
    call(s, DBIREQ_DIALOG_CONNECT);
    if (!is_error(s)) {
        qw::dbi::cache_start(s);
        qw::dbi::cache_table_lists_start(s);
    }
    return 0;
}

long QWAPI DBI_DummyConnect(qwstg_context* storage, unsigned long flags, const char* dbms, const char*,
                            DBI_SESSION** session)
{
    if (session != nullptr)
        *session = nullptr;
    unsigned long load_flags = flags;
    void* entry = nullptr;
    HMODULE module = bind_library(dbms, &load_flags, &entry);
    if (module == nullptr)
        return 0;
    DBI_SESSION* s = new_block(storage, load_flags);
    if (s == nullptr) {
        DBI_FreeDBInterface(module, load_flags);
        return 0;
    }
    s->entry = entry;
    s->module = module;
    copy_text(s->dbms, sizeof s->dbms, dbms ? dbms : "");
    if (session != nullptr)
        *session = s;
    return 0;
}

long QWAPI DBI_GetBlobConnect(DBI_SESSION* session, DBI_SESSION** second)
{
    if (second != nullptr)
        *second = nullptr;
    if (session == nullptr)
        return 0;
    DBI_SESSION* b = fresh_login(session);
    if (b == nullptr)
        return 0;
    if (b->entry != nullptr)
        DBI_Connect(b, session->connect_a, session->connect_b, session->connect_c, session->connect_d);
    if (b->status != 0) {
        DBI_Disconnect(b);
        return 0;
    }
    if (second != nullptr)
        *second = b;
    else
        DBI_Disconnect(b);
    return 0;
}

long QWAPI DBI_CursorConnect(DBI_SESSION* session, DBI_SESSION** cursor)
{
    if (cursor != nullptr)
        *cursor = nullptr;
    if (session == nullptr)
        return 0;
    call(session, DBIREQ_CURSOR_BEGIN);
    if (is_error(session))
        return 0;
    session->answer = 0;
    call(session, DBIREQ_CURSOR_SHARES);
    DBI_SESSION* c = cursor_session(session);
    if (c == nullptr)
        return 0;
    DBI_Connect(c, session->connect_a, session->connect_b, session->connect_c, session->connect_d);
    call(c, DBIREQ_CURSOR_CONNECTED);
    if (cursor != nullptr)
        *cursor = c;
    return 0;
}

long QWAPI DBI_RFCursorConnect(DBI_SESSION* session, DBI_SESSION** cursor)
{
    if (cursor != nullptr)
        *cursor = nullptr;
    if (session == nullptr)
        return 0;
    session->answer = 0;
    call(session, DBIREQ_CAN_CURSOR_SESSION);
    if (session->answer == 0)
        return 0;
    session->answer = 0;
    call(session, DBIREQ_SHARE_CONNECTION);
    DBI_SESSION* c = cursor_session(session);
    if (c == nullptr)
        return 0;
    if (c->entry == nullptr || c->status != 0) {
        DBI_TerminateSQL(c);
        return 0;
    }
    DBI_Connect(c, session->connect_a, session->connect_b, session->connect_c, session->connect_d);
    if (cursor != nullptr)
        *cursor = c;
    return 0;
}

long QWAPI DBI_NewDBParm(DBI_SESSION* session, const char* text)
{
    if (session == nullptr)
        return 0;
    set_text(session, session->dbparm, text);
    shlist* list = parse_parm_text(session->storage, session->dbparm);
    if (list != nullptr && list->count > 0) {
        session->arg_ptr = reinterpret_cast<uintptr_t>(list);
        call(session, DBIREQ_NEW_DBPARM);
    }
    free_parm_list(session->storage, list);
    DBI_SQLCacheSetSelectCacheSize(session);
    return 0;
}

long QWAPI DBI_StartTran(DBI_SESSION* session)
{
    if (txn_server_hosts() && txn_server_bound(session))
        return 0;
    call(session, DBIREQ_START_TRAN);
    return 0;
}

long QWAPI DBI_Commit(DBI_SESSION* session)
{
    if (!settle_by_server(session, true))
        call(session, DBIREQ_COMMIT);
    return 0;
}

long QWAPI DBI_RollBack(DBI_SESSION* session)
{
    if (!settle_by_server(session, false))
        call(session, DBIREQ_ROLLBACK);
    return 0;
}
