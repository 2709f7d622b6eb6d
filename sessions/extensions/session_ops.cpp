// The operations of the session interface, and its table. Each operation catches at its edge and
// checks what native code hands back against what this session handed out (ext_session.cpp);
// operations this runtime does not serve yet answer their failure value (null, 0 or -1, -9 for a
// status), never a crash.
// Relies on the interpreter's nodes, storage and invocation and the object manager's lookups.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "objects/instances/local/local.h"
#include "sessions/dispatch/dispatch.h"
#include "sessions/extensions/ext_ops.h"
#include "sessions/extensions/libraries.h"
#include "sessions/extensions/proxies.h"
#include "sessions/extensions/result_sets.h"
#include "sessions/extensions/foreign_guard.h"
#include "sessions/extensions/window_rows.h"
#include "sessions/process/session_object.h"

namespace qw::ext {
namespace {

// Picks the failure answer from the result type at compile time: nothing for void, -1 for long,
// and a value-initialised T for the rest, so a pointer becomes null and a number of another type
// 0. The test is for exactly long; an operation whose result is declared int or short answers 0,
// not -1. The result type in the interface row therefore decides what native code sees.
template <class T>
T zero()
{
    if constexpr (std::is_void_v<T>)
        return;
    else if constexpr (std::is_same_v<T, long>)
        return static_cast<T>(-1);
    else
        return T{};
}

}  // namespace

// ---- the answers of the operations that are not served yet
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
namespace unserved {
#define QWX_UNSERVED_ROW(I, slot, result, name, params) \
    result QWAPI name(IQW_ExtSession*, QWX_UNPAREN params) { return zero<result>(); }
// Rows for operations that take nothing besides the interface pointer. They need a form of their
// own because the comma written after IQW_ExtSession* in the other macro would have nothing behind
// it.
#define QWX_UNSERVED_ROW0(I, slot, result, name) \
    result QWAPI name(IQW_ExtSession*) { return zero<result>(); }
// Gives every row of the list a function, so the table can be filled before all operations are
// written. An operation is taken into service by defining the same name in namespace served, where
// it hides this one. Order matters there: a call placed above the served definition finds only the
// function from this namespace, compiles without complaint and gets the failure answer. Helpers
// that call operations must therefore stand below them.
QWX_EXTSESSION_ROWS(QWX_UNSERVED_ROW, QWX_UNSERVED_ROW0, _)
}  // namespace unserved
#pragma GCC diagnostic pop

namespace served {
using namespace unserved;

// A null interface gives a null session instead of a dereference. Many operations pass the result
// straight to object_known, class_known and the like and touch e only after that check succeeds,
// so those checks have to accept a null session and answer false for it.
ExtSession* self(IQW_ExtSession* This) { return This ? of(This) : nullptr; }
// The interpreter's own session behind the interface. Callers that dereference the result directly
// need an interface that is not null.
obthis* session(IQW_ExtSession* This) { return This ? of(This)->s : nullptr; }

// ---- session and lookups
long QWAPI Release(IQW_ExtSession* This)
{
    // handed_refs counts the references native code may still give back. Each successful call
    // lowers it by one before releasing the session object, so with a count of 2 the first two
    // calls release and the third answers 0 without touching the object.
    QWX_GUARD(0, {
        ExtSession* e = self(This);
        // Only references that were handed to native code are dropped.
        if (!e || e->handed_refs <= 0 || !e->s->session_object)
            return 0;
        --e->handed_refs;
        return static_cast<long>(e->s->session_object->Release());
    })
}

// The class goes through hand_class before it is returned. That is what makes later operations
// accept the pointer, since they test a class with class_known against what this session handed
// out. A new operation that returns a class has to do the same.
QWX_CLASS* QWAPI GetClassOfObject(IQW_ExtSession* This, QWX_OBJECT* object)
{
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!object_known(e, object))
            return nullptr;
        return hand_class(e, ob_get_rtinst_class_ref(object));
    })
}

QWX_GROUP* QWAPI GetSystemGroup(IQW_ExtSession* This)
{
    // The group is passed through hand_group for the same reason classes pass through hand_class:
    // FindClass, the shared variable operations and others refuse a group that group_known does
    // not find.
    QWX_GUARD(nullptr, { return hand_group(self(This), session(This)->system_group); })
}

QWX_GROUP* QWAPI GetCurrentGroup(IQW_ExtSession* This)
{
    QWX_GUARD(nullptr, { return hand_group(self(This), session(This)->current_group); })
}

OB_CLASS_ENTRY* entry_of(obthis* s, OB_RUNTIME_CLASS* cls)
{
    // Works on local copies because the lookup takes the group and the id by address and may
    // change them. The class's own fields must stay as they are. Callers check the result for
    // null.
    OB_GROUP* g = cls->group;
    unsigned short id = cls->class_id;
    return ob_get_class_entry(s, &g, &id);
}

long QWAPI GetMethodIdBySignature(IQW_ExtSession* This, QWX_CLASS* cls, const char* name, long is_event,
                                  const char* signature, long skip_restricted)
{
    // A linear search through the prototypes recorded for the class. Events are stored with a
    // leading "+", so an event named "clicked" is looked for as "+clicked". The answer is the
    // vtable id, which the invoke operations and InitCallInfo expect, and not the index i of the
    // prototype. The first prototype that passes all tests wins.
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        if (!class_known(e, cls) || !name || !signature)
            return -1;
        OB_CLASS_ENTRY* entry = entry_of(e->s, cls);
        if (!entry || !entry->record || !entry->protos)
            return -1;
        std::string wanted = is_event ? std::string("+") + name : std::string(name);
        const OB_TYPEDEF* t = cls->group->typedefs;
        for (unsigned i = 0; i < entry->record->protos; ++i) {
            const OB_PROTO& p = entry->protos[i];
            const char* proto_name = ob_proto_name(cls->group, p);
            // Names compare without regard to case. A prototype whose name cannot be had is passed
            // over and does not end the search.
            if (!proto_name || _stricmp(proto_name, wanted.c_str()) != 0)
                continue;
            // With skip_restricted set, a prototype with any access bit in its flags is passed
            // over, so a later one of the same name can still match.
            if (skip_restricted && (p.flags & OB_PROTO_ACCESS_MASK))
                continue;
            // An empty signature accepts the first routine of the right name, whichever overload
            // that is. Otherwise the text must match exactly, case included. A group without
            // typedefs has no signature text, so there a signature that is not empty matches
            // nothing.
            if (*signature) {
                const char* sig = t ? ob_conpool_text(t->arg_pool, p.signature) : nullptr;
                if (!sig || std::strcmp(sig, signature) != 0)
                    continue;
            }
            return static_cast<long>(p.vtable_id);
        }
        return -1;
    })
}

// One argument of FindMatchingMethodId's text: "[readonly |ref ]type[ [bounds]]".
struct ArgumentText {
    // Lower-cased and trimmed type name, without the modifier and without the brackets.
    // parse_arguments refuses an argument for which this would be empty.
    std::string type;
    // Set by "ref " alone. A "readonly " prefix is taken off the text and leaves no mark here, so
    // the two spellings "readonly long" and "long" parse to the same argument.
    bool by_reference = false;
    bool array = false;
    // Empty for an array written with empty brackets, so array and not this list tells whether the
    // argument is an array. FindMatchingMethodId takes half its size as the number of dimensions.
    std::vector<long> bounds;  // {lower, upper} per dimension
};

// Strips spaces and tabs from both ends, no other white space. A text of blanks only comes back
// empty, because the second loop stops where the first one ended.
std::string trimmed(const std::string& t)
{
    size_t a = 0, b = t.size();
    while (a < b && (t[a] == ' ' || t[a] == '\t'))
        ++a;
    while (b > a && (t[b - 1] == ' ' || t[b - 1] == '\t'))
        --b;
    return t.substr(a, b - a);
}

// The arguments of the text, false when one is malformed.
bool parse_arguments(const char* text, std::vector<ArgumentText>& out)
{
    // No text means no arguments, which is a valid list: out stays empty and the answer is true.
    // That is how indirect_value asks for a get routine, with "".
    if (!text || !*text)
        return true;
    // First pass: cut the text at commas, lower-casing on the way. Commas inside brackets separate
    // dimensions and must not cut, hence the depth count. "Ref Long[1 to 5, 3], String" gives the
    // two parts "ref long[1 to 5, 3]" and " string".
    std::vector<std::string> parts(1);
    int depth = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '[')
            ++depth;
        else if (*p == ']')
            --depth;
        if (*p == ',' && depth == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    for (const std::string& raw : parts) {
        std::string part = trimmed(raw);
        ArgumentText a;
        // The modifiers are recognised only at the start of the trimmed part and with one space
        // behind them. The lengths 9 and 4 are those of "readonly " and "ref "; the second trim
        // takes care of further blanks.
        if (part.rfind("readonly ", 0) == 0) {
            part = trimmed(part.substr(9));
        } else if (part.rfind("ref ", 0) == 0) {
            a.by_reference = true;
            part = trimmed(part.substr(4));
        }
        // When there is no bracket, open is npos and substr(0, open) takes the whole part, so
        // plain types and arrays share this line.
        const size_t open = part.find('[');
        a.type = trimmed(part.substr(0, open));
        if (a.type.empty())
            return false;
        if (open != std::string::npos) {
            const size_t close = part.find(']', open);
            if (close == std::string::npos)
                return false;
            a.array = true;
            const std::string inside = trimmed(part.substr(open + 1, close - open - 1));
            size_t at = 0;
            // One turn per dimension. A single number is an upper bound with lower bound 1, and "a
            // to b" gives both. "1 to 5, 3" yields bounds 1, 5, 1, 3. At the last dimension comma
            // is clamped to the size of the text, so at becomes size + 1 and the loop ends.
            while (!inside.empty() && at <= inside.size()) {
                const size_t comma = std::min(inside.find(',', at), inside.size());
                const std::string dim = trimmed(inside.substr(at, comma - at));
                const size_t to = dim.find(" to ");
                char* end = nullptr;
                long lower = 1, upper = 0;
                if (to == std::string::npos) {
                    upper = std::strtol(dim.c_str(), &end, 10);
                } else {
                    lower = std::strtol(dim.c_str(), &end, 10);
                    upper = std::strtol(dim.c_str() + to + 4, &end, 10);
                }
                // end is where the last number read stopped. Anything left behind that number
                // refuses the whole argument text, not just this dimension.
                if (!end || *end)
                    return false;
                a.bounds.push_back(lower);
                a.bounds.push_back(upper);
                at = comma + 1;
            }
        }
        out.push_back(std::move(a));
    }
    return true;
}

long QWAPI FindMatchingMethodId(IQW_ExtSession* This, QWX_CLASS* cls, const char* name, long is_event,
                                const char* arguments)
{
    // Lets the interpreter's own overload search choose the routine: the argument text is parsed,
    // each type name is resolved as seen from the class's group, and the descriptions go to
    // ob_type_proto_search with the name in lower case. Malformed text, an unknown type or no
    // match all answer -1. Unlike GetMethodIdBySignature, the class is only the start of the
    // search, since group and id are passed by address.
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        if (!class_known(e, cls) || !name)
            return -1;
        std::vector<ArgumentText> parsed;
        if (!parse_arguments(arguments, parsed))
            return -1;
        std::vector<OB_ARG_DESCRIPT> args;
        for (ArgumentText& a : parsed) {
            // Type names are resolved in the context of the class's group, so the same name may
            // mean different types for classes of different groups. One name that does not resolve
            // fails the whole lookup.
            const unsigned short type = ob_resolve_type_name(e->s, cls->group, a.type.c_str());
            if (type == kNoClass)
                return -1;
            OB_ARG_DESCRIPT d = {};
            // The descriptor borrows the bounds: d.bounds points into the vector of the parsed
            // argument. parsed must therefore stay alive and unchanged until the search has
            // returned. For bounds 1, 5, 1, 3 the number of dimensions is 4 / 2 = 2.
            d.type = type;
            d.group_id = cls->group->id;
            d.flags = static_cast<unsigned short>((a.array ? OB_ACTUAL_ARRAY : 0) |
                                                  (a.by_reference ? OB_ACTUAL_VARIABLE : 0));
            d.dims = static_cast<unsigned long>(a.bounds.size() / 2);
            d.bounds = a.bounds.empty() ? nullptr : a.bounds.data();
            args.push_back(d);
        }
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        OB_GROUP* g = cls->group;
        unsigned short id = cls->class_id;
        unsigned long status = 0;
        unsigned short proto = 0xFFFF, vtable = 0xFFFF;
        OB_PROTO_ROW* row = ob_type_proto_search(e->s, &g, &id, lower.c_str(), is_event ? 1 : 0, 0, 0,
                                                 args.empty() ? nullptr : args.data(),
                                                 static_cast<unsigned long>(args.size()), &status, &proto, &vtable);
        return row && vtable != 0xFFFF ? static_cast<long>(vtable) : -1;
    })
}

// The prototype of a routine of the class by its method (vtable) id, the group it lives in.
const OB_PROTO* proto_of(obthis* s, OB_RUNTIME_CLASS* cls, long method, OB_GROUP** group)
{
    // The lookup may move g to another group, and that group is handed back through the last
    // parameter. Type codes in the prototype have to be read against it and not against
    // cls->group, as InitCallInfo does. It is set also when no prototype is found.
    OB_GROUP* g = cls->group;
    unsigned short id = cls->class_id;
    // ob_get_prototype runs with the class's group as the current one, and the former group is put
    // back right after. Without the restore, later name lookups of the session would start in the
    // wrong group.
    OB_GROUP* const saved = s->current_group;
    s->current_group = cls->group;
    OB_PROTO_ROW* row = ob_get_prototype(s, &g, &id, static_cast<unsigned short>(method));
    s->current_group = saved;
    *group = g;
    return row ? row->proto : nullptr;
}

