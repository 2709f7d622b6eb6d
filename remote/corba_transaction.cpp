// The CORBACurrent class: a script demarcates distributed transactions of the application server
// through the object transaction service's Current, found by the initial-reference name
// "TransactionCurrent" on an ORB built for the look-up; begin, commit, rollback, status, time-out,
// suspend and resume are requests on the current's reference. No routine raises a script error:
// every exception becomes a result code.
// Relies on the ORB client library through the entry table (remote/corba.h), the
// transaction-server bridge for the hosting kind, the connection object's native object, and the
// built-in frame.
#include <windows.h>

#include <string.h>

#include <mutex>
#include <set>
#include <string>

#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "objects/instances/local/local.h"
#include "ole/ole.h"
#include "remote/corba.h"
#include "remote/dqw.h"
#include "remote/remote.h"

using namespace qw::builtins;
using namespace qw::remote;

namespace {

constexpr unsigned long kStatusField = 1, kCurrentField = 2;
constexpr char kCurrentName[] = "TransactionCurrent";
constexpr char kCurrentId[] = "IDL:omg.org/CosTransactions/Current:1.0";
constexpr char kNoTransaction[] = "IDL:omg.org/CosTransactions/NoTransaction:1.0";
constexpr char kHeuristicMixed[] = "IDL:omg.org/CosTransactions/HeuristicMixed:1.0";
constexpr char kHeuristicHazard[] = "IDL:omg.org/CosTransactions/HeuristicHazard:1.0";
constexpr char kInvalidControl[] = "IDL:omg.org/CosTransactions/InvalidControl:1.0";
constexpr char kNameServiceOption[] = "-ORBNameServiceURL ";
constexpr char kIiop[] = "iiop://";
constexpr size_t kIiopLength = sizeof kIiop - 1;
constexpr size_t kTextRoom = 512;
constexpr long kHostAppServer = 1;
constexpr unsigned long kLastStatus = 6;  // StatusNoTransaction; later values are unknown here
// The connection classes of the client interface (connectobject, connection).
constexpr unsigned short kConnectObjectClass = 0x4000 + (16571 - 16384);
constexpr unsigned short kConnectionClass = 0x4000 + (16573 - 16384);

// A user exception of the transaction service, by repository id.
struct TransactionException {
    std::string id;
};

// Cells of this process that hold a reference: the current's, and each suspended Control's. A
// handle is accepted only when it names one of them.
std::mutex g_cells_lock;
std::set<ZorObjectRef**> g_cells;

ZorObjectRef** new_cell(ZorObjectRef* reference)
{
    auto** cell = static_cast<ZorObjectRef**>(QwHeap_malloc(sizeof(ZorObjectRef*)));
    if (!cell)
        return nullptr;
    *cell = reference;
    std::lock_guard<std::mutex> hold(g_cells_lock);
    g_cells.insert(cell);
    return cell;
}

bool live_cell(ZorObjectRef** cell)
{
    std::lock_guard<std::mutex> hold(g_cells_lock);
    return cell && g_cells.count(cell) && *cell;
}

// Deletes the cell's reference (which may raise) and then frees the cell.
void release_cell(ZorObjectRef** cell)
{
    orb_entries()->delete_ZorObjectRef(*cell);
    *cell = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_cells_lock);
        g_cells.erase(cell);
    }
    QwHeap_free(cell);
}

OB_RTINST* current_instance(obthis* s) { return current_object(s); }

ZorObjectRef** current_cell(obthis* s, OB_RTINST* instance)
{
    OT_DATA_NODE* field = instance ? ob_get_field_data(s, instance, kCurrentField) : nullptr;
    auto** cell = field ? reinterpret_cast<ZorObjectRef**>(field->data) : nullptr;
    return live_cell(cell) ? cell : nullptr;
}

