// The generated class bodies: the routines the runtime's own groups write in script (constructor and
// destructor events, accessors, the default application's globals, the context-keyword lookup),
// done natively. Each generated body is an instance of one kind below with the parameters of its
// description row (objects/groups/typegen/systypes.def).
//
// Relies on the object manager (invoke, reference packets, references, creation) and the
// interpreter's value operations.
#include <string.h>

#include <new>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "objects/objects.h"
#include "sysclasses/sysclasses.h"

namespace qw::sysclasses {
namespace {

constexpr long kErrNullObject = 20502;       // "Null object reference"
constexpr long kErrArrayBounds = 20503;      // "Array boundary exceeded"
constexpr long kErrNullSubscript = 20508;    // "Reference of array with null subscript"
constexpr int kTraceGenerated = 31;
constexpr unsigned short kFlagsInline = 0x0400;  // an integer-sized value in the data word
constexpr unsigned short kFlagsApart = 0x0C00;   // data stored apart and owned
constexpr unsigned short kClassKeywords = 0x8000;  // the context-keyword class the plug-in overrides
constexpr unsigned short kRoutineClassName = 2;
constexpr unsigned short kRoutineLookup = 22;
constexpr unsigned short kRoutineCreateHandle = 21;
constexpr unsigned long kLocals = 8;

const char kSource[] = "sysclasses";

// The frame every body runs in: depth and status, its module's group current, its own locals
// published to the collector, the argument list kept; all restored when it ends.
class Frame {
public:
    Frame(obthis* s, const SC_BODY& b)
        : s(s), saved_locals_(s->native_locals), saved_count_(s->native_local_count), group_(s->current_group),
          group_id_(s->current_group_id), args_(s->args)
    {
        ++s->call_depth;
        s->status = 0;
        memset(locals, 0, sizeof locals);
        s->native_locals = locals;
        s->native_local_count = 0;
        OB_GROUP* g = b.module ? sc_module_group(s, *b.module) : s->current_group;
        s->current_group = g;
        s->current_group_id = g ? g->id : 0xFFFF;
    }
    ~Frame()
    {
        s->args = args_;
        s->current_group = group_;
        s->current_group_id = group_id_;
        s->native_locals = saved_locals_;
        s->native_local_count = saved_count_;
        --s->call_depth;
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The body's own argument n (the call's argument list as it stood on entry), or null.
    OT_DATA_NODE* argument(unsigned long n) const { return args_.args ? &args_.args[n] : nullptr; }

    // The current object, or null after 20502; `go_on` false when the session is being stopped.
    OB_RTINST* object(bool& go_on)
    {
        go_on = true;
        if (s->instance)
            return s->instance;
        go_on = rt_error(s, kErrNullObject) != 0;
        return nullptr;
    }

    // Invokes a routine of the object (the object's own class serves it unless cls is given, so
    // a derived script class may override it). A failure is traced and answers false; the object's
    // invoke has raised the runtime error for it.
    bool invoke(OB_RTINST* object, OB_RUNTIME_CLASS* cls, unsigned short routine, unsigned long argc,
                OT_DATA_NODE* args, OT_DATA_NODE* result, unsigned long live_locals = kLocals)
    {
        s->args.args = args ? args : locals;
        s->args.arg_types = nullptr;
        s->args.cursor = 0;
        s->native_local_count = live_locals;
        s->invoke_words[0] = s->invoke_words[1] = 0;
        OT_DATA_NODE out{};
        const long answer = ob_invoke_static(object, cls, routine, argc, args ? args : locals, &out);
        if (answer < 0) {
            if (s->trace || QWDevDbgTraceActive()) {
                sh_dbg_set_this(s->trace);
                _sh_dbg_out(kTraceGenerated, "*** WE HAVE A PROBLEM HERE. Error = %lx ***",
                            static_cast<unsigned long>(answer));
            }
            return false;
        }
        if (result)
            *result = out;
        return true;
    }