// ---- call information
long QWAPI InitCallInfo(IQW_ExtSession* This, QWX_CLASS* cls, long method, OB_EXT_CALLINFO* info)
{
    // Builds an empty call for one routine: an owned return value and one typed null argument per
    // formal, ready for native code to fill. The values enter e->held at the very end, when
    // nothing can fail any more, and callinfo_known and ReleaseValue depend on the call
    // information being consistent with that list. FreeCallInfo undoes all of it. A method of -1
    // or 0xFFFF is refused first, because both are -1 as a short.
    QWX_GUARD(QWX_E_FAILED, {
        ExtSession* e = self(This);
        if (!e || !cls || !info)
            return QWX_E_NULL_POINTER;
        if (static_cast<short>(method) == -1)
            return QWX_E_NO_METHOD;
        if (!class_known(e, cls))
            return QWX_E_NULL_POINTER;
        obthis* s = e->s;
        OB_GROUP* g = nullptr;
        const OB_PROTO* p = proto_of(s, cls, method, &g);
        if (!p || !g)
            return QWX_E_NULL_POINTER;
        Value* ret = value_new_owned(s);
        if (!ret)
            return QWX_E_NO_MEMORY;
        OB_GROUP* const saved = s->current_group;
        s->current_group = g;
        const unsigned long ret_handle = (static_cast<unsigned long>(p->ret_type) << 16) | g->id;
        ot_init_node_for_type(s, ret->node, ret_handle);
        ret->node->flags |= OT_FLAG_NULL;
        ret->group_id = g->id;
        ret->class_id = p->ret_type;
        info->return_class = nullptr;
        if (ot_type_is_class(p->ret_type)) {
            // Enumerations have class type codes too but are no classes for native code. Their
            // node becomes an inline 16-bit null, and return_class stays null. For real classes
            // return_class names the class the routine declares.
            if (ret->node->flags & OT_FLAG_ENUM)
                ret->node->flags = OT_FLAGS_INLINE16 | OT_FLAG_ENUM | OT_FLAG_NULL;
            else
                info->return_class = hand_class(e, ob_get_runtime_class(s, g, p->ret_type));
        }
        unsigned long count = ob_proto_arg_count(*p);
        const OB_PROTO_ARG* formals = ob_proto_args(g, *p);
        if (count && formals && ob_arg_pass_mode(formals[count - 1]) == OB_PASS_VARLIST)
            --count;
        ArgList* list = arglist_new(s, static_cast<long>(count), nullptr);
        if (!list) {
            // Nothing outside this function refers to ret yet, so it is destroyed here. The
            // current group has to be put back on this path as well as on the normal one.
            s->current_group = saved;
            value_destroy(ret);
            return QWX_E_NO_MEMORY;
        }
        for (unsigned long i = 0; i < count && formals; ++i) {
            // A trailing variable-length formal was taken off count before the loop, so it gets no
            // slot. Native code adds such arguments one by one with the Add operations.
            const OB_PROTO_ARG& a = formals[i];
            Value& v = list->values[i];
            OT_DATA_NODE* n = &list->nodes[i];
            // Type handles carry the type in the high 16 bits and the group id in the low 16. Type
            // 0x4001 in group 3 gives 0x40010003. The group must be the one the prototype was
            // found in.
            const unsigned long handle = (static_cast<unsigned long>(a.type) << 16) | g->id;
            v.group_id = g->id;
            v.class_id = a.type;
            // An array formal gets a null array node of the item type with no array behind it. The
            // storage comes when native code sets the argument.
            if (a.flags & 1) {
                n->type = a.type;
                n->data = 0;
                n->flags = OT_FLAGS_ARRAY | OT_FLAG_NULL;
            } else {
                ot_init_node_for_type(s, n, handle);
                n->flags |= OT_FLAG_NULL;
            }
            const unsigned mode = ob_arg_pass_mode(a);
            // By-reference arguments need storage that the routine can write and that native code
            // can read after the call.
            if (mode == OB_PASS_REFERENCE) {
                // The value lives in a node of its own; the argument refers to it.
                auto* target = new (std::nothrow) OT_DATA_NODE(*n);
                // The separate node starts as a copy of the typed null node, so the routine sees
                // the declared type. It comes from plain new and the pack from the session's
                // storage, which is why FreeCallInfo gives the two back in different ways.
                OT_REFPAK* pack = target ? ot_build_simple_refpak(s, target, g->id) : nullptr;
                if (!pack) {
                    // Without a pack the argument stays the typed null node built above, not
                    // marked as a reference. The target has no other owner and is deleted;
                    // deleting a null target is harmless.
                    delete target;
                    continue;
                }
                // From here on data is the address of the pack and no longer a value. Code that
                // walks the argument nodes must test the pass bits before it reads data.
                n->data = reinterpret_cast<unsigned long>(pack);
                n->flags = static_cast<unsigned short>((n->flags & ~OT_PASS_MASK) | OT_PASS_BYREF);
            } else if (mode == OB_PASS_READONLY) {
                // Only the pass bits change, so type, style and null flag stay as they were set.
                // invoke reads the same bits to decide between lending a value and copying it.
                n->flags = static_cast<unsigned short>((n->flags & ~OT_PASS_MASK) | OT_PASS_READONLY);
            }
        }
        s->current_group = saved;
        info->arguments = face(list);
        info->return_value = face(ret);
        e->held.push_back(ret);
        for (long i = 0; i < list->count; ++i)
            e->held.push_back(&list->values[i]);
        return QWX_OK;
    })
}

// Drops a value from the list of values native code may use, without destroying it. It has to run
// before the value's memory goes, otherwise value_known could later accept a stale pointer. A
// value that is not listed is no error, and one entry is removed per call.
void forget_held(ExtSession* e, Value* v)
{
    for (auto it = e->held.begin(); it != e->held.end(); ++it)
        if (*it == v) {
            e->held.erase(it);
            return;
        }
}

void QWAPI FreeCallInfo(IQW_ExtSession* This, OB_EXT_CALLINFO* info)
{
    // Operations without a result cannot answer a failure, so they catch here and simply return.
    // The same form is used for the other void operations below.
    try {
        ExtSession* e = self(This);
        if (!e || !info || !callinfo_known(e, info))
            return;
        obthis* s = e->s;
        // The order for each value is data first, then the entry in held, then the value itself.
        // forget_held needs the address while it is still valid, and node_free_data needs the
        // node.
        if (Value* ret = of(info->return_value)) {
            node_free_data(s, ret->node);
            forget_held(e, ret);
            value_destroy(ret);
        }
        if (ArgList* list = of(info->arguments)) {
            for (long i = 0; i < list->count; ++i) {
                OT_DATA_NODE* n = &list->nodes[i];
                // A reference argument owns two things besides its node: the target made in
                // InitCallInfo and the pack. The value inside the target is freed first, then the
                // target, then the pack.
                if ((n->flags & OT_PASS_MASK) == OT_PASS_BYREF) {
                    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(n));
                    if (pack && pack->kind == OT_REFPAK_SIMPLE) {
                        auto* target = static_cast<OT_DATA_NODE*>(pack->target);
                        node_free_data(s, target);
                        delete target;
                        qwstg_fee(s->storage, pack);
                    } else if (pack) {
                        // Packs of another kind do not point at a plain node, so their parts are
                        // left to the interpreter's routine.
                        ot_free_refpak(s, pack);
                    }
                    // The pack is gone, so the node must not keep its address when the list is
                    // destroyed.
                    n->data = 0;
                } else {
                    node_free_data(s, n);
                }
                forget_held(e, &list->values[i]);
            }
            arglist_destroy(list);
        }
        // Cleared so that the caller's structure keeps no pointer to freed values. return_class is
        // just forgotten, because the class belongs to the interpreter.
        info->arguments = nullptr;
        info->return_value = nullptr;
        info->return_class = nullptr;
    } catch (...) {
    }
}

// ---- references and frames
void QWAPI AddLocalRef(IQW_ExtSession* This, QWX_OBJECT* object)
{
    try {
        ExtSession* e = self(This);
        // Local references are kept per native call, in the innermost call record, while
        // AddGlobalRef keeps its references in the session. Only an object this session knows is
        // taken, because the reference list will later act on the pointer.
        if (object_known(e, object))
            refs_add(e->s, innermost_call(e)->local_refs, object, kGlobalRefLine);
    } catch (...) {
    }
}
void QWAPI RemoveLocalRef(IQW_ExtSession* This, QWX_OBJECT* object)
{
    try {
        // Unlike the add, this asks only for a pointer that is not null and leaves it to
        // refs_remove to find the entry in the innermost record's list.
        if (ExtSession* e = self(This); e && object)
            refs_remove(e->s, innermost_call(e)->local_refs, object);
    } catch (...) {
    }
}
void QWAPI AddGlobalRef(IQW_ExtSession* This, QWX_OBJECT* object)
{
    try {
        ExtSession* e = self(This);
        if (object_known(e, object))
            refs_add(e->s, e->globals, object, kGlobalRefLine);
    } catch (...) {
    }
}
void QWAPI RemoveGlobalRef(IQW_ExtSession* This, QWX_OBJECT* object)
{
    try {
        if (ExtSession* e = self(This); e && object)
            refs_remove(e->s, e->globals, object);
    } catch (...) {
    }
}

long QWAPI PushLocalFrame(IQW_ExtSession* This)
{
    // Opens a frame in the innermost call record and raises the session's call depth with it. The
    // two move together, so each successful push needs its PopLocalFrame. The answer is the new
    // depth; -1 means that there is no call record or no frame could be made, and then the depth
    // is unchanged. IsFieldArray and indirect_any use this pair for values they need just briefly.
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        CallRecord* r = innermost_call(e);
        Frame* f = r ? frame_new() : nullptr;
        if (!f)
            return -1;
        r->frames.push_back(f);
        return static_cast<long>(++e->s->call_depth);
    })
}

long QWAPI PopLocalFrame(IQW_ExtSession* This)
{
    // The frame leaves the record's list before it is deleted, so nothing run by the deletion can
    // still find it as the current frame. In an ordinary record with two frames the first pop
    // removes the second frame, and a further pop finds one frame left and just answers the
    // present depth. That answer does not tell an extra pop from a real one.
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        CallRecord* r = innermost_call(e);
        if (!r)
            return -1;
        // A call record's first frame is never popped (nor the base record's second).
        const size_t keep = r == e->stack.front() ? 2 : 1;
        if (r->frames.size() <= keep)
            return static_cast<long>(e->s->call_depth);
        Frame* f = r->frames.back();
        r->frames.pop_back();
        frame_delete(e->s, f);
        if (e->s->call_depth > 0)
            rt_lower_call_depth(e->s);
        return static_cast<long>(e->s->call_depth);
    })
}

// ---- arguments added to a call information
long add_argument(ExtSession* e, OB_EXT_CALLINFO* info, Ty t, const Datum& d, long is_null)
{
    // Appends one argument by building a list that is one longer and moving the old nodes over.
    // The Value objects are new ones, so argument interfaces that native code took from this call
    // information before the add are no longer valid and have to be fetched again. InitCallInfo or
    // a list that is still null can be the starting point.
    if (!e || !info)
        return QWX_E_NULL_POINTER;
    if (!callinfo_known(e, info))
        return QWX_E_NULL_POINTER;
    ArgList* old = of(info->arguments);
    const long count = old ? old->count : 0;
    ArgList* grown = arglist_new(e->s, count + 1, nullptr);
    if (!grown)
        return QWX_E_NO_MEMORY;
    // The nodes are copied bit by bit, so ownership of texts, records and packs passes to the new
    // list. The old list is then destroyed without freeing node data; freeing it here would leave
    // the new nodes with dead pointers.
    for (long i = 0; i < count; ++i) {
        grown->nodes[i] = old->nodes[i];
        grown->values[i].group_id = old->values[i].group_id;
        grown->values[i].class_id = old->values[i].class_id;
        forget_held(e, &old->values[i]);
        // A by-reference pack points at its own node, which moves with the copy.
    }
    if (old)
        arglist_destroy(old);
    info->arguments = face(grown);
    // All values of the new list are registered, the moved ones as well, since their old entries
    // were taken out in the loop above.
    for (long i = 0; i < grown->count; ++i)
        e->held.push_back(&grown->values[i]);
    OT_DATA_NODE* n = &grown->nodes[count];
    *n = {0, 0, 0};
    // True for types whose value lives in a block of its own, such as texts and records. For
    // these, and for objects and arrays, a null argument needs no value at all, and the node stays
    // zeroed and without a type.
    const bool pointer_held = style_flags(t) == OT_FLAGS_APART;
    if (is_null && (pointer_held || t == Ty::Object || t == Ty::Array))
        return QWX_OK;
    // Objects and arrays enter as type any, because the C type alone does not tell the class or
    // the item type. The other types have a fixed code.
    n->type = t == Ty::Object || t == Ty::Array ? static_cast<unsigned short>(OT_TYPE_ANY) : type_code(t);
    n->flags = OT_FLAGS_NULL_APART;
    if (!node_store(e->s, n, t, d))
        return QWX_E_NO_MEMORY;
    // An inline type keeps its type when it is null: the given value is stored first and the null
    // flag is set on top. A null long thus still counts as a long when the call matches its
    // arguments.
    if (!pointer_held && t != Ty::Object && t != Ty::Array && is_null)
        n->flags |= OT_FLAG_NULL;
    return QWX_OK;
}

}  // namespace served

// Datum builders of the C types (as in values.cpp).
#define QWX_DATUM_Int(x) d.word = static_cast<unsigned short>(x)
// The small integers pass through 16 bits, so no sign bits spill into the upper half of the word.
// A short of -1 is stored as 0xFFFF, and the result macro for Int casts it back to -1.
#define QWX_DATUM_Uint(x) d.word = static_cast<unsigned short>(x)
#define QWX_DATUM_Boolean(x) d.word = static_cast<unsigned short>(x)
#define QWX_DATUM_Long(x) d.word = static_cast<unsigned long>(x)
#define QWX_DATUM_Ulong(x) d.word = static_cast<unsigned long>(x)
// Real, double and 64-bit values have members of their own in Datum and do not travel through
// word. Reading word after one of these macros gives no meaningful value.
#define QWX_DATUM_Real(x) d.real = (x)
#define QWX_DATUM_Double(x) d.dbl = (x)
#define QWX_DATUM_LongLong(x) d.ll = (x)
// The cast to unsigned char keeps a character above 127 from being sign-extended: as a signed char
// of -28 it is stored as 228. The result macro masks the low byte in the same way.
#define QWX_DATUM_Char(x) d.word = static_cast<unsigned char>(x)
// From here on the datum carries an address and no value. The cast to unsigned long relies on
// pointers of 32 bits, and whoever receives the datum must use it while the pointed-to data lives.
#define QWX_DATUM_Decimal(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_String(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_StringText(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Blob(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Object(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Array(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Time(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_Date(x) d.word = reinterpret_cast<unsigned long>(x)
#define QWX_DATUM_DateTime(x) d.word = reinterpret_cast<unsigned long>(x)
// The way back from a datum to the C type. Each must undo the builder of the same name: the member
// read here has to be the one written there, and node_read fills the same member for a typed read.
#define QWX_RESULT_Int(d) static_cast<short>((d).word)
#define QWX_RESULT_Uint(d) static_cast<unsigned short>((d).word)
#define QWX_RESULT_Boolean(d) static_cast<short>((d).word)
#define QWX_RESULT_Long(d) static_cast<long>((d).word)
#define QWX_RESULT_Ulong(d) static_cast<unsigned long>((d).word)
#define QWX_RESULT_Real(d) (d).real
#define QWX_RESULT_Double(d) (d).dbl
#define QWX_RESULT_LongLong(d) (d).ll
#define QWX_RESULT_Char(d) static_cast<unsigned short>((d).word & 0xFF)
#define QWX_RESULT_Decimal(d) reinterpret_cast<PSH_DEC*>((d).word)
// Text and blob results are handles, meaning node addresses, and not the characters or bytes.
// Native code reaches the contents through GetString or GetBlobData, which check the handle first.
#define QWX_RESULT_String(d) reinterpret_cast<QWX_HANDLE>((d).word)
#define QWX_RESULT_Blob(d) reinterpret_cast<QWX_HANDLE>((d).word)
#define QWX_RESULT_Object(d) reinterpret_cast<QWX_OBJECT*>((d).word)
#define QWX_RESULT_Array(d) reinterpret_cast<QWX_ARRAY*>((d).word)
#define QWX_RESULT_Time(d) reinterpret_cast<PSH_TIME*>((d).word)
#define QWX_RESULT_Date(d) reinterpret_cast<PSH_TIME*>((d).word)
#define QWX_RESULT_DateTime(d) reinterpret_cast<PSH_TIME*>((d).word)