void set_current_field(obthis* s, OB_RTINST* instance, ZorObjectRef** cell)
{
    if (OT_DATA_NODE* field = instance ? ob_get_field_data(s, instance, kCurrentField) : nullptr)
        *field = OT_DATA_NODE{reinterpret_cast<unsigned long>(cell), static_cast<unsigned short>(OT_FLAGS_INLINE32),
                              OT_TYPE_ULONG};
}

std::string take_string(ZorStream* s)
{
    char* text = nullptr;
    unsigned long length = 0;
    s->ops->read_string(s, &text, &length);
    std::string copy = text ? text : "";
    if (text)
        orb_entries()->ZorMemory__free(text, 1);
    return copy;
}

// One request on the current: write the arguments, invoke, read the result, turn a user exception
// into a TransactionException; the stream is finished on every path and its status raised.
template <class Write, class Read>
void request(ZorObjectRef* target, const char* operation, Write write, Read read)
{
    ZorStream* s = open_call(target, operation);
    try {
        write(s);
        s->ops->invoke(s);
        if (s->status == 0)
            read(s);
        if (s->status == ZOR_USER_EXCEPTION) {
            s->status = 0;
            TransactionException e{take_string(s)};
            s->ops->finish(s);
            throw e;
        }
    } catch (TransactionException&) {
        throw;
    } catch (...) {
        s->ops->finish(s);
        throw;
    }
    finish_call(s);
}

void nothing(ZorStream*) {}

// Whether the object is a script connection object of the client interface.
bool is_connection(obthis* s, OB_RTINST* object)
{
    for (const OB_RUNTIME_CLASS* c = object ? ob_get_rtinst_class_ref(object) : nullptr; c; c = c->ancestor)
        if (c->group == s->system_group && (c->class_id == kConnectObjectClass || c->class_id == kConnectionClass))
            return true;
    return false;
}

// The ORB option of a connection's location ("" with *code set when there is none).
std::string option_of_connection(obthis* s, OB_RTINST* connection, long* code)
{
    DQW_CONNECTION_IFACE* native = dqw_native_of(s, connection);
    long state = 0;
    if (!native || native->IsConnected(&state) < 0) {
        *code = -1;
        return {};
    }
    if (state != 1) {
        *code = -2;
        return {};
    }
    const char* location = nullptr;
    native->GetProperty("__Location", &location);
    if (!location || !*location) {
        *code = -1;
        return {};
    }
    std::string url = _strnicmp(location, kIiop, kIiopLength) == 0 ? location : std::string(kIiop) + location;
    if (url.size() >= kTextRoom)
        url.resize(kTextRoom - 1);
    return std::string(kNameServiceOption) + url;
}

// The current found on a new ORB with the option (none when empty): the narrowed reference, or
// null with the code -3 (no ORB), -4 (no current) or -5 (not a current).
ZorObjectRef* find_current(const std::string& option, long* code)
{
    std::string copy = option;
    char* argv[2] = {copy.empty() ? nullptr : &copy[0], nullptr};
    int argc = copy.empty() ? 0 : 1;
    OrbHolder* orb = nullptr;
    try {
        long status = 0;
        orb = OrbHolder::Make(&status, &argc, argv);
    } catch (...) {
        *code = -3;
        return nullptr;
    }
    ZorObjectRef* narrowed = nullptr;
    ObjectHolder* found = nullptr;
    try {
        ZOR_ORB_TABLE* t = orb_entries();
        long status = 0;
        found = ObjectHolder::Make(t->ZorORB_string_to_object(&status, orb->orb, kCurrentName));
        if (status != 0 || !found->reference) {
            *code = -4;
        } else {
            narrowed = t->ZorObjectRef_narrow(&status, found->reference, kCurrentId);
            if (status != 0 && narrowed) {
                t->delete_ZorObjectRef(narrowed);
                narrowed = nullptr;
            }
            *code = narrowed ? 0 : -5;
        }
    } catch (...) {
        *code = found ? -5 : -4;
        narrowed = nullptr;
    }
    try {
        if (found)
            found->Release();
        orb->Release();
    } catch (...) {
    }
    return narrowed;
}

}  // namespace