    obthis* const s;
    OT_DATA_NODE locals[kLocals];
    unsigned char wide[16];  // a double, longlong or decimal argument copied for the call

private:
    void* saved_locals_;
    unsigned long saved_count_;
    OB_GROUP* group_;
    unsigned short group_id_;
    OT_ARGLIST args_;
};

// A counted reference on the object while a body reads its fields.
class Hold {
public:
    Hold(obthis* s, OB_RTINST* object) : s_(s), slot_(nullptr)
    {
        if (object)
            ob_insert_inst_ref_dbg(s, object, &slot_, kSource, __LINE__);
    }
    ~Hold()
    {
        if (slot_)
            ob_clear_instance_ref(s_, &slot_);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    obthis* s_;
    void* slot_;
};

// A reference packet for a field of the object, released on every path.
class FieldPack {
public:
    FieldPack(obthis* s, OB_RTINST* object, unsigned long field) : s_(s), node_{}
    {
        ob_instance_fldupdate_refpkt(s, &node_, object, field);
    }
    ~FieldPack() { ot_free_refpak(s_, pack()); }
    FieldPack(const FieldPack&) = delete;
    FieldPack& operator=(const FieldPack&) = delete;
    OT_REFPAK* pack() const { return reinterpret_cast<OT_REFPAK*>(node_.data); }
    OT_DATA_NODE* node() { return &node_; }

private:
    obthis* s_;
    OT_DATA_NODE node_;
};

void answer(obthis* s, unsigned long data, bool null, unsigned short flags, unsigned short type)
{
    OT_DATA_NODE v{data, static_cast<unsigned short>(flags | (null ? OT_FLAG_NULL : 0)), type};
    ot_set_return_val(s, &v);
}

// A copy of an any value that a field or an argument holds: wide values (double, longlong,
// decimal) into `wide`, everything else its own copy of the data.
OT_DATA_NODE copy_any(obthis* s, const OT_DATA_NODE& from, unsigned char* wide)
{
    OT_DATA_NODE copy = from;
    const bool null = ot_node_is_null(&from);
    size_t size = 0;
    if (!ot_node_is_array(&from) && (from.type == OT_TYPE_DOUBLE || from.type == OT_TYPE_LONGLONG))
        size = 8;
    else if (!ot_node_is_array(&from) && from.type == OT_TYPE_DEC)
        size = 16;
    if (size) {
        memset(wide, 0, 16);
        if (!null && from.data)
            memcpy(wide, ot_get_valptr(s, const_cast<OT_DATA_NODE*>(&from)), size);
        copy.data = reinterpret_cast<unsigned long>(wide);
        copy.flags = static_cast<unsigned short>(OT_FLAG_BUILT | (null ? OT_FLAG_NULL : 0));
        return copy;
    }
    copy.flags = static_cast<unsigned short>(copy.flags & ~OT_FLAG_BORROWED);
    ot_duplicate_any(s, &copy);
    return copy;
}

const char* text_of(obthis* s, OT_DATA_NODE* node)
{
    if (!node || ot_node_is_null(node) || !node->data)
        return nullptr;
    return static_cast<const char*>(ot_get_valptr(s, node));
}

OB_NARRAY* array_of(OT_DATA_NODE* node)
{
    return node && ot_node_is_array(node) && !ot_node_is_null(node) ? reinterpret_cast<OB_NARRAY*>(node->data)
                                                                      : nullptr;
}

// The body's text of the identification routines of the two window modules.
long identify(obthis* s, const SC_BODY& b, const char* names[4])
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    bool secure = false;
    if (object) {
        Hold hold(s, object);
        const OT_DATA_NODE* field = ob_instance_lv(s, object, b.field);
        secure = field && !ot_node_is_null(field) && (field->data & 0xFFFF) == 1;
    }
    const char* text = names[(b.first == 23 ? 2 : 0) + (secure ? 0 : 1)];
    OT_DATA_NODE* out = f.argument(0);
    if (out && (out->flags & OT_PASS_MASK) == OT_PASS_BYREF)
        ot_assign_ref_string(s, reinterpret_cast<OT_REFPAK*>(out->data), ob_dup_string(s, text), 0);
    answer(s, 1, false, kFlagsInline, OT_TYPE_INT);
    return 1;
}

}  // namespace

long sc_body_forward(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object && !f.invoke(object, nullptr, b.first, 0, nullptr, nullptr))
        return 0;
    ot_no_return_val(s);
    return 1;
}