namespace served {

// Writes one Add operation per C type. The type name T does four jobs: it forms the function name,
// the parameter type, the datum builder and the Ty constant, so a new type in the list needs all
// of them. The work itself is in add_argument.
#define QWX_DEFINE_ADD(X, I, slot, T)                                                              \
    long QWAPI Add##T##Argument(IQW_ExtSession* This, OB_EXT_CALLINFO* info, QWX_IN_##T value, long is_null) \
    {                                                                                              \
        QWX_GUARD(QWX_E_FAILED, {                                                                  \
            Datum d;                                                                               \
            QWX_DATUM_##T(value);                                                                  \
            return add_argument(self(This), info, Ty::T, d, is_null);                              \
        })                                                                                         \
    }
QWX_SESSION_SET_TYPES(QWX_DEFINE_ADD, _, _, 0)

// ---- invocation
long map_result(long r)
{
    // Translates the interpreter's invocation results to the status codes of the interface. Any
    // result from 0 up is a success, whatever its value. Failures without a code of their own
    // become QWX_E_FAILED.
    if (r >= 0)
        return QWX_OK;
    switch (r) {
    case OB_E_INVOKE_ARG_COUNT:
        return QWX_E_ARG_COUNT;
    case OB_E_INVOKE_NOT_ACCESSIBLE:
        return QWX_E_NOT_ACCESSIBLE;
    case OB_E_INVOKE_BAD_REF_ARG:
        return QWX_E_REF_ARG;
    case OB_E_INVOKE_AMBIGUOUS:
        return QWX_E_AMBIGUOUS;
    default:
        return QWX_E_FAILED;
    }
}

// Types whose node holds the address of a separate block instead of the value. Two nodes with the
// same address would both free it, so invoke has to lend or copy them. Class types are tested on
// their own by the callers.
bool duplicated_type(unsigned short type)
{
    switch (type) {
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC:
    case OT_TYPE_STRING:
    case OT_TYPE_BLOB:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
    case OT_TYPE_LONGLONG:
        return true;
    default:
        return false;
    }
}

// Runs a routine on an object, or on a class when object is null, with the arguments of the call
// information and leaves the result in its return value. Pointers are not checked here; the
// operations check them first, and indirect_value and indirect_store pass lists they built
// themselves. The argument list still owns its data afterwards, so a call information can be used
// again or freed.
long invoke(ExtSession* e, OB_RTINST* object, OB_RUNTIME_CLASS* cls, long method, OB_EXT_CALLINFO* info)
{
    obthis* s = e->s;
    ArgList* list = of(info->arguments);
    const long count = list ? list->count : 0;
    // Raised for the whole call and lowered at the end by rt_lower_call_depth. A return placed
    // between the two would leave the depth too high.
    ++s->call_depth;
    // The callee gets copies of the nodes, so changes it makes to a node's flags or data do not
    // reach the list. copied marks the nodes whose data was duplicated for this call and has to be
    // freed after it.
    std::vector<OT_DATA_NODE> block(static_cast<size_t>(count));
    std::vector<bool> copied(static_cast<size_t>(count), false);
    for (long i = 0; i < count; ++i) {
        OT_DATA_NODE n = list->nodes[i];
        const unsigned pass = n.flags & OT_PASS_MASK;
        // Null arguments, references and nodes with data 0 own nothing that could be freed twice
        // and pass unchanged. A reference has to pass unchanged, because its pack is how the
        // callee writes to the target.
        if (!(n.flags & OT_FLAG_NULL) && pass != OT_PASS_BYREF && n.data) {
            const bool by_value = pass == 0 || pass == OT_PASS_DECLARED;
            if (by_value && (ot_node_is_array(&n) || (!ot_type_is_class(n.type) && duplicated_type(n.type)))) {
                // Lent, not copied: a value handed over is the callee's to free, and a lent one
                // becomes its own copy there, so the argument list keeps its data and frees it.
                // An array too: a copy made here would be freed by the callee's frame and again
                // after the call.
                n.flags |= OT_FLAG_BORROWED;
            } else if (!ot_node_is_array(&n) && !ot_type_is_class(n.type) && !by_value &&
                       (n.type == OT_TYPE_DOUBLE || n.type == OT_TYPE_DEC || n.type == OT_TYPE_LONGLONG)) {
                // A read-only double, decimal or 64-bit integer gets a block of its own for this
                // call. Read-only texts, blobs and dates keep the address from the list.
                ot_dup_node_data(s, &n);
                copied[i] = true;
            }
        }
        block[i] = n;
    }
    // Starts as a null of type any. A call that fails before it writes a result therefore leaves
    // the return value null, and not with the result of an earlier call.
    OT_DATA_NODE out = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
    // A method id has 16 bits; the mask drops the sign extension of a long. Native code may thus
    // give an id as a negative short or as its unsigned value.
    const long r = object ? ob_invoke_static(object, nullptr, static_cast<unsigned long>(method) & 0xFFFF,
                                             static_cast<unsigned long>(count), count ? block.data() : nullptr, &out)
                          : ob_rtclass_invoke(s, cls, nullptr, static_cast<unsigned long>(method) & 0xFFFF,
                                              static_cast<unsigned long>(count), count ? block.data() : nullptr, &out);
    // The result made independent of the callee, into the return value's node.
    if (Value* ret = of(info->return_value)) {
        // The value from InitCallInfo or from an earlier call goes first, since the node is
        // overwritten below.
        node_free_data(s, ret->node);
        OT_DATA_NODE result = out;
        // The return value will own what it holds, so the borrowed mark of the callee must not
        // survive. Were it kept, the data copied below would look like someone else's. Inline
        // results need nothing more than this.
        result.flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
        if (!ot_node_is_null(&out) && out.data && ot_node_style(&out) == OT_STYLE_APART) {
            if (ot_node_is_array(&out)) {
                // An array is copied as a whole, so the return value does not depend on an array
                // that the callee may still hold.
                result.data = reinterpret_cast<unsigned long>(ot_copy_array(s, reinterpret_cast<OB_NARRAY*>(out.data)));
            } else if (ot_type_is_class(out.type)) {
                *ret->node = result;
                // An object is shared and not copied. The node is written first because the
                // counted reference is registered at the address of its data member, which must be
                // the final place. result is then read back so that the assignment below changes
                // nothing.
                ob_insert_inst_ref_dbg(s, reinterpret_cast<OB_RTINST*>(out.data), &ret->node->data, kSource, __LINE__);
                result = *ret->node;
            } else {
                ot_dup_node_data(s, &result);
            }
        }
        *ret->node = result;
    }
    // Frees only the duplicates made above. Lent values and references still belong to the
    // argument list.
    for (long i = 0; i < count; ++i)
        if (copied[i])
            node_free_data(s, &block[i]);
    rt_lower_call_depth(s);
    return map_result(r);
}

long QWAPI InvokeObjectFunction(IQW_ExtSession* This, QWX_OBJECT* object, long method, OB_EXT_CALLINFO* info)
{
    // Each refusal has its own meaning: a missing pointer and a pointer this session does not know
    // both answer QWX_E_NULL_POINTER, and a method id that is -1 in its low 16 bits answers
    // QWX_E_NO_METHOD. The id is tested before the lookups, so a failed method search passed on by
    // the caller is reported as such.
    QWX_GUARD(QWX_E_FAILED, {
        ExtSession* e = self(This);
        if (!e || !object || !info)
            return QWX_E_NULL_POINTER;
        if (static_cast<short>(method) == -1)
            return QWX_E_NO_METHOD;
        if (!object_known(e, object) || !callinfo_known(e, info))
            return QWX_E_NULL_POINTER;
        return invoke(e, object, nullptr, method, info);
    })
}
long QWAPI TriggerEvent(IQW_ExtSession* This, QWX_OBJECT* object, long event, OB_EXT_CALLINFO* info)
{
    // Events and functions share one id space per class, the one GetMethodIdBySignature answers
    // from, so an event is called like any other routine.
    return InvokeObjectFunction(This, object, event, info);
}
long QWAPI InvokeClassFunction(IQW_ExtSession* This, QWX_CLASS* cls, long method, OB_EXT_CALLINFO* info)
{
    // The same checks as for an object, with the class in its place. Passing a null object is what
    // makes invoke call the class. date_time_text uses this for a system function.
    QWX_GUARD(QWX_E_FAILED, {
        ExtSession* e = self(This);
        if (!e || !cls || !info)
            return QWX_E_NULL_POINTER;
        if (static_cast<short>(method) == -1)
            return QWX_E_NO_METHOD;
        if (!class_known(e, cls) || !callinfo_known(e, info))
            return QWX_E_NULL_POINTER;
        return invoke(e, nullptr, cls, method, info);
    })
}

// ---- exceptions
long QWAPI HasExceptionThrown(IQW_ExtSession* This)
{
    QWX_GUARD(0, { return session(This)->pending_exception ? 1 : 0; })
}
QWX_OBJECT* QWAPI GetException(IQW_ExtSession* This)
{
    QWX_GUARD(nullptr, { return session(This)->pending_exception; })
}
void QWAPI ClearException(IQW_ExtSession* This)
{
    try {
        // Setting null is the way to clear; the interpreter's setter deals with the exception that
        // was pending before.
        if (obthis* s = session(This))
            ob_set_pending_exception(s, nullptr);
    } catch (...) {
    }
}
void QWAPI ThrowException(IQW_ExtSession* This, QWX_OBJECT* exception)
{
    try {
        ExtSession* e = self(This);
        // The object must be known to this session. The exception is only recorded as pending, and
        // native code goes on running until it returns by itself.
        if (object_known(e, exception))
            ob_set_pending_exception(e->s, exception);
    } catch (...) {
    }
}

// ---- classes
QWX_CLASS* QWAPI FindClassById(IQW_ExtSession* This, QWX_GROUP* group, long class_id)
{
    // The lookup may change the group and the id, and the runtime class is then taken from the
    // changed pair. Just the low 16 bits of class_id count.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!group_known(e, group))
            return nullptr;
        OB_GROUP* g = group;
        unsigned short id = static_cast<unsigned short>(class_id);
        if (!ob_get_class_entry(e->s, &g, &id))
            return nullptr;
        return hand_class(e, ob_get_runtime_class(e->s, g, id));
    })
}
QWX_CLASS* QWAPI FindClass(IQW_ExtSession* This, QWX_GROUP* group, const char* name)
{
    // Searches the group's class list by name without regard to case and takes the id from the
    // high 16 bits of the entry's handle: handle 0x40020003 gives 0x4002. The list was allocated
    // for this call and is freed before the class is fetched, so nothing after that may use its
    // names.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!group_known(e, group) || !name)
            return nullptr;
        unsigned long count = 0;
        OB_CLASS_NAME_ENTRY* list = ob_get_group_class_list(e->s, group, &count);
        long id = -1;
        for (unsigned long i = 0; list && i < count && id < 0; ++i)
            if (list[i].name && _stricmp(list[i].name, name) == 0)
                id = static_cast<long>(list[i].handle >> 16);
        if (list)
            ob_free_memory(e->s, list);
        return id < 0 ? nullptr : FindClassById(This, group, id);
    })
}
// The entry extensions of the group kinds 0 to 7; any other kind is any group.
constexpr const char* kGroupKindExtensions[] = {".apl", ".rfo", ".fun", ".men", ".xxy", ".str", ".udo", ".win"};

QWX_GROUP* QWAPI FindGroup(IQW_ExtSession* This, const char* name, long kind)
{
    // Builds the library entry name and loads the group from the library that has it. "W_Main"
    // with kind 7 becomes "w_main.win", with kind 8 or -1 "w_main.grp". An entry found in no
    // library answers null. No lock is asked for.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!e || !name || !*name)
            return nullptr;
        std::string entry = name;
        entry += kind >= 0 && kind < 8 ? kGroupKindExtensions[kind] : ".grp";
        for (char& c : entry)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char* library = ob_find_lib_of_entry(e->s, entry.c_str());
        OB_GROUP* group = library ? ob_loader_find_group(e->s, library, entry.c_str(), OB_LOCK_NONE, 0) : nullptr;
        return group ? hand_group(e, group) : nullptr;
    })
}
long QWAPI GetEventIdByName(IQW_ExtSession* This, QWX_CLASS* cls, const char* name)
{
    // Goes in two steps: the event name gives a token through a routine of the window part, and
    // the token gives the id in this class. That routine may be absent, and then the answer is -1.
    // Tokens must lie from 0 to 0xFFFE, because they are cut to 16 bits and 0xFFFF means none in
    // the result.
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        const auto search = ext_window_rows().sys_event_search;
        if (!class_known(e, cls) || !name || !search)
            return -1;
        const long token = search(name);
        if (token < 0 || token > 0xFFFE)
            return -1;
        const unsigned short id = ob_get_event_id_from_token(e->s, cls->class_handle, static_cast<unsigned short>(token));
        return id == 0xFFFF ? -1 : static_cast<long>(id);
    })
}
const char* QWAPI GetClassName(IQW_ExtSession* This, QWX_CLASS* cls)
{
    // The text belongs to the class and must not be freed or changed by the caller.
    QWX_GUARD(nullptr, { return class_known(self(This), cls) ? cls->class_name : nullptr; })
}
QWX_CLASS* QWAPI GetSuperClass(IQW_ExtSession* This, QWX_CLASS* cls)
{
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        return class_known(e, cls) ? hand_class(e, cls->ancestor) : nullptr;
    })
}
QWX_CLASS* QWAPI GetSystemClass(IQW_ExtSession* This, QWX_CLASS* cls)
{
    // Walks up to the nearest system class. The lookup also moves g to the group of that class, so
    // the id found has to be used with g and not with cls->group.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!class_known(e, cls))
            return nullptr;
        OB_GROUP* g = cls->group;
        const unsigned short id = ob_get_ancestor_system_class(e->s, &g, cls->class_id);
        if (id == OB_NO_CLASS || !g)
            return nullptr;
        return hand_class(e, ob_get_runtime_class(e->s, g, id));
    })
}
long QWAPI IsAutoInstantiate(IQW_ExtSession* This, QWX_CLASS* cls)
{
    // The flag sits in the slot of the class entry and not in the runtime class, hence the extra
    // lookup. A class without entry or slot counts as not auto-instantiating.
    QWX_GUARD(0, {
        ExtSession* e = self(This);
        if (!class_known(e, cls))
            return 0;
        OB_CLASS_ENTRY* entry = entry_of(e->s, cls);
        return entry && entry->slot && (entry->slot->flags & OB_SLOT_AUTOINSTANTIATE) ? 1 : 0;
    })
}
QWX_OBJECT* QWAPI NewObject(IQW_ExtSession* This, QWX_CLASS* cls)
{
    // The new object is held by the current local frame. When that frame is popped its hold ends,
    // so native code that wants to keep the object longer needs AddLocalRef or AddGlobalRef before
    // that.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!class_known(e, cls))
            return nullptr;
        OB_RTINST* o = nullptr;
        if (ob_create_local_object(e->s, cls->group, cls->class_id, nullptr, &o) != 0 || !o)
            return nullptr;
        return frame_hold_object(e, o);
    })
}
long QWAPI IsNativeObject(IQW_ExtSession* This, QWX_OBJECT* object)
{
    // Tells by the object's class: an object is native when a native class is cached for its
    // class. A proxy made by NewProxyObject is found through GetNativeObject instead.
    QWX_GUARD(0, {
        ExtSession* e = self(This);
        if (!object_known(e, object))
            return 0;
        OB_RUNTIME_CLASS* c = ob_get_rtinst_class_ref(object);
        return cached_class(c) ? 1 : 0;
    })
}
void* QWAPI GetNativeClass(IQW_ExtSession* This, QWX_CLASS* cls)
{
    QWX_GUARD(nullptr, { return class_known(self(This), cls) ? static_cast<void*>(cached_class(cls)) : nullptr; })
}

