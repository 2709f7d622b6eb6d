// Routine prototypes: the process-wide declaration workspace the compiler fills one class at a
// time, the signature text, processing the workspace into a class entry (prototype arrays, the
// links from routines and module names to prototypes), and re-processing.
// Relies on the typedef tables, class resolution, the routine lists and the vtable build.
#include "objects/types/array_defs.h"
#include "objects/types/types.h"
#include "objects/types/class_chain.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Indexed directly by the simple type number, so the order of the letters is part of the signature
// format: type 1 writes "I", type 6 "S", type 20 "K". Inserting a letter in the middle would
// change the text for the types after it.
constexpr char kTypeLetters[] = "QILFDMSBANUOYTWJPGHZK";
constexpr unsigned kMaxArgs = 0xFF;  // 8 bits of the prototype flags

// The declaration workspace: one class of one session at a time in the whole process.
struct Workspace {
    // Not recursive: a function here that holds it must not call another entry point that takes
    // it. The functions that chain steps, such as ob_type_proto_add, therefore hold nothing
    // themselves and let each step lock in turn.
    std::mutex lock;
    // The entries hold offsets into the pools of the group they were declared for, not texts, so
    // they can be read only together with that group's typedef table.
    std::vector<OB_PROTO> protos;
    // Index of the prototype last declared, reloaded or given an id; OB_NO_INDEX after a reset.
    // ob_type_process_protos turns it into the class's proto_mark.
    unsigned short last = OB_NO_INDEX;
    // Starts true so that a workspace nobody has filled yields a proto_mark of OB_NO_INDEX; only a
    // function as the last touched prototype leaves a real mark.
    bool last_was_event = true;
};
Workspace g_ws;

// Gives a pointer into the argument pool, not a copy, so it must not be kept across anything that
// adds to that pool. No arguments and a range outside the pool both give null; callers that need
// to tell them apart look at the count.
const OB_PROTO_ARG* args_of(const OB_TYPEDEF* t, unsigned long offset, unsigned long count)
{
    if (!t || !t->arg_pool || !count || offset == OB_NO_INDEX)
        return nullptr;
    // The offset is checked first so that the subtraction cannot wrap, and dividing the remaining
    // bytes avoids the overflow that multiplying the count could bring. With a pool of 100 bytes,
    // offset 40 and records of 12 bytes, 60 / 12 = 5, so a count of 6 is refused.
    if (offset > t->arg_pool->size || (t->arg_pool->size - offset) / sizeof(OB_PROTO_ARG) < count)
        return nullptr;
    return reinterpret_cast<const OB_PROTO_ARG*>(t->arg_pool->data + offset);
}

const char* text_of(const OB_CONPOOL* pool, unsigned long offset) { return pool ? ob_conpool_text(pool, offset) : nullptr; }

unsigned arg_count(const OB_PROTO& p) { return p.flags & OB_PROTO_ARG_COUNT_MASK; }
bool is_event(const OB_PROTO& p) { return (p.flags & OB_PROTO_EVENT) != 0; }

// Two argument lists are the same when every argument has the same type, array bit and mode.
bool same_args(const OB_PROTO_ARG* a, const OB_PROTO_ARG* b, unsigned count)
{
    // The mask 7 covers bit 0, the array bit, and bits 1 and 2, the mode. Argument names and array
    // bounds take no part, so two lists that differ only there are equal. A count of 0 is equal
    // even when both pointers are null; with a higher count a null list never matches.
    for (unsigned i = 0; i < count; ++i)
        if (!a || !b || a[i].type != b[i].type || (a[i].flags & 7u) != (b[i].flags & 7u))
            return false;
    return true;
}

std::string event_key(const char* name, bool event)
{
    // Events are stored under a marked name: "clicked" becomes "+clicked", and a name that already
    // has the mark is left alone, so a stored name can be passed in again. Functions keep their
    // name as given.
    return event && name[0] != '+' ? std::string("+") + name : std::string(name);
}

// The workspace index of a prototype equal to (name, event, arguments), 0xFFFF when none. Names
// compare without regard to case, as every routine name.
unsigned short workspace_search(const OB_TYPEDEF* t, const std::string& key, bool event, const OB_PROTO_ARG* args,
                                unsigned count)
{
    // A linear search in declaration order that answers the first match. The caller must hold the
    // workspace lock, since the index means nothing once the list changes.
    for (size_t i = 0; i < g_ws.protos.size(); ++i) {
        const OB_PROTO& p = g_ws.protos[i];
        const char* name = text_of(t->conpool, p.name);
        if (!name || is_event(p) != event || !ob_names_equal(name, key.c_str()))
            continue;
        // An event is identified by its name alone, so a second event of the same name is found
        // whatever its arguments are. Functions may be overloaded and must also agree in argument
        // count and in each argument; the return type is not compared.
        if (event || (arg_count(p) == count && same_args(args_of(t, p.args, count), args, count)))
            return static_cast<unsigned short>(i);
    }
    return OB_NO_INDEX;
}

