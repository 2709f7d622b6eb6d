// The open cursors and executed procedures of a connection: their entries, bind records and
// cursor sessions, and closing them one by one or all at once.
// Relies on the database interface's cursor sessions and the connection records.
#include <string.h>

#include "database/esql/cursors.h"

namespace qw::esql {

// Manages the entries that hang on a connection record, each owning its name, its bind records and
// possibly a cursor session. An entry made by add_cursor is found by name and scope until
// close_cursor unlinks and frees it with all it owns. The list is made with the first entry and
// dropped with the last, so null means no open cursors. Bind arrays may be partly filled: null
// data or indicator buffers are skipped when freeing.
void free_binds(obthis* s, DBI_BIND* binds, long count)
{
    if (!binds)
        return;
    for (long i = 0; i < count; ++i) {
        if (binds[i].data)
            qwstg_fee(s->storage, binds[i].data);
        if (binds[i].indicator)
            qwstg_fee(s->storage, binds[i].indicator);
    }
    qwstg_fee(s->storage, binds);
}

RTDB_CURSOR* find_cursor(RTDB_CONNECTION* connection, const char* name, uint32_t scope, long kind)
{
    if (!connection || !connection->cursors || !name)
        return nullptr;
    for (shlist_node* n = connection->cursors->first; n; n = n->next) {
        auto* c = static_cast<RTDB_CURSOR*>(n->data);
        // The name is compared without regard to case, so C1 and c1 in one scope are the same
        // cursor; in different scopes they are two.
        if (c->scope == scope && (kind == 0 || c->kind == kind) && c->name && lstrcmpiA(c->name, name) == 0)
            return c;
    }
    return nullptr;
}

RTDB_CURSOR* add_cursor(obthis* s, RTDB_CONNECTION* connection, const char* name, uint32_t scope, long kind)
{
    auto* c = static_cast<RTDB_CURSOR*>(qwstg_alc(s->storage, sizeof(RTDB_CURSOR), nullptr));
    if (!c)
        return nullptr;
    memset(c, 0, sizeof *c);
    c->kind = kind;
    c->scope = scope;
    c->name = qwstg_strdup(s->storage, name ? name : "", nullptr);
    if (!connection->cursors)
        connection->cursors = shlist_new(s->storage, nullptr);
    // On failure the name and the entry are freed, so the caller has nothing to clean up.
    if (!connection->cursors || !shlist_insert(connection->cursors, c)) {
        qwstg_fee(s->storage, c->name);
        qwstg_fee(s->storage, c);
        return nullptr;
    }
    return c;
}

DBI_SESSION* cursor_session(RTDB_CONNECTION* connection, RTDB_CURSOR* cursor)
{
    return cursor && cursor->session ? cursor->session : connection->session;
}

void close_cursor(obthis* s, RTDB_CONNECTION* connection, RTDB_CURSOR* cursor)
{
    if (connection->cursors)
        for (shlist_node* n = connection->cursors->first; n; n = n->next)
            if (n->data == cursor) {
                shlist_set_current(connection->cursors, n);
                shlist_remove(connection->cursors);
                break;
            }
    // A cursor session is cancelled and disconnected, but a shared connection session is only
    // cancelled, as the connection goes on using it.
    if (cursor->session) {
        DBI_Cancel(cursor->session);
        DBI_Disconnect(cursor->session);
    } else {
        DBI_Cancel(connection->session);
    }
    free_binds(s, cursor->binds, cursor->bind_count);
    if (cursor->name)
        qwstg_fee(s->storage, cursor->name);
    qwstg_fee(s->storage, cursor);
    if (connection->cursors && shlist_get_count(connection->cursors) == 0) {
        shlist_delete(connection->cursors);
        connection->cursors = nullptr;
    }
}

void close_all_cursors(obthis* s, RTDB_CONNECTION* connection)
{
    // Ends because close_cursor unlinks the first entry each time and sets the list to null after
    // the last, which is why the list is tested again on each turn.
    while (connection->cursors && connection->cursors->first)
        close_cursor(s, connection, static_cast<RTDB_CURSOR*>(connection->cursors->first->data));
}

}  // namespace qw::esql