// ---- fields. An indirect field (served by get and set routines) has bit 15 in its id over its
// position among the indirect fields of the class and its ancestors; reading one runs its get
// routine (indirect_value, below).
constexpr long kIndirectFieldBit = 0x8000;
// The writable node of a direct field, or null for an unknown object, a negative id, an id with
// bit 15 set or one past the last field. Its callers rely on null meaning that there is nothing to
// read or write. Indirect fields have no node here and go through indirect_value or
// indirect_store.
OT_DATA_NODE* field_node(ExtSession* e, OB_RTINST* object, long field)
{
    if (!object_known(e, object) || field < 0 || (field & 0x8000))
        return nullptr;
    unsigned long count = 0;
    if (object->getFieldCount(&count) != 0 || static_cast<unsigned long>(field) >= count)
        return nullptr;
    return ot_get_field_lv(e->s, object, static_cast<unsigned long>(field));
}
// The listing row of a direct field (mode 1: one row per image slot, so the id is the row).
bool field_info(ExtSession* e, OB_RUNTIME_CLASS* cls, long field, OB_FIELD_INFO* out)
{
    // Copies one row out of a listing that is built for this call and freed again. Each query thus
    // builds the listing anew. out is written only when the answer is true.
    if (!class_known(e, cls) || field < 0 || (field & 0x8000))
        return false;
    unsigned long count = 0, status = 0;
    OB_FIELD_INFO* info = ob_get_type_field_info(e->s, cls->group, cls->class_id, &count, &status, 1);
    const bool found = info && static_cast<unsigned long>(field) < count;
    if (found)
        *out = info[field];
    if (info)
        ob_free_memory(e->s, info);
    return found;
}
long QWAPI GetFieldId(IQW_ExtSession* This, QWX_CLASS* cls, const char* name)
{
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        if (!class_known(e, cls) || !name)
            return -1;
        // Every field of the chain, ancestors first: a direct field's id is its image slot.
        unsigned long count = 0, status = 0;
        OB_FIELD_INFO* info = ob_get_type_field_info(e->s, cls->group, cls->class_id, &count, &status, 0);
        long id = -1, indirect = 0;
        for (unsigned long i = 0; info && i < count && id < 0; ++i) {
            // indirect counts the indirect fields passed so far, so it is the position of the
            // current one. With the fields a, b (indirect), c, d (indirect), the name d finds
            // indirect at 1 and gets the id 0x8001. indirect_field_info counts in the same listing
            // in the same order, and the two must stay in step.
            const bool is_indirect = (info[i].field_flags & OB_FIELD_INDIRECT) != 0;
            if (info[i].name && _stricmp(info[i].name, name) == 0) {
                // A direct field answers its slot, not its row i, because indirect rows take no
                // slot. A direct row without a slot (0xFFFF) is no match, and the search goes on.
                if (is_indirect)
                    id = kIndirectFieldBit | indirect;
                else if (info[i].slot != 0xFFFF)
                    id = info[i].slot;
            }
            indirect += is_indirect ? 1 : 0;
        }
        if (info)
            ob_free_memory(e->s, info);
        return id;
    })
}
// The declaration of an indirect field id, and its place among the indirect fields its declaring
// class declares itself; false when the id names none.
bool indirect_field_info(ExtSession* e, OB_RUNTIME_CLASS* cls, long field, OB_FIELD_INFO* out,
                         unsigned long* own_index = nullptr)
{
    if (!class_known(e, cls) || field < 0 || !(field & kIndirectFieldBit))
        return false;
    unsigned long count = 0, status = 0;
    OB_FIELD_INFO* info = ob_get_type_field_info(e->s, cls->group, cls->class_id, &count, &status, 0);
    // The reverse of GetFieldId: 0x8001 becomes 1, the first indirect row lowers it to 0 and the
    // second one matches. The decrement happens on indirect rows only, because the flag is tested
    // first.
    long wanted = field & ~kIndirectFieldBit;
    bool found = false;
    for (unsigned long i = 0; info && i < count && !found; ++i)
        if ((info[i].field_flags & OB_FIELD_INDIRECT) && wanted-- == 0) {
            *out = info[i];
            found = true;
            // Position among the indirect fields of the same declaring class, which is how the get
            // and set routines are recorded. If an ancestor declares two indirect fields and the
            // class one, the class's own field has position 2 in the chain but 0 here.
            unsigned long own = 0;
            for (unsigned long j = 0; j < i; ++j)
                own += (info[j].field_flags & OB_FIELD_INDIRECT) && info[j].group_id == out->group_id &&
                               info[j].class_id == out->class_id
                           ? 1
                           : 0;
            if (own_index)
                *own_index = own;
        }
    if (info)
        ob_free_memory(e->s, info);
    return found;
}

// The call fails with 20599 when the native routine returns (see CallRecord::failed).
void fail_call(ExtSession* e)
{
    // Outside any call record there is no call to fail, and nothing happens.
    if (CallRecord* r = innermost_call(e))
        r->failed = true;
}

// An indirect field read through its get routine (the first routine of the get kind that its
// declaring class records for it), run without arguments; the value goes into a node of the
// current local frame, which holds a text or record as its own and an object with a counted
// reference. Null when the field has no get routine, the routine is not found or fails; an id
// that names no indirect field, or a get routine of the second form, also fails the native call.
// Without an object the get routine runs on the class (IsFieldArray knows no object).
OT_DATA_NODE* indirect_value(ExtSession* e, OB_RTINST* object, long field, OB_RUNTIME_CLASS* of_class = nullptr)
{
    obthis* s = e->s;
    // An object decides the class by itself and of_class is then ignored. An object that this
    // session does not know gives no class and fails the call.
    OB_RUNTIME_CLASS* cls = object ? (object_known(e, object) ? ob_get_rtinst_class_ref(object) : nullptr) : of_class;
    OB_FIELD_INFO f;
    unsigned long own = 0;
    if (!cls || !indirect_field_info(e, cls, field, &f, &own)) {
        fail_call(e);
        return nullptr;
    }
    std::string getter;
    bool second_form = false;
    unsigned long n = 0;
    // The routines are recorded with the class that declares the field, which can be an ancestor
    // in another group. So the declaring group is found by the id in the field row.
    OB_GROUP* declaring = ob_group_data_srch(s, f.group_id);
    if (OB_INDATTR_FUNC* funcs = declaring ? ob_field_get_indattr_funcs(s, declaring, f.class_id, own, &n) : nullptr) {
        for (unsigned long i = 0; i < n && getter.empty(); ++i)
            if (funcs[i].kind == OB_INDATTR_GET) {
                // The name is copied because the list it points into is freed right after the
                // loop. The loop ends with the first get routine that has a name.
                getter = funcs[i].name;
                second_form = (funcs[i].form & OB_INDATTR_SECOND_FORM) != 0;
            }
        ob_free_memory(s, funcs);
    }
    if (second_form) {
        fail_call(e);
        return nullptr;
    }
    // The search starts at the object's own class and not at the declaring one, so a get routine
    // redefined further down is the one that runs. The empty text asks for a routine without
    // arguments.
    const long method = getter.empty() ? -1 : FindMatchingMethodId(face(e), cls, getter.c_str(), 0, "");
    if (method < 0)
        return nullptr;
    ArgList* list = arglist_new(s, 0, nullptr);
    Value* ret = value_new_owned(s);
    OT_DATA_NODE* out = nullptr;
    if (list && ret) {
        OB_EXT_CALLINFO info = {face(list), face(ret), nullptr};
        // Goes straight to invoke, as the list and the value were made here and are not registered
        // in held. The frame node is made only after the call succeeded, so a failed call leaves
        // nothing in the frame.
        if (invoke(e, object, object ? nullptr : cls, method, &info) == QWX_OK &&
            (out = frame_new_node(e)) != nullptr) {
            *out = *ret->node;
            // The node was copied bit by bit, so two nodes now name one value. For an object the
            // frame's node takes a counted reference of its own and the one of ret is given back
            // below. For everything else ret lets go of the data, which keeps node_free_data from
            // freeing what the frame now owns.
            if (node_holds_object(out) && out->data && !ot_node_is_null(out))
                ob_insert_inst_ref_dbg(s, static_cast<OB_RTINST*>(ot_node_ptr(out)), &out->data, kSource,
                                       kFrameRefLine);
            else
                ret->node->data = 0;  // the frame's node holds it now
        }
        node_free_data(s, ret->node);
    }
    arglist_destroy(list);
    value_destroy(ret);
    return out;
}

// The node a typed field read reads: the field's own, or an indirect field's value.
OT_DATA_NODE* field_to_read(ExtSession* e, OB_RTINST* object, long field)
{
    // Typed reads need not care which kind of field they have. The node of a direct field is the
    // field itself, while that of an indirect field is a result in the current frame, and writing
    // to it would not reach the field.
    return field >= 0 && (field & kIndirectFieldBit) ? indirect_value(e, object, field) : field_node(e, object, field);
}

// Negative ids are excluded first, since -1 from a failed GetFieldId has bit 15 set as well and
// would otherwise count as indirect.
bool is_indirect_id(long field) { return field >= 0 && (field & kIndirectFieldBit); }

// An indirect field written through its set routine (the first routine of the set kind that its
// declaring class records for it), run with the value as its one argument, converted to the
// parameter's type as any call's argument is. A field without a set routine cannot be written
// (-9), a value that does not fit the parameter answers -10; an id that names no indirect field,
// or a set routine of the second form, also fails the native call.
long indirect_store(ExtSession* e, OB_RTINST* object, long field, Ty t, const Datum& d)
{
    obthis* s = e->s;
    // A null object is answered without further effect, but an object that is not known also fails
    // the native call, together with an id that names no indirect field.
    OB_RUNTIME_CLASS* cls = object_known(e, object) ? ob_get_rtinst_class_ref(object) : nullptr;
    if (!object)
        return QWX_E_NULL_POINTER;
    OB_FIELD_INFO f;
    unsigned long own = 0;
    if (!cls || !indirect_field_info(e, cls, field, &f, &own)) {
        fail_call(e);
        return QWX_E_FAILED;
    }
    std::string setter;
    bool second_form = false;
    unsigned long n = 0;
    OB_GROUP* declaring = ob_group_data_srch(s, f.group_id);
    if (OB_INDATTR_FUNC* funcs = declaring ? ob_field_get_indattr_funcs(s, declaring, f.class_id, own, &n) : nullptr) {
        for (unsigned long i = 0; i < n && setter.empty(); ++i)
            if (funcs[i].kind == OB_INDATTR_SET) {
                setter = funcs[i].name;
                second_form = (funcs[i].form & OB_INDATTR_SECOND_FORM) != 0;
            }
        ob_free_memory(s, funcs);
    }
    if (second_form) {
        fail_call(e);
        return QWX_E_FAILED;
    }
    if (setter.empty())
        return QWX_E_FAILED;
    // The set routine by name and the field's declared type, from the object's class up.
    OB_ARG_DESCRIPT arg = {};
    // The search uses the declared type of the field, not the C type of the value. Writing a long
    // into a field declared double therefore finds the set routine that takes a double, and the
    // conversion is left to the call.
    arg.type = f.type;
    arg.group_id = f.group_id;
    arg.flags = static_cast<unsigned short>((f.flags & OT_FLAG_ARRAY) ? OB_ACTUAL_ARRAY : 0);
    // The search starts at the object's class, so a set routine redefined in a descendant is
    // preferred. g and id are copies, because the search may change them.
    OB_GROUP* g = cls->group;
    unsigned short id = cls->class_id, proto = 0xFFFF, vtable = 0xFFFF;
    unsigned long status = 0;
    std::string lower = setter;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    OB_PROTO_ROW* row = ob_type_proto_search(s, &g, &id, lower.c_str(), 0, 0, 0, &arg, 1, &status, &proto, &vtable);
    if (!row || vtable == 0xFFFF)
        return QWX_E_FAILED;
    // A temporary node of the field's type, null until the value is stored. It stays this
    // function's property through the call: invoke lends it or passes a copy, and it is freed once
    // at the end, after the argument list is gone.
    OT_DATA_NODE value = {0, OT_FLAGS_APART | OT_FLAG_NULL, f.type};
    if (!node_store(s, &value, t, d)) {
        node_free_data(s, &value);
        return QWX_E_NO_MEMORY;
    }
    ArgList* list = arglist_new(s, 1, &value);
    Value* ret = value_new_owned(s);
    long answer = QWX_E_NO_MEMORY;
    if (list && ret) {
        OB_EXT_CALLINFO info = {face(list), face(ret), nullptr};
        answer = invoke(e, object, nullptr, vtable, &info);
        // The call was found for one argument and given one, so a complaint about the number can
        // be read as a complaint about the type here. This holds only in this function; other
        // callers of invoke get the plain code.
        if (answer == QWX_E_ARG_COUNT)
            answer = QWX_E_WRONG_KIND;  // one argument was given: it did not fit
        node_free_data(s, ret->node);
    }
    arglist_destroy(list);
    value_destroy(ret);
    node_free_data(s, &value);
    return answer;
}
long QWAPI GetFieldType(IQW_ExtSession* This, QWX_CLASS* cls, long field)
{
    // Tries the id as a direct field and then as an indirect one. Bit 15 makes the two exclude
    // each other, so the order does not change the answer. 0 means that there is no such field.
    QWX_GUARD(0, {
        OB_FIELD_INFO f;
        return field_info(self(This), cls, field, &f) || indirect_field_info(self(This), cls, field, &f) ? f.type : 0;
    })
}
long QWAPI GetNumOfFields(IQW_ExtSession* This, QWX_CLASS* cls)
{
    QWX_GUARD(0, { return class_known(self(This), cls) ? static_cast<long>(cls->field_count) : 0; })
}
const char* QWAPI GetFieldName(IQW_ExtSession* This, QWX_CLASS* cls, long field)
{
    // Answers for direct fields only; an indirect id gives null here although GetFieldType accepts
    // it. IsFieldObject has the same limit and answers 0.
    QWX_GUARD(nullptr, {
        OB_FIELD_INFO f;
        return field_info(self(This), cls, field, &f) ? f.name : nullptr;
    })
}
long QWAPI IsFieldNull(IQW_ExtSession* This, QWX_OBJECT* object, long field)
{
    // A field that does not exist answers 0, the same as one that has a value. The corresponding
    // operations for array items and shared variables answer 1 when there is no such node.
    QWX_GUARD(0, {
        OT_DATA_NODE* n = field_node(self(This), object, field);
        return n && ot_node_is_null(n) ? 1 : 0;
    })
}
void QWAPI SetFieldToNull(IQW_ExtSession* This, QWX_OBJECT* object, long field)
{
    try {
        ExtSession* e = self(This);
        if (OT_DATA_NODE* n = field_node(e, object, field)) {
            // The data is freed before the flag is set, and the type stays, so a later typed write
            // finds a node of the declared type. Indirect ids give no node and change nothing.
            node_free_data(e->s, n);
            n->flags |= OT_FLAG_NULL;
        }
    } catch (...) {
    }
}
long QWAPI IsFieldArray(IQW_ExtSession* This, QWX_CLASS* cls, long field)
{
    QWX_GUARD(0, {
        ExtSession* e = self(This);
        OB_FIELD_INFO f;
        if (is_indirect_id(field)) {
            // What the get routine answers, read in a frame of its own.
            if (!class_known(e, cls) || PushLocalFrame(This) < 0)
                return 0;
            // The result must be read before the pop, because the node and an array in it belong
            // to the frame just pushed. This runs the get routine with no object, so the question
            // has the side effects of that routine.
            const OT_DATA_NODE* n = indirect_value(e, nullptr, field, cls);
            const long array = n && ot_node_is_array(n) ? 1 : 0;
            PopLocalFrame(This);
            return array;
        }
        return field_info(e, cls, field, &f) && (f.flags & OT_FLAG_ARRAY) ? 1 : 0;
    })
}
long QWAPI IsFieldObject(IQW_ExtSession* This, QWX_CLASS* cls, long field)
{
    QWX_GUARD(0, {
        OB_FIELD_INFO f;
        return field_info(self(This), cls, field, &f) && ot_type_is_class(f.type) ? 1 : 0;
    })
}

// What a typed read hands out: field, variable and item nodes become known handles, objects are
// held in the current frame.
template <class R>
R hand_out(ExtSession* e, OT_DATA_NODE* n, Ty t, short* is_null, R (*convert)(const Datum&))
{
    // Written even when there is no node: a field that is missing or cannot be read reports null.
    // is_null itself may be left out by the caller.
    if (is_null)
        *is_null = !n || ot_node_is_null(n) ? 1 : 0;
    const Datum d = node_read(n, t);
    // The caller gets the node address as its handle. Noting the node makes handle_known accept it
    // later in GetString, SetString and the blob operations; a handle that was not noted would be
    // refused.
    if (n && (t == Ty::String || t == Ty::Blob))
        note_view(e, n);
    // The reference in the field may go away while native code still uses the object, so the
    // current frame holds it as well.
    if (t == Ty::Object && d.word)
        frame_hold_object(e, reinterpret_cast<OB_RTINST*>(d.word));
    if (t == Ty::Array && d.word)
        note_view(e, n);
    return convert(d);
}