void append_type(obthis* s, OB_GROUP* group, std::string& out, unsigned short type)
{
    if (type & OB_CLASS_SPACE_MASK) {
        // A class handle carries the type word in the high 16 bits and the group id in the low
        // ones: type 0x8001 in group 3 gives 0x80010003.
        const unsigned long handle = (static_cast<unsigned long>(type) << 16) | (group ? group->id : OB_NO_GROUP);
        const char* name = ob_class_name(s, handle);
        out += 'C';
        out += name ? name : "";
        // The closing dot marks where the class name ends, because type and mode letters of the
        // next argument follow without any separator. A class w_main gives "Cw_main.", and one
        // whose name is not found gives "C.".
        out += '.';
    } else if (type < sizeof kTypeLetters - 1) {
        // A type number beyond the letter table adds nothing to the text.
        out += kTypeLetters[type];
    }
}

void append_bounds(const OB_TYPEDEF* t, std::string& out, unsigned long offset)
{
    const OB_CONPOOL* pool = t ? t->conpool : nullptr;
    const unsigned char* definition = pool && offset < pool->size ? pool->data + offset : nullptr;
    // The order of the tests matters: the descriptor must be found whole before the other helpers
    // read its contents. An offset outside the pool, a cut-off descriptor, an unbounded array and
    // one without dimensions all end as "[]".
    if (!qw::types::arraydef_whole(definition, pool ? pool->size - offset : 0) ||
        !qw::types::arraydef_bounded(definition) || !qw::types::arraydef_dimensions(definition)) {
        out += "[]";
        return;
    }
    const unsigned dims = qw::types::arraydef_dimensions(definition);
    out += '[';
    // The loop counts from 0 while the bound helpers number dimensions from 1, hence d + 1.
    for (unsigned d = 0; d < dims; ++d) {
        const long b[2] = {qw::types::arraydef_lower(definition, d + 1), qw::types::arraydef_upper(definition, d + 1)};
        char text[32];
        // A lower bound of 1 is left out of the text. Bounds 0 to 5 and 1 to 3 give "[0TO5,3]",
        // and a single dimension 1 to 10 gives "[10]".
        if (b[0] != 1)
            snprintf(text, sizeof text, "%ldTO%ld", b[0], b[1]);
        else
            snprintf(text, sizeof text, "%ld", b[1]);
        if (d)
            out += ',';
        out += text;
    }
    out += ']';
}

// Writes the return type first, then for each argument its mode letter, its type and, for arrays,
// its bounds. Return type 1 with a by-value argument of type 6 and a mode 1 argument of type 2
// gives "ISRL".
std::string signature(obthis* s, OB_GROUP* group, unsigned short ret, const OB_PROTO_ARG* args, unsigned count)
{
    static constexpr const char* kModes[] = {"", "R", "V", "X"};
    const OB_TYPEDEF* t = group ? group->typedefs : nullptr;
    std::string out;
    append_type(s, group, out, ret);
    for (unsigned i = 0; args && i < count; ++i) {
        // Bits 1 and 2 hold the mode and bit 0 says array. Flags of 3 therefore mean an array in
        // mode 1: with type 1 and bounds 1 to 10 the argument becomes "RI[10]".
        const unsigned mode = (args[i].flags >> 1) & 3u;
        out += kModes[mode];
        // Mode 2 is written as a bare "V": the type and array fields of such an argument are not
        // looked at.
        if (mode == 2)
            continue;
        append_type(s, group, out, args[i].type);
        if (args[i].flags & 1u)
            append_bounds(t, out, args[i].array);
    }
    return out;
}

unsigned long pool_text(obthis* s, OB_CONPOOL* pool, const char* text)
{
    // The length includes the terminating zero, so the text can be read back from the pool as a C
    // string. Callers take OB_NO_INDEX as the sign that it could not be stored.
    return ob_add_const_data(s, pool, text, 0, 1, static_cast<unsigned long>(strlen(text) + 1));
}

// Both arrays go together because the rows point into the prototype array. The counts in the class
// record are not touched here, so the caller has to bring them in line before anyone walks the
// arrays.
void free_proto_arrays(obthis* s, OB_CLASS_ENTRY& e)
{
    ob_class_tables_changed();
    if (e.protos)
        qwstg_fee(s->storage, e.protos);
    if (e.proto_rows)
        qwstg_fee(s->storage, e.proto_rows);
    e.protos = nullptr;
    e.proto_rows = nullptr;
}