extern "C" {

long QWAPI fnCORBACurrentCreate(obthis* s, unsigned long argc)
{
    for (unsigned long i = 0; i < argc; ++i)
        ot_get_next_evaled_arg(s);
    if (OB_RTINST* instance = current_instance(s)) {
        if (OT_DATA_NODE* field = ob_get_field_data(s, instance, kStatusField))
            *field = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_INLINE16), OT_TYPE_INT};
        set_current_field(s, instance, nullptr);
    }
    return ot_no_return_val(s), 1;
}

long QWAPI fnCORBACurrentDestroy(obthis* s, unsigned long)
{
    OB_RTINST* instance = current_instance(s);
    if (ZorObjectRef** cell = current_cell(s, instance)) {
        try {
            release_cell(cell);
        } catch (...) {
            // The cell is kept when its reference cannot be released.
        }
    }
    return ot_no_return_val(s), 1;
}

long QWAPI fnCORBACurrentInit(obthis* s, unsigned long argc)
{
    OB_RTINST* instance = current_instance(s);
    if (ZorObjectRef** cell = current_cell(s, instance)) {
        try {
            release_cell(cell);
        } catch (...) {
        }
        set_current_field(s, instance, nullptr);
    }
    long code = -1;
    std::string option;
    bool build = false;
    if (argc == 0) {
        if (QWROI_TxnServerWhich() == kHostAppServer)
            build = true;
        else
            code = -2;
    } else if (argc == 1) {
        NodeArg argument(s);
        if (argument.null() || !argument.node()) {
            return_int(s, -1, false);
            return 0;
        }
        if (argument.type() == OT_TYPE_STRING) {
            std::string url = argument.text();
            if (url.size() >= kTextRoom)
                url.resize(kTextRoom - 1);
            option = kNameServiceOption + url;
            build = true;
        } else if (ot_type_is_class(argument.type()) &&
                   is_connection(s, static_cast<OB_RTINST*>(ot_node_ptr(argument.node())))) {
            option = option_of_connection(s, static_cast<OB_RTINST*>(ot_node_ptr(argument.node())), &code);
            build = !option.empty();
        } else {
            return_int(s, -1, false);
            return 0;
        }
    } else {
        return_int(s, -1, false);
        return 0;
    }
    ZorObjectRef** made = nullptr;
    if (build) {
        ZorObjectRef* current = find_current(option, &code);
        if (current) {
            made = new_cell(current);
            if (!made) {
                try {
                    orb_entries()->delete_ZorObjectRef(current);
                } catch (...) {
                }
                code = -3;
            }
        }
    }
    set_current_field(s, instance, made);
    return return_int(s, code, false);
}

long QWAPI fnCORBACurrentBeginTransaction(obthis* s, unsigned long)
{
    ZorObjectRef** cell = current_cell(s, current_instance(s));
    bool done = false;
    try {
        if (cell) {
            request(*cell, "begin", nothing, nothing);
            done = true;
        }
    } catch (...) {
    }
    return return_bool(s, done, false);
}

long QWAPI fnCORBACurrentCommitTransaction(obthis* s, unsigned long argc)
{
    int null = 0;
    const long report = argc == 1 ? ot_get_intarg(s, &null) : 0;
    ZorObjectRef** cell = current_cell(s, current_instance(s));
    long code = -1;
    try {
        if (cell && argc == 1) {
            request(*cell, "commit", [&](ZorStream* st) { st->ops->write_boolean(st, report ? 1 : 0); }, nothing);
            code = 0;
        }
    } catch (TransactionException& e) {
        code = e.id == kNoTransaction ? -2 : e.id == kHeuristicMixed ? -5 : e.id == kHeuristicHazard ? -6 : -1;
    } catch (...) {
    }
    return return_int(s, code, false);
}

