// Values of component calls on the ORB: one typed stream operation per simple value (null values
// write a placeholder; null-ness travels in the request's indicator section), bounded arrays as
// their items alone (last subscript fastest), unbounded ones with their count, structures as their
// fields, by-reference arguments recorded for the reply, and objects by their form: a structure, a
// result set, a list of result sets or an object reference. The reader takes every shape from its
// own declarations, never from the stream, and copies each buffer the stream hands out before
// giving it back to the ORB library.
#include "remote/component_marshaller.h"

#include <stdio.h>
#include <string.h>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "remote/dqw.h"
#include "remote/tds_writer.h"
#include "sessions/sessions.h"

namespace {

// The codes in this group are compared with the result of system_class_of when a value is null,
// undefined or being read. When a live object is written, the result-set codes are compared with
// the upper 16 bits of its own class handle instead.
constexpr unsigned short kResultSetClass = 16522;
constexpr unsigned short kAdoResultSetClass = 16627;
constexpr unsigned short kResultSetListClass = 16622;
constexpr unsigned long kResultSetItemsField = 1;  // "ResultSets": its array of result-set objects
// WriteObject tests a live object for this code through its system class, not its own class
// handle, so classes derived from the union class are written as unions too.
constexpr unsigned short kUnionClass = 16621;

/* The placeholder date of null date, time and datetime values: 1900-01-01 00:00:00. */
PSH_TIME null_time()
{
    // The whole structure is cleared first, so it holds no undefined bytes whichever fields the
    // builder fills.
    PSH_TIME t;
    memset(&t, 0, sizeof t);
    shdtBuildTime(&t, 1900, 1, 1, 0, 0, 0, 0);
    return t;
}

// Returns a copy on the QwHeap, terminating zero included, or null when the allocation fails:
// "abc" takes 4 bytes. The text must not be null, since strlen reads it before any test.
// ReadReference keeps such a copy in its pending record, and ReadObject passes two of them to
// dqw_proxy_create.
char* qw_heap_copy(const char* text)
{
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(QwHeap_malloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

// Builds the flags of a node that has just been read: the modifier bits of the old flags survive,
// and everything outside that mask gives way to the style passed in. An earlier style therefore
// cannot linger beside the new one.
unsigned short read_flags(const OT_DATA_NODE* node, unsigned short style)
{
    return static_cast<unsigned short>((node->flags & OT_FLAG_MODIFIER_MASK) | style);
}

/* The system class code of a class of the group (0 for none). */
unsigned short system_class_of(obthis* s, OB_GROUP* group, unsigned short type)
{
    // A result of 0 matches none of the class codes above, so callers that get it fall through to
    // the plain object-reference form.
    if (!ot_type_is_class(type) || (type & OT_CLASS_SPACE_MASK) == OT_NO_CLASS)
        return 0;
    // Local copies are needed because ob_class_indirect receives both by address and may replace
    // them with the group and id of the class it resolves to. The handle below is built from the
    // resolved pair, not from the arguments.
    OB_GROUP* g = group ? group : s->current_group;
    unsigned short id = type;
    if (ob_class_indirect(s, &g, &id) != 1 || !g)
        return 0;
    // A class handle carries the class id in its upper 16 bits and the group id in the lower 16.
    // Id 16522 (0x408A) in a group with id 3 gives 0x408A0003.
    return ob_get_system_class(s, (static_cast<unsigned long>(id) << 16) | g->id);
}

/* The flat index of the subscripts (the first dimension varies fastest in storage). */
unsigned long flat_index(const OB_NARRAY* a, const long* subscripts)
{
    // With bounds 1..2 and 1..3, subscripts (2,3) give (2-1)*1 + (3-1)*2 = 5, the last of six
    // items. Every subscript has to lie within its bounds, because the differences are taken as
    // unsigned and nothing is checked here.
    unsigned long index = 0;
    unsigned long stride = 1;
    for (unsigned short d = 0; d < a->dimensions; ++d) {
        index += static_cast<unsigned long>(subscripts[d] - a->bounds[d].lower) * stride;
        stride *= static_cast<unsigned long>(a->bounds[d].upper - a->bounds[d].lower + 1);
    }
    return index;
}

/* Walks a bounded array in wire order (first subscript outermost, last fastest): the flat index
 * of each item in turn. */
template <class Visit>
void walk_bounded(const OB_NARRAY* a, Visit visit)
{
    const unsigned short dims = a->dimensions ? a->dimensions : 1;
    long subscripts[32];
    // The limit is the size of the subscripts array; an array with more dimensions is left without
    // a single visit.
    if (dims > 32)
        return;
    for (unsigned short d = 0; d < dims; ++d) {
        subscripts[d] = a->bounds[d].lower;
        // The loop below visits before it compares with the upper bound, so an empty range in any
        // dimension has to end the walk here. Otherwise one item that does not exist would be
        // visited.
        if (a->bounds[d].upper < a->bounds[d].lower)
            return;
    }
    for (;;) {
        // A visitor ends the walk early by returning false.
        if (!visit(flat_index(a, subscripts)))
            return;
        // Advances like an odometer: the last subscript goes up, and one that passes its upper
        // bound returns to its lower bound and carries to the left. For bounds 1..2 and 1..3 the
        // order is (1,1), (1,2), (1,3), (2,1), (2,2), (2,3), which visits the flat indexes 0, 2,
        // 4, 1, 3, 5.
        int d = dims - 1;
        while (d >= 0 && ++subscripts[d] > a->bounds[d].upper) {
            subscripts[d] = a->bounds[d].lower;
            --d;
        }
        // A carry out of the first dimension means every combination has been visited.
        if (d < 0)
            return;
    }
}

}  // namespace

// ---- dispatch

long ZOR_MARSHALING::WriteValue(OT_DATA_NODE* node, const char* declared, long skip)
{
    // The order of the tests matters. A by-reference node points to a reference pack and not to a
    // value, and an array node's type is that of its items, so testing the type first would treat
    // an array of integers as one integer. The skip argument matters to by-reference nodes alone;
    // the other branches ignore it.
    if (ot_node_is_byref(node))
        return WriteReference(node, declared, skip);
    if (ot_node_is_array(node))
        return WriteArray(node, declared);
    if (!ot_type_is_class(node->type))
        return WriteSimple(node);
    // A class-typed node whose style is not apart writes nothing and still succeeds. ReadValue
    // does the same on its side and consumes nothing, which keeps the two ends aligned.
    if (ot_node_style(node) == OT_STYLE_APART)
        return WriteObject(node, declared);
    return 0;
}

// The node must arrive with its declared type and flags already set, since they alone choose the
// reader. A nonzero take_reference asks for a counted reference on an object that gets created;
// structure fields pass 0 because setField takes the value over. The hint points to a group id and
// is resolved by HintGroup.
long ZOR_MARSHALING::ReadValue(OT_DATA_NODE* node, long take_reference, const unsigned short* hint)
{
    if (ot_node_is_byref(node))
        return ReadReference(node, hint);
    if (ot_node_is_array(node))
        return ReadArray(node, hint);
    const bool apart = ot_node_style(node) == OT_STYLE_APART;
    if (ot_type_is_class(node->type) && !apart)
        return 0;
    if (!ot_type_is_class(node->type))
        return ReadSimple(node);
    // The flag on the node decides for a by-value structure before the class is looked up; what
    // remains is sorted by system class in ReadObject.
    if (node->flags & OT_FLAG_AUTOINST)
        return ReadStructure(node, 0, take_reference, hint);
    return ReadObject(node, take_reference, hint);
}

// ---- simple values

long ZOR_MARSHALING::WriteSimple(OT_DATA_NODE* node)
{
    // A return of 0 means that the type has a wire form, not that the stream accepted the bytes:
    // the status is not looked at in this method. The number and kind of writes for each type must
    // match the reads in ReadSimple, because nothing on the wire says what type follows.
    ZorStream* st = stream;
    const ZorStreamOps* o = st->ops;
    const bool null = ot_node_is_null(node);
    if (null)
        Trace("Write Simple: type(%d) NULL\r\n", node->type);
    switch (node->type) {
    // A node without a type puts no bytes on the stream, and ReadSimple takes none for it.
    case OT_TYPE_VOID:
        Trace("Write NO TYPE:\r\n");
        return 0;
    case OT_TYPE_INT: {
        const short v = null ? 0 : static_cast<short>(ot_get_int_value(s, node));
        if (!null)
            Trace("Write INT: value(%d)\r\n", v);
        o->write_short(st, v);
        return 0;
    }
    case OT_TYPE_UINT: {
        const unsigned short v = null ? 0 : static_cast<unsigned short>(ot_get_uint_value(s, node));
        if (!null)
            Trace("Write UINT: value(%u)\r\n", v);
        o->write_ushort(st, v);
        return 0;
    }
    case OT_TYPE_LONG: {
        const long v = null ? 0 : ot_get_long_value(s, node);
        if (!null)
            Trace("Write LONG: value(%d)\r\n", v);
        o->write_long(st, v);
        return 0;
    }
    case OT_TYPE_ULONG:
    // An object handle travels as an unsigned long. Its number sits behind the node's pointer when
    // the style is apart and directly in the data field otherwise. The reader gives it back as a
    // plain unsigned long.
    case OT_TYPE_OBJHANDLE: {
        unsigned long v = 0;
        if (!null)
            v = node->type == OT_TYPE_ULONG ? ot_get_ulong_value(s, node)
                : ot_node_style(node) == OT_STYLE_APART ? *static_cast<unsigned long*>(ot_get_valptr(s, node))
                                                         : node->data;
        if (!null)
            Trace("Write ULONG: value(%u)\r\n", v);
        o->write_ulong(st, v);
        return 0;
    }
    case OT_TYPE_LONGLONG: {
        const long long v = null ? 0 : ot_get_longlong_value(s, node);
        if (!null)
            Trace("Write LONGLONG:\r\n");
        o->write_longlong(st, &v);
        return 0;
    }
    case OT_TYPE_REAL: {
        const float v = null ? 0.0f : ot_get_float_value(s, node);
        if (!null)
            Trace("Write FLOAT:\r\n");
        o->write_float(st, v);
        return 0;
    }
    case OT_TYPE_DOUBLE: {
        const double v = null ? 0.0 : ot_get_double_value(s, node);
        if (!null)
            Trace("Write DOUBLE:\r\n");
        o->write_double(st, &v);
        return 0;
    }
    case OT_TYPE_DEC: {
        PSH_DEC value;
        memset(&value, 0, sizeof value);
        PSH_DEC* d = null ? nullptr : ot_get_dec_value(s, node);
        // The getter hands over a decimal that has to be given back to the runtime's storage, so
        // it is copied to the local value first and then freed.
        if (d) {
            value = *d;
            qwstg_fee(s->storage, d);
        } else {
            // Reached for a null node and also when the getter returns nothing. The text "0" is
            // converted so that the packing below gets a proper decimal zero rather than merely
            // cleared bytes.
            ConvAsciiToDecimal(&value, "0");
        }
        unsigned char bcd[64];
        int length = 0;
        // The packed length depends on the value, which is why a decimal travels as a counted
        // binary and not as a fixed-size item.
        shDecToBCD(bcd, &length, &value);
        o->write_binary(st, bcd, static_cast<unsigned long>(length));
        return 0;
    }
    case OT_TYPE_STRING: {
        const char* text = null ? nullptr : static_cast<const char*>(ot_get_valptr(s, node));
        // Two empty cases are kept apart: a null value sends a single space as its placeholder,
        // while a value that is not null but has no text behind it sends an empty string.
        if (!text)
            text = null ? " " : "";
        if (!null)
            Trace("Write STRING: value(%.30s)\r\n", text);
        // An empty text travels as an empty string; the stream's length 0 takes the text's length.
        o->write_string(st, text, static_cast<unsigned long>(strlen(text)));
        return 0;
    }
    case OT_TYPE_BOOL: {
        // Any nonzero value counts as true and goes out as exactly 1.
        const bool v = !null && ot_get_int_value(s, node) != 0;
        if (!null)
            Trace("Write BOOL: value(%s)\r\n", v ? "TRUE" : "FALSE");
        o->write_boolean(st, v ? 1 : 0);
        return 0;
    }
    case OT_TYPE_CHAR: {
        const char v = null ? ' ' : static_cast<char>(ot_get_char_value(s, node));
        if (!null)
            Trace("Write CHAR: value(%c), ordinal(%d)\r\n", v, static_cast<unsigned char>(v));
        o->write_char(st, v);
        return 0;
    }
    case OT_TYPE_BLOB: {
        // A null blob, or one without a block, is written as a binary of length 0 with no data
        // pointer.
        void* block = null ? nullptr : ot_get_valptr(s, node);
        const unsigned long length = block ? ob_blob_length(block) : 0;
        if (!null)
            Trace("Write BLOB: length(%ld)\r\n", static_cast<long>(length));
        o->write_binary(st, block ? ob_blob_bytes(block) : nullptr, length);
        return 0;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        // The placeholder date is the starting value and is replaced when there is something to
        // copy. A node that is not null but has no time behind it therefore sends the placeholder
        // as well.
        PSH_TIME t = null_time();
        if (!null)
            if (const void* v = ot_get_valptr(s, node))
                memcpy(&t, v, sizeof t);
        double day = 0;
        double fraction = 0;
        // A date or a time takes one double, a datetime two, with the day part ahead of the
        // fraction. ReadSimple reads a second double for datetimes alone, so a change in this
        // count would shift everything that follows on the stream.
        if (node->type == OT_TYPE_DATE) {
            shdtToMJDDate(&t, &day);
            o->write_double(st, &day);
        } else if (node->type == OT_TYPE_TIME) {
            shdtToMJDTime(&t, &fraction);
            o->write_double(st, &fraction);
        } else {
            shdtToMJDTimestamp(&t, &day, &fraction);
            o->write_double(st, &day);
            o->write_double(st, &fraction);
        }
        return 0;
    }
    default:  // any, cursor, dbproc, basic types
        return ZOR_E_INTERNAL;
    }
}

// Fills a node whose type is already set, taking from the stream exactly what WriteSimple puts
// there for that type. Fixed-size values leave the node untouched when the read fails; strings and
// blobs turn it into a null of its type. Results too large for the data field go into blocks
// allocated from the runtime, and the node then owns a pointer to them.
long ZOR_MARSHALING::ReadSimple(OT_DATA_NODE* node)
{
    ZorStream* st = stream;
    const ZorStreamOps* o = st->ops;
    const unsigned short type = node->type == OT_TYPE_OBJHANDLE ? static_cast<unsigned short>(OT_TYPE_ULONG) : node->type;
    // The stream reports errors through its status and not through the value returned, so this is
    // asked after the reads and before their result is used.
    auto failed = [&]() { return st->status != 0; };
    switch (type) {
    case OT_TYPE_VOID:
        Trace("Read NO_TYPE:\r\n");
        node->data = 0;
        node->flags = read_flags(node, OT_FLAGS_APART);
        return 0;
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR: {
        unsigned long v = 0;
        // Signed values pass through an unsigned type of their own width to keep the upper bits of
        // the data field zero: a short of -1 is stored as 0x0000FFFF and not as 0xFFFFFFFF, and a
        // char with byte 0xE9 as 233.
        if (type == OT_TYPE_INT)
            v = static_cast<unsigned short>(o->read_short(st));
        else if (type == OT_TYPE_UINT)
            v = o->read_ushort(st);
        else if (type == OT_TYPE_BOOL)
            v = o->read_boolean(st) ? 1 : 0;
        else
            v = static_cast<unsigned char>(o->read_char(st));
        if (failed())
            return E_FAIL;
        node->data = v;
        node->flags = read_flags(node, OT_FLAGS_INLINE16);
        if (type == OT_TYPE_INT)
            Trace("Read INT: %svalue(%d)\r\n", "", static_cast<short>(v));
        else if (type == OT_TYPE_UINT)
            Trace("Read UINT: %svalue(%u)\r\n", "", static_cast<unsigned>(v));
        else if (type == OT_TYPE_BOOL)
            Trace("Read BOOL: %svalue(%s)\r\n", "", v ? "TRUE" : "FALSE");
        else
            Trace("Read CHAR: %svalue(%d)\r\n", "", static_cast<int>(v));
        return 0;
    }
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG: {
        const unsigned long v = type == OT_TYPE_LONG ? static_cast<unsigned long>(o->read_long(st)) : o->read_ulong(st);
        if (failed())
            return E_FAIL;
        // This changes the node when it was declared as an object handle: the value is now an
        // inline unsigned long, and its type has to say so.
        node->type = type;
        node->data = v;
        node->flags = read_flags(node, OT_FLAGS_INLINE32);
        if (type == OT_TYPE_LONG)
            Trace("Read LONG: %svalue(%d)\r\n", "", static_cast<long>(v));
        else
            Trace("Read ULONG: %svalue(%u)\r\n", "", v);
        return 0;
    }
    case OT_TYPE_REAL: {
        const float v = o->read_float(st);
        if (failed())
            return E_FAIL;
        // The bits of the float are kept, not its numeric value: 1.0f is stored as 0x3F800000.
        // AssignThroughReference copies them back out in the same way.
        memcpy(&node->data, &v, sizeof v);
        node->flags = read_flags(node, OT_FLAGS_REAL);
        Trace("Read FLOAT: %s\r\n", "");
        return 0;
    }
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG: {
        void* block;
        if (type == OT_TYPE_DOUBLE) {
            const double v = o->read_double(st);
            // Testing before the allocation means a failed read leaves no block behind. The long
            // long branch keeps the same order.
            if (failed())
                return E_FAIL;
            double* d = ob_alloc_double(s);
            if (d)
                *d = v;
            block = d;
            Trace("Read DOUBLE: %s\r\n", "");
        } else {
            const long long v = o->read_longlong(st);
            if (failed())
                return E_FAIL;
            long long* d = ob_alloc_longlong(s);
            if (d)
                *d = v;
            block = d;
            Trace("Read LONGLONG: %s\r\n", "");
        }
        // One test serves both branches. By now the eight bytes have been consumed, so running out
        // of memory does not leave the stream in the middle of a value.
        if (!block)
            return E_OUTOFMEMORY;
        ot_node_set_ptr(node, block);
        node->flags = read_flags(node, OT_FLAGS_APART);
        return 0;
    }
    case OT_TYPE_DEC: {
        void* data = nullptr;
        unsigned long length = 0;
        o->read_binary(st, &data, &length);
        // The pointer starts as null, so what is given back here is either a buffer from the
        // stream or null, not an undefined address.
        if (failed()) {
            orb->ZorMemory__free(data, 1);
            return E_FAIL;
        }
        PSH_DEC* d = ob_alloc_dec(s);
        // Unpacking has to come before the buffer is given back. The test for a missing decimal
        // comes after that, so the ORB's buffer is released on the out-of-memory path as well.
        const int unpacked = d ? shBCDToDec(static_cast<const unsigned char*>(data), static_cast<int>(length), d) : 0;
        orb->ZorMemory__free(data, 1);
        if (!d)
            return E_OUTOFMEMORY;
        // Bytes that cannot be unpacked do not fail the call; the value becomes decimal zero.
        if (!unpacked)
            ConvAsciiToDecimal(d, "0");
        ot_node_set_ptr(node, d);
        node->flags = read_flags(node, OT_FLAGS_APART);
        // The conversion to text is done for the trace alone, so it is skipped when tracing is
        // off.
        if (Tracing()) {
            char text[96];
            ConvDecimalToAscii(text, d);
            Trace("Read DECIMAL: value(%s)\r\n", text);
        }
        return 0;
    }
    case OT_TYPE_STRING:
    case OT_TYPE_BLOB: {
        void* data = nullptr;
        unsigned long length = 0;
        if (type == OT_TYPE_STRING)
            o->read_string(st, reinterpret_cast<char**>(&data), &length);
        else
            o->read_binary(st, &data, &length);
        if (failed()) {
            orb->ZorMemory__free(data, 1);
            // A read that failed leaves a null value of its type.
            node->data = 0;
            node->flags = read_flags(node, OT_FLAGS_NULL_APART);
            Trace(type == OT_TYPE_STRING ? "Read STRING: NULL\r\n" : "Read BLOB: %slength(%ld)\r\n", "NULL ", 0L);
            return E_FAIL;
        }
        void* copy;
        if (type == OT_TYPE_STRING) {
            // The extra byte is for the terminator set below, so the length on the wire need not
            // count one: a length of 5 allocates 6 bytes. A length of 0 yields an empty string,
            // not a null value.
            char* text = ob_alloc_string(s, length + 1);
            if (text) {
                // With length 0 the stream may have handed out no buffer, so the copy is left out.
                if (length)
                    memcpy(text, data, length);
                text[length] = 0;
            }
            copy = text;
            Trace("Read STRING: value(%.30s)\r\n", text ? text : "");
        } else {
            void* blob = ob_alloc_blob(s, length);
            if (blob && length)
                memcpy(ob_blob_bytes(blob), data, length);
            copy = blob;
            Trace("Read BLOB: %slength(%ld)\r\n", "", static_cast<long>(length));
        }
        // The text or blob has its own copy by now. As with decimals, the buffer goes back before
        // the allocation is tested, which covers the failure path too.
        orb->ZorMemory__free(data, 1);
        if (!copy)
            return E_OUTOFMEMORY;
        ot_node_set_ptr(node, copy);
        node->flags = read_flags(node, OT_FLAGS_APART);
        return 0;
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        const double first = o->read_double(st);
        // The status is tested once after both reads; the second double is taken from the stream
        // just for a datetime, as WriteSimple sends it.
        const double second = type == OT_TYPE_DATETIME ? o->read_double(st) : 0.0;
        if (failed())
            return E_FAIL;
        PSH_TIME* t = ob_alloc_time(s);
        if (!t)
            return E_OUTOFMEMORY;
        memset(t, 0, sizeof *t);
        if (type == OT_TYPE_DATE)
            shMJDDateTodt(t, first);
        else if (type == OT_TYPE_TIME)
            shMJDTimeTodt(t, first);
        else
            shMJDTimestampTodt(t, first, second);
        ot_node_set_ptr(node, t);
        node->flags = read_flags(node, OT_FLAGS_APART);
        Trace("Read DATETIME: %s\r\n", "");
        return 0;
    }
    // A value of type any has no wire form of its own. It ends with a different error code from
    // the types the switch does not know.
    case OT_TYPE_ANY:
        return E_FAIL;
    default:
        return ZOR_E_INTERNAL;
    }
}

// ---- arrays

long ZOR_MARSHALING::WriteArray(OT_DATA_NODE* node, const char* declared)
{
    // An array node without an array behind it is an error even if it is flagged null, because
    // there is no shape to write placeholders from.
    auto* a = static_cast<OB_NARRAY*>(ot_node_ptr(node));
    if (!a)
        return E_FAIL;
    // The item type, the bounds and the item class all come from the array itself; the declared
    // name serves as the class name handed down to the items.
    const unsigned short element = ob_narray_item_type(a);
    const bool bounded = ot_is_array_unbounded(s, a) == 0;
    const char* element_class = nullptr;
    bool structures = false;
    // Enumerated items have a class-typed code but travel without a class name, so they are left
    // out here. For the others the name is needed later, when a null item must be written in the
    // form of its class.
    if (ot_type_is_class(element) && !(a->item_flags & OT_FLAG_ENUM)) {
        element_class = ob_class_name(s, a->class_handle);
        structures = obIsClassAutoinstantiate(s, a->class_handle) == 1;
    }
    const unsigned long count = ot_array_num_items(s, a);
    if (element_class)
        Trace("Write Array: type(%s), asType(%s), %s, numItems(%u)\r\n", element_class, declared ? declared : "",
              bounded ? "Bounded" : "Unbounded", count);
    else
        Trace("Write Array: type(%d), %s, numItems(%u)\r\n", element, bounded ? "Bounded" : "Unbounded", count);
    Indent();
    // Both array forms share this step and it answers true in every case, so a failing item does
    // not end the array. That keeps the number of attempts equal to the count already sent.
    auto write_item = [&](unsigned long index) {
        OT_DATA_NODE* item = ot_array_index(s, a, index);
        if (!item)
            return true;
        long rc;
        // Structures in an unbounded array go straight to WriteObject and get no null indicator of
        // their own, which matches ReadArray, where structure items add none either.
        if (structures && !bounded) {
            rc = WriteObject(item, element_class);
        } else {
            rc = WriteValue(item, declared ? declared : element_class, 0);
            if (rc == 0 && null_indicator_mode)
                AddNestedNull(ot_node_is_null(item));
        }
        (void)rc;  // an array writes every item; a stream failure shows at the next read
        return true;
    };
    if (bounded) {
        walk_bounded(a, write_item);
    } else {
        // The count goes first because the reader has no other way to know how many items follow.
        // A bounded array sends none, since the reader works it out from its own bounds.
        stream->ops->write_ulong(stream, count);
        for (unsigned long i = 0; i < count; ++i)
            write_item(i);
    }
    Outdent();
    return 0;
}

// Reads an array in three stages: settle the shape from the declaration or from an existing array,
// create a new array of that shape, then fill it item by item through ReadValue or ReadStructure.
// The node's type is the item type, and its pointer on entry holds the shape, which the new array
// replaces on success.
long ZOR_MARSHALING::ReadArray(OT_DATA_NODE* node, const unsigned short* hint)
{
    const unsigned short element = node->type;
    OB_GROUP* group = HintGroup(hint);
    // For items that are not class-typed the handle is the type in the upper half and 0xFFFF,
    // standing for no group, in the lower: type 6 gives 0x0006FFFF. A class that resolves replaces
    // it below; one that does not keeps this form and is not treated as a structure.
    unsigned long handle = 0xFFFF0000UL & (static_cast<unsigned long>(element) << 16);
    handle |= 0xFFFF;
    bool structures = false;
    if (ot_type_is_class(element)) {
        OB_GROUP* g = group;
        unsigned short id = element;
        if (g && ob_class_indirect(s, &g, &id) == 1 && g) {
            handle = (static_cast<unsigned long>(id) << 16) | g->id;
            structures = obIsClassAutoinstantiate(s, handle) == 1;
        }
    }
    // The shape comes from this side: a served call's arguments carry their declared array
    // definition (a dimension count and the bounds; none: unbounded), everything else an
    // existing array value.
    OB_ARRAY_BOUND bounds[32];
    unsigned short dimensions = 0;
    // The return value can hold either an array definition or an array, and the pointer alone does
    // not tell which, so a separate flag records it. The flag is cleared at the end, once a real
    // array has taken the definition's place.
    const bool field_declaration = node == &return_value && return_holds_definition;
    if (field_declaration || (serving_side && !reading_structure_field)) {
        // A field's declaration as the class's field table keeps it, or a served argument's.
        const void* definition = ot_node_ptr(node);
        // An argument's definition belongs to the caller's descriptor: the node never keeps it, so
        // that a read that fails leaves no definition to be freed as an array.
        if (!field_declaration)
            ot_node_set_ptr(node, nullptr);
        if (ot_get_arraydef_style(s, definition) != 0) {  // bounded
            dimensions = ot_get_arraydef_no_dims(s, definition);
            if (dimensions > 32)
                return E_FAIL;
            const long* declared = ot_get_arraydef_bounds(s, definition);
            // The accessors number dimensions from 1 while the local array starts at 0, hence the
            // added 1.
            for (unsigned short d = 0; d < dimensions; ++d)
                bounds[d] = {ot_get_arraydef_lower_bound(s, declared, d + 1u),
                             ot_get_arraydef_upper_bound(s, declared, d + 1u)};
        }
    } else if (auto* shape = static_cast<OB_NARRAY*>(ot_node_ptr(node)); shape && ot_is_array_unbounded(s, shape) == 0) {
        // The bounds are copied out because the node's pointer is overwritten later. The cut at 32
        // keeps the copy within the local array.
        dimensions = shape->dimensions > 32 ? 32 : shape->dimensions;
        memcpy(bounds, shape->bounds, dimensions * sizeof(OB_ARRAY_BOUND));
    }
    // From here on, zero dimensions means unbounded: the bounded form gets its count from the
    // bounds, the other from the stream.
    const bool bounded = dimensions > 0;
    // The array bit is taken off so that an item is dispatched by its own type; left in place, it
    // would send ReadValue back into this method for every item.
    const unsigned short item_flags = static_cast<unsigned short>(ot_get_array_item_style(s, handle) & ~OT_FLAG_ARRAY);
    OB_NARRAY* made;
    unsigned long count;
    if (bounded) {
        count = 1;
        for (unsigned short d = 0; d < dimensions; ++d) {
            // An inverted range is refused before the subtraction, which as unsigned arithmetic
            // would otherwise give a huge count. Bounds 1..2 and 1..3 give 2 * 3 = 6 items.
            if (bounds[d].upper < bounds[d].lower)
                return E_FAIL;
            count *= static_cast<unsigned long>(bounds[d].upper - bounds[d].lower + 1);
        }
        made = ot_array_create_bounded(s, count, handle, item_flags, dimensions, bounds);
    } else {
        count = stream->ops->read_ulong(stream);
        // The count has no meaning if the read failed, so the status is tested before the number
        // is used.
        if (stream->status != 0)
            return E_FAIL;
        made = ot_array_create_unbounded(s, handle, item_flags);
    }
    if (!made)
        return E_OUTOFMEMORY;
    Trace("NumItems(%u)\r\n", count);
    long result = 0;
    auto read_item = [&](unsigned long index) {
        OT_DATA_NODE* item = ot_array_index(s, made, index);
        if (!item)
            return bounded;
        // Items of an any array keep the type the new array gave them; all others get the declared
        // item type, which ReadValue needs to choose its reader.
        if (element != OT_TYPE_ANY)
            item->type = element;
        item->flags = static_cast<unsigned short>(item->flags & ~OT_FLAG_ARRAY);
        // Cleared so that leftover data in the slot is not taken for a value or an array shape by
        // the nested read.
        item->data = 0;
        // Items ask for a reference on the objects they create, because the array holds them from
        // now on.
        const long rc = structures ? ReadStructure(item, 0, 1, hint) : ReadValue(item, 1, hint);
        // The address recorded is that of the slot inside the new array, so the null state can be
        // applied to the item itself later. A structure adds entries for its fields in
        // ReadStructure and gets none here.
        if (rc == 0 && null_indicator_mode && !structures)
            AddNestedNode(item);
        if (rc != 0 && !bounded) {
            result = rc;  // an unbounded read stops at its first failing item
            return false;
        }
        return true;
    };
    // Using the same walk as the writer puts items that arrive with the last subscript fastest
    // into their proper places in storage, where the first one is fastest.
    if (bounded)
        walk_bounded(made, read_item);
    else
        for (unsigned long i = 0; i < count && read_item(i); ++i) {
        }
    // The array is not attached to the node yet, so the values already read have to be freed here.
    if (result != 0) {
        ob_narray_free_values(s, made);
        return result;
    }
    ot_node_set_ptr(node, made);
    // The pass bits describe how the argument is passed and must survive; the other flags are
    // replaced by those of an array.
    node->flags = static_cast<unsigned short>(OT_FLAGS_ARRAY | (node->flags & OT_PASS_MASK));
    if (node == &return_value)
        return_holds_definition = false;
    return 0;
}

// ---- structures

long ZOR_MARSHALING::WriteStructure(OB_RTINST* object, unsigned long first_field)
{
    // Neither the class name nor the field count goes on the wire; they serve the trace and the
    // loop. The fields follow one another in index order, so both ends need the same field list. A
    // first_field above 0 leaves out the leading fields.
    const char* name = nullptr;
    object->getClassName(&name);
    unsigned long count = 0;
    object->getFieldCount(&count);
    Trace("Write Structure: name(%s), numFields(%u)\r\n", name ? name : "", count);
    Indent();
    // The depth is raised for as long as the fields are handled. The loop leaves through break and
    // not through return, so that the depth and the trace indentation are restored on a failure
    // too.
    ++s->call_depth;
    long rc = 0;
    for (unsigned long i = first_field; rc == 0 && i < count; ++i) {
        // A fresh node for each field keeps flags and data of the previous one from leaking into
        // the next.
        OT_DATA_NODE field = {};
        if (object->getField(i, &field) < 0) {
            rc = E_FAIL;
            break;
        }
        rc = WriteValue(&field, nullptr, 0);
        // The indicator is added after the field has been written, so fields nested inside it have
        // added theirs first. ReadStructure keeps the same order.
        if (rc == 0 && null_indicator_mode)
            AddNestedNull(ot_node_is_null(&field));
    }
    --s->call_depth;
    Outdent();
    return rc;
}

// Creates a local instance of the declared class and fills its fields from the stream in index
// order. The instance is attached to the node once all fields are in; until then this method owns
// it and destroys it on failure. The first_field argument must agree with the one the writer used.
long ZOR_MARSHALING::ReadStructure(OT_DATA_NODE* node, unsigned long first_field, long take_reference,
                                   const unsigned short* hint)
{
    OB_GROUP* g = HintGroup(hint);
    unsigned short id = node->type;
    // The class has to be resolved to its real group and id before an instance can be made. An
    // unresolved class fails before anything is taken from the stream.
    if (!g || ob_class_indirect(s, &g, &id) != 1 || !g)
        return E_FAIL;
    OB_RTINST* instance = nullptr;
    if (ob_create_local_object(s, g, id, nullptr, &instance) != 0 || !instance)
        return E_FAIL;
    const char* name = nullptr;
    instance->getClassName(&name);
    unsigned long count = 0;
    instance->getFieldCount(&count);
    Trace("Read Structure: name(%s), numFields(%u)\r\n", name ? name : "", count);
    Indent();
    ++s->call_depth;
    long rc = 0;
    for (unsigned long i = first_field; rc == 0 && i < count; ++i) {
        OT_DATA_NODE field = {};
        if (instance->getField(i, &field) < 0) {
            rc = E_FAIL;
            break;
        }
        // Tells ReadArray and ReadReference that an array's shape is the one already in the field
        // and not a served argument's definition. It is set anew before each field because a
        // nested structure clears it when its own fields are done.
        reading_structure_field = true;
        rc = ReadValue(&field, 0, hint);
        reading_structure_field = false;
        if (rc != 0)
            break;
        if (instance->setField(i, &field) < 0) {  // the field takes the value over
            rc = ZOR_E_FIELD_ASSIGNMENT;
            break;
        }
        // The record must point to the field inside the instance: the local node goes away at the
        // end of the iteration, while the null state is applied later.
        if (null_indicator_mode) {
            OT_DATA_NODE* lvalue = nullptr;
            instance->getFieldLValue(i, &lvalue);
            if (lvalue)
                AddNestedNode(lvalue);
        }
    }
    --s->call_depth;
    Outdent();
    if (rc != 0) {
        ob_destroy_obinst(s, instance);
        return rc;
    }
    ot_node_set_ptr(node, instance);
    // Style and null bits are cleared first, so a node that came in as null now reads as a value
    // held apart; the remaining bits are kept.
    node->flags = static_cast<unsigned short>((node->flags & ~(OT_STYLE_MASK | OT_FLAG_NULL)) | OT_FLAGS_APART);
    // This comes after the pointer has been stored, because the reference is registered for the
    // address of the node's data field.
    if (take_reference)
        ob_insert_inst_ref_dbg(s, instance, &node->data, "obzorm", 3389);
    return 0;
}

// ---- by-reference values

long ZOR_MARSHALING::WriteReference(OT_DATA_NODE* node, const char* declared, long register_only)
{
    // A nonzero register_only sends no value but still records the reference, so an argument whose
    // value matters on the way back alone gets its reply. A reference without a pack or a target
    // fails and is not recorded.
    Trace("Write Reference:\r\n");
    Indent();
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(node));
    OT_DATA_NODE* target_node = pack ? ot_refpak_target(s, pack) : nullptr;
    long rc = target_node ? 0 : E_FAIL;
    if (rc == 0 && !register_only) {
        // Works on a copy so that the caller's variable keeps its flags. The pass bits are removed
        // because they belong to the argument, not to the value behind it.
        OT_DATA_NODE value = *target_node;
        value.flags &= static_cast<unsigned short>(~OT_PASS_MASK);
        const char* class_name = declared;
        // Without a declared name the class is named from the current group, so that a null object
        // can still be written in the form its class calls for.
        if (!class_name && ot_type_is_class(value.type) && !(value.flags & OT_FLAG_ENUM))
            class_name = ot_get_class_name(s, s->current_group, value.type);
        rc = WriteValue(&value, class_name, 0);
    }
    // A reference is recorded once its value has been written without error, or at once when
    // nothing had to be written.
    if (rc == 0)
        rc = AddPending(node);
    Outdent();
    return rc;
}

// Reads the value behind a by-reference argument into a pending record, then builds a reference
// pack aimed at that record and puts it in the node. The called method changes the record's value
// through the pack, and the reply is written from there. The record therefore has to outlive the
// node's use of the pack.
long ZOR_MARSHALING::ReadReference(OT_DATA_NODE* node, const unsigned short* hint)
{
    Trace("Read Reference:\r\n");
    Indent();
    // The pass bits come off the copy; if they stayed, ReadValue would see a reference again and
    // call this method without end.
    OT_DATA_NODE expected = *node;
    expected.flags &= static_cast<unsigned short>(~OT_PASS_MASK);
    if (expected.type == OT_TYPE_DEC)
        expected.flags |= OT_FLAG_MODIFIER_MASK;
    // For an array argument on the serving side the data field holds the declared definition that
    // ReadArray needs. In all other cases it is cleared, so that the caller's old pointer is not
    // used as a value.
    if (!(serving_side && !reading_structure_field && ot_node_is_array(node)))
        expected.data = 0;
    // The record is added before the read so that the value lands in its final place, the address
    // the pack gets below. The list holds pointers to records, and this one is fetched at once,
    // because a nested reference would add records behind it.
    long rc = AddPending(&expected);
    ZOR_PENDING_REFERENCE* record = rc == 0 ? pending[pending_count - 1] : nullptr;
    if (rc == 0)
        rc = ReadValue(&record->value, 1, hint);
    if (rc == 0 && record->value.type == OT_TYPE_DEC)
        record->value.flags |= OT_FLAG_MODIFIER_MASK;
    if (rc == 0) {
        // 0xFFFF stands for no group. For a class-typed value the hint takes precedence; without
        // one, the group is found by resolving the type from the reference class, and it stays
        // 0xFFFF if that fails.
        unsigned short group_id = 0xFFFF;
        if (ot_type_is_class(record->value.type)) {
            if (hint) {
                group_id = *hint;
            } else if (OB_RUNTIME_CLASS* cls = ReferenceClass()) {
                OB_GROUP* g = cls->group;
                unsigned short id = record->value.type;
                if (g && ob_class_indirect(s, &g, &id) == 1 && g)
                    group_id = g->id;
            }
        }
        if (ot_type_is_class(record->value.type) && !(record->value.flags & OT_FLAG_ENUM))
            if (const char* name = ot_get_class_name(s, HintGroup(hint), record->value.type))
                record->class_name = qw_heap_copy(name);  // the reply writes the value with it
        record->pack = ot_build_simple_refpak(s, &record->value, group_id);
        if (!record->pack)
            rc = E_OUTOFMEMORY;
        else {
            ot_node_set_ptr(node, record->pack);
            // The flags are replaced as a whole, since the node now holds a reference pack and the
            // earlier style and modifiers describe the record's value instead.
            node->flags = OT_PASS_BYREF;
        }
    }
    Outdent();
    return rc;
}

// Stores a value into the variable behind a reference, using the assignment routine that fits the
// target's type and falling back to ot_assign_ref_any when the two types differ. A reference
// without a pack or target is skipped without an error.
void ZOR_MARSHALING::AssignThroughReference(OT_DATA_NODE* reference, OT_DATA_NODE* value)
{
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(reference));
    OT_DATA_NODE* target_node = pack ? ot_refpak_target(s, pack) : nullptr;
    if (!target_node)
        return;
    const long null = ot_node_is_null(value) ? 1 : 0;
    // Arrays come first because the type of an array node is its item type: an array of longs
    // would otherwise be assigned as one long. If just one side is an array, the general
    // assignment has to sort it out.
    if (ot_node_is_array(target_node) || ot_node_is_array(value)) {
        if (ot_node_is_array(target_node) && ot_node_is_array(value))
            ot_assign_ref_array(s, pack, static_cast<OB_NARRAY*>(ot_node_ptr(value)), null, value->type);
        else
            ot_assign_ref_any(s, pack, value, target_node->type);
        return;
    }
    if (ot_type_is_class(target_node->type)) {
        if (target_node->flags & OT_FLAG_ENUM)
            ot_assign_ref_enum(s, pack, static_cast<unsigned short>(value->data), null, target_node->type);
        else if (ot_node_style(value) == OT_STYLE_APART)
            ot_assign_ref_obinst(s, pack, static_cast<OB_RTINST*>(ot_node_ptr(value)), null,
                                 static_cast<unsigned long>(target_node->type) << 16 | 0xFFFF);
        else
            ot_assign_ref_any(s, pack, value, target_node->type);
        return;
    }
    // ReadSimple returns an object handle as an unsigned long. Folding both sides to that type
    // lets the pair match instead of taking the general route.
    unsigned short value_type = value->type == OT_TYPE_OBJHANDLE ? static_cast<unsigned short>(OT_TYPE_ULONG) : value->type;
    unsigned short target_type = target_node->type == OT_TYPE_OBJHANDLE ? static_cast<unsigned short>(OT_TYPE_ULONG)
                                                                        : target_node->type;
    if (value_type != target_type || value_type == OT_TYPE_ANY) {
        ot_assign_ref_any(s, pack, value, target_node->type);
        return;
    }
    switch (value_type) {
    case OT_TYPE_INT: ot_assign_ref_int(s, pack, static_cast<unsigned short>(value->data), null); break;
    case OT_TYPE_UINT: ot_assign_ref_uint(s, pack, static_cast<unsigned short>(value->data), null); break;
    case OT_TYPE_BOOL: ot_assign_ref_bool(s, pack, static_cast<unsigned short>(value->data), null); break;
    case OT_TYPE_CHAR: ot_assign_ref_char(s, pack, static_cast<unsigned char>(value->data), null); break;
    case OT_TYPE_LONG: ot_assign_ref_long(s, pack, static_cast<long>(value->data), null); break;
    case OT_TYPE_ULONG: ot_assign_ref_ulong(s, pack, value->data, null); break;
    case OT_TYPE_REAL: {
        float f;
        memcpy(&f, &value->data, sizeof f);
        ot_assign_ref_float(s, pack, f, null);
        break;
    }
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG: {
        // The eight bytes of a double or long long are passed on as two words. They start as zero,
        // so a value without a block behind it assigns zero.
        unsigned long words[2] = {0, 0};
        if (void* p = ot_node_ptr(value))
            memcpy(words, p, sizeof words);
        if (value_type == OT_TYPE_DOUBLE)
            ot_assign_ref_double(s, pack, words[0], words[1], null);
        else
            ot_assign_ref_longlong(s, pack, words[0], words[1], null);
        // The bytes were passed by value, so the block is no longer needed and is freed here, as
        // is the one of a decimal. For strings, blobs and times the pointer itself is handed to
        // the assignment and this method frees nothing. The caller must not use the value's block
        // afterwards.
        ot_free_val_ptr(s, value);
        break;
    }
    case OT_TYPE_DEC:
        ot_assign_ref_dec(s, pack, static_cast<PSH_DEC*>(ot_node_ptr(value)), null);
        ot_free_val_ptr(s, value);
        break;
    case OT_TYPE_STRING: ot_assign_ref_string(s, pack, static_cast<char*>(ot_node_ptr(value)), null); break;
    case OT_TYPE_BLOB: ot_assign_ref_blob(s, pack, ot_node_ptr(value), null); break;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: ot_assign_ref_time(s, pack, static_cast<PSH_TIME*>(ot_node_ptr(value)), null); break;
    default: ot_assign_ref_any(s, pack, value, target_node->type); break;
    }
}