// The rows of ob_type_proto_names for a class and, asked for, its ancestors (Super first); false
// when a class on the way has no class entry, or the Super chain is deeper than any real one (a
// damaged chain that loops).
constexpr unsigned kMaxAncestors = 256;
// Appends to rows, which the recursion shares, so ancestors' prototypes stand before those of the
// class. A `which` of 0 lists functions, 1 lists events and other values list both. On false, rows
// may already hold part of the list and has to be dropped.
bool list_proto_names(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned long which, bool ancestors,
                      bool local_only, bool ide, std::vector<OB_PROTO_NAME_ROW>& rows, unsigned depth)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    // The depth starts at 0, so a class with 256 ancestors is still listed and the next level
    // makes the whole listing fail.
    if (!e || !e->record || !g->typedefs || depth > kMaxAncestors)
        return false;
    // The ide flag is passed on as false: library functions are left out only for the class that
    // was asked about, while those of its ancestors are listed.
    if (ancestors && e->record->super != OB_NO_CLASS &&
        !list_proto_names(s, g, e->record->super, which, true, local_only, false, rows, depth + 1))
        return false;
    const OB_TYPEDEF* t = g->typedefs;
    const char* class_name = ob_type_slot_name(s, g, id);
    for (unsigned i = 0; e->protos && i < e->record->protos; ++i) {
        const OB_PROTO& p = e->protos[i];
        const bool event = is_event(p);
        // local_only concerns events alone: it drops those without bit 2 in flags2, and functions
        // pass whatever its value.
        if ((which == 0 && event) || (which == 1 && !event) || (event && local_only && !(p.flags2 & 2)))
            continue;
        const unsigned kind = (p.flags & OB_PROTO_KIND_MASK) >> OB_PROTO_KIND_SHIFT;
        // Kinds 2 and 5 are the ones for which ob_type_proto_decl stores a library name.
        const bool library = kind == 2 || kind == 5;
        if (ide && library)
            continue;
        OB_PROTO_NAME_ROW row = {};
        row.group_id = g->id;
        row.class_id = id;
        // The index counts within the class that owns the prototype, not within the whole list, so
        // it is meaningful only together with the row's group_id and class_id.
        row.proto = static_cast<unsigned short>(i);
        row.vtable_id = p.vtable_id;
        row.event = event ? 1 : 0;
        row.name = text_of(t->conpool, p.name & OB_CONST_OFFSET_MASK);
        row.class_name = class_name;
        row.library = library ? 1 : 0;
        row.rpc = kind == 4 ? 1 : 0;
        row.event_id = event ? p.event_id : static_cast<unsigned short>(OB_NO_INDEX);
        row.ret_type = p.ret_type;
        row.arg_count = arg_count(p);
        // Name and arguments point into the pools of the class's group rather than being copied,
        // so a row should be read before further declarations make those pools grow.
        row.args = args_of(t, p.args, row.arg_count);
        rows.push_back(row);
    }
    return true;
}

OB_PROTO_NAME_ROW* proto_names(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned long which,
                               long ancestors, long local_only, unsigned long* count, unsigned long* error,
                               bool ide)
{
    // Both results are cleared before any work, so each early return leaves the caller with
    // defined values.
    if (count)
        *count = 0;
    if (error)
        *error = 0;
    try {
        std::vector<OB_PROTO_NAME_ROW> rows;
        // Only a missing session or a failed listing sets the error to 1. A class that has nothing
        // to list gives null with a count and an error of 0, so null alone does not mean failure.
        if (!s || !list_proto_names(s, group, class_id, which, ancestors != 0, local_only != 0, ide, rows, 0)) {
            if (error)
                *error = 1;
            return nullptr;
        }
        if (rows.empty())
            return nullptr;
        // The rows are copied out of the local vector into the session's temp_pool, and the caller
        // gets a plain array of count elements.
        auto* out =
            static_cast<OB_PROTO_NAME_ROW*>(qwstg_alc(s->storage, rows.size() * sizeof rows[0], s->temp_pool));
        if (!out)
            return nullptr;
        memcpy(out, rows.data(), rows.size() * sizeof rows[0]);
        if (count)
            *count = static_cast<unsigned long>(rows.size());
        return out;
    } catch (...) {
        return nullptr;
    }
}

// A prototype carried into another group: its argument records name their texts and array
// descriptors by offsets into the source group's pools, and class types by slots of the source
// group's typedef table. Each is copied or named again in the target group, so that nothing of the
// copy refers to the source group, which may go first. Class types the target group cannot name
// refuse the copy (false): a slot id of the source group means another class, or none, there.
class GroupCarrier {
public:
    // Keeps plain pointers and owns nothing. The two groups may be the same, in which case type
    // and args leave everything as it is.
    GroupCarrier(obthis* s, OB_GROUP* from, OB_GROUP* to) : s_(s), from_(from), to_(to) {}

    bool type(unsigned short& word) const
    {
        if (from_ == to_ || (word & OB_CLASS_SPACE_MASK) != OB_CLASS_GROUP)
            return true;  // simple types and system classes mean the same in every group
        const char* name = ob_type_slot_name(s_, from_, word);
        // The name is the only link between the two typedef tables. On refusal the word keeps its
        // source value, which must not be used in the target.
        const unsigned short there = name ? ob_type_reference(s_, to_, name) : OB_NO_CLASS;
        if (there == OB_NO_CLASS)
            return false;
        word = there;
        return true;
    }