// A typed write into a field, variable or item node.
long store_into(ExtSession* e, OT_DATA_NODE* n, Ty t, Datum d)
{
    // A missing field, variable or item ends here. All checks below come before the node is
    // changed, so a refused value leaves the old one in place.
    if (!n)
        return QWX_E_NULL_POINTER;
    if (t == Ty::String || t == Ty::Blob) {
        // For texts and blobs the datum carries a handle. It is read as a node when stored, so one
        // this session does not know must be refused. A null handle passes on to node_store.
        auto* h = reinterpret_cast<OT_DATA_NODE*>(d.word);
        if (h && !handle_known(e, h, nullptr))
            return QWX_E_NULL_POINTER;
    }
    if (t == Ty::Object && d.word && !object_known(e, reinterpret_cast<OB_RTINST*>(d.word)))
        return QWX_E_NULL_POINTER;
    // An array goes into an array node or into one of type any. Putting it into a scalar would
    // leave a node whose type and data disagree.
    if (t == Ty::Array) {
        if (!ot_node_is_array(n) && n->type != OT_TYPE_ANY)
            return QWX_E_WRONG_KIND;
        if (d.word && !array_known(e, reinterpret_cast<OB_NARRAY*>(d.word)))
            return QWX_E_NULL_POINTER;
    }
    // A node of type any still carries the style of its last value. It takes over the style of the
    // new type and loses the array flag before the store; otherwise a number written over a text
    // would be treated as the address of a block. The other flags stay.
    if (n->type == OT_TYPE_ANY && t != Ty::Object && t != Ty::Array)
        n->flags = static_cast<unsigned short>((n->flags & ~(OT_FLAG_ARRAY | OT_STYLE_MASK)) | style_flags(t));
    return node_store(e->s, n, t, d) ? QWX_OK : QWX_E_NO_MEMORY;
}

// Besides the read operation this writes convert_T for each type, which turns a datum into the C
// result. The item and shared variable reads below use the same functions, so this expansion has
// to come first and its type list has to include theirs.
#define QWX_DEFINE_GET_FIELD(X, I, slot, T)                                                          \
    QWX_OUT_##T convert_##T(const Datum& d) { return QWX_RESULT_##T(d); }                            \
    QWX_OUT_##T QWAPI Get##T##Field(IQW_ExtSession* This, QWX_OBJECT* object, long field, short* is_null) \
    {                                                                                                \
        QWX_GUARD(none<QWX_OUT_##T>(), {                                                                   \
            ExtSession* e = self(This);                                                              \
            return hand_out<QWX_OUT_##T>(e, field_to_read(e, object, field), Ty::T, is_null, &convert_##T); \
        })                                                                                           \
    }
// Reads of type any are not in this list; GetAnyField does them, since they answer a value
// interface and no C value.
QWX_SESSION_GET_TYPES(QWX_DEFINE_GET_FIELD, _, _, 0)
#define QWX_DEFINE_SET_FIELD(X, I, slot, T)                                                          \
    long QWAPI Set##T##Field(IQW_ExtSession* This, QWX_OBJECT* object, long field, QWX_IN_##T value) \
    {                                                                                                \
        QWX_GUARD(QWX_E_FAILED, {                                                                    \
            ExtSession* e = self(This);                                                              \
            Datum d;                                                                                 \
            QWX_DATUM_##T(value);                                                                    \
            return is_indirect_id(field) ? indirect_store(e, object, field, Ty::T, d)                \
                                         : store_into(e, field_node(e, object, field), Ty::T, d);    \
        })                                                                                           \
    }
QWX_SESSION_SET_TYPES(QWX_DEFINE_SET_FIELD, _, _, 0)

// The object's class is the item class or a descendant of it.
bool item_class_fits(ExtSession* e, OB_NARRAY* a, OB_RTINST* o)
{
    if (!object_known(e, o))
        return false;
    // An array of any takes every object the session knows. Otherwise the comparison needs group
    // and class of both sides, because a class id alone is unique just within its group.
    const unsigned short item = ob_narray_item_type(a);
    if (item == OT_TYPE_ANY)
        return true;
    unsigned short group_id = kNoGroup, class_id = kNoClass;
    ob_get_rtinst_class_id(e->s, o, &group_id, &class_id);
    OB_GROUP* g = rt_group_by_id(e->s, group_id);
    OB_GROUP* ig = rt_group_by_id(e->s, ob_narray_group_id(a));
    return g && ig && ob_is_same_or_ancestor_class(e->s, ig, item, g, class_id) == 1;
}

// ---- strings, blobs, dates, times and decimals
OT_DATA_NODE* known_handle(ExtSession* e, QWX_HANDLE h, unsigned short type, bool* owned = nullptr)
{
    // Accepts a handle only if this session handed it out and its node has the wanted type, so a
    // blob handle is no string to GetString. owned, when asked for, tells whether a frame owns the
    // data.
    return h && handle_known(e, h, owned) && h->type == type ? h : nullptr;
}

QWX_HANDLE QWAPI NewString(IQW_ExtSession* This, const char* text)
{
    // The node belongs to the current frame and its address is the handle, valid until the frame
    // is popped. A null text makes an empty string, not a null one.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        OT_DATA_NODE* n = frame_new_node(e);
        if (!n)
            return nullptr;
        Datum d;
        d.word = reinterpret_cast<unsigned long>(text ? text : "");
        n->type = OT_TYPE_STRING;
        return node_store(e->s, n, Ty::StringText, d) ? n : nullptr;
    })
}
long QWAPI SetString(IQW_ExtSession* This, QWX_HANDLE string, const char* text)
{
    // Changes the string behind the handle in place. If the handle came from a field or variable
    // read, this writes to that field or variable, because the handle is its node.
    QWX_GUARD(QWX_E_FAILED, {
        ExtSession* e = self(This);
        OT_DATA_NODE* n = known_handle(e, string, OT_TYPE_STRING);
        if (!n)
            return QWX_E_NULL_POINTER;
        Datum d;
        d.word = reinterpret_cast<unsigned long>(text ? text : "");
        return node_store(e->s, n, Ty::StringText, d) ? QWX_OK : QWX_E_NO_MEMORY;
    })
}
const char* QWAPI GetString(IQW_ExtSession* This, QWX_HANDLE string)
{
    // Hands out the address of the stored characters without a copy. It is good until the string
    // is set again, released or its frame goes. A null string answers null and not an empty text.
    QWX_GUARD(nullptr, {
        OT_DATA_NODE* n = known_handle(self(This), string, OT_TYPE_STRING);
        return n && !ot_node_is_null(n) && ot_node_style(n) == OT_STYLE_APART ? static_cast<const char*>(ot_node_ptr(n)) : nullptr;
    })
}
long QWAPI GetStringLength(IQW_ExtSession* This, QWX_HANDLE string)
{
    // Counts bytes up to the first zero byte. A null string and an unknown handle both give 0,
    // like an empty string.
    QWX_GUARD(0, {
        const char* text = GetString(This, string);
        return text ? static_cast<long>(std::strlen(text)) : 0;
    })
}
QWX_HANDLE QWAPI NewBlob(IQW_ExtSession* This, const void* data, long length)
{
    // A length of 0 is allowed, also with null data, and gives an empty blob. A negative length is
    // refused before the cast to unsigned, which would make -1 the largest length there is.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (length < 0 || (length && !data))
            return nullptr;
        OT_DATA_NODE* n = frame_new_node(e);
        void* blob = n ? new_blob(e->s, data, static_cast<unsigned long>(length)) : nullptr;
        if (!blob)
            return nullptr;
        *n = {reinterpret_cast<unsigned long>(blob), OT_FLAGS_APART, OT_TYPE_BLOB};
        return n;
    })
}
long QWAPI SetBlob(IQW_ExtSession* This, QWX_HANDLE handle, const void* data, long length)
{
    // The new blob is built before the old one is freed. That keeps the old value when memory runs
    // out, and it lets data point into the very blob that is being replaced. Of the old flags just
    // the pass bits stay, so a null blob is no longer null afterwards.
    QWX_GUARD(QWX_E_FAILED, {
        ExtSession* e = self(This);
        OT_DATA_NODE* n = known_handle(e, handle, OT_TYPE_BLOB);
        if (!n || length < 0 || (length && !data))
            return QWX_E_NULL_POINTER;
        void* blob = new_blob(e->s, data, static_cast<unsigned long>(length));
        if (!blob)
            return QWX_E_NO_MEMORY;
        node_free_data(e->s, n);
        n->data = reinterpret_cast<unsigned long>(blob);
        n->flags = static_cast<unsigned short>((n->flags & OT_PASS_MASK) | OT_FLAGS_APART);
        return QWX_OK;
    })
}
void* QWAPI GetBlobData(IQW_ExtSession* This, QWX_HANDLE handle)
{
    // Gives the bytes in place, without a length; GetBlobLength tells how many there are. SetBlob
    // and ReleaseBlob make the address invalid.
    QWX_GUARD(nullptr, {
        OT_DATA_NODE* n = known_handle(self(This), handle, OT_TYPE_BLOB);
        return n && !ot_node_is_null(n) && n->data && ot_node_style(n) == OT_STYLE_APART ? ob_blob_bytes(ot_node_ptr(n)) : nullptr;
    })
}
long QWAPI GetBlobLength(IQW_ExtSession* This, QWX_HANDLE handle)
{
    QWX_GUARD(0, {
        OT_DATA_NODE* n = known_handle(self(This), handle, OT_TYPE_BLOB);
        return n && !ot_node_is_null(n) && n->data && ot_node_style(n) == OT_STYLE_APART ? static_cast<long>(ob_blob_length(ot_node_ptr(n))) : 0;
    })
}
unsigned long QWAPI GetHandleData(IQW_ExtSession* This, QWX_HANDLE handle)
{
    // The raw word of the node. For a text or blob that is the address of its block, and 0 stands
    // for an unknown handle as well as for an empty node.
    QWX_GUARD(0, { return handle && handle_known(self(This), handle, nullptr) ? handle->data : 0; })
}
// Only data a frame owns is freed, and its node becomes null; other handles are left alone.
long release_owned(ExtSession* e, QWX_HANDLE handle, unsigned short type)
{
    // owned separates a string made by NewString from one that is a view of a field or variable.
    // Freeing the latter would empty the field behind the program's back. The answer is QWX_OK in
    // either case, so the caller cannot tell whether something was freed.
    bool owned = false;
    OT_DATA_NODE* n = known_handle(e, handle, type, &owned);
    if (n && owned) {
        node_free_data(e->s, n);
        n->flags |= OT_FLAG_NULL;
    }
    return QWX_OK;
}
long QWAPI ReleaseString(IQW_ExtSession* This, QWX_HANDLE handle)
{
    QWX_GUARD(QWX_OK, { return release_owned(self(This), handle, OT_TYPE_STRING); })
}
long QWAPI ReleaseBlob(IQW_ExtSession* This, QWX_HANDLE handle)
{
    QWX_GUARD(QWX_OK, { return release_owned(self(This), handle, OT_TYPE_BLOB); })
}
// Blocks handed to the caller by the paired operations, freed once.
long release_block(ExtSession* e, void* block)
{
    // erase is test and removal in one: the second release of the same address finds nothing and
    // is refused before it reaches the storage. All paired releases share this one set, so a block
    // is accepted by any of them, not just by the one that bears its name.
    if (!e || !block || !e->handed_blocks.erase(block))
        return QWX_E_NULL_POINTER;
    qwstg_fee(e->s->storage, block);
    return QWX_OK;
}
long QWAPI ReleaseStorage1(IQW_ExtSession* This, void* block) { QWX_GUARD(QWX_E_FAILED, { return release_block(self(This), block); }) }
long QWAPI ReleaseStorage2(IQW_ExtSession* This, void* block) { QWX_GUARD(QWX_E_FAILED, { return release_block(self(This), block); }) }
long QWAPI ReleaseStorage3(IQW_ExtSession* This, void* block) { QWX_GUARD(QWX_E_FAILED, { return release_block(self(This), block); }) }
long QWAPI ReleaseDateString(IQW_ExtSession* This, char* text) { QWX_GUARD(QWX_E_FAILED, { return release_block(self(This), text); }) }
long QWAPI ReleaseTimeString(IQW_ExtSession* This, char* text) { QWX_GUARD(QWX_E_FAILED, { return release_block(self(This), text); }) }
long QWAPI ReleaseDateTimeString(IQW_ExtSession* This, char* text) { QWX_GUARD(QWX_E_FAILED, { return release_block(self(This), text); }) }
long QWAPI ReleaseDecimalString(IQW_ExtSession* This, char* text) { QWX_GUARD(QWX_E_FAILED, { return release_block(self(This), text); }) }

// A record owned by the current frame through a node of its type.
template <class R>
R* frame_record(ExtSession* e, R* record, unsigned short type)
{
    // Native code gets the plain record address while the frame owns the record through the node,
    // so there is no release operation for it. If no node can be had, the record would have no
    // owner and is given back at once.
    OT_DATA_NODE* n = record ? frame_new_node(e) : nullptr;
    if (!n) {
        if (record)
            qwstg_fee(e->s->storage, record);
        return nullptr;
    }
    *n = {reinterpret_cast<unsigned long>(record), OT_FLAGS_APART, type};
    return record;
}
// The four New operations differ just in the record they build and the type code of the node. The
// two must agree, since the code decides how the frame frees the data.
PSH_TIME* QWAPI NewDate(IQW_ExtSession* This) { QWX_GUARD(nullptr, { return frame_record(self(This), new_date(session(This)), OT_TYPE_DATE); }) }
PSH_TIME* QWAPI NewTime(IQW_ExtSession* This) { QWX_GUARD(nullptr, { return frame_record(self(This), new_time(session(This)), OT_TYPE_TIME); }) }
PSH_TIME* QWAPI NewDateTime(IQW_ExtSession* This) { QWX_GUARD(nullptr, { return frame_record(self(This), new_datetime(session(This)), OT_TYPE_DATETIME); }) }
PSH_DEC* QWAPI NewDecimal(IQW_ExtSession* This) { QWX_GUARD(nullptr, { return frame_record(self(This), new_decimal(session(This)), OT_TYPE_DEC); }) }