long sc_body_twostep(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object && (!f.invoke(object, nullptr, b.first, 0, nullptr, nullptr) ||
                   !f.invoke(object, nullptr, b.second, 0, nullptr, nullptr)))
        return 0;
    ot_no_return_val(s);
    return 1;
}

long sc_body_classname(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object) {
        OT_DATA_NODE name{};
        if (!f.invoke(object, nullptr, kRoutineClassName, 0, nullptr, &name))
            return 0;
        // The create routine gets its own copy of the object's class name (for a derived script
        // class, the derived class's name), freed when it returns.
        const char* text = text_of(s, &name);
        OT_DATA_NODE& arg = f.locals[0];
        arg.data = reinterpret_cast<unsigned long>(text ? ob_dup_string(s, text) : nullptr);
        arg.flags = static_cast<unsigned short>(kFlagsApart | (arg.data ? 0 : OT_FLAG_NULL));
        arg.type = OT_TYPE_STRING;
        const bool ok = f.invoke(object, nullptr, b.first, 1, &arg, nullptr, 1);
        ot_free_out_node(s, &arg);
        if (!ok)
            return 0;
    }
    ot_no_return_val(s);
    return 1;
}

long sc_body_handle(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object) {
        FieldPack field(s, object, b.field);
        OT_DATA_NODE handle{};
        if (!f.invoke(object, nullptr, kRoutineCreateHandle, 0, nullptr, &handle))
            return 0;
        const long null = ot_node_is_null(&handle) ? 1 : 0;
        if (b.type == OT_TYPE_ULONG)
            ot_assign_ref_ulong(s, field.pack(), handle.data, null);
        else
            ot_assign_ref_long(s, field.pack(), static_cast<long>(handle.data), null);
    }
    ot_no_return_val(s);
    return 1;
}

long sc_body_fieldref(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object) {
        FieldPack field(s, object, b.field);
        // The routine receives the field by reference: a node holding the packet, flags and type 0.
        OT_DATA_NODE& arg = f.locals[0];
        arg = {field.node()->data, 0, 0};
        if (!f.invoke(object, nullptr, b.first, 1, &arg, nullptr, 1))
            return 0;
    }
    ot_no_return_val(s);
    return 1;
}

long sc_body_setuint(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    const OT_DATA_NODE* value = f.argument(0);
    if (object && value) {
        Hold hold(s, object);
        FieldPack field(s, object, b.field);
        ot_assign_ref_uint(s, field.pack(), static_cast<unsigned short>(value->data & 0xFFFF),
                           ot_node_is_null(value) ? 1 : 0);
    }
    ot_no_return_val(s);
    return 1;
}

long sc_body_setany(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    OT_DATA_NODE* value = f.argument(0);
    if (object && value) {
        Hold hold(s, object);
        otcg_add_object_argument_reference(s, value);
        OT_DATA_NODE& copy = f.locals[0];
        copy = copy_any(s, *value, f.wide);
        FieldPack field(s, object, b.field);
        ot_assign_ref_any(s, field.pack(), &copy, OT_TYPE_ANY);
    }
    ot_no_return_val(s);
    return 1;
}

long sc_body_getuint(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object) {
        Hold hold(s, object);
        const OT_DATA_NODE* field = ob_instance_lv(s, object, b.field);
        answer(s, field ? field->data & 0xFFFF : 0, !field || ot_node_is_null(field), kFlagsInline, OT_TYPE_UINT);
    }
    return 1;
}

