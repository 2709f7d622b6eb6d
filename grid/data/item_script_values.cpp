/* Items as script values: an item read into the session's return value as a value of its column's
 * type, and a script value written into an item, the type checked against the column. SetItem and
 * the dot notation's <column>[row] both go through here. */
#include <string.h>
#include "grid/data/data.h"
#include "interpreter/interpreter.h"

namespace {

bool isNumericValue(OT_DATA_NODE* v) { return ot_type_attr(v->type) == OT_ATTR_NUMERIC; }
// Date, time and datetime values all pass, so a date value can be written into a datetime column;
// the column's worker gets the PSH_TIME as it is.
bool isTimeValue(OT_DATA_NODE* v)
{
    return v->type == OT_TYPE_DATE || v->type == OT_TYPE_TIME || v->type == OT_TYPE_DATETIME;
}

/* The script type of a column type; 0 for a column no script value holds. */
unsigned short scriptType(int column_type)
{
    switch (column_type) {
    case RF_COLTYPE_CHAR: return OT_TYPE_STRING;
    case RF_COLTYPE_NUMBER: return OT_TYPE_DOUBLE;
    case RF_COLTYPE_DECIMAL: return OT_TYPE_DEC;
    case RF_COLTYPE_REAL: return OT_TYPE_REAL;
    case RF_COLTYPE_LONG: return OT_TYPE_LONG;
    case RF_COLTYPE_ULONG: return OT_TYPE_ULONG;
    case RF_COLTYPE_DATE: return OT_TYPE_DATE;
    case RF_COLTYPE_TIME: return OT_TYPE_TIME;
    case RF_COLTYPE_DATETIME: return OT_TYPE_DATETIME;
    default: return 0;
    }
}

} // namespace

// Answers 1 when the session's return value has been set, a typed null included, and 0 when
// nothing was set: a bad argument, a column without a script type, a failed read or a failed
// allocation. Rows count from 1.
int rfItemToScriptValue(RF_INSTANCE* inst, obthis* s, long row, int column, long buffer, long original)
{
    if (!inst || !s || row < 1)
        return 0;
    int type = rfColumnTypeWorker(inst, column);
    unsigned short result = scriptType(type);
    if (!result)
        return 0;
    long answer;
    OT_DATA_NODE node{0, OT_FLAGS_INLINE32, result};
    switch (type) {
    case RF_COLTYPE_CHAR: {
        char* text = nullptr;
        long length = 0;
        answer = rfGetItemTextAllocWorker(inst, row, column, &text, 0, buffer, original, &length, inst->stg,
                                          inst->stg_pool);
        if (answer == RF_OK) {
            // The text lies in the grid's storage and is freed below, so the session gets a
            // duplicate of its own; a missing text counts as an empty string.
            node = {reinterpret_cast<unsigned long>(ob_dup_string(s, text ? text : "")), OT_FLAGS_APART, OT_TYPE_STRING};
            ot_set_return_val(s, &node);
        }
        if (text)
            qwstg_fee(inst->stg, text);
        break;
    }
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC d{};
        if ((answer = rfGetItemDecimalWorker(inst, row, column, &d, buffer, original)) == RF_OK)
            ot_set_return_dec(s, &d, 0);
        break;
    }
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME:
    case RF_COLTYPE_DATETIME: {
        PSH_TIME t{};
        if ((answer = rfGetItemDateTimeWorker(inst, row, column, &t, buffer, original)) == RF_OK) {
            // The node keeps a pointer, so the time must outlive this call: it is copied from the
            // stack into the session's storage, not the grid's.
            auto* copy = static_cast<PSH_TIME*>(
                qwstg_alc(reinterpret_cast<const OB_THIS_HEAD*>(s)->storage, sizeof t, nullptr));
            if (!copy)
                return 0;
            *copy = t;
            node = {reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, result};
            ot_set_return_val(s, &node);
        }
        break;
    }
    // Number, real, long and ulong items are read as a double and then narrowed. A long goes
    // through a signed conversion first, since casting a negative double straight to an unsigned
    // type is undefined: -5 becomes 0xFFFFFFFB.
    default: {
        double d = 0;
        if ((answer = rfGetItemDoubleWorker(inst, row, column, &d, buffer, original)) != RF_OK)
            break;
        if (type == RF_COLTYPE_NUMBER) {
            ot_set_return_double(s, &d, 0);
        } else if (type == RF_COLTYPE_REAL) {
            // A real travels as its bit pattern in the node's data word, so 1.0 is stored as
            // 0x3F800000 and not as the integer 1.
            float f = static_cast<float>(d);
            unsigned long bits;
            memcpy(&bits, &f, sizeof bits);
            node = {bits, OT_FLAGS_REAL, OT_TYPE_REAL};
            ot_set_return_val(s, &node);
        } else {
            /* long and ulong items hold 32 bits, which a double carries exactly */
            node.data = type == RF_COLTYPE_LONG ? static_cast<unsigned long>(static_cast<long>(d))
                                                : static_cast<unsigned long>(d);
            ot_set_return_val(s, &node);
        }
        break;
    }
    }
    // A null item is a successful read: the return value becomes a null that still carries the
    // column's script type.
    if (answer == RF_E_NULL) {
        ot_set_null_return_val(s, result);
        return 1;
    }
    return answer == RF_OK ? 1 : 0;
}

