// The argument list of a built-in call: installing it, and the fetches that hand a built-in its
// arguments one by one in declaration order, converted to the native type it wants, with their
// null flags. Characters handed to text parameters become strings on the way.
// Relies on the value nodes, value storage and character-array strings of interpreter/values.
#include "interpreter/interpreter.h"

namespace {

// The argument at the cursor (null without an argument list, and past the call's arguments when
// the list was installed with their count); the cursor always moves on.
OT_DATA_NODE* next_arg(obthis* s)
{
    OT_ARGLIST& list = s->args;
    const bool past = s->args_counted && list.cursor >= s->arg_count;
    OT_DATA_NODE* node = list.args && !past ? &list.args[list.cursor] : nullptr;
    ++list.cursor;
    return node;
}

bool is_readonly(const OT_DATA_NODE* n) { return (n->flags & OT_PASS_MASK) == OT_PASS_READONLY; }

// The text of a character argument: a character array's characters (the array is released
// unless the argument is read-only) or a single character as a 2-byte string.
char* text_of_char(obthis* s, OT_DATA_NODE* node)
{
    if (ot_node_is_array(node)) {
        if (!node->data)
            return nullptr;
        char* text = ot_get_string_from_chararray(s, static_cast<OB_NARRAY*>(ot_node_ptr(node)));
        if (!is_readonly(node))
            ot_free_array(s, node);
        return text;
    }
    return ot_get_string_from_char(s, static_cast<int>(node->data & 0xFF));
}

void set_null(int* is_null, int value)
{
    if (is_null)
        *is_null = value;
}

// The next argument and its null flag; null (flag 1) without an argument list.
OT_DATA_NODE* fetch(obthis* s, int* is_null)
{
    OT_DATA_NODE* node = s ? next_arg(s) : nullptr;
    set_null(is_null, node ? ot_node_is_null(node) : 1);
    return node;
}

// ot_free_val_ptr of a fetched node: a node that holds its value in itself has no data to give
// back, and only the storage trace's line (where the channel may write) needs the call then.
void release_fetched(obthis* s, OT_DATA_NODE* node)
{
    if (ot_node_style(node) != OT_STYLE_APART && !sh_dbg_wanted(s->trace) && !s->trace_dev) [[likely]] {
        node->data = 0;
        return;
    }
    ot_free_val_ptr(s, node);
}

// The integer fetches: the getter's value (0 for a null), then the node's own data released. A
// long's or an unsigned long's value is its data word, for every getter of the 32-bit widths.
template <typename T>
T converted(obthis* s, int* is_null, T(QWAPI* getter)(obthis*, OT_DATA_NODE*))
{
    OT_DATA_NODE* node = fetch(s, is_null);
    if (!node)
        return 0;
    T value = 0;
    if (!ot_node_is_null(node))
        value = sizeof(T) == 4 && (node->type == OT_TYPE_LONG || node->type == OT_TYPE_ULONG) ? static_cast<T>(node->data)
                                                                                              : getter(s, node);
    release_fetched(s, node);
    return value;
}

}  // namespace

