// The built-in routines of the script connection object: each takes the native object from field
// 1 of the object it is called on and calls one operation of the connection interface, answering
// the error number, a text or nothing. In build mode (object-manager mode 1) they do nothing.
// Relies on the connect object and the connection interface of this folder, the built-in frame
// (arguments, results, the current object) and the interpreter's reference assignments.
#include <string.h>

#include "builtins/values/builtins.h"
#include "objects/instances/local/local.h"
#include "remote/dqw.h"
#include "remote/dqw_values.h"
#include "remote/remote.h"

using namespace qw::builtins;

namespace {

// The number a script gets when an operation fails without a recorded one: no native object, a
// missing reference argument, a negative result while the error record still says 0, or an
// exception caught in a routine.
constexpr long kFailedWithoutNumber = 50;
constexpr long kErrOldProxy = 20589;
constexpr unsigned long kAssignAnyObject = 0x4060;

// Routines with arguments take them before they ask this, so the argument list is used up in build
// mode too. Those that return early because of it answer 1 and set no result.
bool building(obthis* s) { return ob_get_mode(s) == OB_MODE_BUILD; }

// Null when there is no current object or its field holds no native object; each caller has to
// test for that. The pointer is borrowed: no reference is added here and the callers release none.
DQW_CONNECTION_IFACE* native(obthis* s)
{
    OB_RTINST* instance = current_object(s);
    return instance ? dqw_native_of(s, instance) : nullptr;
}

// The runtime error number of the native object's last operation (0 for none).
long last_number(obthis*, DQW_CONNECTION_IFACE* n)
{
    // Starts at 0, so a call that leaves the variable alone reads as no error.
    long number = 0;
    n->GetErrorCode(&number);
    return number;
}

// Shared by the text setters below. A null text leaves the property as it was, while an empty one
// is passed on and replaces it. The result of SetProperty is dropped, so the script sees no
// difference when the property is refused.
long set_text(obthis* s, const char* property)
{
    NodeArg text(s);
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    if (n && !text.null())
        n->SetProperty(property, text.text());
    // The comma expression first records that the routine has no result and then returns 1, the
    // same value as the build path.
    return ot_no_return_val(s), 1;
}

// Shared by the text getters. A missing native object and a property without a value both read as
// an empty string, not as null, so a script can't tell the two apart.
long get_text(obthis* s, const char* property)
{
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    const char* value = nullptr;
    if (n)
        n->GetProperty(property, &value);
    return return_string(s, value ? value : "", false);
}

// The declared class of a reference variable's target, or null.
const char* declared_class(obthis* s, OT_REFPAK* pack)
{
    // The type number has a meaning only within its group, so the class name is looked up in the
    // group that the reference pack carries.
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    if (!target || !ot_type_is_class(target->type))
        return nullptr;
    return ot_get_class_name(s, ob_get_group(s, pack->group_id), target->type);
}

// Takes exactly one argument, even when it is not a reference, so the arguments read after it keep
// their places. Null stands for a value passed without reference or a reference with no target;
// create and lookup answer 50 for it, and the list routines then fill nothing.
OT_REFPAK* reference_arg(obthis* s)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    return pack && ot_refpak_target(s, pack) ? pack : nullptr;
}

}  // namespace