// Two kinds of failure are kept apart: *mismatch is set, with RF_E_TYPE, when the value can't go
// into this column by type; otherwise the answer is the set worker's own and *mismatch stays
// false.
long rfSetItemFromScriptValue(RF_INSTANCE* inst, obthis* s, long row, int column, OT_DATA_NODE* value, bool* mismatch)
{
    *mismatch = false;
    if (!value || ot_node_is_array(value)) {
        *mismatch = true;
        return RF_E_TYPE;
    }
    /* a null value sets the item to null */
    bool is_null = ot_node_is_null(value);
    // The type test comes before the null test in each case, so a null string is still a mismatch
    // for a number column. For an accepted null the worker gets a null pointer, and the 0 in the
    // local is not used.
    switch (rfColumnTypeWorker(inst, column)) {
    case RF_COLTYPE_CHAR: {
        if (value->type != OT_TYPE_STRING)
            break;
        const char* text = is_null ? nullptr : static_cast<const char*>(ot_node_ptr(value));
        return rfSetItemStringWorker(inst, row, column, text);
    }
    case RF_COLTYPE_NUMBER: {
        if (!isNumericValue(value))
            break;
        double d = is_null ? 0 : ot_convert_to_double(s, value);
        return rfSetItemDoubleWorker(inst, row, column, is_null ? nullptr : &d);
    }
    case RF_COLTYPE_DECIMAL: {
        if (!isNumericValue(value))
            break;
        PSH_DEC* d = is_null ? nullptr : ot_convert_to_dec(s, value);
        long answer = rfSetItemDecimalWorker(inst, row, column, d);
        // The converted decimal is freed in the session's storage once the worker is done with it,
        // which is why the answer is held in a local first.
        qwstg_fee(reinterpret_cast<const OB_THIS_HEAD*>(s)->storage, d);
        return answer;
    }
    case RF_COLTYPE_REAL: {
        if (!isNumericValue(value))
            break;
        float f = is_null ? 0 : ot_convert_to_float(s, value);
        return rfSetItemRealWorker(inst, row, column, is_null ? nullptr : &f);
    }
    case RF_COLTYPE_LONG: {
        if (!isNumericValue(value))
            break;
        long l = is_null ? 0 : ot_convert_to_long(s, value);
        return rfSetItemLongWorker(inst, row, column, is_null ? nullptr : &l);
    }
    case RF_COLTYPE_ULONG: {
        if (!isNumericValue(value))
            break;
        unsigned long u = is_null ? 0 : ot_convert_to_ulong(s, value);
        return rfSetItemULongWorker(inst, row, column, is_null ? nullptr : &u);
    }
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        if (!isTimeValue(value))
            break;
        const auto* t = is_null ? nullptr : static_cast<const PSH_TIME*>(ot_node_ptr(value));
        return rfSetItemDateTimeWorker(inst, row, column, t);
    }
    default: break; /* blobs and columns that are not there */
    }
    *mismatch = true;
    return RF_E_TYPE;
}
