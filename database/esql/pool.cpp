// The transaction pool of a root session: driver sessions that CONNECT reuses and DISCONNECT
// gives back, bounded by a semaphore whose count is the pool's maximum, shared by the root
// session's children under the root lock. Log-ins and disconnects run outside the lock.
// Relies on the database interface's sessions, the root lock and Win32 semaphores.
#include <string.h>

#include <vector>

#include "database/esql/internal.h"

namespace qw::esql {

namespace {

// Keeps driver sessions open between a DISCONNECT and the next CONNECT with the same log-in
// values. rtdb_set_trans_pool puts a Pool in the root session's slot; pool_connect answers an idle
// session or logs in a new one, whose entry waits in logging_in until pool_connected moves it to
// entries or drops it. pool_return makes an entry idle again or disconnects it as surplus, and
// pool_shutdown ends the pool. The entry lists change only under the root lock.
constexpr char kEntryContextName[] = "otdbwork: Transaction connection";

// One pooled driver session with its own storage context and the log-in values it was made with.
struct Entry {
    // Stays null while the log-in runs; an entry that reaches the pool's entries list has it set.
    DBI_SESSION* session = nullptr;
    qwstg_context* storage = nullptr;
    long in_use = 0;
    std::string values[9];  // in the order of pool_connect's values
};

// dbms (index 1) matches ignoring case; every other value byte for byte, a null counting as
// empty, so a pooled session is never handed to other credentials.
bool matches(const Entry& e, const char* const values[9])
{
    for (int i = 0; i < 9; ++i) {
        const char* v = values[i] ? values[i] : "";
        if (i == 1 ? lstrcmpiA(e.values[i].c_str(), v) != 0 : e.values[i] != v)
            return false;
    }
    return true;
}

// Holds the root lock for a scope, so early returns and exceptions leave the critical section too.
class Lock {
public:
    explicit Lock(obthis* s) : s_(s) { ob_enter_critical_section(s_); }
    ~Lock() { ob_leave_critical_section(s_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    obthis* s_;
};

}  // namespace

struct Pool {
    long maximum = 0;
    // How many entries pool_return lets stay; above this number the returned session is
    // disconnected.
    long minimum = 0;
    DWORD wait_ms = 0;
    HANDLE semaphore = nullptr;
    std::vector<Entry*> entries;
    std::vector<Entry*> logging_in;  // entries whose log-in runs outside the lock
};

namespace {

// The slot has three states: null for no pool yet, -1 after pool_shutdown, otherwise a Pool. The
// first two both answer null.
Pool* valid(void* slot)
{
    return slot && slot != reinterpret_cast<void*>(-1) ? static_cast<Pool*>(slot) : nullptr;
}

// The caller must hold the lock until it has marked the entry in use, or two sessions could pick
// the same one.
Entry* find_idle(Pool* pool, const char* const values[9])
{
    for (Entry* e : pool->entries)
        if (!e->in_use && e->session && matches(*e, values))
            return e;
    return nullptr;
}

DBI_SESSION* reuse(Entry* e)
{
    ask(e->session, DBIREQ_POOL_REUSE);
    // Clears what the previous user or the question above left, so the new user starts without an
    // old error.
    e->session->status = 0;
    e->session->return_code = 0;
    e->in_use = 1;
    return e->session;
}

// Ends the storage the log-in was made in, so a live session has to be disconnected before this
// call.
void end_entry(Entry* e)
{
    if (e->storage)
        qwstg_end(e->storage);
    delete e;
}

// A pool that a new one replaces: its idle sessions are disconnected; the record goes with them
// unless a session of it is still in use (its DISCONNECT then finds no pool entry and
// disconnects it).
void retire(Pool* pool)
{
    std::vector<Entry*> in_use;
    for (Entry* e : pool->entries) {
        if (e->in_use) {
            in_use.push_back(e);
            continue;
        }
        if (e->session)
            DBI_Disconnect(e->session);
        end_entry(e);
    }
    pool->entries = std::move(in_use);
    if (pool->entries.empty() && pool->logging_in.empty()) {
        if (pool->semaphore)
            CloseHandle(pool->semaphore);
        delete pool;
    }
}

}  // namespace

// The slot is read from the root session, which is how its children come to share one pool.
Pool* pool_of(obthis* s) { return s ? valid(ob_root_session(s)->transaction_pool) : nullptr; }

DBI_SESSION* failure_session(obthis* s)
{
    auto* block = static_cast<DBI_SESSION*>(qwstg_alc(s->storage, sizeof(DBI_SESSION), nullptr));
    if (!block)
        return nullptr;
    memset(block, 0, sizeof *block);
    block->status = DBI_STATUS_INTERFACE;
    block->return_code = DBI_RC_ERROR;
    block->storage = s->storage;
    return block;
}

DBI_SESSION* pool_connect(obthis* s, Pool* pool, const char* const values[9], unsigned long flags, bool* fresh,
                          bool* exhausted)
{
    *fresh = false;
    *exhausted = false;
    {
        // First look, without waiting: a matching idle session is taken at once.
        Lock lock(s);
        if (Entry* e = find_idle(pool, values))
            return reuse(e);
    }
    // The wait runs outside the lock, because pool_return needs that lock before it can release
    // the semaphore. With wait_ms 0 the semaphore is tested once.
    if (WaitForSingleObject(pool->semaphore, pool->wait_ms) != WAIT_OBJECT_0) {
        *exhausted = true;
        return failure_session(s);
    }
    Entry* entry = nullptr;
    {
        // The lists may have changed during the wait, so the search for a match is repeated before
        // a new log-in is made.
        Lock lock(s);
        if (Entry* e = find_idle(pool, values))
            return reuse(e);
        // Log-ins in progress count as well, since they run outside the lock. With a maximum of 5,
        // four entries and one log-in leave no room, so an idle entry has to go.
        if (static_cast<long>(pool->entries.size() + pool->logging_in.size()) >= pool->maximum) {
            Entry* idle = nullptr;
            for (Entry* e : pool->entries)
                if (!e->in_use) {
                    idle = e;
                    break;
                }
            if (!idle) {
                ReleaseSemaphore(pool->semaphore, 1, nullptr);
                *exhausted = true;
                return failure_session(s);
            }
            // This idle session was made with other log-in values, as a match would have been
            // found above; it gives up its place to the new one.
            std::erase(pool->entries, idle);
            DBI_Disconnect(idle->session);
            end_entry(idle);
        }
        entry = new Entry();
        entry->storage = qwstg_begin(0);
        if (entry->storage)
            entry->storage->name = kEntryContextName;
        for (int i = 0; i < 9; ++i)
            entry->values[i] = values[i] ? values[i] : "";
        // Reserves the place before the lock is let go, so other sessions include it in their
        // count.
        pool->logging_in.push_back(entry);
    }
    DBI_SESSION* session = nullptr;
    // Without a storage context the log-in is skipped; session then stays null and takes the same
    // way out as a failed log-in.
    if (entry->storage)
        DBI_LogIn(entry->storage, values[1], values[7], values[5], values[6], values[2], flags, &session);
    if (!session) {
        Lock lock(s);
        std::erase(pool->logging_in, entry);
        ReleaseSemaphore(pool->semaphore, 1, nullptr);
        end_entry(entry);
        *exhausted = true;
        return failure_session(s);
    }
    // The entry remains in logging_in, so the caller must report the outcome through
    // pool_connected to settle its place.
    entry->session = session;
    *fresh = true;
    return session;
}

// Finds the entry by its session pointer; a session that is not logging in through this pool
// changes nothing. The return after the erase matters, because the loop cannot go on over the
// changed vector.
void pool_connected(obthis* s, Pool* pool, DBI_SESSION* session, bool ok)
{
    Lock lock(s);
    for (Entry* e : pool->logging_in) {
        if (e->session != session)
            continue;
        std::erase(pool->logging_in, e);
        if (ok) {
            e->in_use = 1;
            pool->entries.push_back(e);
        } else {
            ReleaseSemaphore(pool->semaphore, 1, nullptr);
            end_entry(e);
        }
        return;
    }
}

bool pool_holds(obthis* s, Pool* pool, DBI_SESSION* session)
{
    Lock lock(s);
    for (Entry* e : pool->entries)
        if (e->session == session)
            return true;
    return false;
}

bool pool_return(obthis* s, Pool* pool, DBI_SESSION* session)
{
    Entry* surplus = nullptr;
    {
        Lock lock(s);
        Entry* found = nullptr;
        for (Entry* e : pool->entries)
            if (e->in_use && e->session == session)
                found = e;
        if (!found)
            return false;
        // The driver is told and the status cleared before in_use drops, all under the lock, so
        // nobody can take a session that is only half returned.
        ask(session, DBIREQ_POOL_RETURN);
        session->status = 0;
        found->in_use = 0;
        ReleaseSemaphore(pool->semaphore, 1, nullptr);
        // With a minimum of 2 and three entries, the returned one is surplus; with two it stays
        // idle for reuse.
        if (static_cast<long>(pool->entries.size()) > pool->minimum) {
            std::erase(pool->entries, found);
            surplus = found;
        }
    }
    // The entry is already out of the list and cannot be found by others, so the slow disconnect
    // can run without the lock.
    if (surplus) {
        DBI_Disconnect(surplus->session);
        end_entry(surplus);
    }
    return true;
}

bool pool_full(obthis* s)
{
    Pool* pool = pool_of(s);
    if (!pool)
        return false;
    Lock lock(s);
    // Idle entries count as well as those in use; log-ins still running do not.
    return static_cast<long>(pool->entries.size()) >= pool->maximum;
}

void pool_shutdown(obthis* s)
{
    obthis* root = ob_root_session(s);
    Pool* pool = valid(root->transaction_pool);
    if (!pool)
        return;
    {
        Lock lock(s);
        for (Entry* e : pool->entries) {
            ReleaseSemaphore(pool->semaphore, 1, nullptr);
            if (e->session)
                DBI_Disconnect(e->session);
            end_entry(e);
        }
        pool->entries.clear();
        if (pool->semaphore)
            CloseHandle(pool->semaphore);
        // From here on pool_of answers null for the root session and its children.
        root->transaction_pool = reinterpret_cast<void*>(-1);
    }
    delete pool;
}

}  // namespace qw::esql

using namespace qw::esql;

QW_EXTERN_C_BEGIN

long QWAPI rtdb_set_trans_pool(obthis* s, unsigned long argument_count)
{
    if (!s)
        return 0;
    long answer = -1;
    try {
        if (argument_count == 3) {
            int null_min = 0, null_max = 0, null_wait = 0;
            const long minimum = ot_get_intarg(s, &null_min);
            const long maximum = ot_get_intarg(s, &null_max);
            const long wait = ot_get_intarg(s, &null_wait);
            // A pool is accepted only from a session without a root of its own, with no
            // connections yet, no null argument and 1 <= minimum <= maximum. Otherwise the answer
            // stays -1 and an existing pool is untouched.
            if (!null_min && !null_max && !null_wait && !s->connections && minimum > 0 && maximum >= minimum &&
                !s->root) {
                auto* pool = new Pool();
                pool->minimum = minimum;
                pool->maximum = maximum;
                // The wait is given in seconds, so 5 becomes 5000 ms; zero or a negative number
                // means no waiting.
                pool->wait_ms = static_cast<DWORD>(wait > 0 ? wait * 1000 : 0);
                // The count starts at the maximum, as no place is taken yet.
                pool->semaphore = CreateSemaphoreA(nullptr, maximum, maximum, nullptr);
                if (pool->semaphore) {
                    ob_enter_critical_section(s);
                    // The new pool goes into the slot before the old one is retired, all under one
                    // lock, so other sessions never see a retired pool there.
                    Pool* previous = valid(s->transaction_pool);
                    s->transaction_pool = pool;
                    if (previous)
                        retire(previous);
                    ob_leave_critical_section(s);
                    answer = 1;
                } else {
                    delete pool;
                }
            }
        }
    } catch (...) {
        answer = -1;
    }
    // The answer is returned as a 16-bit integer held in the node itself, so -1 is stored as
    // 0xFFFF.
    OT_DATA_NODE result = {static_cast<unsigned long>(answer) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT};
    ot_set_return_val(s, &result);
    return 1;
}

QW_EXTERN_C_END