    bool args(std::vector<OB_PROTO_ARG>& list) const
    {
        if (from_ == to_)
            return true;
        const OB_CONPOOL* pool = from_->typedefs->conpool;
        // The list is rewritten in place, record by record. When a later record is refused the
        // earlier ones already refer to the target group, so the caller has to throw the list away
        // on false.
        for (OB_PROTO_ARG& a : list) {
            if (!type(a.type))
                return false;
            if (a.name != OB_NO_INDEX) {
                const char* name = text_of(pool, a.name);
                // An argument whose name cannot be read is carried without one, but a readable
                // name that the target's pool does not accept refuses the copy.
                a.name = name ? pool_text(s_, to_->typedefs->conpool, name) : OB_NO_INDEX;
                if (name && a.name == OB_NO_INDEX)
                    return false;
            }
            if ((a.flags & 1u) && a.array != OB_NO_INDEX && !descriptor(a.array))
                return false;
        }
        return true;
    }

private:
    // The array descriptor (arraydef_layout.h).
    bool descriptor(unsigned long& offset) const
    {
        const OB_CONPOOL* pool = from_->typedefs->conpool;
        if (!pool || offset >= pool->size || !qw::types::arraydef_whole(pool->data + offset, pool->size - offset))
            return false;
        // Copied out first: the target's pool may be the source's and move as it grows.
        const unsigned long length = qw::types::arraydef_size(pool->data + offset);
        const std::vector<unsigned char> bytes(pool->data + offset, pool->data + offset + length);
        // Overwrites the caller's offset in both cases; after a refusal it holds
        // OB_CONPOOL_REFUSED and not the old value.
        offset = qw::types::arraydef_add(s_, to_->typedefs->conpool, bytes.data());
        return offset != OB_CONPOOL_REFUSED;
    }

    obthis* s_;
    OB_GROUP* from_;
    OB_GROUP* to_;
};

}  // namespace

QW_EXTERN_C_BEGIN