long sc_body_getany(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object) {
        Hold hold(s, object);
        OT_DATA_NODE* field = ob_instance_lv(s, object, b.field);
        if (!field || ot_node_is_null(field)) {
            answer(s, 0, true, OT_FLAGS_INLINE32, OT_TYPE_ANY);
        } else if (!ot_node_is_array(field) && field->type == OT_TYPE_DOUBLE) {
            // Wide values go into the return slot's own buffer, which outlives the body.
            double v = 0;
            memcpy(&v, ot_get_valptr(s, field), sizeof v);
            ot_set_return_double(s, &v, 0);
        } else if (!ot_node_is_array(field) && field->type == OT_TYPE_LONGLONG) {
            long long v = 0;
            memcpy(&v, ot_get_valptr(s, field), sizeof v);
            ot_set_return_longlong(s, &v, 0);
        } else if (!ot_node_is_array(field) && field->type == OT_TYPE_DEC) {
            auto* v = static_cast<PSH_DEC*>(qwstg_alc(s->storage, sizeof(PSH_DEC), s->lvalue_pool));
            if (v)
                memcpy(v, ot_get_valptr(s, field), sizeof(PSH_DEC));
            ot_set_return_dec(s, v, v ? 0 : 1);
        } else {
            OT_DATA_NODE copy = copy_any(s, *field, f.wide);
            ot_set_return_val(s, &copy);
        }
    }
    return 1;
}

long sc_body_getstring(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object) {
        Hold hold(s, object);
        const char* text = text_of(s, ob_instance_lv(s, object, b.field));
        char* copy = text ? ob_dup_string(s, text) : nullptr;
        answer(s, reinterpret_cast<unsigned long>(copy), !copy, kFlagsApart, OT_TYPE_STRING);
    }
    return 1;
}

long sc_body_setstring(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    OT_DATA_NODE* value = f.argument(0);
    if (object && value) {
        Hold hold(s, object);
        const char* text = text_of(s, value);
        FieldPack field(s, object, b.field);
        ot_assign_ref_string(s, field.pack(), text ? ob_dup_string(s, text) : nullptr, text ? 0 : 1);
    }
    ot_no_return_val(s);
    return 1;
}

long sc_body_appcreate(obthis* s, const SC_BODY& b)
{
    // The application's five global objects, in this order, into these shared variables.
    static const struct {
        unsigned short cls, variable;
    } kGlobals[] = {{0x8005, 4}, {0x8001, 0}, {0x8002, 1}, {0x8003, 2}, {0x8004, 3}};
    static const char kName[] = "__qw_default_application";
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    if (object) {
        FieldPack field(s, object, 0);
        ot_assign_ref_string(s, field.pack(), ob_dup_string(s, kName), 0);
    }
    OB_GROUP* g = s->current_group;
    for (const auto& global : kGlobals) {
        OT_DATA_NODE& made = f.locals[0];
        made = {};
        if (!g || ob_create_object(s, &made, g, global.cls) != 1)
            return 0;
        OT_DATA_NODE* variable = ot_get_shared_var(s, g->id, global.variable);
        if (variable)
            ot_assign_lvalue_obinst(s, variable, reinterpret_cast<OB_RTINST*>(made.data), ot_node_is_null(&made));
    }
    ot_no_return_val(s);
    return 1;
}

long sc_body_appdestroy(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    OB_GROUP* g = s->current_group;
    for (unsigned short variable = 0; g && variable < 5; ++variable) {
        OT_DATA_NODE* node = ot_get_shared_var(s, g->id, variable);
        if (!node || ot_node_is_null(node) || !node->data)
            continue;
        if (!ob_destroy_rtinst(s, reinterpret_cast<OB_RTINST*>(node->data)))
            return 0;
    }
    ot_no_return_val(s);
    return 1;
}