extern "C" {

void QWAPI ot_set_arglist(obthis* s, OT_DATA_NODE* args, unsigned short* arg_types)
{
    if (!s)
        return;
    s->args.args = args;
    s->args.arg_types = arg_types;
    s->args.cursor = 0;
    s->args_counted = 0;
}

void ot_install_call_args(obthis* s, OT_DATA_NODE* args, unsigned short* arg_types, unsigned long count)
{
    if (!s)
        return;
    ot_set_arglist(s, count ? args : nullptr, count ? arg_types : nullptr);
    s->arg_count = count;
    s->args_counted = 1;
}

unsigned long QWAPI ot_init_arglist(unsigned long, unsigned long second) { return second; }

OT_DATA_NODE* QWAPI ot_get_next_evaled_arg(obthis* s)
{
    OT_DATA_NODE* node = s ? next_arg(s) : nullptr;
    if (!node)
        return nullptr;
    const bool class_of_group = (node->type & OT_CLASS_SPACE_MASK) == OT_CLASS_GROUP;
    if (!ot_node_is_byref(node) && !class_of_group && !ot_node_is_null(node) && node->type == OT_TYPE_CHAR) {
        char* text = text_of_char(s, node);
        ot_node_set_ptr(node, text);
        node->flags = OT_FLAGS_APART;
        node->type = OT_TYPE_STRING;
    }
    return node;
}

OT_DATA_NODE* QWAPI ot_get_next_evaled_arg_no_convert(obthis* s)
{
    return s ? next_arg(s) : nullptr;
}

OT_DATA_NODE* QWAPI ot_get_next_lvalue_arg(obthis* s, unsigned short** arg_type)
{
    if (!s)
        return nullptr;
    const unsigned long index = s->args.cursor;
    if (arg_type)
        *arg_type = s->args.arg_types ? &s->args.arg_types[index] : nullptr;
    return next_arg(s);
}

long QWAPI ot_get_simple_intarg(obthis* s, int* is_null)
{
    OT_DATA_NODE* node = fetch(s, is_null);
    return node ? static_cast<short>(node->data & 0xFFFF) : 0;
}

long QWAPI ot_get_simple_longarg(obthis* s, int* is_null)
{
    OT_DATA_NODE* node = fetch(s, is_null);
    return node ? static_cast<long>(node->data) : 0;
}

long QWAPI ot_get_intarg(obthis* s, int* is_null) { return converted(s, is_null, ot_get_int_value); }
unsigned long QWAPI ot_get_uintarg(obthis* s, int* is_null) { return converted(s, is_null, ot_get_uint_value); }
long QWAPI ot_get_longarg(obthis* s, int* is_null) { return converted(s, is_null, ot_get_long_value); }
unsigned long QWAPI ot_get_ulongarg(obthis* s, int* is_null) { return converted(s, is_null, ot_get_ulong_value); }

float* QWAPI ot_get_floatarg(obthis* s, float* out, int* is_null)
{
    OT_DATA_NODE* node = fetch(s, is_null);
    float v = 0.0f;
    if (node) {
        if (!ot_node_is_null(node))
            v = ot_get_float_value(s, node);
        ot_free_val_ptr(s, node);
    }
    if (out)
        *out = v;
    return out;
}

double* QWAPI ot_get_doublearg(obthis* s, double* out, int* is_null)
{
    OT_DATA_NODE* node = fetch(s, is_null);
    double v = 0.0;
    if (node && !ot_node_is_null(node)) {
        v = ot_get_double_value(s, node);
        ot_free_val_ptr(s, node);
    }
    if (out)
        *out = v;
    return out;
}

long long* QWAPI ot_get_longlongarg(obthis* s, long long* out, int* is_null)
{
    OT_DATA_NODE* node = fetch(s, is_null);
    long long v = 0;
    if (node && !ot_node_is_null(node)) {
        v = ot_get_longlong_value(s, node);
        ot_free_val_ptr(s, node);
    }
    if (out)
        *out = v;
    return out;
}

PSH_DEC* QWAPI ot_get_decarg(obthis* s, int* is_null)
{
    OT_DATA_NODE* node = fetch(s, is_null);
    if (!node || ot_node_is_null(node))
        return nullptr;
    PSH_DEC* dec = ot_get_dec_value(s, node);
    ot_free_val_ptr(s, node);
    return dec;
}

OB_RTINST** QWAPI ot_get_obinstarg(obthis* s, OB_RTINST** out, int* is_null)
{
    OT_DATA_NODE* node = fetch(s, is_null);
    if (out)
        *out = node ? static_cast<OB_RTINST*>(ot_node_ptr(node)) : nullptr;
    return out;
}

void* QWAPI ot_get_valptr_arg(obthis* s, int* is_null)
{
    OT_DATA_NODE* node = fetch(s, is_null);
    if (!node || ot_node_is_null(node))
        return nullptr;
    if (node->type == OT_TYPE_CHAR)
        return text_of_char(s, node);
    return ot_get_valptr(s, node);
}

OB_RTINST** QWAPI ot_get_curr_obinst_expr(obthis* s, OB_RTINST** out, int* flag)
{
    if (out)
        *out = s ? s->instance : nullptr;
    if (flag)
        *flag = 0;
    return out;
}

}  // extern "C"