// ---- objects

long ZOR_MARSHALING::WriteObject(OT_DATA_NODE* node, const char* declared)
{
    // Chooses the wire form of an object. A live object is judged by its own class, while a null
    // or undefined one has no class to ask, so the declared name decides. The reader expects the
    // form of its declared class and cannot tell from the stream that another was sent.
    auto* object = static_cast<OB_RTINST*>(ot_node_ptr(node));
    ++s->call_depth;
    long rc;
    if (ot_node_is_null(node) || !object) {
        const char* state = ot_node_is_null(node) ? "NULL" : "UNDEFINED";
        unsigned short code = 0;
        if (declared && *declared) {
            // A class of the library list, else one of the system type group.
            unsigned short group = 0xFFFF;
            // The returned handle has the type in its upper half, and the group comes back through
            // the last argument.
            const unsigned long handle = ob_global_reference(s, declared, &group);
            const auto type = static_cast<unsigned short>(handle >> 16);
            if (ot_type_is_class(type) && (type & OT_CLASS_SPACE_MASK) != OT_NO_CLASS)
                code = system_class_of(s, ob_get_group(s, group), type);
            else if (s->system_group) {
                const unsigned short id = ob_type_reference(s, s->system_group, declared);
                if ((id & OT_CLASS_SPACE_MASK) != OT_NO_CLASS)
                    code = system_class_of(s, s->system_group, id);
            }
        }
        if (code == kResultSetClass) {
            Trace(ot_node_is_null(node) ? "Write ResultSet: NULL\r\n" : "Write ResutlSet: UNDEFINED\r\n");
            rc = WriteResultSet(nullptr, nullptr);
        } else if (code == kResultSetListClass) {
            Trace("Write ResultSets: %s\r\n", state);
            rc = WriteResultSetList(nullptr);
        } else if (code == kUnionClass) {
            Trace("Write CorbaUnion: %s\r\n", state);
            rc = WriteUnion(nullptr);
        } else {
            Trace("Write Object Reference: %s\r\n", state);
            rc = WriteObjectReference(nullptr);
        }
    } else if (ob_is_rtinst_autoinstantiate(s, object) == 1) {
        rc = WriteStructure(object, 0);
    } else {
        // Only the result-set classes themselves travel as result sets; their descendants are
        // object references.
        const unsigned short own = static_cast<unsigned short>(ob_get_obinst_class_hndl(s, object) >> 16);
        if (own == kResultSetClass || own == kAdoResultSetClass)
            rc = WriteResultSet(object, nullptr);
        else if (own == kResultSetListClass)
            rc = WriteResultSetList(object);
        else if (ob_get_obinst_system_class(s, object) == kUnionClass)
            rc = WriteUnion(object);
        else
            rc = WriteObjectReference(object);
    }
    --s->call_depth;
    return rc;
}