void split_second(double second, int* whole, long* usec)
{
    // 12.5 gives 12 and 500000. floor, and not a cast, keeps the microseconds from being negative:
    // -0.25 gives -1 and 750000. The microseconds are cut off, not rounded.
    const double w = std::floor(second);
    *whole = static_cast<int>(w);
    *usec = static_cast<long>((second - w) * 1000000.0);
}
long QWAPI SetDate(IQW_ExtSession*, PSH_TIME* date, short year, short month, short day)
{
    // The time part is set to zero, so a record that held a time before does not keep it.
    QWX_GUARD(QWX_E_FAILED, {
        if (!date)
            return QWX_E_NULL_POINTER;
        shdtBuildTime(date, year, month, day, 0, 0, 0, 0);
        return QWX_OK;
    })
}
long QWAPI SetTime(IQW_ExtSession*, PSH_TIME* time, short hour, short minute, double second)
{
    // The date part is fixed to 1 January 1900, so two records with the same time hold the same
    // date as well.
    QWX_GUARD(QWX_E_FAILED, {
        if (!time)
            return QWX_E_NULL_POINTER;
        int whole = 0;
        long usec = 0;
        split_second(second, &whole, &usec);
        shdtBuildTime(time, 1900, 1, 1, hour, minute, whole, usec);
        return QWX_OK;
    })
}
long QWAPI SetDateTime(IQW_ExtSession*, PSH_TIME* datetime, short year, short month, short day, short hour, short minute,
                       double second)
{
    QWX_GUARD(QWX_E_FAILED, {
        if (!datetime)
            return QWX_E_NULL_POINTER;
        int whole = 0;
        long usec = 0;
        split_second(second, &whole, &usec);
        shdtBuildTime(datetime, year, month, day, hour, minute, whole, usec);
        return QWX_OK;
    })
}
long QWAPI CopyDateTime(IQW_ExtSession*, PSH_TIME* destination, const PSH_TIME* source)
{
    // Copies the whole record, and so works for dates, times and datetimes alike. The two records
    // must not overlap, as memcpy requires.
    QWX_GUARD(QWX_E_FAILED, {
        if (!destination || !source)
            return QWX_E_NULL_POINTER;
        std::memcpy(destination, source, sizeof *destination);
        return QWX_OK;
    })
}
long QWAPI SplitDate(IQW_ExtSession*, const PSH_TIME* date, short* year, short* month, short* day)
{
    // The record stores the year from a base and the month from 0, so a stored month of 0 is
    // answered as 1. Each output may be null when the caller does not want that part.
    QWX_GUARD(QWX_E_FAILED, {
        if (!date)
            return QWX_E_NULL_POINTER;
        if (year)
            *year = static_cast<short>(date->year + PSH_TIME_YEAR_BASE);
        if (month)
            *month = static_cast<short>(date->month + 1);
        if (day)
            *day = date->day;
        return QWX_OK;
    })
}
long QWAPI SplitTime(IQW_ExtSession*, const PSH_TIME* time, short* hour, short* minute, double* second)
{
    // Puts the second and microseconds back into one number, the reverse of split_second: 12 and
    // 500000 give 12.5.
    QWX_GUARD(QWX_E_FAILED, {
        if (!time)
            return QWX_E_NULL_POINTER;
        if (hour)
            *hour = time->hour;
        if (minute)
            *minute = time->minute;
        if (second)
            *second = time->second + time->usec * 0.000001;
        return QWX_OK;
    })
}
long QWAPI SplitDateTime(IQW_ExtSession* This, const PSH_TIME* datetime, short* year, short* month, short* day,
                         short* hour, short* minute, double* second)
{
    // The date part checks the record for null, and its failure ends the operation before a time
    // output is written. The test relies on QWX_OK being 0.
    QWX_GUARD(QWX_E_FAILED, {
        const long r = SplitDate(This, datetime, year, month, day);
        return r ? r : SplitTime(This, datetime, hour, minute, second);
    })
}
long QWAPI SetDecimal(IQW_ExtSession*, PSH_DEC* decimal, const char* text)
{
    // Parses into a local record, so a text that turns out to be no number cannot leave a
    // half-written decimal. Such a text, or none, gives zero and still answers QWX_OK.
    QWX_GUARD(QWX_E_FAILED, {
        if (!decimal)
            return QWX_E_NULL_POINTER;
        PSH_DEC parsed;
        if (text && ConvAsciiToDecimal(&parsed, text))
            *decimal = parsed;
        else
            ZeroDecimal(decimal);
        return QWX_OK;
    })
}
// A text block the caller frees with a paired release. It lives in the session's storage, outside
// the pool of temporary values, which the end of every outermost call empties.
char* handed_text(ExtSession* e, size_t size)
{
    // size has to include the terminating zero. The block starts as an empty text and is entered
    // in handed_blocks; without that entry the paired release would refuse it.
    auto* text = static_cast<char*>(qwstg_alc(e->s->storage, static_cast<unsigned long>(size), nullptr));
    if (text) {
        text[0] = 0;
        e->handed_blocks.insert(text);
    }
    return text;
}
char* QWAPI DecimalToString(IQW_ExtSession* This, const PSH_DEC* decimal)
{
    // A decimal that cannot be converted gives an empty text that still has to be released. Null
    // comes back when an argument is missing or there is no memory.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!e || !decimal)
            return nullptr;
        char* text = handed_text(e, 30);
        if (text && !ConvDecimalToAscii(text, decimal))
            text[0] = 0;
        return text;
    })
}

// The text the system function "string" gives for a date, time or datetime record, copied into a
// block the caller frees with the paired release; null when the function cannot be had or fails.
constexpr unsigned short kSystemFunctions = 16569;
char* date_time_text(IQW_ExtSession* This, const PSH_TIME* record, Ty kind)
{
    ExtSession* e = self(This);
    if (!e || !record || !e->s->system_group)
        return nullptr;
    // Uses the operations of the interface itself and therefore follows their rules: the class has
    // to be handed out first, or GetMethodIdBySignature would not know it. Restricted prototypes
    // are skipped in the search.
    QWX_CLASS* cls = hand_class(e, ob_get_runtime_class(e->s, e->s->system_group, kSystemFunctions));
    const long method = cls ? GetMethodIdBySignature(This, cls, "string", 0, "SA", 1) : -1;
    // Starts empty so that each pointer is null until InitCallInfo fills it. When InitCallInfo
    // fails it has left nothing to free, so returning directly is right. After its success each
    // path must reach FreeCallInfo.
    OB_EXT_CALLINFO info = {};
    if (method < 0 || InitCallInfo(This, cls, method, &info) != QWX_OK)
        return nullptr;
    IQW_ExtValue* value = info.arguments ? info.arguments->Argument(0) : nullptr;
    // The setters take a pointer without const. kind selects the setter of the matching type,
    // because the argument has to carry the right type for the function to choose its text form.
    auto* copy = const_cast<PSH_TIME*>(record);
    const long set = !value                ? QWX_E_FAILED
                     : kind == Ty::Date    ? value->SetDate(copy)
                     : kind == Ty::Time    ? value->SetTime(copy)
                                           : value->SetDateTime(copy);
    char* out = nullptr;
    if (set == QWX_OK && InvokeClassFunction(This, cls, method, &info) == QWX_OK && info.return_value) {
        // resolve leads to the node that really holds the value. The type, the null flag and the
        // data are all checked before it is read as text.
        const OT_DATA_NODE* n = resolve(e->s, of(info.return_value)->node);
        const char* text = n && n->type == OT_TYPE_STRING && !ot_node_is_null(n) && n->data
                               ? static_cast<const char*>(ot_node_ptr(n))
                               : nullptr;
        // The text lives in the return value, which FreeCallInfo is about to free, so it is copied
        // first. One byte more than strlen is asked for the terminating zero.
        if (text && (out = handed_text(e, std::strlen(text) + 1)) != nullptr)
            std::strcpy(out, text);
    }
    FreeCallInfo(This, &info);
    return out;
}
char* QWAPI DateToString(IQW_ExtSession* This, const PSH_TIME* date)
{
    QWX_GUARD(nullptr, { return date_time_text(This, date, Ty::Date); })
}
char* QWAPI TimeToString(IQW_ExtSession* This, const PSH_TIME* time)
{
    QWX_GUARD(nullptr, { return date_time_text(This, time, Ty::Time); })
}
char* QWAPI DateTimeToString(IQW_ExtSession* This, const PSH_TIME* datetime)
{
    QWX_GUARD(nullptr, { return date_time_text(This, datetime, Ty::DateTime); })
}

// ---- properties and messages
void QWAPI SetProp(IQW_ExtSession* This, const char* name, long value)
{
    try {
        ExtSession* e = self(This);
        if (!e || !name)
            return;
        // Overwrites the value under an existing name, so each name occurs once and GetProp and
        // RemoveProp may stop at the first match. Names compare exactly, with case.
        for (auto& p : e->props)
            if (p.first == name) {
                p.second = value;
                return;
            }
        e->props.emplace_back(name, value);
    } catch (...) {
    }
}
long QWAPI GetProp(IQW_ExtSession* This, const char* name)
{
    // 0 stands for a missing name as well as for a stored 0, so a caller that must tell them apart
    // cannot store 0.
    QWX_GUARD(0, {
        ExtSession* e = self(This);
        if (e && name)
            for (auto& p : e->props)
                if (p.first == name)
                    return p.second;
        return 0;
    })
}
void QWAPI RemoveProp(IQW_ExtSession* This, const char* name)
{
    try {
        ExtSession* e = self(This);
        if (!e || !name)
            return;
        // Erasing makes the iterator invalid, so the loop has to be left right away.
        for (auto it = e->props.begin(); it != e->props.end(); ++it)
            if (it->first == name) {
                e->props.erase(it);
                return;
            }
    } catch (...) {
    }
}
long QWAPI ProcessMessage(IQW_ExtSession* This)
{
    // One result code of the interpreter is answered as 0 and every other as 1, a failure
    // included. The more flag is required by the call but not used.
    QWX_GUARD(1, {
        long more = 0;
        return ob_execute_single_message(session(This), 0, 0, &more) == 0x00040C73L ? 0 : 1;
    })
}

// ---- values
Value* acquire_node(ExtSession* e, OT_DATA_NODE* source)
{
    // Moves a value out of its node into a new one that native code owns. The source is left
    // without data, so one side alone will free it. The pass bits are dropped because the new node
    // is no argument.
    Value* v = value_new_owned(e->s);
    if (!v)
        return nullptr;
    *v->node = *source;
    v->node->flags &= static_cast<unsigned short>(~OT_PASS_MASK);
    if (node_holds_object(source) && source->data && !ot_node_is_null(source)) {
        // The counted reference moves from the source to the new node.
        ob_insert_inst_ref_dbg(e->s, reinterpret_cast<OB_RTINST*>(source->data), &v->node->data, kSource, __LINE__);
        ob_clear_instance_ref_no_del(e->s, &source->data);
    }
    source->data = 0;
    if (ot_node_is_array(v->node) && v->node->data) {
        // Arrays whose items are of type any or objects are also listed in e->acquired.
        // ReleaseValue takes the value out of that list again before it destroys it.
        auto* a = reinterpret_cast<OB_NARRAY*>(v->node->data);
        if (ob_narray_item_type(a) == OT_TYPE_ANY || ot_type_is_class(ob_narray_item_type(a)))
            e->acquired.push_back(v);
    }
    return v;
}
IQW_ExtValue* QWAPI AcquireValue(IQW_ExtSession* This, IQW_ExtValue* value)
{
    // Works on the resolved node, so for a reference argument the value is taken from its target.
    // Group and class ids come from the original value, since the node does not carry the group.
    // The original is left without data and must not be read for its old value.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!value_known(e, value))
            return nullptr;
        OT_DATA_NODE* n = resolve(e->s, of(value)->node);
        if (!n)
            return nullptr;
        Value* v = acquire_node(e, n);
        if (v) {
            v->group_id = of(value)->group_id;
            v->class_id = of(value)->class_id;
        }
        return v ? face(v) : nullptr;
    })
}
void QWAPI ReleaseValue(IQW_ExtSession* This, IQW_ExtValue* value)
{
    try {
        ExtSession* e = self(This);
        // Views do not own their node and values in an argument list are destroyed with the list,
        // so both are refused. What remains are owned values such as those from AcquireValue.
        if (!value_known(e, value) || of(value)->kind != ValueKind::Owned || of(value)->in_list)
            return;
        for (auto it = e->acquired.begin(); it != e->acquired.end(); ++it)
            if (*it == of(value)) {
                e->acquired.erase(it);
                break;
            }
        // Values a frame or a call information holds are theirs to destroy.
        for (Value* h : e->held)
            if (h == of(value))
                return;
        for (CallRecord* r : e->stack)
            for (Frame* f : r->frames)
                for (Value* fv : f->values)
                    if (fv == of(value))
                        return;
        // Reached only when neither a call information nor any frame of any call record holds the
        // value. Otherwise their own cleanup would later free it a second time.
        node_free_data(e->s, of(value)->node);
        value_destroy(of(value));
    } catch (...) {
    }
}
long QWAPI SetValue(IQW_ExtSession* This, IQW_ExtValue* destination, IQW_ExtValue* source)
{
    // Copies the value and leaves the source as it is. Equal nodes are answered before SetToNull,
    // which would destroy the source. The destination keeps its own pass bits and takes the other
    // flags without the borrowed mark. A source whose data is 0 is complete at that point, which
    // covers nulls and an inline 0. Otherwise the destination is marked null until its copy has
    // succeeded.
    QWX_GUARD(QWX_E_FAILED, {
        ExtSession* e = self(This);
        if (!value_known(e, destination) || !value_known(e, source))
            return QWX_E_NULL_POINTER;
        OT_DATA_NODE* to = resolve(e->s, of(destination)->node);
        OT_DATA_NODE* from = resolve(e->s, of(source)->node);
        if (!to || !from)
            return QWX_E_NULL_POINTER;
        if (to == from)
            return QWX_OK;
        destination->SetToNull();
        to->type = from->type;
        to->flags = static_cast<unsigned short>((to->flags & OT_PASS_MASK) | (from->flags & ~(OT_PASS_MASK | OT_FLAG_BORROWED)));
        to->data = 0;
        if (ot_node_is_null(from) || !from->data)
            return QWX_OK;
        to->flags |= OT_FLAG_NULL;
        if (ot_node_is_array(from))
            return destination->SetArray(reinterpret_cast<OB_NARRAY*>(from->data));
        if (node_holds_object(from)) {
            Datum d;
            // The object is shared: the destination gets its own hold on the same instance, and no
            // new object is made.
            d.word = from->data;
            return node_store(e->s, to, Ty::Object, d) ? QWX_OK : QWX_E_NO_MEMORY;
        }
        switch (from->type) {
        // Each type with a block of its own goes through the setter of that type, so that the
        // destination gets its own data. Copying the address as in the default case would give the
        // block two owners.
        case OT_TYPE_DOUBLE:
            return destination->SetDouble(*static_cast<const double*>(ot_node_ptr(from)));
        case OT_TYPE_LONGLONG:
            return destination->SetLongLong(*static_cast<const long long*>(ot_node_ptr(from)));
        case OT_TYPE_DEC:
            return destination->SetDecimal(static_cast<PSH_DEC*>(ot_node_ptr(from)));
        case OT_TYPE_STRING:
            return destination->SetStringText(static_cast<const char*>(ot_node_ptr(from)));
        case OT_TYPE_BLOB: {
            // A blob datum carries the address of a node and not of the bytes, hence the node on
            // the stack. It is needed during the store alone and frees nothing.
            OT_DATA_NODE copy = *from;
            Datum d;
            d.word = reinterpret_cast<unsigned long>(&copy);
            return node_store(e->s, to, Ty::Blob, d) ? QWX_OK : QWX_E_NO_MEMORY;
        }
        case OT_TYPE_DATE:
            return destination->SetDate(static_cast<PSH_TIME*>(ot_node_ptr(from)));
        case OT_TYPE_TIME:
            return destination->SetTime(static_cast<PSH_TIME*>(ot_node_ptr(from)));
        case OT_TYPE_DATETIME:
            return destination->SetDateTime(static_cast<PSH_TIME*>(ot_node_ptr(from)));
        default:
            // What is left has its whole value in the data word, so copying the word is enough.
            // The null flag set before the switch has to be cleared again here, while on the other
            // paths the store does that.
            to->data = from->data;
            to->flags &= static_cast<unsigned short>(~OT_FLAG_NULL);
            return QWX_OK;
        }
    })
}

// ---- any reads
// An indirect field of type any: an owned copy of what its get routine answers (read in a frame
// of its own), kept in the current frame; null flag 0.
IQW_ExtValue* indirect_any(ExtSession* e, OB_RTINST* object, long field, short* is_null)
{
    // Set to null first, so that each early return reports null. It becomes 0 only after the copy
    // has succeeded, and it stays 0 even if the value inside is null.
    if (is_null)
        *is_null = 1;
    OB_RUNTIME_CLASS* cls = object_known(e, object) ? ob_get_rtinst_class_ref(object) : nullptr;
    OB_FIELD_INFO f;
    if (!cls || !indirect_field_info(e, cls, field, &f) || f.type != OT_TYPE_ANY)
        return nullptr;
    IQW_ExtSession* x = face(e);
    if (PushLocalFrame(x) < 0)
        return nullptr;
    // The copy is made as a free-standing value and not in a frame, since it has to outlive the
    // frame pushed above, in which the result of the get routine lives.
    Value* copy = value_new_owned(e->s);
    OT_DATA_NODE* n = indirect_value(e, object, field);
    Value* view = n ? value_new_view(e->s, n) : nullptr;
    const bool copied = copy && view && SetValue(x, face(copy), face(view)) == QWX_OK;
    // The view goes before the frame is popped, because it refers to a node of that frame. Push
    // and pop stay paired on both the good and the bad path.
    value_destroy(view);
    PopLocalFrame(x);
    if (!copied) {
        if (copy)
            node_free_data(e->s, copy->node);
        value_destroy(copy);
        return nullptr;
    }
    if (is_null)
        *is_null = 0;
    // After the pop the current frame is the caller's again, so the copy is held there and native
    // code need not release it.
    Value* held = frame_hold_value(e, copy);
    return held ? face(held) : nullptr;
}