char* QWAPI ob_build_proto_signature(obthis* s, OB_GROUP* group, const char*, unsigned short ret,
                                     const OB_PROTO_ARG* args, unsigned long count)
{
    // These functions are called through a C interface, so an exception, such as one from a failed
    // string allocation, is turned into a null result here and must not leave the function.
    try {
        if (!s)
            return nullptr;
        const std::string text = signature(s, group, ret, args, static_cast<unsigned>(count));
        // Allocated from the session's storage with no pool given, unlike the name rows, which go
        // to temp_pool.
        auto* out = static_cast<char*>(qwstg_alc(s->storage, text.size() + 1, nullptr));
        if (out)
            memcpy(out, text.c_str(), text.size() + 1);
        return out;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_proto_workspace_clear(obthis*)
{
    std::lock_guard<std::mutex> hold(g_ws.lock);
    g_ws.protos.clear();
    g_ws.last = OB_NO_INDEX;
    g_ws.last_was_event = true;
}

unsigned long QWAPI ob_proto_workspace_count(obthis*)
{
    std::lock_guard<std::mutex> hold(g_ws.lock);
    return static_cast<unsigned long>(g_ws.protos.size());
}

unsigned short QWAPI ob_type_proto_decl(obthis* s, OB_GROUP* group, unsigned short, const char* name, long event,
                                        unsigned short ret, unsigned short module_id, const OB_PROTO_ARG* args,
                                        unsigned long count, unsigned long kind, const char* library,
                                        const char* alias, unsigned short sysfunc, unsigned long field2,
                                        unsigned long access, long obsolete, long local, unsigned short event_id,
                                        long external, const unsigned short* throws, unsigned long throws_count,
                                        unsigned long* status)
{
    unsigned long dummy = 0;
    unsigned long& st = status ? *status : dummy;
    try {
        // Status 0 means added, 1 means an equal prototype was there already and its index is
        // returned, 2 means refused. Setting 2 first lets the early returns below report a refusal
        // without setting it again.
        st = 2;
        OB_TYPEDEF* t = group ? group->typedefs : nullptr;
        if (!s || !t || !name || count > kMaxArgs || throws_count > 0xFF || (count && !args))
            return OB_NO_INDEX;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_type_proto_decl");
        // Held from the search to the push, so that no equal prototype can slip in between and the
        // returned index is the one just filled.
        std::lock_guard<std::mutex> hold(g_ws.lock);
        const std::string key = event_key(name, event != 0);
        const unsigned short found = workspace_search(t, key, event != 0, args, static_cast<unsigned>(count));
        if (found != OB_NO_INDEX) {
            st = 1;
            return found;
        }
        // Indexes are 16 bits wide and 0xFFFF means none, so the highest usable index is 0xFFFE.
        if (g_ws.protos.size() >= OB_NO_INDEX)
            return OB_NO_INDEX;
        OB_PROTO p = {};
        p.name = pool_text(s, t->conpool, key.c_str());
        // Argument records and the signature go to the argument pool; names, throws, library and
        // alias go to the constant pool. The readers, such as args_of and text_of, depend on this
        // split.
        p.args = count ? ob_add_const_data(s, t->arg_pool, args, 0, 1, count * sizeof(OB_PROTO_ARG)) : OB_NO_INDEX;
        p.throws = throws_count && throws
                       ? ob_add_const_data(s, t->conpool, throws, 0, 1, throws_count * sizeof(unsigned short))
                       : OB_NO_INDEX;
        const std::string sig = signature(s, group, ret, args, static_cast<unsigned>(count));
        p.signature = pool_text(s, t->arg_pool, sig.c_str());
        p.library = (kind == 2 || kind == 5) && library ? pool_text(s, t->conpool, library) : OB_NO_INDEX;
        p.alias = alias ? pool_text(s, t->conpool, alias) : OB_NO_INDEX;
        // Each test repeats the condition under which the item was stored, because OB_NO_INDEX is
        // also the regular value for an absent item. Returning here leaves the workspace as it
        // was, since the prototype is pushed only later.
        if (p.name == OB_NO_INDEX || p.signature == OB_NO_INDEX || (count && p.args == OB_NO_INDEX) ||
            (throws_count && throws && p.throws == OB_NO_INDEX) ||
            ((kind == 2 || kind == 5) && library && p.library == OB_NO_INDEX) || (alias && p.alias == OB_NO_INDEX))
            return OB_NO_INDEX;
        // The flags word packs the argument count, the event bit, the kind, the access and, in
        // bits 14 and 15, the low two bits of field2. A field2 of 1 contributes 0x4000, which is
        // what the drop option of ob_type_reprocess_protos looks for.
        p.flags = static_cast<unsigned short>((count & OB_PROTO_ARG_COUNT_MASK) | (event ? OB_PROTO_EVENT : 0) |
                                              ((kind << OB_PROTO_KIND_SHIFT) & OB_PROTO_KIND_MASK) |
                                              ((access << OB_PROTO_ACCESS_SHIFT) & OB_PROTO_ACCESS_MASK) |
                                              ((field2 & 3u) << 14));
        p.ret_type = ret;
        p.module_id = module_id;
        // No routine or vtable slot is known at declaration. ob_update_proto_rout_id can fill the
        // routine in before the workspace is processed.
        p.routine_id = OB_NO_INDEX;
        p.vtable_id = OB_NO_INDEX;
        p.sysfunc = kind == 3 ? sysfunc : 0;
        p.event_id = event_id;
        // Bit 1 is obsolete, bit 2 local and bit 8 external; the listing, the event counts and
        // cloning test these same values.
        p.flags2 = static_cast<unsigned char>((obsolete ? 1 : 0) | (local ? 2 : 0) | (external ? 8 : 0));
        p.throws_count = static_cast<unsigned char>(throws && throws_count ? throws_count : 0);
        g_ws.protos.push_back(p);
        g_ws.last = static_cast<unsigned short>(g_ws.protos.size() - 1);
        g_ws.last_was_event = event != 0;
        st = 0;
        return g_ws.last;
    } catch (...) {
        st = 2;
        return OB_NO_INDEX;
    }
}

// Answers 1 for an event and 0 for a function or for an index beyond the workspace. The prototype
// also becomes the last touched one, which decides the class's proto_mark later. Works only
// between declaring and processing: a processed class has its own copy.
long QWAPI ob_update_proto_mod_id(obthis*, unsigned short index, unsigned short module_id)
{
    ob_declarations_changed();
    std::lock_guard<std::mutex> hold(g_ws.lock);
    if (index >= g_ws.protos.size())
        return 0;
    g_ws.protos[index].module_id = module_id;
    g_ws.last = index;
    g_ws.last_was_event = is_event(g_ws.protos[index]);
    return g_ws.last_was_event ? 1 : 0;
}

long QWAPI ob_update_proto_rout_id(obthis*, unsigned short index, unsigned short routine_id)
{
    ob_declarations_changed();
    std::lock_guard<std::mutex> hold(g_ws.lock);
    if (index >= g_ws.protos.size())
        return 0;
    g_ws.protos[index].routine_id = routine_id;
    g_ws.last = index;
    g_ws.last_was_event = is_event(g_ws.protos[index]);
    return g_ws.last_was_event ? 1 : 0;
}

long QWAPI ob_type_process_protos(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    ob_declarations_changed();
    try {
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!e || !e->record || !g->typedefs)
            return 0;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_type_process_protos");
        // A unique_lock, not a lock_guard, because the lock has to be given up before the vtable
        // build at the end.
        std::unique_lock<std::mutex> hold(g_ws.lock);
        free_proto_arrays(s, *e);
        const unsigned long n = g_ws.protos.size();
        OB_CLASS_RECORD& r = *e->record;
        // Zeroed before the new arrays are allocated, so a failed allocation leaves a class with
        // no prototypes rather than counts that run over null arrays.
        r.protos = r.function_protos = r.event_protos = r.local_events = 0;
        if (n) {
            e->protos = static_cast<OB_PROTO*>(qwstg_alc(s->storage, n * sizeof(OB_PROTO), g->pool));
            e->proto_rows = static_cast<OB_PROTO_ROW*>(qwstg_alc(s->storage, n * sizeof(OB_PROTO_ROW), g->pool));
            if (!e->protos || !e->proto_rows) {
                free_proto_arrays(s, *e);
                return 0;
            }
            // The class gets its own copy in workspace order, so an index returned by
            // ob_type_proto_decl is also the index in the class. The workspace keeps its contents.
            memcpy(e->protos, g_ws.protos.data(), n * sizeof(OB_PROTO));
        }
        for (unsigned long i = 0; i < n; ++i) {
            OB_PROTO& p = e->protos[i];
            // The row points into the array just filled; replacing e->protos without its rows
            // would leave them dangling.
            e->proto_rows[i] = {&p, 0, nullptr, 0};
            // Links the routine back to its prototype. Ids that are unset or lie beyond the
            // routine list are passed over, so a prototype without a routine is still processed.
            if (p.routine_id != OB_NO_INDEX && e->routines &&
                (p.routine_id & OB_ROUTINE_INDEX_MASK) < e->routines->used) {
                e->routines->headers[p.routine_id & OB_ROUTINE_INDEX_MASK].proto = static_cast<unsigned short>(i);
                ob_routine_words_changed();
            }
            if (p.module_id != OB_NO_INDEX && e->modules.lookup && p.module_id < e->modules.lookup->used) {
                OB_LOOKUP_ENTRY& m = e->modules.lookup->entries[p.module_id];
                // For a module name the lookup entry's data is the index of its prototype. The
                // indexes shift when prototypes are left out, so these links are written anew on
                // each processing.
                m.data = i;
                m.flags = OB_TYPE_ENTRY_FLAGS;
                m.type = OB_NO_CLASS;
            }
            if (is_event(p)) {
                ++r.event_protos;
                if (p.flags2 & 2)
                    ++r.local_events;
            } else {
                ++r.function_protos;
            }
        }
        r.protos = static_cast<unsigned short>(n);
        // The mark names the last touched prototype only if it is a function; after an event or an
        // empty workspace it is OB_NO_INDEX.
        r.proto_mark = g_ws.last_was_event ? static_cast<unsigned short>(OB_NO_INDEX) : g_ws.last;
        // Released first because the mutex is not recursive: a vtable build that came back to a
        // workspace function would otherwise block forever.
        hold.unlock();
        // Events other classes receive as External need the compiler's receiving class; without a
        // compiler context nobody receives them.
        return ob_build_proto_vtable(s, g, e);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_type_decl_process(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    // Goes on only when the class resolves with exactly 1; the group and id left by that call are
    // the ones processed.
    if (!s || !g || ob_class_indirect(s, &g, &id) != 1)
        return 0;
    return ob_type_process_protos(s, g, id);
}

OB_LOOKUP* QWAPI ob_type_init_process(obthis* s, OB_GROUP* group, unsigned short class_id, OB_LOOKUP* fields)
{
    if (!s)
        return nullptr;
    // A caller that brings its own field table gets it back with just the enum declarations reset,
    // and the workspace stays as it is. Without one, the class's fields are reset and the
    // workspace is emptied for new declarations.
    if (fields) {
        ob_enum_decl_reset(s);
        return fields;
    }
    OB_LOOKUP* made = ob_reset_class_fields(s, group, class_id);
    ob_proto_workspace_clear(s);
    return made;
}

// The reverse of ob_type_process_protos: loads the class's prototypes into the workspace, leaving
// out at most one that matches name, event and arguments. A null name leaves none out this way.
// Answers 0 when loaded, 1 without a class entry, 2 after an exception; the class itself is not
// changed.
long QWAPI ob_type_reprocess_protos(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                    long event, const OB_PROTO_ARG* args, unsigned long count, long drop)
{
    ob_declarations_changed();
    try {
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!e || !e->record)
            return 1;
        std::lock_guard<std::mutex> hold(g_ws.lock);
        g_ws.protos.clear();
        g_ws.last = OB_NO_INDEX;
        g_ws.last_was_event = true;
        const OB_TYPEDEF* t = g->typedefs;
        const std::string key = name ? event_key(name, event != 0) : std::string();
        bool skipped = false;
        for (unsigned i = 0; i < e->record->protos; ++i) {
            const OB_PROTO& p = e->protos[i];
            // With drop set, prototypes whose top two flag bits hold 1 are left out, independently
            // of the name.
            if (drop && ((p.flags >> 14) & 3u) == 1u)
                continue;
            if (name && !skipped && is_event(p) == (event != 0)) {
                const char* n = text_of(t->conpool, p.name);
                // The same idea of equality as workspace_search: events by name alone, functions
                // also by arguments.
                if (n && ob_names_equal(n, key.c_str()) &&
                    (event || (arg_count(p) == count && same_args(args_of(t, p.args, count), args, count)))) {
                    skipped = true;
                    continue;
                }
            }
            // Copied with its pool offsets and its module and routine ids, so no text is stored
            // again. Later prototypes move up: leaving out index 1 of four turns 2 and 3 into 1
            // and 2, and the class needs processing before the new indexes hold.
            g_ws.protos.push_back(p);
            g_ws.last = static_cast<unsigned short>(g_ws.protos.size() - 1);
            g_ws.last_was_event = is_event(p);
        }
        return 0;
    } catch (...) {
        return 2;
    }
}

unsigned short QWAPI ob_type_proto_add(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                       long event, unsigned short ret, unsigned short module_id,
                                       const OB_PROTO_ARG* args, unsigned long count, unsigned long kind,
                                       const char* library, const char* alias, unsigned short sysfunc,
                                       unsigned long field2, unsigned long access, long obsolete, long local,
                                       unsigned short event_id, long external, const unsigned short* throws,
                                       unsigned long throws_count, unsigned long* status)
{
    ob_declarations_changed();
    unsigned long dummy = 0;
    unsigned long& st = status ? *status : dummy;
    try {
        st = 2;
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!e || !e->record || !name)
            return OB_NO_INDEX;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_type_proto_add");
        // Loads everything the class has, because processing replaces its arrays with the
        // workspace; declaring into an empty workspace would lose the existing prototypes.
        const long reprocessed = ob_type_reprocess_protos(s, g, id, nullptr, 0, nullptr, 0, 0);
        if (reprocessed != 0) {
            st = static_cast<unsigned long>(reprocessed);
            return OB_NO_INDEX;
        }
        const unsigned short index =
            ob_type_proto_decl(s, g, id, name, event, ret, module_id, args, count, kind, library, alias, sysfunc,
                               field2, access, obsolete, local, event_id, external, throws, throws_count, &st);
        // A refusal: the class keeps what it had. An equal prototype: the class keeps what it had,
        // and the answer is the index of the one it has.
        if (index == OB_NO_INDEX || st == 1)
            return index;
        if (st != 0)
            return OB_NO_INDEX;
        // Copies the workspace to the class in the same order, so the index from the declaration
        // stays valid for the caller.
        if (!ob_type_process_protos(s, g, id)) {
            st = 2;
            return OB_NO_INDEX;
        }
        return index;
    } catch (...) {
        st = 2;
        return OB_NO_INDEX;
    }
}

OB_PROTO_NAME_ROW* QWAPI ob_get_type_proto_names(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                 unsigned long which, long ancestors, long local_only,
                                                 unsigned long* count, unsigned long* error)
{
    return proto_names(s, group, class_id, which, ancestors, local_only, count, error, false);
}

// Differs from the plain listing only in leaving out the library functions of the class itself.
OB_PROTO_NAME_ROW* QWAPI ob_get_type_proto_names_for_ide(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                         unsigned long which, long ancestors, long local_only,
                                                         unsigned long* count, unsigned long* error)
{
    return proto_names(s, group, class_id, which, ancestors, local_only, count, error, true);
}

long QWAPI ob_type_proto_delete(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short proto)
{
    ob_declarations_changed();
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e || !e->record || proto >= e->record->protos)
        return 0;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_type_proto_delete");
    // A copy, since processing frees the array this entry lives in.
    const OB_PROTO p = e->protos[proto];
    const char* name = text_of(g->typedefs->conpool, p.name);
    if (!name)
        return 0;
    // The stored name of an event already begins with "+", and event_key leaves it so; the name
    // can go straight back into the comparison.
    const std::string copy = name;
    if (ob_type_reprocess_protos(s, g, id, copy.c_str(), is_event(p), args_of(g->typedefs, p.args, arg_count(p)),
                                 arg_count(p), 0) != 0)
        return 0;
    // The indexes of the prototypes after the deleted one go down by one, so a caller must not
    // reuse indexes it noted earlier.
    return ob_type_process_protos(s, g, id) ? 1 : 0;
}