extern "C" {

long QWAPI DQWCreateConnectObject(obthis* s, unsigned long argc)
{
    // Exceptions stop here because the interpreter calls these routines through a C interface; a
    // caught one ends like a routine without result.
    try {
        for (unsigned long i = 0; i < argc; ++i)
            ot_get_next_evaled_arg(s);  // the class name that the create body passes
        if (building(s))
            return 1;
        OB_RTINST* instance = current_object(s);
        OB_SESSION_OBJECT* session = ob_get_session_object(s);
        // An instance that already has a native object keeps it, so a second call neither replaces
        // nor leaks the first one. When memory is short the field stays empty, and later calls
        // take their paths for a missing object.
        if (instance && session && !dqw_native_of(s, instance)) {
            auto* object = new (std::nothrow) DQW_CONNECT_OBJECT(session, instance);
            if (object) {
                // This reference belongs to the instance's field; DQWDestroyConnectObject gives it
                // back.
                object->AddRef();
                dqw_set_native(s, instance, object);
            }
        }
        return ot_no_return_val(s), 1;
    } catch (...) {
        return ot_no_return_val(s), 1;
    }
}

long QWAPI DQWDestroyConnectObject(obthis* s, unsigned long)
{
    try {
        if (building(s))
            return 1;
        OB_RTINST* instance = current_object(s);
        if (DQW_CONNECTION_IFACE* n = instance ? dqw_native_of(s, instance) : nullptr) {
            // The field is emptied before Cleanup, so script code that runs during the disconnect
            // finds no native object, and a second destroy has nothing to do.
            dqw_set_native(s, instance, nullptr);
            // Cleanup ends a live connection while the field's reference still keeps the object
            // alive; Release comes after it.
            n->Cleanup();
            n->Release();
        }
        return ot_no_return_val(s), 1;
    } catch (...) {
        return ot_no_return_val(s), 1;
    }
}

// The names here must match those that the client connection reads: __DriverName, __Location and
// __ApplicationName in ConnectToServer, __UserId, __Password and __ConnectString in OpenSession.
// Setting one on a live connection sends nothing to the server; it counts at the next connect.
long QWAPI DQWConnectStringSet(obthis* s, unsigned long) { return set_text(s, "__ConnectString"); }
long QWAPI DQWUserIDSet(obthis* s, unsigned long) { return set_text(s, "__UserId"); }
long QWAPI DQWPasswordSet(obthis* s, unsigned long) { return set_text(s, "__Password"); }
long QWAPI DQWDriverNameSet(obthis* s, unsigned long) { return set_text(s, "__DriverName"); }
long QWAPI DQWLocationNameSet(obthis* s, unsigned long) { return set_text(s, "__Location"); }
long QWAPI DQWApplicationNameSet(obthis* s, unsigned long) { return set_text(s, "__ApplicationName"); }
long QWAPI DQWConnectStringGet(obthis* s, unsigned long) { return get_text(s, "__ConnectString"); }
long QWAPI DQWUserIDGet(obthis* s, unsigned long) { return get_text(s, "__UserId"); }
long QWAPI DQWPasswordGet(obthis* s, unsigned long) { return get_text(s, "__Password"); }
long QWAPI DQWDriverNameGet(obthis* s, unsigned long) { return get_text(s, "__DriverName"); }
long QWAPI DQWLocationNameGet(obthis* s, unsigned long) { return get_text(s, "__Location"); }
long QWAPI DQWApplicationNameGet(obthis* s, unsigned long) { return get_text(s, "__ApplicationName"); }
long QWAPI DQWOptionsGet(obthis* s, unsigned long) { return get_text(s, "__Options"); }

long QWAPI DQWOptionsSet(obthis* s, unsigned long)
{
    NodeArg text(s);
    if (building(s))
        return 1;
    // Options go through SetOptions instead of SetProperty, under the same name by which
    // DQWOptionsGet reads them back with GetProperty.
    DQW_CONNECTION_IFACE* n = native(s);
    if (n && !text.null())
        n->SetOptions("__Options", text.text());
    return ot_no_return_val(s), 1;
}

long QWAPI DQWTraceSet(obthis* s, unsigned long)
{
    NodeArg text(s);
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    if (n && !text.null())
        n->SetTraceOptions(text.text());
    return ot_no_return_val(s), 1;
}

long QWAPI DQWTraceGet(obthis* s, unsigned long)
{
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    const char* text = nullptr;
    if (n)
        n->GetTraceOptions(&text);
    return return_string(s, text ? text : "", false);
}

long QWAPI DQWDriverErrorStrGet(obthis* s, unsigned long)
{
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    const char* text = nullptr;
    if (n)
        n->GetErrorMessage(&text);
    return return_string(s, text ? text : "", false);
}

long QWAPI DQWDriverErrorCodeGet(obthis* s, unsigned long)
{
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    // Without a native object this answers 0, unlike the connect, disconnect and create routines,
    // which answer 50 in that case.
    return return_long(s, n ? last_number(s, n) : 0, false);
}

long QWAPI DQWConnectToRemote(obthis* s, unsigned long)
{
    try {
        if (building(s))
            return 1;
        DQW_CONNECTION_IFACE* n = native(s);
        if (!n)
            return return_long(s, kFailedWithoutNumber, false);
        // From here on n is not used any more, since connecting can put another native object into
        // the field; the error number is read through a fresh lookup.
        const long rc = n->ConnectToServer();
        // The field may hold the connected object now; its error record is the connect object's.
        DQW_CONNECTION_IFACE* now = native(s);
        long number = now ? last_number(s, now) : 0;
        // A negative rc with a recorded number answers that number; a negative rc with record 0
        // answers 50; otherwise the record itself is the answer, 0 for success.
        if (rc < 0 && number == 0)
            number = kFailedWithoutNumber;
        return return_long(s, number, false);
    } catch (...) {
        return return_long(s, kFailedWithoutNumber, false);
    }
}

long QWAPI DQWDisconnectRemote(obthis* s, unsigned long)
{
    try {
        if (building(s))
            return 1;
        DQW_CONNECTION_IFACE* n = native(s);
        if (!n)
            return return_long(s, kFailedWithoutNumber, false);
        n->DisconnectServer();
        return return_long(s, last_number(s, n), false);
    } catch (...) {
        return return_long(s, kFailedWithoutNumber, false);
    }
}

long QWAPI DQWCreateInstance(obthis* s, unsigned long argc)
{
    try {
        // The order of these two lines is the order of the script's arguments: the reference
        // first, then the optional class name.
        OT_REFPAK* pack = reference_arg(s);
        NodeArg name(s, argc > 1);
        if (building(s))
            return 1;
        DQW_CONNECTION_IFACE* n = native(s);
        if (!n || !pack)
            return return_long(s, kFailedWithoutNumber, false);
        const char* declared = declared_class(s, pack);
        const char* class_name = declared;
        // With one argument the variable's type is the class to create and no declared class is
        // passed. With two, for a variable of type n_base and the name "n_order", class_name is
        // "n_order" and declared is "n_base".
        if (argc > 1) {
            // A null class name gives a null result; the last argument of return_long is the null
            // flag.
            if (name.null())
                return return_long(s, kFailedWithoutNumber, true);
            class_name = name.text();
        } else {
            declared = nullptr;
        }
        OB_RTINST* instance = nullptr;
        const long rc = n->CreateInstance(class_name, declared, &instance, 0);
        long number = last_number(s, n);
        if (rc < 0 && number == 0)
            number = kFailedWithoutNumber;
        // An Error event that ignored the failure gives a non-negative rc with number 0 but no
        // instance, so the instance is tested as well and the script's variable stays as it was.
        if (rc >= 0 && number == 0 && instance) {
            ot_assign_ref_obinst(s, pack, instance, 0, kAssignAnyObject);
            // Read again, so that a number recorded during the assignment is the one the script
            // gets.
            number = last_number(s, n);
        }
        return return_long(s, number, false);
    } catch (...) {
        return return_long(s, kFailedWithoutNumber, false);
    }
}

long QWAPI DQWCreateInstanceFromProxy(obthis* s, unsigned long)
{
    try {
        OT_DATA_NODE* proxy = ot_get_next_evaled_arg(s);
        if (building(s))
            return 1;
        DQW_CONNECTION_IFACE* n = native(s);
        // The argument is judged before the native object, so a null proxy gives a null result
        // even when there is no connection.
        if (!proxy || ot_node_is_null(proxy) || !ot_node_ptr(proxy))
            return return_long(s, kFailedWithoutNumber, true);
        if (!n)
            return return_long(s, kFailedWithoutNumber, false);
        // Nothing is assigned here: on success the connection moves the references of the
        // interface object to the new remote object.
        const long rc = n->CreateInstanceFromProxy(static_cast<OB_RTINST*>(ot_node_ptr(proxy)));
        long number = last_number(s, n);
        return return_long(s, rc < 0 && number == 0 ? kFailedWithoutNumber : number, false);
    } catch (...) {
        return return_long(s, kFailedWithoutNumber, false);
    }
}

long QWAPI DQWLookup(obthis* s, unsigned long argc)
{
    try {
        OT_REFPAK* pack = reference_arg(s);
        NodeArg name(s, argc > 1);
        NodeArg home(s, argc > 2);
        if (building(s))
            return 1;
        DQW_CONNECTION_IFACE* n = native(s);
        if (!n || !pack)
            return return_long(s, kFailedWithoutNumber, false);
        const char* old = nullptr;
        n->GetProperty("EJBHome", &old);
        // The home is changed for this one lookup only. The old text is copied first, because the
        // pointer from GetProperty may not outlast the SetProperty below.
        char* kept = old ? qwstg_strdup_malloc(old) : nullptr;
        if (argc > 2)
            n->SetProperty("EJBHome", home.null() ? "" : home.text());
        long number = 0;
        // The last argument given decides: with three it is the home, with two the name, with one
        // there is nothing to test. If it is null the lookup is skipped and the script gets a null
        // result.
        const bool last_null = argc > 2 ? home.null() : argc > 1 ? name.null() : false;
        if (!last_null) {
            OB_RTINST* instance = nullptr;
            // With only the reference given, the name is passed as null and the variable's
            // declared class is what the lookup has to go by.
            const long rc = n->Lookup(argc > 1 ? name.text() : nullptr, declared_class(s, pack), &instance, 0);
            number = last_number(s, n);
            if (rc < 0 && number == 0)
                number = kFailedWithoutNumber;
            if (rc >= 0 && number == 0 && instance) {
                ot_assign_ref_obinst(s, pack, instance, 0, kAssignAnyObject);
                number = last_number(s, n);
            }
        }
        // Puts the earlier home back after the lookup, whether it succeeded or returned an error.
        // A home that had no value before is set to an empty text.
        n->SetProperty("EJBHome", kept ? kept : "");
        QwHeap_free(kept);
        return return_long(s, number, last_null);
    } catch (...) {
        return return_long(s, kFailedWithoutNumber, false);
    }
}

// The administration routines: through the client connection's administration operations.
long QWAPI DQWRemoteServerStopUserConnection(obthis* s, unsigned long)
{
    NodeArg name(s);
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    void* admin = nullptr;
    // ClientConnection answers this query; a native object without the administration interface
    // gives 50. The query adds no reference there, so nothing is released afterwards.
    if (!n || n->QueryInterface(&IID_DQW_SERVER_ADMIN, &admin) != 0 || !admin)
        return return_long(s, kFailedWithoutNumber, false);
    // The returned code is not needed: the operation leaves its failure in the error record, which
    // the next line reads.
    static_cast<DQW_SERVER_ADMIN*>(admin)->StopUserConnection(name.text());
    return return_long(s, last_number(s, n), false);
}

long QWAPI DQWRemoteServerStopListen(obthis* s, unsigned long)
{
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    void* admin = nullptr;
    if (!n || n->QueryInterface(&IID_DQW_SERVER_ADMIN, &admin) != 0 || !admin)
        return return_long(s, kFailedWithoutNumber, false);
    static_cast<DQW_SERVER_ADMIN*>(admin)->StopListen();
    return return_long(s, last_number(s, n), false);
}

// A record's value into a field of a row structure: only into a field of that kind (or any).
static void put_field(obthis* s, OB_RTINST* row, unsigned long index, OT_DATA_NODE value)
{
    const OT_DATA_NODE* field = ob_checked_field_data(row, index);
    // A field of another type is skipped without an error, so a script structure that differs from
    // the expected one is filled only where the types agree.
    if (field && !ot_node_is_array(field) && (field->type == value.type || field->type == OT_TYPE_ANY))
        ob_set_field(s, row, index, &value);
}

static OT_DATA_NODE text_node(const char* text)
{
    // The node points at the text itself and no copy is made here, so the text must live until the
    // field has been set. A null text becomes an empty string.
    return {reinterpret_cast<unsigned long>(text ? text : ""), OT_FLAGS_APART, OT_TYPE_STRING};
}

// The records into the structures of the script's array, element 1 first: computer, user,
// connection name, connect time, last call time, call count, busy, user id, connect string.
static void fill_rows(obthis* s, OT_REFPAK* pack, std::vector<DQW_CONNECTION_INFO>& list)
{
    OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
    auto* array = target && ot_node_is_array(target) ? static_cast<OB_NARRAY*>(ot_node_ptr(target)) : nullptr;
    if (!array)
        return;
    for (size_t i = 0; i < list.size(); ++i) {
        OT_DATA_NODE* item = ot_array_index(s, array, static_cast<unsigned long>(i));
        if (!item || !ot_type_is_class(item->type))
            break;  // a static array that is full, or no structures
        if (ot_node_is_null(item) || !item->data) {
            // An element not made yet: a structure of the array's item type.
            const unsigned long handle = (static_cast<unsigned long>(item->type) << 16) | ob_narray_group_id(array);
            // The handle holds the type in its upper 16 bits and the group in the lower: type
            // 0x8001 in group 3 gives 0x80010003.
            OB_RTINST* made = qw::remote::create_instance(s, handle);
            if (!made)
                break;
            ot_assign_lvalue_obinst(s, item, made, 0);
        }
        auto* row = static_cast<OB_RTINST*>(ot_node_ptr(item));
        if (!row)
            break;
        DQW_CONNECTION_INFO& info = list[i];
        // Offsets count from the first user field, so fields that the structure has before its own
        // are left alone. The order below is that of the script's structure, not the order in
        // which ListRequest reads the records.
        const unsigned long f = ob_get_first_user_field(s, row);
        put_field(s, row, f + 0, text_node(info.computer));
        put_field(s, row, f + 1, text_node(info.user));
        put_field(s, row, f + 2, text_node(info.name));
        // Both time nodes hold addresses inside the record, so the list must not change or be
        // freed while a row is filled.
        put_field(s, row, f + 3, {reinterpret_cast<unsigned long>(&info.connect_time), OT_FLAGS_APART, OT_TYPE_DATETIME});
        put_field(s, row, f + 4, {reinterpret_cast<unsigned long>(&info.last_call), OT_FLAGS_APART, OT_TYPE_DATETIME});
        put_field(s, row, f + 5, {info.calls, OT_FLAGS_INLINE32, OT_TYPE_ULONG});
        put_field(s, row, f + 6, {static_cast<unsigned long>(info.busy ? 1 : 0), OT_FLAGS_INLINE32, OT_TYPE_BOOL});
        put_field(s, row, f + 7, text_node(info.user_id));
        put_field(s, row, f + 8, text_node(info.connect_string));
    }
}

// Answers the number of records, and 0 for every failure; the script finds the reason through the
// error code routine.
static long connection_list(obthis* s, bool sessions)
{
    OT_REFPAK* pack = reference_arg(s);
    if (building(s))
        return 1;
    DQW_CONNECTION_IFACE* n = native(s);
    void* admin = nullptr;
    if (!n || n->QueryInterface(&IID_DQW_SERVER_ADMIN, &admin) != 0 || !admin)
        return return_long(s, 0, false);
    std::vector<DQW_CONNECTION_INFO> list;
    auto* a = static_cast<DQW_SERVER_ADMIN*>(admin);
    const long rc = sessions ? a->GetSessionInfo(&list) : a->GetConnectionInfo(&list);
    if (rc >= 0)
        fill_rows(s, pack, list);
    // The count is that of the records received, not of the rows filled: five records into a
    // static array of two fill two rows and answer 5.
    const long count = rc < 0 ? 0 : static_cast<long>(list.size());
    // Must come after fill_rows, whose nodes point into these records.
    dqw_free_connection_info(list);
    return return_long(s, count, false);
}

long QWAPI DQWGetConnectionInfo(obthis* s, unsigned long) { return connection_list(s, false); }
long QWAPI DQWGetSessionInfo(obthis* s, unsigned long) { return connection_list(s, true); }

long QWAPI QWOBJI_oldProxyError(obthis* s, unsigned long argc)
{
    // The arguments are evaluated although none is used, so that the call's argument list is used
    // up before the error is raised.
    for (unsigned long i = 0; i < argc; ++i)
        ot_get_next_evaled_arg(s);
    rt_error(s, kErrOldProxy);
    return return_long(s, 0, false);
}

// The quiet counterpart of QWOBJI_oldProxyError: it takes its arguments, raises nothing and
// answers 1.
long QWAPI QWOBJI_oldProxyIgnore(obthis* s, unsigned long argc)
{
    for (unsigned long i = 0; i < argc; ++i)
        ot_get_next_evaled_arg(s);
    return return_long(s, 1, false);
}

}  // extern "C"
