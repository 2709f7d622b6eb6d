// nv_datastore, the component's windowless grid: it records the last database error and hands the
// grid's events on to the service objects whose classes a page configured, each event with its
// own arguments followed by the store itself. The record of each store lives until the process
// ends or the store's services are replaced.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "objects/objects.h"
#include "sessions/component/component.h"
#include "sessions/sessions.h"
#include "webgrid/script/natives.h"
#include "webgrid/script/store_calls.h"

namespace qw::webgrid::script {
namespace {

struct StoreRecord {
    std::string last_error_text;
    long last_error = 0;
    bool had_error = false;
    std::vector<OB_RTINST*> services;  // counted references, in the order of their names
};

struct Stores {
    CRITICAL_SECTION lock;
    std::map<OB_RTINST*, StoreRecord> rows;
    Stores() { InitializeCriticalSection(&lock); }
};
Stores& stores()
{
    static Stores s;
    return s;
}

OB_RTINST* this_store(obthis* s)
{
    OB_RTINST* o = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &o, &null);
    return null ? nullptr : o;
}

// A copy of the store's record (the services are used without the lock held).
StoreRecord snapshot(OB_RTINST* store)
{
    Stores& all = stores();
    EnterCriticalSection(&all.lock);
    StoreRecord r = all.rows[store];
    LeaveCriticalSection(&all.lock);
    return r;
}

// The event of the same name on every service, with the store as the last argument; the answers
// of the services that have the event.
std::vector<long> walk(obthis* s, const char* event, std::vector<OT_DATA_NODE> args)
{
    OB_RTINST* store = this_store(s);
    std::vector<long> answers;
    if (!store)
        return answers;
    args.push_back({reinterpret_cast<unsigned long>(store), OT_FLAGS_APART | OT_FLAG_BORROWED,
                    static_cast<unsigned short>(OT_CLASS_SYSTEM)});
    for (OB_RTINST* service : snapshot(store).services) {
        OT_DATA_NODE out = {};
        if (service &&
            ob_invoke_dynamic(service, nullptr, 1, event, static_cast<unsigned long>(args.size()), args.data(),
                              &out) >= 0 &&
            !ot_node_is_null(&out))
            answers.push_back(static_cast<long>(out.data));
    }
    return answers;
}

bool any(const std::vector<long>& answers, long value)
{
    for (long a : answers)
        if (a == value)
            return true;
    return false;
}

std::vector<OT_DATA_NODE> event_args(obthis* s, unsigned long count)
{
    std::vector<OT_DATA_NODE> nodes;
    for (unsigned long i = 0; i < count; ++i)
        if (OT_DATA_NODE* n = ot_get_next_evaled_arg_no_convert(s)) {
            OT_DATA_NODE copy = *n;
            copy.flags = static_cast<unsigned short>((copy.flags & ~OT_PASS_MASK) | OT_FLAG_BORROWED);
            nodes.push_back(copy);
        }
    return nodes;
}

long setserviceclasses(obthis* s)
{
    OB_RTINST* store = this_store(s);
    OT_DATA_NODE* names_node = ot_get_next_evaled_arg(s);
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    const std::string names = names_node && !ot_node_is_null(names_node) && ot_node_ptr(names_node)
                                  ? static_cast<const char*>(ot_node_ptr(names_node))
                                  : "";
    std::string notfound;
    long result = 1;
    std::vector<OB_RTINST*> made;
    size_t position = 0;
    for (bool more = true; more;) {
        const size_t semicolon = names.find(';', position);
        more = semicolon != std::string::npos;
        const std::string name = trim(names.substr(position, more ? semicolon - position : std::string::npos));
        position = more ? semicolon + 1 : names.size();
        if (name.empty())
            continue;
        // Only a class the library list has is made (a failed creation would raise an error).
        void* definition = nullptr;
        const bool known = ob_find_class_definition(s, name.c_str(), nullptr, 0, &definition) == 0 && definition;
        if (known) {
            static_cast<QWIUnknown*>(definition)->AddRef();
            static_cast<QWIUnknown*>(definition)->Release();
        }
        OT_DATA_NODE node = {};
        if (known && ob_create_object_using(s, &node, nullptr, name.c_str()) == 0 && !ot_node_is_null(&node)) {
            auto* o = static_cast<OB_RTINST*>(ot_node_ptr(&node));
            made.push_back(o);
        } else {
            notfound += name + ";";
            result = -1;
        }
    }
    Stores& all = stores();
    if (result == 1 && store) {
        std::vector<OB_RTINST*> old;
        EnterCriticalSection(&all.lock);
        StoreRecord& r = all.rows[store];
        old.swap(r.services);
        r.services.resize(made.size());
        for (size_t i = 0; i < made.size(); ++i)
            ob_insert_inst_ref_dbg(s, made[i], &r.services[i], __FILE__, __LINE__), r.services[i] = made[i];
        LeaveCriticalSection(&all.lock);
        for (OB_RTINST*& o : old)
            ob_clear_instance_ref(s, &o);
    } else {
        for (OB_RTINST* o : made)
            ob_destroy_obinst(s, o);
    }
    if (ref && ot_node_is_byref(ref))
        ot_assign_ref_string(s, static_cast<OT_REFPAK*>(ot_node_ptr(ref)),
                             qwstg_strdup(s->storage, notfound.c_str(), nullptr), 0);
    return return_int(s, result);
}

long dberror(obthis* s, unsigned long count)
{
    std::vector<OT_DATA_NODE> args = event_args(s, count);
    if (OB_RTINST* store = this_store(s)) {
        Stores& all = stores();
        EnterCriticalSection(&all.lock);
        StoreRecord& r = all.rows[store];
        r.had_error = true;
        r.last_error = args.size() > 0 && !ot_node_is_null(&args[0]) ? static_cast<long>(args[0].data) : 0;
        r.last_error_text = args.size() > 1 && !ot_node_is_null(&args[1]) && ot_node_ptr(&args[1])
                                ? static_cast<const char*>(ot_node_ptr(&args[1]))
                                : "";
        LeaveCriticalSection(&all.lock);
    }
    walk(s, "dberror", args);
    return return_long(s, 0);
}

template <class F>
long guarded(obthis* s, F body)
{
    try {
        return s ? body() : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace
}  // namespace qw::webgrid::script

using namespace qw::webgrid::script;

long QWAPI wgd_getlasterrorstring(obthis* s, unsigned long)
{
    return guarded(s, [&] { return return_text(s, snapshot(this_store(s)).last_error_text); });
}

long QWAPI wgd_getlasterror(obthis* s, unsigned long)
{
    return guarded(s, [&] { return return_long(s, snapshot(this_store(s)).last_error); });
}

long QWAPI wgd_setserviceclasses(obthis* s, unsigned long)
{
    return guarded(s, [&] { return setserviceclasses(s); });
}

long QWAPI wgd_dberror(obthis* s, unsigned long count)
{
    return guarded(s, [&] { return dberror(s, count); });
}

long QWAPI wgd_htmlcontextapplied(obthis* s, unsigned long count)
{
    return guarded(s, [&] { return return_long(s, any(walk(s, "htmlcontextapplied", event_args(s, count)), 1)); });
}

long QWAPI wgd_retrievestart(obthis* s, unsigned long count)
{
    return guarded(s, [&] {
        const std::vector<long> a = walk(s, "retrievestart", event_args(s, count));
        return return_long(s, any(a, 1) ? 1 : any(a, 2) ? 2 : 0);
    });
}

long QWAPI wgd_retrieveend(obthis* s, unsigned long count)
{
    return guarded(s, [&] {
        walk(s, "retrieveend", event_args(s, count));
        return return_long(s, 0);
    });
}

long QWAPI wgd_sqlpreview(obthis* s, unsigned long count)
{
    return guarded(s, [&] {
        const std::vector<long> a = walk(s, "sqlpreview", event_args(s, count));
        return return_long(s, any(a, 1) ? 1 : any(a, 2) ? 2 : 0);
    });
}

long QWAPI wgd_updatestart(obthis* s, unsigned long count)
{
    return guarded(s, [&] { return return_long(s, any(walk(s, "updatestart", event_args(s, count)), 1)); });
}

long QWAPI wgd_updateend(obthis* s, unsigned long count)
{
    return guarded(s, [&] {
        walk(s, "updateend", event_args(s, count));
        return return_long(s, 0);
    });
}