long sc_body_contextkeywords(obthis* s, const SC_BODY& b)
{
    Frame f(s, b);
    bool go_on = true;
    OB_RTINST* object = f.object(go_on);
    if (!go_on)
        return 0;
    OT_DATA_NODE* name = f.argument(0);
    OT_DATA_NODE* out = f.argument(1);
    OT_DATA_NODE* target =
        out && (out->flags & OT_PASS_MASK) == OT_PASS_BYREF ? ot_refpak_target(s, reinterpret_cast<OT_REFPAK*>(out->data))
                                                            : out;
    OB_NARRAY* results = array_of(target);
    long found = 0;
    if (object) {
        Hold hold(s, object);
        OB_NARRAY* names = array_of(ob_instance_lv(s, object, b.field));
        OB_NARRAY* values = array_of(ob_instance_lv(s, object, b.field + 1));
        const char* key = text_of(s, name);
        const unsigned long n = names ? ot_array_num_items(s, names) : 0;
        for (unsigned long i = 0; i < n; ++i) {
            const char* candidate = text_of(s, ot_array_index(s, names, i));
            if (!key || !candidate)
                continue;
            char* a = ob_dup_string(s, key);
            char* c = ob_dup_string(s, candidate);
            const bool match = a && c && ot_ansi_strcmp(s, ot_ansi_lower(s, a), ot_ansi_lower(s, c)) == 0;
            ob_free_value(s, a);
            ob_free_value(s, c);
            if (!match)
                continue;
            // Element found + 1 of the caller's array; a bounded one ends at its upper bound.
            OT_DATA_NODE* element = nullptr;
            if (!results)
                go_on = rt_error(s, kErrNullSubscript) != 0;
            else if (!ot_is_array_unbounded(s, results) && static_cast<unsigned long>(found) >= results->item_count)
                go_on = rt_error(s, kErrArrayBounds) != 0;
            else
                element = ot_array_index(s, results, static_cast<unsigned long>(found));
            if (!go_on)
                return 0;
            if (element) {
                const char* value = values ? text_of(s, ot_array_index(s, values, i)) : nullptr;
                ot_free_val_ptr(s, element);
                element->data = reinterpret_cast<unsigned long>(value ? ob_dup_string(s, value) : nullptr);
                element->flags = static_cast<unsigned short>(
                    ((element->flags & ~(OT_STYLE_MASK | 0x1000u | OT_FLAG_NULL)) | kFlagsApart) |
                    (element->data ? 0 : OT_FLAG_NULL));
            }
            ++found;
        }
    }
    // None here: the implementation this class overrides is asked. Without its runtime class the
    // invoke would fall back to the object's own class, this very routine, without end.
    OB_RUNTIME_CLASS* base = found == 0 && object ? ob_get_runtime_class(s, s->current_group, kClassKeywords) : nullptr;
    if (base) {
        const char* key = text_of(s, name);
        OT_DATA_NODE* args = &f.locals[0];
        args[0].data = reinterpret_cast<unsigned long>(key ? ob_dup_string(s, key) : nullptr);
        args[0].flags = static_cast<unsigned short>(kFlagsApart | (args[0].data ? 0 : OT_FLAG_NULL));
        args[0].type = OT_TYPE_STRING;
        args[1] = out ? *out : OT_DATA_NODE{};
        OT_DATA_NODE result{};
        const bool ok = f.invoke(object, base, kRoutineLookup, 2, args, &result, 2);
        args[1] = {};
        ot_free_out_node(s, &args[0]);
        if (!ok)
            return 0;
        const long value = static_cast<short>(result.data & 0xFFFF);
        if (!ot_node_is_null(&result) && value != -1)
            found = 1;
    }
    answer(s, found > 0 ? 1ul : static_cast<unsigned long>(-1l), false, kFlagsInline, OT_TYPE_INT);
    return 1;
}

long sc_body_winplugin(obthis* s, const SC_BODY& b)
{
    const char* names[4] = {"Quillenworks Window Plug-in Secure", "Quillenworks Window Plug-in", "QWWinPluginScr",
                            "QWWinPlugin"};
    return identify(s, b, names);
}

long sc_body_winactivex(obthis* s, const SC_BODY& b)
{
    const char* names[4] = {"Quillenworks Window ActiveX Secure", "Quillenworks Window ActiveX", "QWRXS70", "QWRX70"};
    return identify(s, b, names);
}

}  // namespace qw::sysclasses