// Rollback and rollback-only: 0 done, -2 without a transaction, -1 otherwise.
static long simple_vote(obthis* s, const char* operation)
{
    ZorObjectRef** cell = current_cell(s, current_instance(s));
    long code = -1;
    try {
        if (cell) {
            request(*cell, operation, nothing, nothing);
            code = 0;
        }
    } catch (TransactionException& e) {
        code = e.id == kNoTransaction ? -2 : -1;
    } catch (...) {
    }
    return return_int(s, code, false);
}

long QWAPI fnCORBACurrentRollbackTransaction(obthis* s, unsigned long) { return simple_vote(s, "rollback"); }
long QWAPI fnCORBACurrentRollbackOnly(obthis* s, unsigned long) { return simple_vote(s, "rollback_only"); }

long QWAPI fnCORBACurrentGetStatus(obthis* s, unsigned long)
{
    ZorObjectRef** cell = current_cell(s, current_instance(s));
    long answer = -1;
    try {
        unsigned long status = kLastStatus + 1;
        if (cell) {
            request(*cell, "get_status", nothing, [&](ZorStream* st) { status = st->ops->read_ulong(st); });
            answer = status <= kLastStatus ? static_cast<long>(status) + 1 : -1;
        }
    } catch (...) {
        answer = -1;
    }
    return return_int(s, answer, false);
}

long QWAPI fnCORBACurrentGetTransactionName(obthis* s, unsigned long)
{
    ZorObjectRef** cell = current_cell(s, current_instance(s));
    std::string name;
    try {
        if (cell)
            request(*cell, "get_transaction_name", nothing, [&](ZorStream* st) { name = take_string(st); });
    } catch (...) {
        name.clear();
    }
    return return_string(s, name.c_str(), false);
}

long QWAPI fnCORBACurrentSetTimeout(obthis* s, unsigned long argc)
{
    int null = 0;
    const unsigned long seconds = argc == 1 ? ot_get_ulongarg(s, &null) : 0;
    ZorObjectRef** cell = current_cell(s, current_instance(s));
    bool done = false;
    try {
        if (cell && argc == 1) {
            request(*cell, "set_timeout", [&](ZorStream* st) { st->ops->write_ulong(st, seconds); }, nothing);
            done = true;
        }
    } catch (...) {
    }
    return return_bool(s, done, false);
}

long QWAPI fnCORBACurrentSuspendTransaction(obthis* s, unsigned long)
{
    ZorObjectRef** cell = current_cell(s, current_instance(s));
    unsigned long handle = 0;
    try {
        ZorObjectRef* control = nullptr;
        if (cell)
            request(*cell, "suspend", nothing, [&](ZorStream* st) { control = st->ops->read_object(st); });
        if (control) {
            ZorObjectRef** kept = new_cell(control);
            if (kept)
                handle = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(kept));
            else
                orb_entries()->delete_ZorObjectRef(control);
        }
    } catch (...) {
        handle = 0;
    }
    return return_ulong(s, handle, false);
}

long QWAPI fnCORBACurrentResumeTransaction(obthis* s, unsigned long argc)
{
    int null = 0;
    const unsigned long handle = argc == 1 ? ot_get_ulongarg(s, &null) : 0;
    ZorObjectRef** cell = current_cell(s, current_instance(s));
    auto** control = reinterpret_cast<ZorObjectRef**>(static_cast<uintptr_t>(handle));
    long code = -1;
    try {
        // Only a handle that a suspension of this process gave out (and no resumption took back).
        if (cell && argc == 1 && handle && control != cell && live_cell(control)) {
            request(*cell, "resume", [&](ZorStream* st) { st->ops->write_object(st, *control); }, nothing);
            code = 0;
            release_cell(control);
        }
    } catch (TransactionException& e) {
        code = e.id == kInvalidControl ? -2 : -1;
    } catch (...) {
        code = -1;
    }
    return return_int(s, code, false);
}

}  // extern "C"