unsigned short QWAPI ob_type_proto_clone(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id,
                                         OB_GROUP* target_group, unsigned short target_class, unsigned long* status)
{
    ob_declarations_changed();
    unsigned long dummy = 0;
    unsigned long& st = status ? *status : dummy;
    try {
        st = 2;
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!e || !e->record || !e->vtable || !g->typedefs || vtable_id >= e->record->vtable_rows)
            return OB_NO_INDEX;
        const OB_VTABLE_ROW& row = e->vtable[vtable_id];
        // Accepts only a slot that the class fills with a prototype of its own. A row that names
        // another class is refused, because its prototype index belongs to that class's array.
        if (row.group_id != g->id || row.class_id != id || row.proto >= e->record->protos)
            return OB_NO_INDEX;
        OB_GROUP* tg = target_group;
        unsigned short tid = target_class;
        OB_CLASS_ENTRY* te = ob_get_class_entry(s, &tg, &tid);
        if (!te || !te->record || !tg->typedefs)
            return OB_NO_INDEX;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_type_proto_clone");
        // The source's texts live in its own group's pools: copy them out before the target's
        // pools grow (the same group may be both).
        const OB_PROTO src = e->protos[row.proto];
        const OB_TYPEDEF* t = g->typedefs;
        const char* name = text_of(t->conpool, src.name);
        if (!name)
            return OB_NO_INDEX;
        const std::string name_copy = name;
        const unsigned count = arg_count(src);
        const OB_PROTO_ARG* a = args_of(t, src.args, count);
        if (count && !a)
            return OB_NO_INDEX;
        std::vector<OB_PROTO_ARG> args(a, a + count);
        const char* lib = src.library != OB_NO_INDEX ? text_of(t->conpool, src.library) : nullptr;
        const char* alias = src.alias != OB_NO_INDEX ? text_of(t->conpool, src.alias) : nullptr;
        // From here on lib and alias serve only as signs that the text exists; the copies supply
        // the characters, since the pools may have moved by the time of the declaration.
        const std::string lib_copy = lib ? lib : "", alias_copy = alias ? alias : "";
        std::vector<unsigned short> throws(src.throws_count);
        // The offset is compared with the pool size before the subtraction, so the remaining
        // length cannot wrap. A list that does not fit in the pool is not read, and the clone is
        // then declared without throws.
        if (src.throws_count && src.throws != OB_NO_INDEX && t->conpool &&
            src.throws <= t->conpool->size && t->conpool->size - src.throws >= throws.size() * sizeof(unsigned short))
            memcpy(throws.data(), t->conpool->data + src.throws, throws.size() * sizeof(unsigned short));
        else
            throws.clear();
        const GroupCarrier carrier(s, g, tg);
        unsigned short ret = src.ret_type;
        // Done before the target's prototypes are loaded, so a class type the target cannot name
        // ends the clone while the workspace and the target's prototype arrays are still
        // untouched.
        bool carried = carrier.type(ret) && carrier.args(args);
        for (unsigned short& thrown : throws)
            carried = carried && carrier.type(thrown);
        if (!carried)
            return OB_NO_INDEX;

        // The target's existing prototypes must be in the workspace before the new one is added,
        // as processing replaces the whole set.
        const long reprocessed = ob_type_reprocess_protos(s, tg, tid, nullptr, 0, nullptr, 0, 0);
        if (reprocessed != 0) {
            st = static_cast<unsigned long>(reprocessed);
            return OB_NO_INDEX;
        }
        const bool event = is_event(src);
        const unsigned long kind = (src.flags & OB_PROTO_KIND_MASK) >> OB_PROTO_KIND_SHIFT;
        // The module is passed as OB_NO_INDEX because it is known only after ob_rout_declare, and
        // local is passed as 0, so a clone of a local event is not local. The types and argument
        // records are the ones already carried into the target group.
        const unsigned short index = ob_type_proto_decl(
            s, tg, tid, name_copy.c_str(), event, ret, OB_NO_INDEX, args.empty() ? nullptr : args.data(),
            count, kind, lib ? lib_copy.c_str() : nullptr, alias ? alias_copy.c_str() : nullptr, src.sysfunc,
            (src.flags >> 14) & 3u, (src.flags & OB_PROTO_ACCESS_MASK) >> OB_PROTO_ACCESS_SHIFT, src.flags2 & 1,
            0, src.event_id, (src.flags2 & 8) != 0, throws.empty() ? nullptr : throws.data(),
            static_cast<unsigned long>(throws.size()), &st);
        // Status 1 is kept for the caller, who can thus tell an equal prototype from a refusal.
        // Nothing was pushed in either case, so processing gives the target the same prototypes
        // again.
        if (index == OB_NO_INDEX || st != 0) {
            // An equal prototype of the target's own: the slot is its own already.
            if (st == 0)
                st = 2;
            ob_type_process_protos(s, tg, tid);
            return OB_NO_INDEX;
        }
        // The module lookup keeps an event as "+name"; the declaration adds the mark itself.
        const std::string plain = event && name_copy[0] == '+' ? name_copy.substr(1) : name_copy;
        unsigned short routine = OB_NO_INDEX;
        unsigned long rst = 0;
        const unsigned short module = ob_rout_declare(s, tg, te, plain.c_str(), nullptr, event, 0, index, index,
                                                      &routine, tg->pool, 1, &rst);
        if (rst == 1 || module == OB_NO_INDEX) {
            st = rst ? rst : 2;
            ob_type_process_protos(s, tg, tid);
            return OB_NO_INDEX;
        }
        // Both ids have to be in the workspace before processing, which uses them to link the
        // routine header and the module entry to the prototype.
        ob_update_proto_mod_id(s, index, module);
        // The declaration made the routine record: the prototype keeps it, so that storing a
        // source into the slot does not add a second one.
        ob_update_proto_rout_id(s, index, routine);
        if (!ob_type_process_protos(s, tg, tid)) {
            st = 2;
            return OB_NO_INDEX;
        }
        st = 0;
        return index;
    } catch (...) {
        st = 2;
        return OB_NO_INDEX;
    }
}

long QWAPI ob_declare_external_event_type(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short super,
                                          unsigned long* status)
{
    ob_declarations_changed();
    try {
        if (!s || !group || class_id == OB_NO_CLASS)
            return 0;
        // The workspace holds another class's declarations meanwhile: it is hidden, not lost.
        std::vector<OB_PROTO> hidden;
        {
            std::lock_guard<std::mutex> hold(g_ws.lock);
            // The swap takes the prototypes out without copying and leaves an empty workspace for
            // the vtable declaration. The inner block ends the lock before that call, so that it
            // can use the workspace itself.
            hidden.swap(g_ws.protos);
        }
        const long result = ob_type_declare_vtab(s, group, class_id, super, status);
        std::lock_guard<std::mutex> hold(g_ws.lock);
        // Puts the hidden prototypes back; whatever the call left in the workspace ends up in the
        // local vector and is discarded with it.
        g_ws.protos.swap(hidden);
        return result;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_END
