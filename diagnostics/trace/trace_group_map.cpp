// The trace group map: the file's group table by trace group id, the private session over the
// file's libraries in which groups are loaded by entry name, and the names made from them.
// Relies on the reflection layer's auxiliary sessions, the group loader and the prototype queries
// of diagnostics/ide.
#include "diagnostics/trace/trace_group_map.h"

#include "diagnostics/ide/ide.h"
#include "diagnostics/trace/trace_format.h"
#include "diagnostics/trace/trace_reader.h"
#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "sessions/sessions.h"

#include <windows.h>

#include <cstring>
#include <memory>

namespace {

constexpr const char* kStorageName = "Profiling Model";
constexpr const char* kSystemTypesEntry = "_typedef.grp";
constexpr const char* kSystemTypesGroup = "_typedef";
constexpr const char* kUnknown = "<unknown>";
constexpr unsigned short kNoGroupId = 0xFFFF;
constexpr int kTraceAlways = 0;

bool same_text(const char* a, const char* b) { return a && b && _stricmp(a, b) == 0; }

// The leaf name of a library path, for comparing with the runtime's own library.
const char* leaf_of(const char* path)
{
    const char* leaf = path;
    for (const char* p = path; p && *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            leaf = p + 1;
    return leaf;
}

// The prototype query's argument records, freed with the session's result memory.
struct ProtoArgs {
    obthis* s;
    OB_PROTOARG_INFO* args = nullptr;
    unsigned long count = 0;
    const char* name = nullptr;
    const char* return_type = nullptr;
    unsigned long is_event = 0;
    bool found = false;

    ProtoArgs(obthis* session, OB_CLASS_HNDL handle, unsigned short routine) : s(session)
    {
        unsigned long access = 0, obsolete = 0, inherited = 0;
        unsigned short event_id = 0;
        const char* dll = nullptr;
        args = ob_get_proto_info(s, handle, routine, &count, &name, &return_type, &access, &dll, &obsolete,
                                 &event_id, &is_event, &inherited);
        found = name != nullptr;
    }
    ~ProtoArgs()
    {
        if (!args)
            return;
        for (unsigned long i = 0; i < count; ++i)
            if (args[i].bounds)
                ob_free_memory(s, args[i].bounds);
        ob_free_memory(s, args);
    }
    ProtoArgs(const ProtoArgs&) = delete;
    ProtoArgs& operator=(const ProtoArgs&) = delete;
};

// The routine's name, with the "+" of an event unless stripped.
std::string name_of(const ProtoArgs& p, bool strip)
{
    return std::string(p.is_event && !strip ? "+" : "") + p.name;
}

}  // namespace

TraceGroupMap* TraceGroupMap::build(obthis* caller, TraceFile& reader)
{
    if (!caller || !reader.is_open())
        return nullptr;
    auto map = std::unique_ptr<TraceGroupMap>(new TraceGroupMap(caller));
    // Slots for every id below groupMax, in whole steps of 15; ids the table does not list stay empty.
    const size_t capacity = (reader.header().group_max / 15 + 1) * 15;
    map->groups_.assign(capacity, nullptr);
    TraceGroupItem item;
    for (bool more = reader.FirstGroup(item); more; more = reader.NextGroup(item)) {
        if (item.group_id >= map->groups_.size())
            map->groups_.resize((item.group_id / 15 + 1) * 15, nullptr);
        delete map->groups_[item.group_id];
        map->groups_[item.group_id] = new TraceGroupMapGroup(item.name);
    }
    if (map->set_up_session(reader) < 0)
        return nullptr;
    return map.release();
}

TraceGroupMap::~TraceGroupMap()
{
    for (TraceGroupMapGroup* g : groups_)
        delete g;
    if (private_) {
        // The reflection layer's end of an auxiliary session: the window layer's end of its run,
        // its shared system type group let go, its storage ended.
        ob_end_typeinfo_runtime(caller_, private_);
        private_ = nullptr;
    }
}

long TraceGroupMap::set_up_session(TraceFile& reader)
{
    std::vector<std::string> names;
    std::string name;
    for (bool more = reader.FirstLibrary(name); more; more = reader.NextLibrary(name)) {
        if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            return E_FAIL;
        names.push_back(name);
    }
    std::vector<char*> list;
    for (std::string& n : names)
        list.push_back(n.data());
    private_ = ob_create_typeinfo_runtime(caller_, kStorageName, list.empty() ? nullptr : list.data(),
                                          static_cast<unsigned long>(list.size()));
    rt_add_task(caller_);
    return private_ ? 0 : E_FAIL;
}

short TraceGroupMap::resolve(unsigned short group)
{
    if (!private_ || group == kNoGroupId || group >= groups_.size() || !groups_[group])
        return -1;
    TraceGroupMapGroup& g = *groups_[group];
    if (g.group_id != -1)
        return g.group_id;
    if (same_text(g.entry_name.c_str(), kSystemTypesEntry)) {
        if (private_->system_group)
            g.group_id = static_cast<short>(private_->system_group_id);
        return g.group_id;
    }
    const char* library = ob_find_lib_of_entry(private_, g.entry_name.c_str());
    if (!library) {
        rt_trace(caller_, kTraceAlways, "TraceGroupMapGroup::GetGroupId, Could not find group '%s'\n",
                 g.entry_name.c_str());
        return -1;
    }
    OB_GROUP* loaded = ob_loader_find_group(private_, library, g.entry_name.c_str(), OB_LOCK_NONE, 0);
    rt_add_task(caller_);
    if (!loaded) {
        rt_trace(caller_, kTraceAlways, "TraceGroupMapGroup::GetGroupId, Could not load group '%s'\n",
                 g.entry_name.c_str());
        return -1;
    }
    g.group_id = static_cast<short>(loaded->id);
    return g.group_id;
}

bool TraceGroupMap::class_handle(unsigned short group, unsigned short class_id, OB_CLASS_HNDL& handle)
{
    const short id = resolve(group);
    if (id < 0)
        return false;
    handle = ob_make_class_hndl(static_cast<unsigned short>(id), class_id);
    return true;
}

std::string TraceGroupMap::library_name(unsigned short group)
{
    const short id = resolve(group);
    const char* library = id < 0 ? nullptr : ob_get_group_lib(private_, static_cast<unsigned short>(id));
    if (!library || static_cast<unsigned short>(id) == private_->system_group_id)
        return "";
    const char* runtime = private_->runtime_library ? private_->runtime_library : OB_RUNTIME_LIBRARY;
    if (same_text(leaf_of(library), leaf_of(runtime)))
        return "";
    return library;
}

std::string TraceGroupMap::group_name(unsigned short group)
{
    const short id = resolve(group);
    const char* name = id < 0 ? nullptr : ob_get_group_name(private_, static_cast<unsigned short>(id));
    return name ? name : "";
}

std::string TraceGroupMap::class_name(unsigned short group, unsigned short class_id)
{
    const short id = resolve(group);
    const char* name = id < 0 ? nullptr
                              : ob_class_name(private_,
                                              ob_make_class_hndl(static_cast<unsigned short>(id), class_id));
    return name ? name : "";
}

std::string TraceGroupMap::qualified_class_name(unsigned short group, unsigned short class_id)
{
    const std::string cls = class_name(group, class_id);
    if (cls.empty())
        return cls;
    const std::string grp = group_name(group);
    if (grp.empty() || same_text(grp.c_str(), kSystemTypesGroup) || same_text(grp.c_str(), cls.c_str()))
        return cls;
    return grp + "`" + cls;
}

std::string TraceGroupMap::routine_name(unsigned short group, unsigned short class_id, unsigned short routine,
                                        bool strip)
{
    OB_CLASS_HNDL handle = 0;
    if (!class_handle(group, class_id, handle))
        return kUnknown;
    ProtoArgs p(private_, handle, routine);
    return p.found ? name_of(p, strip) : kUnknown;
}

bool TraceGroupMap::is_event(unsigned short group, unsigned short class_id, unsigned short routine)
{
    OB_CLASS_HNDL handle = 0;
    if (!class_handle(group, class_id, handle))
        return false;
    ProtoArgs p(private_, handle, routine);
    return p.found && p.is_event;
}

std::string TraceGroupMap::statement_name(unsigned long code) { return ob_trace_statement_name(code); }

std::string TraceGroupMap::routine_signature(unsigned short group, unsigned short class_id, unsigned short routine,
                                             bool strip)
{
    OB_CLASS_HNDL handle = 0;
    if (!class_handle(group, class_id, handle))
        return kUnknown;
    ProtoArgs p(private_, handle, routine);
    if (!p.found)
        return kUnknown;
    std::string text = name_of(p, strip) + "(";
    for (unsigned long i = 0; i < p.count && p.args; ++i) {
        const OB_PROTOARG_INFO& a = p.args[i];
        if (i)
            text += ", ";
        if (a.passMode == OB_PASS_VARLIST) {
            text += "...";
            continue;
        }
        if (a.passMode == OB_PASS_READONLY)
            text += "ReadOnly ";
        else if (a.passMode == OB_PASS_REFERENCE)
            text += "Ref ";
        text += a.typeName ? a.typeName : "";
        if (a.isArray)
            text += a.bounds ? a.bounds : "[]";
    }
    text += ")";
    if (p.return_type && *p.return_type)
        text += std::string(" ") + p.return_type;
    return text;
}