IQW_ExtValue* QWAPI GetAnyField(IQW_ExtSession* This, QWX_OBJECT* object, long field, short* is_null)
{
    // A direct field is answered as a view and not as a copy: writing through the value changes
    // the field. A field that is not declared as any gives null with the null flag 1, although it
    // may have a value.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (is_indirect_id(field))
            return indirect_any(e, object, field, is_null);
        OT_DATA_NODE* n = field_node(e, object, field);
        if (!n || n->type != OT_TYPE_ANY) {
            if (is_null)
                *is_null = 1;
            return nullptr;
        }
        if (is_null)
            *is_null = ot_node_is_null(n) ? 1 : 0;
        Value* v = frame_hold_value(e, value_new_view(e->s, n));
        return v ? face(v) : nullptr;
    })
}

// ---- arrays
bool simple_type(long type)
{
    return type >= OT_TYPE_INT && type <= OT_TYPE_DATETIME && type != OT_TYPE_ANY + 100;
}
QWX_ARRAY* held_array(ExtSession* e, OB_NARRAY* a)
{
    // The frame's node becomes the owner of the array, and the item type is kept in it. A null
    // array passes through as null, so callers need not check the creation. If there is no node,
    // the array has no owner and is freed.
    OT_DATA_NODE* n = a ? frame_new_node(e) : nullptr;
    if (!n) {
        if (a)
            ob_narray_free_values(e->s, a);
        return nullptr;
    }
    *n = {reinterpret_cast<unsigned long>(a), OT_FLAGS_ARRAY, ob_narray_item_type(a)};
    return a;
}
OB_NARRAY* make_bounded(ExtSession* e, unsigned long handle, short dimensions, const long* bounds)
{
    // From 1 to 8 dimensions. The caller's array must have two longs per dimension.
    if (!e || dimensions < 1 || dimensions > 8 || !bounds)
        return nullptr;
    std::vector<OB_ARRAY_BOUND> b(static_cast<size_t>(dimensions));
    unsigned long count = 1;
    for (short i = 0; i < dimensions; ++i) {
        // The pairs come as upper, lower, the reverse of the order parse_arguments stores. Bounds
        // {5, 1, 3, 0} mean 1 to 5 and 0 to 3 and give 5 * 4 = 20 items. An upper bound below the
        // lower one is refused, so no dimension is empty.
        const long upper = bounds[2 * i], lower = bounds[2 * i + 1];
        if (upper < lower)
            return nullptr;
        b[i] = {lower, upper};
        count *= static_cast<unsigned long>(upper - lower + 1);
    }
    return ot_array_create_bounded(e->s, count, handle, ot_get_array_item_style(e->s, handle),
                                   static_cast<unsigned short>(dimensions), b.data());
}
QWX_ARRAY* QWAPI NewBoundedSimpleArray(IQW_ExtSession* This, long type, short dimensions, const long* bounds)
{
    // Simple types belong to no group, so the low half of the handle is kNoGroup. The array is
    // held by the current frame.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!simple_type(type))
            return nullptr;
        const unsigned long handle = (static_cast<unsigned long>(type) << 16) | kNoGroup;
        return held_array(e, make_bounded(e, handle, dimensions, bounds));
    })
}
QWX_ARRAY* QWAPI NewUnboundedSimpleArray(IQW_ExtSession* This, long type)
{
    // Creates an array that item_at treats as dynamic: it starts without bounds and grows when an
    // item past its end is written.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!e || !simple_type(type))
            return nullptr;
        const unsigned long handle = (static_cast<unsigned long>(type) << 16) | kNoGroup;
        return held_array(e, ot_array_create_unbounded(e->s, handle, ot_get_array_item_style(e->s, handle)));
    })
}
long QWAPI GetArrayLength(IQW_ExtSession* This, QWX_ARRAY* array)
{
    // Counts the items of all dimensions together; an array of 1 to 5 by 0 to 3 answers 20.
    // GetArrayInfo gives the single bounds.
    QWX_GUARD(0, { return array_known(self(This), array) ? static_cast<long>(ob_narray_item_count(array)) : 0; })
}
// The item an index array names (from 1, the first dimension varying fastest), or null.
OT_DATA_NODE* item_at(ExtSession* e, OB_NARRAY* a, const long* index, bool grow)
{
    if (!array_known(e, a) || !index)
        return nullptr;
    // A dynamic array has one dimension from 1, so just index[0] is read. Reading past the end
    // gives null, while a write passes grow and has the array extended.
    if (a->kind == OB_NARRAY_DYNAMIC) {
        if (index[0] < 1 || (!grow && static_cast<unsigned long>(index[0]) > ob_narray_item_count(a)))
            return nullptr;
        return static_cast<OT_DATA_NODE*>(ob_narray_item(e->s, a, static_cast<unsigned long>(index[0] - 1), grow));
    }
    // extent is the number of items one step in the current dimension skips. With bounds 1 to 5
    // and 0 to 3, index {2, 3} gives (2 - 1) * 1 + (3 - 0) * 5 = 16. An index outside any bound
    // gives null, also when grow is set, because a bounded array cannot grow. index must have one
    // entry per dimension.
    unsigned long offset = 0, extent = 1;
    for (unsigned short d = 0; d < a->dimensions; ++d) {
        const OB_ARRAY_BOUND& b = a->bounds[d];
        if (index[d] < b.lower || index[d] > b.upper)
            return nullptr;
        offset += static_cast<unsigned long>(index[d] - b.lower) * extent;
        extent *= static_cast<unsigned long>(b.upper - b.lower + 1);
    }
    return static_cast<OT_DATA_NODE*>(ob_narray_item(e->s, a, offset, false));
}
long QWAPI IsArrayItemNull(IQW_ExtSession* This, QWX_ARRAY* array, const long* index)
{
    // An item that does not exist counts as null, so the answer 1 does not prove that the index is
    // valid.
    QWX_GUARD(1, {
        OT_DATA_NODE* n = item_at(self(This), array, index, false);
        return !n || ot_node_is_null(n) ? 1 : 0;
    })
}
void QWAPI SetArrayItemToNull(IQW_ExtSession* This, QWX_ARRAY* array, const long* index)
{
    try {
        ExtSession* e = self(This);
        if (OT_DATA_NODE* n = item_at(e, array, index, false)) {
            // Frees the old value and keeps the type. grow is false, so setting an item past the
            // end of a dynamic array to null does not extend it.
            node_free_data(e->s, n);
            n->flags |= OT_FLAG_NULL;
        }
    } catch (...) {
    }
}
long QWAPI GetArrayItemType(IQW_ExtSession* This, QWX_ARRAY* array, const long* index)
{
    // Reads the type from the item's node, not from the array. In an array of any the items can
    // therefore answer different types.
    QWX_GUARD(0, {
        OT_DATA_NODE* n = item_at(self(This), array, index, false);
        return n ? n->type : 0;
    })
}
#define QWX_DEFINE_GET_ITEM(X, I, slot, T)                                                           \
    QWX_OUT_##T QWAPI Get##T##ArrayItem(IQW_ExtSession* This, QWX_ARRAY* array, const long* index, short* is_null) \
    {                                                                                                \
        QWX_GUARD(none<QWX_OUT_##T>(), {                                                                   \
            ExtSession* e = self(This);                                                              \
            return hand_out<QWX_OUT_##T>(e, item_at(e, array, index, false), Ty::T, is_null, &convert_##T); \
        })                                                                                           \
    }
QWX_ITEM_GET_TYPES(QWX_DEFINE_GET_ITEM, _, _, 0)
#define QWX_DEFINE_SET_ITEM(X, I, slot, T)                                                           \
    long QWAPI Set##T##ArrayItem(IQW_ExtSession* This, QWX_ARRAY* array, const long* index, QWX_IN_##T value) \
    {                                                                                                \
        QWX_GUARD(QWX_E_FAILED, {                                                                    \
            ExtSession* e = self(This);                                                              \
            OT_DATA_NODE* n = item_at(e, array, index, true);                                        \
            if (!n)                                                                                  \
                return QWX_OK;                                                                       \
            Datum d;                                                                                 \
            QWX_DATUM_##T(value);                                                                    \
            if (Ty::T == Ty::Object && d.word && !item_class_fits(e, array, reinterpret_cast<OB_RTINST*>(d.word))) \
                return QWX_E_WRONG_KIND;                                                             \
            return store_into(e, n, Ty::T, d);                                                       \
        })                                                                                           \
    }
QWX_ITEM_SET_TYPES(QWX_DEFINE_SET_ITEM, _, _, 0)


// ---- shared and global variables
OT_DATA_NODE* shared_node(ExtSession* e, OB_GROUP* group, long id)
{
    // The id must fit 16 bits, and 0xFFFF is excluded. The -1 of a failed GetSharedVarId and the
    // empty result of global_of end here, which lets all shared and global operations go without a
    // check of their own.
    if (!group_known(e, group) || id < 0 || id > 0xFFFE)
        return nullptr;
    return ot_get_shared_var(e->s, group->id, static_cast<unsigned short>(id));
}
long QWAPI GetSharedVarId(IQW_ExtSession* This, QWX_GROUP* group, const char* name)
{
    // Names are looked up in lower case in the group's symbol table. A group without shared
    // variables may have no table, and the answer is then -1. The id is valid with this group
    // only.
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        if (!group_known(e, group) || !name || !group->shared_symbols)
            return -1;
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const unsigned short id = ob_looksym_reference(e->s, group->shared_symbols, lower.c_str());
        return id == OB_NO_INDEX ? -1 : static_cast<long>(id);
    })
}
long QWAPI GetSharedVarType(IQW_ExtSession* This, QWX_GROUP* group, long id)
{
    QWX_GUARD(0, {
        OT_DATA_NODE* n = shared_node(self(This), group, id);
        return n ? n->type : 0;
    })
}
long QWAPI IsSharedVarNull(IQW_ExtSession* This, QWX_GROUP* group, long id)
{
    QWX_GUARD(1, {
        OT_DATA_NODE* n = shared_node(self(This), group, id);
        return !n || ot_node_is_null(n) ? 1 : 0;
    })
}
void QWAPI SetSharedVarToNull(IQW_ExtSession* This, QWX_GROUP* group, long id)
{
    try {
        ExtSession* e = self(This);
        if (OT_DATA_NODE* n = shared_node(e, group, id)) {
            node_free_data(e->s, n);
            n->flags |= OT_FLAG_NULL;
        }
    } catch (...) {
    }
}
long QWAPI IsSharedVarArray(IQW_ExtSession* This, QWX_GROUP* group, long id)
{
    // Missing variables answer 0 here and in the type and object questions, but 1 in the null
    // question.
    QWX_GUARD(0, {
        OT_DATA_NODE* n = shared_node(self(This), group, id);
        return n && ot_node_is_array(n) ? 1 : 0;
    })
}
long QWAPI IsSharedVarObject(IQW_ExtSession* This, QWX_GROUP* group, long id)
{
    QWX_GUARD(0, {
        OT_DATA_NODE* n = shared_node(self(This), group, id);
        return n && node_holds_object(n) ? 1 : 0;
    })
}
// The shared variable form of the typed read. The global variable reads are written further down
// as calls to these functions, so this expansion has to stay above them.
#define QWX_DEFINE_GET_SHARED(X, I, slot, T)                                                         \
    QWX_OUT_##T QWAPI Get##T##SharedVar(IQW_ExtSession* This, QWX_GROUP* group, long id, short* is_null) \
    {                                                                                                \
        QWX_GUARD(none<QWX_OUT_##T>(), {                                                             \
            ExtSession* e = self(This);                                                              \
            return hand_out<QWX_OUT_##T>(e, shared_node(e, group, id), Ty::T, is_null, &convert_##T); \
        })                                                                                           \
    }
QWX_SESSION_GET_TYPES(QWX_DEFINE_GET_SHARED, _, _, 0)
#define QWX_DEFINE_SET_SHARED(X, I, slot, T)                                                         \
    long QWAPI Set##T##SharedVar(IQW_ExtSession* This, QWX_GROUP* group, long id, QWX_IN_##T value)   \
    {                                                                                                \
        QWX_GUARD(QWX_E_FAILED, {                                                                    \
            ExtSession* e = self(This);                                                              \
            Datum d;                                                                                 \
            QWX_DATUM_##T(value);                                                                    \
            return store_into(e, shared_node(e, group, id), Ty::T, d);                               \
        })                                                                                           \
    }
QWX_SESSION_SET_TYPES(QWX_DEFINE_SET_SHARED, _, _, 0)

// Globals: the shared variables of the group that declares them (the application's group).
// A global variable id is a handle of this session: the position of {variable index, group} in
// the list of globals handed out. Indexes alone are not unique: each group numbers its own
// variables from 0, and the library list's globals live in many groups.
struct GlobalVar {
    // The default values mark an id that names nothing: shared_node refuses the null group and the
    // index -1, and the operation then gives its usual failure answer.
    OB_GROUP* group = nullptr;
    long index = -1;
};
GlobalVar global_of(ExtSession* e, long id)
{
    if (!e || id < 0 || static_cast<size_t>(id) >= e->global_ids.size())
        return {};
    // The list keeps the group's id and not its address, so the group is looked up anew each time.
    // hand_group is needed because the shared variable operations accept just groups that were
    // handed out.
    const auto& [index, group_id] = e->global_ids[static_cast<size_t>(id)];
    return {hand_group(e, rt_group_by_id(e->s, group_id)), index};
}
long QWAPI GetGlobalVarId(IQW_ExtSession* This, const char* name)
{
    // Asking again for the same variable finds the old entry: the first name gets 0, another one
    // 1, and the first again 0. This file only ever appends to the list, and it has to stay so,
    // since removing an entry would shift the ids native code already holds.
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        if (!e || !name)
            return -1;
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        long group_id = -1;
        const unsigned short index = ob_global_decl_search(e->s, lower.c_str(), &group_id);
        if (index == OB_NO_INDEX || group_id < 0)
            return -1;
        const std::pair<unsigned short, unsigned short> global{index, static_cast<unsigned short>(group_id)};
        const auto found = std::find(e->global_ids.begin(), e->global_ids.end(), global);
        if (found != e->global_ids.end())
            return static_cast<long>(found - e->global_ids.begin());
        e->global_ids.push_back(global);
        return static_cast<long>(e->global_ids.size() - 1);
    })
}
// The body of a global variable operation: turn the id into group and index, then call the shared
// variable operation. It uses the names This and id from the function around it and ends in a
// return, so nothing may follow it there. __VA_OPT__ adds the comma only when there are further
// arguments.
#define QWX_GLOBAL_AS_SHARED(op, ...) \
    const GlobalVar g = global_of(self(This), id); \
    return op(This, g.group, g.index __VA_OPT__(, ) __VA_ARGS__)