// Writes the ORB reference held by a remote proxy, or a nil reference for a null object. An object
// that is not a proxy has no such reference, so it fails before anything is written.
long ZOR_MARSHALING::WriteObjectReference(OB_RTINST* object)
{
    if (!object) {
        stream->ops->write_object(stream, nullptr);
        Trace("Write Object Reference: IOR(%u)\r\n", 0u);
        return 0;
    }
    OB_REMOTE_PROXY* proxy = ob_as_remote_proxy(object);
    if (!proxy) {
        Trace("Write Object Reference: Object type error\r\n");
        return E_FAIL;
    }
    IUnknown* link = proxy->getRemoteReference();
    void* connection = nullptr;
    // The query is a test that the proxy's link belongs to a connection of this kind, whose
    // handles can be read as ORB references. The interface it returns is not used and is released
    // right away.
    const long rc = link ? link->QueryInterface(IID_ZOR_CONNECTION, &connection) : E_NOINTERFACE;
    if (rc < 0)
        return rc;
    if (connection)
        static_cast<ZOR_CONNECTION*>(connection)->Release();
    auto* reference = reinterpret_cast<ZorObjectRef*>(proxy->getRemoteHandle());
    stream->ops->write_object(stream, reference);
    // The status is checked here, unlike after the writes of simple values, so a reference the
    // stream refuses fails the call at once.
    if (stream->status != 0) {
        Trace("Write Object Reference: failed with error code(%u)\r\n", static_cast<unsigned>(stream->status));
        return E_FAIL;
    }
    Trace("Write Object Reference: IOR(%u)\r\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(reference)));
    return 0;
}

// The declared class chooses between a result set, a list of them, a union and an object
// reference, matching the choice made in WriteObject. A reference read from the stream is
// duplicated and wrapped in a new proxy, and the node receives the proxy.
long ZOR_MARSHALING::ReadObject(OT_DATA_NODE* node, long take_reference, const unsigned short* hint)
{
    ++s->call_depth;
    const unsigned short code = system_class_of(s, HintGroup(hint), node->type);
    long rc;
    if (code == kResultSetClass || code == kAdoResultSetClass) {
        rc = ReadResultSet(node, take_reference);
    } else if (code == kResultSetListClass) {
        rc = ReadResultSetList(node, take_reference);
    } else if (code == kUnionClass) {
        rc = ReadUnion(node, take_reference, hint);
    } else {
        ZorObjectRef* read = stream->ops->read_object(stream);
        if (stream->status != 0) {
            // Even a failed read can hand out a reference, which then has to be released.
            Trace("Read Object Reference: Marshalling error\r\n");
            if (read)
                orb->delete_ZorObjectRef(read);
            rc = E_FAIL;
        } else if (!read) {
            node->data = 0;
            rc = 0;
        } else {
            long code = 0;
            // The proxy needs a reference of its own, so the one from the stream is duplicated and
            // then released at once. The local code here is the result of the duplication and
            // hides the class code above.
            ZorObjectRef* reference = orb->ZorObjectRef_dup(&code, read);
            orb->delete_ZorObjectRef(read);
            // Only a call that was given a served instance makes proxies of what it reads.
            OB_REMOTE_REFERENCE* link = served && context ? context->GetRemoteReference() : nullptr;
            const char* name = ot_get_class_name(s, HintGroup(hint), node->type);
            OB_RTINST* proxy = nullptr;
            rc = E_FAIL;
            if (reference && code == 0 && link && name)
                rc = dqw_proxy_create(ob_get_session_object(s), link, reinterpret_cast<unsigned long>(reference),
                                      qw_heap_copy(name), qw_heap_copy(name), 1, &proxy);
            else if (reference)
                orb->delete_ZorObjectRef(reference);
            if (rc == 0 && proxy) {
                ot_node_set_ptr(node, proxy);
                node->flags = static_cast<unsigned short>((node->flags & ~(OT_STYLE_MASK | OT_FLAG_NULL)) | OT_FLAGS_APART);
                if (take_reference)
                    ob_insert_inst_ref_dbg(s, proxy, &node->data, "obzorm", 3176);
            } else if (rc == 0) {
                rc = E_FAIL;
            }
        }
    }
    --s->call_depth;
    return rc;
}

// Writes the native result set held in field 1 of the object, or an empty one if there is none. A
// writer passed in belongs to the caller and is left alone; one obtained here is deleted on every
// way out.
long ZOR_MARSHALING::WriteResultSet(OB_RTINST* object, qw::remote::TDS::Writer* writer)
{
    // A stream that cannot carry result sets sends them through the server's TDS writer; failing
    // to get one leaves as its CORBA system exception.
    qw::remote::TDS::Writer* own = nullptr;
    if (!writer && !stream->ops->carries_results)
        writer = own = qw::remote::TDS::ObtainWriter();
    long rc = 0;
    unsigned long native = 0;
    // Field 1 is where ReadResultSet stores the native pointer, as an unsigned long. A null
    // object, a field that cannot be read and a null field all leave native at 0.
    OT_DATA_NODE field = {};
    if (object && object->getField(1, &field) >= 0 && !ot_node_is_null(&field))
        native = field.data;  // the native result set the reader made
    if (native && orb->ResultSetWrite) {
        Trace("Write ResultSet:\r\n");
        // The exception passes on to the caller, but the writer obtained above has to be deleted
        // first.
        try {
            rc = orb->ResultSetWrite(reinterpret_cast<void*>(native), stream, writer);
        } catch (...) {
            delete own;
            throw;
        }
    } else {
        // No object or no data: an empty ResultSet (word 0, no columns).
        stream->ops->write_ulong(stream, 0);
        stream->ops->write_ulong(stream, 0);
    }
    delete own;
    return rc;
}

namespace {

// The native data of a "ResultSets" object: the array of result-set objects in its field 1; null
// when the object holds none.
OB_NARRAY* result_set_items(OB_RTINST* list)
{
    // The address of the field is taken and not a copy, so ReadResultSetList adds its items to the
    // list's own array.
    OT_DATA_NODE* field = nullptr;
    if (!list || list->getFieldAddress(kResultSetItemsField, &field) < 0 || !field || !ot_node_is_array(field))
        return nullptr;
    return static_cast<OB_NARRAY*>(ot_node_ptr(field));
}

}  // namespace

// Sends a count and then that many result sets. A null list is a count of 0, while a list object
// without an array fails and writes nothing.
long ZOR_MARSHALING::WriteResultSetList(OB_RTINST* object)
{
    // A stream that cannot carry result sets sends every item through one TDS writer, obtained
    // when there is an item to send.
    qw::remote::TDS::Writer* own = nullptr;
    Trace("Write ResultSet:\r\n");
    Indent();
    long rc = 0;
    if (!object) {
        stream->ops->write_ulong(stream, 0);
    } else if (OB_NARRAY* items = result_set_items(object)) {
        const unsigned long count = ot_array_num_items(s, items);
        stream->ops->write_ulong(stream, count);
        try {
            // The writer is obtained inside the try block. If that throws, the pointer is still
            // null and deleting it does nothing.
            if (count && !stream->ops->carries_results)
                own = qw::remote::TDS::ObtainWriter();
            for (unsigned long i = 0; rc == 0 && i < count; ++i) {
                OT_DATA_NODE* item = ot_array_index(s, items, i);
                // A null or missing item is passed on as null, which WriteResultSet sends as an
                // empty result set. The number of sets on the wire thus still equals the count.
                auto* result_set = item && !ot_node_is_null(item) ? static_cast<OB_RTINST*>(ot_node_ptr(item)) : nullptr;
                rc = WriteResultSet(result_set, own);
            }
        } catch (...) {
            delete own;
            throw;
        }
    } else {
        rc = E_FAIL;  // no native data: nothing is written
    }
    Outdent();
    delete own;
    return rc;
}

// Reads the native data first and then creates a "resultset" object around it, storing the native
// pointer in field 1, where WriteResultSet looks for it. Without a read routine on the ORB the
// call fails and takes nothing from the stream.
long ZOR_MARSHALING::ReadResultSet(OT_DATA_NODE* node, long take_reference)
{
    void* native = nullptr;
    const long rc = orb->ResultSetRead ? orb->ResultSetRead(&native, stream) : E_FAIL;
    if (rc != 0)
        return rc;
    OT_DATA_NODE made = {};
    if (ob_create_object_using(s, &made, nullptr, "resultset") != 0 || !ot_node_ptr(&made))
        return E_FAIL;
    auto* object = static_cast<OB_RTINST*>(ot_node_ptr(&made));
    OT_DATA_NODE field = {reinterpret_cast<unsigned long>(native), OT_FLAGS_INLINE32, OT_TYPE_ULONG};
    object->setField(1, &field);
    ot_node_set_ptr(node, object);
    // The node takes the type of the object actually made, which can differ from the declared one:
    // ReadObject sends two class codes this way.
    node->type = made.type;
    node->flags = static_cast<unsigned short>((node->flags & ~(OT_STYLE_MASK | OT_FLAG_NULL)) | OT_FLAGS_APART);
    if (take_reference)
        ob_insert_inst_ref_dbg(s, object, &node->data, "obzorm", 2207);
    return 0;
}

// Reads a count, creates a "resultsets" object and reads each result set straight into that
// object's array. The list reaches the node only when all items are in; on failure it is
// destroyed.
long ZOR_MARSHALING::ReadResultSetList(OT_DATA_NODE* node, long take_reference)
{
    Trace("Read ResultSet:\r\n");
    Indent();
    const unsigned long count = stream->ops->read_ulong(stream);
    long rc = stream->status != 0 ? E_FAIL : 0;
    OT_DATA_NODE made = {};
    if (rc == 0 && (ob_create_object_using(s, &made, nullptr, "resultsets") != 0 || !ot_node_ptr(&made)))
        rc = E_FAIL;
    auto* list = static_cast<OB_RTINST*>(ot_node_ptr(&made));
    OB_NARRAY* items = rc == 0 ? result_set_items(list) : nullptr;
    if (rc == 0 && !items)
        rc = E_FAIL;
    // Each item is read into the list's array, which grows to take it and holds its reference.
    for (unsigned long i = 0; rc == 0 && i < count; ++i) {
        OT_DATA_NODE* item = ot_array_index(s, items, i);
        rc = item ? ReadResultSet(item, 1) : E_OUTOFMEMORY;
        // The native reader may return 0 although the stream has failed, so the status is tested
        // after each item and stops the loop.
        if (stream->status != 0)
            rc = E_FAIL;
    }
    if (rc != 0 && list)
        ob_destroy_obinst(s, list);
    if (rc == 0) {
        ot_node_set_ptr(node, ot_node_ptr(&made));
        node->flags = static_cast<unsigned short>((node->flags & ~(OT_STYLE_MASK | OT_FLAG_NULL)) | OT_FLAGS_APART);
        if (take_reference)
            ob_insert_inst_ref_dbg(s, static_cast<OB_RTINST*>(ot_node_ptr(&made)), &node->data, "obzorm", 2332);
    }
    Outdent();
    return rc;
}

// ---- unions: driven by their routines GetDiscriminatorType, _d, _v, GetValue and SetValue

namespace {

// Calls a method of the object by name and reduces the answer to 0 or a negative code. Negative
// results pass through; OB_S_NOT_RUN is not negative, yet it means that no method ran, so it
// becomes E_FAIL.
long invoke(OB_RTINST* object, const char* name, unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    const long rc = ob_invoke_dynamic(object, ob_get_rtinst_class_ref(object), 0, name, argc, args, out);
    return rc < 0 || rc == OB_S_NOT_RUN ? (rc < 0 ? rc : E_FAIL) : 0;
}

/* Writes a discriminator or member of a union's type code; E_FAIL for a type outside the table. */
long write_typed(obthis* s, ZorStream* st, unsigned short type, OT_DATA_NODE* v)
{
    // The type code comes from the union's own answer, not from the node, so the getters convert
    // the value to it where needed. The ten types handled here are the same ten that ReadUnion
    // accepts; a type added on one side needs the other as well.
    const ZorStreamOps* o = st->ops;
    switch (type) {
    case OT_TYPE_INT: o->write_short(st, static_cast<short>(ot_get_int_value(s, v))); return 0;
    case OT_TYPE_LONG: o->write_long(st, ot_get_long_value(s, v)); return 0;
    case OT_TYPE_REAL: o->write_float(st, ot_get_float_value(s, v)); return 0;
    case OT_TYPE_DOUBLE: {
        const double d = ot_get_double_value(s, v);
        o->write_double(st, &d);
        return 0;
    }
    case OT_TYPE_STRING: {
        char* text = ot_get_string_value(s, v);
        o->write_string(st, text ? text : "", static_cast<unsigned long>(text ? strlen(text) : 0));
        return 0;
    }
    case OT_TYPE_BOOL: o->write_boolean(st, ot_get_int_value(s, v) ? 1 : 0); return 0;
    case OT_TYPE_UINT: o->write_ushort(st, static_cast<unsigned short>(ot_get_uint_value(s, v))); return 0;
    case OT_TYPE_ULONG: o->write_ulong(st, ot_get_ulong_value(s, v)); return 0;
    case OT_TYPE_CHAR: o->write_char(st, static_cast<char>(ot_get_char_value(s, v))); return 0;
    case OT_TYPE_LONGLONG: {
        const long long l = ot_get_longlong_value(s, v);
        o->write_longlong(st, &l);
        return 0;
    }
    default: return E_FAIL;
    }
}

/* The type code of a one-character _v answer, 0 for a null (empty) member, -1 for another form. */
long member_type(obthis* s, OT_DATA_NODE* v)
{
    // Null alone means an empty member; an empty text gives -1. For a text of one character the
    // code is that character's ordinal, so "A" would give 65.
    if (ot_node_is_null(v))
        return 0;
    const char* text = v->type == OT_TYPE_STRING ? static_cast<const char*>(ot_get_valptr(s, v)) : nullptr;
    return text && strlen(text) == 1 ? static_cast<unsigned char>(text[0]) : -1;
}

}  // namespace

// Sends the discriminator in the type the union names, then the member in the type given by _v.
// Each step runs only if the one before it succeeded. A null object fails here without writing, as
// it has no routine to ask for a type.
long ZOR_MARSHALING::WriteUnion(OB_RTINST* object)
{
    Indent();
    long rc = object ? 0 : E_FAIL;
    OT_DATA_NODE type = {}, d = {}, v = {}, member = {};
    if (rc == 0)
        rc = invoke(object, "GetDiscriminatorType", 0, nullptr, &type);
    if (rc == 0)
        rc = invoke(object, "_d", 0, nullptr, &d);
    if (rc == 0)
        rc = write_typed(s, stream, static_cast<unsigned short>(ot_get_long_value(s, &type)), &d);
    if (rc == 0)
        rc = invoke(object, "_v", 0, nullptr, &v);
    if (rc == 0) {
        const long code = member_type(s, &v);
        if (code == 0)
            stream->ops->write_long(stream, 0);
        else if (code < 0)
            rc = E_FAIL;
        else if ((rc = invoke(object, "GetValue", 0, nullptr, &member)) == 0)
            rc = write_typed(s, stream, static_cast<unsigned short>(code), &member);
    }
    Outdent();
    return rc;
}

// Creates the union object, then asks it step by step what to read: the discriminator's type, and
// after the discriminator has been set, the member's type. The object is attached to the node at
// the end and destroyed if any step fails.
long ZOR_MARSHALING::ReadUnion(OT_DATA_NODE* node, long take_reference, const unsigned short* hint)
{
    Trace("Read CORBAUnion:\r\n");
    Indent();
    OB_GROUP* g = HintGroup(hint);
    unsigned short id = node->type;
    OB_RTINST* object = nullptr;
    // The conditions are evaluated from left to right, so the group is known to exist before the
    // class is resolved and the resolved pair is what the object is created from.
    long rc = g && ob_class_indirect(s, &g, &id) == 1 && g && ob_create_local_object(s, g, id, nullptr, &object) == 0 &&
                      object
                  ? 0
                  : E_FAIL;
    OT_DATA_NODE type = {}, v = {};
    auto read_typed = [&](unsigned short code, OT_DATA_NODE* out) {
        // The list keeps out types that ReadSimple could read but write_typed does not send, such
        // as decimals, blobs and dates.
        if (code == OT_TYPE_ULONG || code == OT_TYPE_LONG || code == OT_TYPE_INT || code == OT_TYPE_UINT ||
            code == OT_TYPE_BOOL || code == OT_TYPE_CHAR || code == OT_TYPE_REAL || code == OT_TYPE_DOUBLE ||
            code == OT_TYPE_STRING || code == OT_TYPE_LONGLONG) {
            *out = {0, OT_FLAGS_NULL_APART, code};
            return ReadSimple(out);
        }
        return E_FAIL;
    };
    if (rc == 0)
        rc = invoke(object, "GetDiscriminatorType", 0, nullptr, &type);
    OT_DATA_NODE d = {};
    if (rc == 0)
        rc = read_typed(static_cast<unsigned short>(ot_get_long_value(s, &type)), &d);
    // The discriminator has to be stored before _v is asked, because the type it reports is that
    // of the member now selected.
    if (rc == 0)
        rc = invoke(object, "_d", 1, &d, nullptr);
    if (rc == 0)
        rc = invoke(object, "_v", 0, nullptr, &v);
    if (rc == 0) {
        const long code = member_type(s, &v);
        OT_DATA_NODE member = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        // An empty member: the writer sends the long 0, which is read here too, so that both
        // peers stay in step; the member set is the long 0.
        if (code < 0)
            rc = E_FAIL;
        else
            rc = read_typed(code > 0 ? static_cast<unsigned short>(code) : static_cast<unsigned short>(OT_TYPE_LONG), &member);
        if (rc == 0 && code == 0)
            member = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        if (rc == 0)
            rc = invoke(object, "SetValue", 1, &member, nullptr);
    }
    Outdent();
    if (rc != 0) {
        if (object)
            ob_destroy_obinst(s, object);
        return rc;
    }
    // All steps have succeeded, so ownership of the object passes to the node.
    ot_node_set_ptr(node, object);
    node->flags = static_cast<unsigned short>((node->flags & ~(OT_STYLE_MASK | OT_FLAG_NULL)) | OT_FLAGS_APART);
    if (take_reference)
        ob_insert_inst_ref_dbg(s, object, &node->data, "obzorm", 3059);
    return 0;
}

// ---- class resolution

OB_RUNTIME_CLASS* ZOR_MARSHALING::ReferenceClass()
{
    // The target instance takes precedence over the provider's. The result is null when neither is
    // there, so callers test it before use.
    OB_RTINST* instance = target ? target : provider ? provider->GetInstance() : nullptr;
    return instance ? ob_get_rtinst_class_ref(instance) : nullptr;
}

// Finds the group in which a class type is to be looked up. An explicit hint wins, then the class
// of the served instance, then the reference class, and last the session's current group. The
// result can be null, and the readers that create objects test for that.
OB_GROUP* ZOR_MARSHALING::HintGroup(const unsigned short* hint)
{
    // 0xFFFF means no group, the same value ReadReference uses for an unresolved one, so such a
    // hint is treated as if none had been given.
    if (hint && *hint != 0xFFFF)
        return ob_get_group(s, *hint);
    // A served instance without a class reference falls through to the next choice.
    if (served)
        if (OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(served))
            return cls->group;
    OB_RUNTIME_CLASS* cls = ReferenceClass();
    return cls ? cls->group : s->current_group;
}