long QWAPI GetGlobalVarType(IQW_ExtSession* This, long id) { QWX_GLOBAL_AS_SHARED(GetSharedVarType); }
long QWAPI IsGlobalVarNull(IQW_ExtSession* This, long id) { QWX_GLOBAL_AS_SHARED(IsSharedVarNull); }
void QWAPI SetGlobalVarToNull(IQW_ExtSession* This, long id) { QWX_GLOBAL_AS_SHARED(SetSharedVarToNull); }
long QWAPI IsGlobalVarArray(IQW_ExtSession* This, long id) { QWX_GLOBAL_AS_SHARED(IsSharedVarArray); }
long QWAPI IsGlobalVarObject(IQW_ExtSession* This, long id) { QWX_GLOBAL_AS_SHARED(IsSharedVarObject); }
// The global reads carry no logic of their own. Null reporting, handle registration and object
// holding are all done in the shared variable read they call.
#define QWX_DEFINE_GET_GLOBAL(X, I, slot, T)                                                       \
    QWX_OUT_##T QWAPI Get##T##GlobalVar(IQW_ExtSession* This, long id, short* is_null)             \
    {                                                                                              \
        QWX_GUARD(none<QWX_OUT_##T>(), { QWX_GLOBAL_AS_SHARED(Get##T##SharedVar, is_null); })      \
    }
QWX_SESSION_GET_TYPES(QWX_DEFINE_GET_GLOBAL, _, _, 0)
#define QWX_DEFINE_SET_GLOBAL(X, I, slot, T)                                                       \
    long QWAPI Set##T##GlobalVar(IQW_ExtSession* This, long id, QWX_IN_##T value)                  \
    {                                                                                              \
        QWX_GUARD(QWX_E_FAILED, { QWX_GLOBAL_AS_SHARED(Set##T##SharedVar, value); })               \
    }
QWX_SESSION_SET_TYPES(QWX_DEFINE_SET_GLOBAL, _, _, 0)

// ---- any reads of variables and items
IQW_ExtValue* any_view(ExtSession* e, OT_DATA_NODE* n, short* is_null)
{
    // Variables and items that are not of type any are refused with the null flag 1; the typed
    // reads serve them.
    if (!n || n->type != OT_TYPE_ANY) {
        if (is_null)
            *is_null = 1;
        return nullptr;
    }
    if (is_null)
        *is_null = ot_node_is_null(n) ? 1 : 0;
    // A view held by the current frame. It refers to the variable's or item's own node, so writing
    // to it writes through, and it must not be used once an array item's array is gone.
    Value* v = frame_hold_value(e, value_new_view(e->s, n));
    return v ? face(v) : nullptr;
}
IQW_ExtValue* QWAPI GetAnySharedVar(IQW_ExtSession* This, QWX_GROUP* group, long id, short* is_null)
{
    QWX_GUARD(nullptr, { return any_view(self(This), shared_node(self(This), group, id), is_null); })
}
IQW_ExtValue* QWAPI GetAnyGlobalVar(IQW_ExtSession* This, long id, short* is_null)
{
    QWX_GUARD(nullptr, { QWX_GLOBAL_AS_SHARED(GetAnySharedVar, is_null); })
}
IQW_ExtValue* QWAPI GetAnyArrayItem(IQW_ExtSession* This, QWX_ARRAY* array, const long* index, short* is_null)
{
    QWX_GUARD(nullptr, { return any_view(self(This), item_at(self(This), array, index, false), is_null); })
}
IQW_ExtValue* QWAPI AcquireArrayItemValue(IQW_ExtSession* This, QWX_ARRAY* array, const long* index)
{
    // Takes the value out of the array: the item is left without data and native code owns the new
    // value and gives it back with ReleaseValue. GetAnyArrayItem is the one that leaves the array
    // unchanged.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        OT_DATA_NODE* n = item_at(e, array, index, false);
        Value* v = n ? acquire_node(e, n) : nullptr;
        return v ? face(v) : nullptr;
    })
}
long QWAPI SetArrayItemValue(IQW_ExtSession* This, QWX_ARRAY* array, const long* index, IQW_ExtValue* source)
{
    // Puts a view over the item and lets SetValue do the copy, so the source stays usable. The
    // item is looked up with grow, which extends a dynamic array. An index outside the bounds of a
    // bounded array writes nothing and answers QWX_OK, as the typed item writes do. The view stays
    // in the current frame.
    QWX_GUARD(QWX_E_FAILED, {
        ExtSession* e = self(This);
        OT_DATA_NODE* n = item_at(e, array, index, true);
        if (!n)
            return QWX_OK;
        Value* view = frame_hold_value(e, value_new_view(e->s, n));
        return view ? SetValue(This, face(view), source) : QWX_E_NO_MEMORY;
    })
}

// ---- object arrays and the array information
QWX_ARRAY* QWAPI NewBoundedObjectArray(IQW_ExtSession* This, QWX_CLASS* cls, short dimensions, const long* bounds)
{
    // Like the simple form, but the handle carries the class id in its high half and the group id
    // in its low half. The same handle selects the item style.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!class_known(e, cls))
            return nullptr;
        const unsigned long handle = (static_cast<unsigned long>(cls->class_id) << 16) | cls->group->id;
        return held_array(e, make_bounded(e, handle, dimensions, bounds));
    })
}
QWX_ARRAY* QWAPI NewUnboundedObjectArray(IQW_ExtSession* This, QWX_CLASS* cls)
{
    // The class must be one this session handed out, since its group is read for the handle.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!class_known(e, cls))
            return nullptr;
        const unsigned long handle = (static_cast<unsigned long>(cls->class_id) << 16) | cls->group->id;
        return held_array(e, ot_array_create_unbounded(e->s, handle, ot_get_array_item_style(e->s, handle)));
    })
}
QWX_ARRAY_INFO* QWAPI GetArrayInfo(IQW_ExtSession* This, QWX_ARRAY* array)
{
    // The block is as long as its number of dimensions needs: the part before bounds plus one pair
    // per dimension. A dynamic array is described as one dimension from 1 to its present item
    // count, so 3 items give upper 3 and lower 1, and later growth does not show. The pairs are
    // upper first, as make_bounded expects them. The caller gives the block back with
    // ReleaseArrayInfo.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!array_known(e, array))
            return nullptr;
        const unsigned short dims = array->kind == OB_NARRAY_DYNAMIC ? 1 : array->dimensions;
        const unsigned long size = offsetof(QWX_ARRAY_INFO, bounds) + dims * sizeof(QWX_ARRAY_BOUNDS);
        auto* info = static_cast<QWX_ARRAY_INFO*>(qwstg_alc(e->s->storage, size, nullptr));
        if (!info)
            return nullptr;
        info->unbounded = array->kind == OB_NARRAY_DYNAMIC ? 1 : 0;
        info->group = hand_group(e, rt_group_by_id(e->s, ob_narray_group_id(array)));
        info->type = ob_narray_item_type(array);
        info->dimensions = dims;
        for (unsigned short d = 0; d < dims; ++d)
            info->bounds[d] = array->kind == OB_NARRAY_DYNAMIC
                                  ? QWX_ARRAY_BOUNDS{static_cast<long>(ob_narray_item_count(array)), 1}
                                  : QWX_ARRAY_BOUNDS{array->bounds[d].upper, array->bounds[d].lower};
        e->handed_blocks.insert(info);
        return info;
    })
}
long QWAPI ReleaseArrayInfo(IQW_ExtSession* This, QWX_ARRAY_INFO* info)
{
    QWX_GUARD(QWX_E_FAILED, { return release_block(self(This), info); })
}

// ---- enumerations, groups and field updates
std::string lowered(const char* text)
{
    // text must not be null; std::string cannot be built from a null pointer, so the operations
    // check before they call this.
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
long QWAPI GetEnumItemValue(IQW_ExtSession* This, const char* enumeration, const char* item)
{
    // The item name is looked up first, and then the enumeration it was found in is compared with
    // the one asked for. The search starts in the current group, or in the system group when there
    // is none. -1 is also the failure answer.
    QWX_GUARD(-1, {
        ExtSession* e = self(This);
        if (!e || !enumeration || !item)
            return -1;
        long value = -1;
        unsigned short class_id = kNoClass, group_id = kNoGroup;
        OB_GROUP* g = e->s->current_group ? e->s->current_group : e->s->system_group;
        if (!g || !ob_enum_reference(e->s, g, lowered(item).c_str(), &value, &class_id, &group_id))
            return -1;
        const char* name = ob_class_name(e->s, (static_cast<unsigned long>(class_id) << 16) | group_id);
        return name && _stricmp(name, enumeration) == 0 ? value : -1;
    })
}
const char* QWAPI GetEnumItemName(IQW_ExtSession* This, const char* enumeration, long value)
{
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!e || !enumeration)
            return nullptr;
        for (OB_GROUP* g : {e->s->current_group, e->s->system_group}) {
            if (!g)
                continue;
            unsigned long count = 0;
            OB_CLASS_NAME_ENTRY* list = ob_get_group_enum_list(e->s, g->id, &count);
            long id = -1;
            for (unsigned long i = 0; list && i < count && id < 0; ++i)
                if (list[i].name && _stricmp(list[i].name, enumeration) == 0)
                    id = static_cast<long>(list[i].handle >> 16);
            if (list)
                ob_free_memory(e->s, list);
            // The first group that knows the enumeration decides. A value that it does not have is
            // not looked for in the other group.
            if (id >= 0)
                return ob_get_enum_name_by_value(e->s, g, static_cast<unsigned short>(id), value);
        }
        return nullptr;
    })
}
long QWAPI UpdateField(IQW_ExtSession* This, QWX_OBJECT* object, long field)
{
    // Tells the runtime that a field has changed, through a hook that may not be set. The answer
    // is 0 in every case, so it says nothing about success. Only direct fields qualify.
    QWX_GUARD(0, {
        ExtSession* e = self(This);
        if (field_node(e, object, field))
            if (const auto row = rt_hooks().field_update)
                row(e->s, object, static_cast<unsigned long>(field), 0);
        return 0;
    })
}

// ---- proxies: instances whose routines a native object serves
QWX_OBJECT* QWAPI NewProxyObject(IQW_ExtSession* This, QWX_CLASS* cls)
{
    // Makes the instance without a native object behind it; SetNativeObject binds one afterwards.
    // The current frame holds the proxy like an object from NewObject.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!class_known(e, cls))
            return nullptr;
        OB_RTINST* o = nullptr;
        if (proxy_create(e->s, cls, &o) != 0 || !o)
            return nullptr;
        return frame_hold_object(e, o);
    })
}
long QWAPI SetNativeObject(IQW_ExtSession* This, QWX_OBJECT* proxy, IQW_ExtProxyObject* native)
{
    // The answer is 1 even if the proxy was not known and nothing was bound. GetNativeObject can
    // be used to see whether the binding took place.
    QWX_GUARD(1, {
        ExtSession* e = self(This);
        if (object_known(e, proxy))
            proxy_bind(e->s, proxy, native);
        return 1;
    })
}
IQW_ExtProxyObject* QWAPI GetNativeObject(IQW_ExtSession* This, QWX_OBJECT* object)
{
    QWX_GUARD(nullptr, { return object_known(self(This), object) ? proxy_native(object) : nullptr; })
}

// ---- result sets: objects of the system class "ResultSet" hold their COM result set in field 1
constexpr unsigned short kResultSetClass = 16522;
// destroy_result_set_object accepts this code next to the plain result set.
constexpr unsigned short kAdoResultSetClass = 16627;
constexpr unsigned long kResultSetField = 1;

// The result-set field of an object of the class, null when the object has none.
OT_DATA_NODE* result_set_field(obthis* s, OB_RTINST* object)
{
    // The field count is asked first, because an object of another class may have fewer fields.
    // Both the operations here and the destroy body find the result set through this function, so
    // they agree on where it is.
    unsigned long count = 0;
    if (!object || object->getFieldCount(&count) != 0 || kResultSetField >= count)
        return nullptr;
    return ot_get_field_lv(s, object, kResultSetField);
}

QWX_OBJECT* QWAPI CreateResultSet(IQW_ExtSession* This, IQW_ExtResultSetAccessor* accessor)
{
    // The object is created first and the COM result set second, so that a failure of the second
    // step has just the object to undo. The reference the new result set comes with passes to the
    // field, and destroy_result_set_object gives it back.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!e || !accessor || !e->s->system_group)
            return nullptr;
        OB_RTINST* o = nullptr;
        if (ob_create_local_object(e->s, e->s->system_group, kResultSetClass, nullptr, &o) != 0 || !o)
            return nullptr;
        OT_DATA_NODE* field = result_set_field(e->s, o);
        QwResultSet* set = field ? result_set_over(accessor) : nullptr;
        if (!set) {
            // No frame holds the object yet, so it has to be destroyed by hand. Its field is still
            // null at this point, so the destroy body finds nothing to release.
            ob_destroy_obinst(e->s, o);
            return nullptr;
        }
        field->data = reinterpret_cast<unsigned long>(static_cast<IUnknown*>(set));
        field->flags = static_cast<unsigned short>(field->flags & ~OT_FLAG_NULL);
        return frame_hold_object(e, o);
    })
}
IQW_ExtResultSetAccessor* QWAPI GetNativeResultSet(IQW_ExtSession* This, QWX_OBJECT* object)
{
    // The field can hold any COM object, so QueryInterface decides whether it is a result set of
    // this runtime. The reference that query added is given back once the accessor exists. The
    // accessor itself belongs to the caller, who returns it with ReleaseNativeResultSet.
    QWX_GUARD(nullptr, {
        ExtSession* e = self(This);
        if (!object_known(e, object))
            return nullptr;
        OT_DATA_NODE* field = result_set_field(e->s, object);
        auto* unknown = field && !ot_node_is_null(field) ? reinterpret_cast<IUnknown*>(field->data) : nullptr;
        QwResultSet* set = nullptr;
        if (!unknown || FAILED(unknown->QueryInterface(IID_QwResultSet, reinterpret_cast<void**>(&set))) || !set)
            return nullptr;
        IQW_ExtResultSetAccessor* accessor = accessor_over(set);
        set->Release();
        return accessor;
    })
}
void QWAPI ReleaseNativeResultSet(IQW_ExtSession* This, IQW_ExtResultSetAccessor* accessor)
{
    (void)This;
    // Release runs foreign code, so it is called inside guarded. A null accessor is ignored.
    if (accessor)
        guarded([accessor] { accessor->Release(); });
}

}  // namespace served

// The destroy body of the system class "ResultSet": the object gives back the reference its
// field 1 holds on the COM result set (one made over an accessor, or a grid's), once.
long destroy_result_set_object(obthis* s)
{
    // The object being destroyed is the session's current instance, as the routine gets no other
    // argument for it. Each missing step on the way leaves code at 0, which matches neither class.
    OB_RTINST* self = s ? s->instance : nullptr;
    OB_RUNTIME_CLASS* rc = self ? ob_get_rtinst_class_ref(self) : nullptr;
    OB_GROUP* g = rc ? rc->group : nullptr;
    // The ADO result set (16627) descends from the result set and shares this routine.
    const unsigned short code = g ? ob_get_ancestor_system_class(s, &g, rc->class_id) : 0;
    // An instance of another class is left alone and still answers 1, so having nothing to release
    // is no failure.
    if (code != served::kResultSetClass && code != served::kAdoResultSetClass)
        return 1;
    OT_DATA_NODE* field = served::result_set_field(s, self);
    if (!field || ot_node_is_null(field) || !field->data)
        return 1;
    auto* set = reinterpret_cast<IUnknown*>(field->data);
    // The field is emptied and marked null before Release is called. Should the routine run again
    // for this object, even from within that Release, it finds a null field and does not release
    // twice.
    field->data = 0;
    field->flags = static_cast<unsigned short>(field->flags | OT_FLAG_NULL);
    guarded([set] { set->Release(); });
    return 1;
}

const IQW_ExtSessionVtbl* ext_session_table()
{
    // Built once, on the first call, and the same address is given out from then on. The
    // initialisation of a local static is thread-safe in C++.
    static const IQW_ExtSessionVtbl table = [] {
        IQW_ExtSessionVtbl t = {};
// Fills each slot by name from the same list that made the unserved functions. The qualified name
// served::name finds a definition in served first and falls back to the unserved one through the
// using directive. A served function whose signature differs from its row does not fit the slot
// and stops the build here.
#define QWX_FILL_ROW(I, slot, result, name, params) t.name = &served::name;
#define QWX_FILL_ROW0(I, slot, result, name) t.name = &served::name;
        QWX_EXTSESSION_ROWS(QWX_FILL_ROW, QWX_FILL_ROW0, _)
        return t;
    }();
    return &table;
}

}  // namespace qw::ext

// The entry the interpreter calls by its C name, so no exception may leave it. It answers 0 only
// when something was thrown; the second parameter is not used.
QW_EXTERN_C long QWAPI QWADO_Destroy_Object(obthis* s, unsigned long)
{
    try {
        return qw::ext::destroy_result_set_object(s);
    } catch (...) {
        return 0;
    }
}
