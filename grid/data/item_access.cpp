/* Typed access to single items by row and column: the getters of any buffer (the kept original on
 * request, computed fields from 1001), the setters of primary items with their exact conversions
 * and the display step after a change, item and row status, and the next modified row. The C
 * entries and the item routines call these workers with the grid. */
#include <string.h>
#include "grid/data/item_kinds.h"
#include "grid/data/item_text.h"
#include "grid/data/row_places.h"
#include "values/formats.h"
#include "values/values.h"

using namespace qw::grid::data;

namespace {

constexpr int kFirstComputed = 1001;

bool isNumeric(int type)
{
    return type == RF_COLTYPE_NUMBER || type == RF_COLTYPE_DECIMAL || type == RF_COLTYPE_REAL ||
           type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG;
}
bool isTime(int type) { return type == RF_COLTYPE_DATETIME || type == RF_COLTYPE_DATE || type == RF_COLTYPE_TIME; }

/* What a getter's step reads of an item: its column's type and its value (null for a null), or
 * the row index of a computed field; code is 0, or the answer when the item cannot be read. */
struct ItemValue {
    long code = 0;
    int type = 0;
    bool computed = false;
    int32_t index = 0;
    void* value = nullptr;
};

/* The item of any grid and storage: the buffer's row and the value (kept original or current),
 * a disk item's copy released when it ends. */
struct Item : ItemValue {
    __attribute__((always_inline)) Item(RF_INSTANCE* g, long row, int column, long buffer, long original)
    {
        /* rfBuffer's answer, written out: this runs once per item read */
        if (!g->definition || buffer < RF_PRIMARY || buffer >= RF_BUFFER_COUNT) {
            code = RF_E_NO_GRID;
            return;
        }
        owner = rfDataOwner(g);
        RF_DEFINITION* def = owner->definition;
        RF_BUFFER* buf = &def->buffers[buffer];
        if (row < 1 || row > buf->count) {
            code = RF_E_ROW;
            return;
        }
        if (column >= kFirstComputed) {
            computed = true;
            index = row - 1;
            return;
        }
        if (column < 1 || column >= def->column_limit) {
            code = RF_E_COLUMN;
            return;
        }
        this->column = column;
        type = def->columns[column].coltype;
        mode = def->storage_mode;
        RF_ROW* r = buf->rows[row - 1];
        RF_ROW_HEADER* h = rfRowHeader(r);
        RF_ITEM_SLOT slot = r->items[column];
        if (original && h->originals && h->originals[column] != RF_NO_ORIGINAL)
            slot = h->originals[column];
        /* in memory the slot is the value itself, and nothing is given back */
        fetched = mode == RF_STORAGE_DISK;
        value = fetched ? rfItemValueFetch(owner, column, mode, slot) : reinterpret_cast<void*>(slot);
    }
    ~Item()
    {
        if (fetched)
            rfItemValueRelease(owner, column, mode, value);
    }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    RF_INSTANCE* owner = nullptr;
    int column = 0;
    int mode = 0;
    bool fetched = false; /* value is a disk item's copy */
};

/* How many rows ahead of the one read a getter asks for the memory of that row's slot and of the
 * line after it (where the places of its fixed-size values lie): a script reading a column reads
 * row after row, and the rows of a large buffer left the cache a whole pass ago, so a read that
 * waits for each row in turn spends most of its time waiting. The ask reads nothing and never
 * faults; a row read out of turn costs two wasted asks. */
constexpr int32_t kItemsAhead = 32;
constexpr int kCacheLine = 64;
/* (prefetch: quiet_set.h) */

/* The getters' frame: the grid in scope (a nested child bound) and the item; the step's answer,
 * or the code of an item that cannot be read. owner is the grid's data owner. */
template <class Step>
__attribute__((noinline)) long readItemFramed(RF_INSTANCE* g, RF_INSTANCE* owner, long row, int column, long buffer,
                                              long original, Step step)
{
    if (!(owner->state_flags & RF_STATE_QUERY_MODE) && !(g->view_flags2 & RF_VIEW2_NESTED_CHILD)) {
        /* out of query mode and not a nested child, neither frame below has anything to do */
        Item item(g, row, column, buffer, original);
        if (item.code)
            return item.code;
        return step(g, item);
    }
    RF_QUERY_ASIDE aside(owner, RF_CHECKED);
    RF_GRID_SCOPE scope(g, false, RF_CHECKED);
    if (!scope.instance)
        return RF_E_NO_GRID;
    Item item(scope.instance, row, column, buffer, original);
    if (item.code)
        return item.code;
    return step(scope.instance, item);
}

/* A getter: the grid tested, then the item read through readItemFramed, or straight from its slot
 * out of query mode, outside a nested child and in memory storage, as nearly every read is. */
template <class Step>
__attribute__((always_inline)) inline long readItem(RF_INSTANCE* g, long row, int column, long buffer, long original,
                                                    Step&& step)
{
    if (!rfIsInstance(g))
        return RF_E_NO_GRID;
    /* the rows are the data owner's: its data rows, not its criteria rows, also for a grid that
     * shares them */
    RF_DEFINITION* const own = g->definition;
    RF_INSTANCE* const owner = own && own->share_owner ? own->share_owner : g;
    if (!own || (owner->state_flags & RF_STATE_QUERY_MODE) || (g->view_flags2 & RF_VIEW2_NESTED_CHILD) ||
        column >= kFirstComputed)
        return readItemFramed(g, owner, row, column, buffer, original, step);
    RF_DEFINITION* const def = owner->definition;
    if (def->storage_mode == RF_STORAGE_DISK)
        return readItemFramed(g, owner, row, column, buffer, original, step);
    if (static_cast<unsigned long>(buffer) >= RF_BUFFER_COUNT)
        return RF_E_NO_GRID;
    const RF_BUFFER& buf = def->buffers[buffer];
    if (row < 1 || row > buf.count)
        return RF_E_ROW;
    if (column < 1 || column >= def->column_limit)
        return RF_E_COLUMN;
    RF_ROW* const* const at = buf.rows + (row - 1);
    if (row - 1 + kItemsAhead < buf.count) {
        const char* ahead = reinterpret_cast<const char*>(&at[kItemsAhead]->items[column]); /* not read */
        prefetch(ahead);
        prefetch(ahead + kCacheLine);
    }
    const RF_ROW* r = *at;
    RF_ITEM_SLOT slot = r->items[column];
    if (original) {
        const RF_ROW_HEADER* h = rfRowHeader(r);
        if (h->originals && h->originals[column] != RF_NO_ORIGINAL)
            slot = h->originals[column];
    }
    ItemValue item;
    item.type = def->columns[column].coltype;
    item.value = reinterpret_cast<void*>(slot);
    return step(g, item);
}

RF_GOB* computedField(RF_INSTANCE* g, int number)
{
    int n = number - kFirstComputed;
    return n >= 0 && n < g->compute_count && g->computes ? g->computes[n] : nullptr;
}

const RF_EXPR_NODE* computedExpression(RF_INSTANCE* g, int number)
{
    RF_GOB* field = computedField(g, number);
    return field && field->part ? static_cast<RF_GOB_COMPUTE*>(field->part)->expression : nullptr;
}

long computedType(RF_INSTANCE* g, int number)
{
    const RF_EXPR_NODE* e = computedExpression(g, number);
    switch (e ? e->code : 0) {
    case RF_ROOT_BOOLEAN:
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST:
    case RF_ROOT_BITMAP:
    case RF_ROOT_FORMAT: return RF_COLTYPE_CHAR;
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER: return RF_COLTYPE_NUMBER;
    case RF_ROOT_DATE: return RF_COLTYPE_DATE;
    case RF_ROOT_TIME: return RF_COLTYPE_TIME;
    case RF_ROOT_DATETIME: return RF_COLTYPE_DATETIME;
    default: return RF_E_COLUMN;
    }
}

long computedDouble(RF_INSTANCE* g, int number, int32_t index, double* out)
{
    const RF_EXPR_NODE* e = computedExpression(g, number);
    if (!e)
        return RF_E_COLUMN;
    /* a number's own expression: its root's constant (0), which an attribute falls back to,
       would answer a null value as 0 where ISNULL of the field is true */
    if (e->code == RF_ROOT_NUMBER || e->code == RF_ROOT_INTEGER)
        if (const RF_EXPR_NODE* value = reinterpret_cast<const RF_EXPR_ROOT*>(e)->expr)
            e = value;
    RF_EVAL_CONTEXT c = rfEvalContext(g, index);
    double d = rfExprEvalNumber(e, &c);
    if (rfIsNullNumber(d))
        return RF_E_NULL;
    *out = d;
    return RF_OK;
}

/* The computed field's formatted text for a primary row (0-based), in the grid's pool. */
char* computedText(RF_INSTANCE* g, int number, int32_t index)
{
    RF_GOB* field = computedField(g, number);
    if (!field)
        return nullptr;
    const int32_t saved = g->eval_row;
    g->eval_row = index;
    char* text = rfFormatValue(g, field, nullptr);
    g->eval_row = saved;
    return text;
}

/* Copies at most length bytes, zero-padded and not terminated when the text fills them. */
void copyText(char* out, const char* text, size_t size, long length)
{
    if (out && length > 0) {
        size_t n = size < static_cast<size_t>(length) ? size : static_cast<size_t>(length);
        memcpy(out, text, n);
        memset(out + n, 0, static_cast<size_t>(length) - n);
    }
}

/* The setter's work on the grid in scope (null when it went); aside tells whether the criteria
 * rows are shown. */
template <class Make>
long storeItem(RF_INSTANCE* inst, bool aside, long row, int column, bool is_string, Make& make)
{
    if (!inst || !inst->definition)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = inst->definition;
    if (column < 1 || column >= def->column_limit)
        return RF_E_COLUMN;
    int type = def->columns[column].coltype;
    void* value = nullptr;
    bool fits = true;
    /* a value of fixed size is made here and written over the current one's block where it can */
    alignas(8) unsigned char fixed[sizeof(PSH_DEC)];
    size_t fixed_size = 0;
    bool no_memory = false;
    auto alloc = [&](size_t n) -> void* {
        if (!is_string && n <= sizeof fixed) {
            fixed_size = n;
            return fixed;
        }
        void* block = qwstg_alc(inst->stg, n, inst->stg_pool);
        no_memory = no_memory || !block;
        return block;
    };
    if (!make(type, alloc, &value, &fits))
        return RF_E_TYPE;
    if (no_memory)
        return RF_E_ROW; /* the value could not be made: the item stays as it was, not null */
    if (row < 1 || row > def->buffers[RF_PRIMARY].count) {
        if (value != fixed)
            qwstg_fee(inst->stg, value);
        return RF_E_ROW;
    }
    (void)fits;
    const int stored = value == fixed ? rfRowSetFixedItem(inst, row - 1, column, fixed, fixed_size)
                                      : rfRowSetItem(inst, row - 1, column, value);
    if (!stored)
        return RF_E_ROW; /* the disk storage or the memory could not take the value: the item is as it was */
    inst->state_flags |= RF_STATE_AGGR_DIRTY;
    /* while the criteria rows are shown, nothing of the data rows is repainted */
    if (!aside) {
        if (is_string && inst->presentation_style == RF_STYLE_RICHTEXT && inst->hwnd)
            SendMessageA(inst->hwnd, 0xC1E, static_cast<WPARAM>(column), static_cast<LPARAM>(row));
        else
            rfAfterSetItem(inst, row - 1, column);
    }
    if (inst->view_flags2 & RF_VIEW2_NESTED_CHILD)
        rfNestSyncChild(inst);
    return RF_OK;
}

/* The setters' frame: the owner, the nested binding, column and type checks, the primary row, the
 * store with rfRowSetItem and the display step. make builds the new value from the argument for
 * the column's type (null: the null value); it answers false for a type it refuses. */
template <class Make>
long setItem(RF_INSTANCE* g, long row, int column, bool is_string, Make&& make)
{
    if (!rfIsInstance(g))
        return RF_E_NO_GRID;
    /* the rows are the data owner's: its data rows, not its criteria rows, also for a grid that
     * shares them; out of query mode and when the owner is no nested child, neither frame has
     * anything to do but take the owner */
    RF_INSTANCE* owner = rfDataOwner(g);
    if (!(owner->state_flags & RF_STATE_QUERY_MODE) && !(owner->view_flags2 & RF_VIEW2_NESTED_CHILD))
        return storeItem(owner, false, row, column, is_string, make);
    RF_QUERY_ASIDE aside(owner, RF_CHECKED);
    RF_GRID_SCOPE scope(g, true, RF_CHECKED);
    return storeItem(scope.instance, aside.active, row, column, is_string, make);
}

template <class T> T* put(void* p, T v)
{
    if (p)
        *static_cast<T*>(p) = v;
    return static_cast<T*>(p);
}

/* Truncation toward zero to 32 bits. */
int32_t toLong(double d) { return static_cast<int32_t>(static_cast<int64_t>(d)); }
uint32_t toULong(double d) { return static_cast<uint32_t>(static_cast<int64_t>(d)); }

/* The numeric setters: the argument as a double and as a decimal, written in the column's form. */
__attribute__((always_inline)) inline long setNumber(RF_INSTANCE* g, long row, int column, const void* argument,
                                                     int kind)
{
    return setItem(g, row, column, false, [&](int type, auto alloc, void** value, bool*) __attribute__((always_inline)) {
        if (!isNumeric(type))
            return false;
        if (!argument)
            return true;
        /* the argument in its own kind: 2 double, 10 decimal, 11 float, 12 long, 13 ulong */
        double d = 0;
        PSH_DEC dec{};
        /* the decimal form only where a decimal is read or written */
        const bool decimal = kind == RF_COLTYPE_DECIMAL || type == RF_COLTYPE_DECIMAL;
        switch (kind) {
        case RF_COLTYPE_NUMBER:
            d = *static_cast<const double*>(argument);
            if (decimal)
                ConvDoubleToDecimal(&dec, &d);
            break;
        case RF_COLTYPE_DECIMAL: dec = *static_cast<const PSH_DEC*>(argument); ConvDecToDouble(&d, &dec); break;
        case RF_COLTYPE_REAL:
            d = *static_cast<const float*>(argument);
            if (decimal)
                ConvFloatToDecimal(&dec, static_cast<const float*>(argument));
            break;
        case RF_COLTYPE_LONG:
            d = *static_cast<const int32_t*>(argument);
            if (decimal)
                ConvLongToDecimal(&dec, *static_cast<const long*>(argument));
            break;
        default:
            d = *static_cast<const uint32_t*>(argument);
            if (decimal)
                ConvUnsLongToDecimal(&dec, *static_cast<const unsigned long*>(argument));
            break;
        }
        switch (type) {
        case RF_COLTYPE_NUMBER: *value = put(alloc(sizeof(double)), d); break;
        case RF_COLTYPE_DECIMAL: {
            PSH_DEC stored = dec;
            if (kind == RF_COLTYPE_DECIMAL)
                RoundDecimal(&stored, &dec, g->definition ? rfDataOwner(g)->definition->columns[column].scale : 0);
            *value = put(alloc(sizeof(PSH_DEC)), stored);
            break;
        }
        case RF_COLTYPE_REAL: {
            float f = static_cast<float>(d);
            if (kind == RF_COLTYPE_DECIMAL)
                ConvDecToFloat(&f, &dec);
            *value = put(alloc(sizeof(float)), f);
            break;
        }
        case RF_COLTYPE_LONG: {
            int32_t n = kind == RF_COLTYPE_LONG || kind == RF_COLTYPE_ULONG ? *static_cast<const int32_t*>(argument) : toLong(d);
            if (kind == RF_COLTYPE_DECIMAL) {
                long l = 0;
                ConvDecToLong(&l, &dec);
                n = l;
            }
            *value = put(alloc(sizeof(int32_t)), n);
            break;
        }
        default: {
            uint32_t n = kind == RF_COLTYPE_LONG || kind == RF_COLTYPE_ULONG ? *static_cast<const uint32_t*>(argument) : toULong(d);
            if (kind == RF_COLTYPE_DECIMAL) {
                unsigned long l = 0;
                ConvDecToUnsLong(&l, &dec);
                n = l;
            }
            *value = put(alloc(sizeof(uint32_t)), n);
            break;
        }
        }
        return true;
    });
}

/* ---- the setters' direct road
 * A setter whose value has the column's own type (a long or ulong into a long or ulong column,
 * whose 32 bits are stored as they are; a double into a number, a real into a real, a decimal
 * into a decimal, rounded to the column's scale; a date, time or datetime into one of those,
 * trimmed to the column's kind) writes it over the current value where that keeps every answer
 * as the setters' frame would: out of query mode, outside a nested child, in a grid that shares
 * no rows, for a row in range whose value lies in its place and is not to become the original
 * (overwritePlace). The road takes the grid as this thread found it last, makes no frame and
 * calls nothing on the way: every other case leaves it for a road of its own with the setter's
 * arguments (the probe of the grid, the value outside its place, the setters' frame, the steps
 * after the store), so that the compiler jumps there instead of calling. */

/* The kinds of the direct road: the column types a setter's value is written into, its size,
 * how it is written (into a place of that size), and the setters' frame of the setter. */
struct LongKind {
    static constexpr int road = RF_ROAD_LONG;
    static constexpr size_t size = 4;
    static bool accepts(int type) { return type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG; }
    static void write(void* to, const void* argument, int, const RF_COLUMN&) { memcpy(to, argument, 4); }
    static long framed(RF_INSTANCE* g, long row, int column, const void* argument)
    {
        return setNumber(g, row, column, argument, RF_COLTYPE_LONG);
    }
};
struct ULongKind : LongKind {
    static long framed(RF_INSTANCE* g, long row, int column, const void* argument)
    {
        return setNumber(g, row, column, argument, RF_COLTYPE_ULONG);
    }
};
struct DoubleKind {
    static constexpr int road = RF_ROAD_NUMBER;
    static constexpr size_t size = sizeof(double);
    static bool accepts(int type) { return type == RF_COLTYPE_NUMBER; }
    static void write(void* to, const void* argument, int, const RF_COLUMN&)
    {
        memcpy(to, argument, sizeof(double));
    }
    static long framed(RF_INSTANCE* g, long row, int column, const void* argument)
    {
        return setNumber(g, row, column, argument, RF_COLTYPE_NUMBER);
    }
};
struct RealKind {
    static constexpr int road = RF_ROAD_REAL;
    static constexpr size_t size = sizeof(float);
    static bool accepts(int type) { return type == RF_COLTYPE_REAL; }
    static void write(void* to, const void* argument, int, const RF_COLUMN&)
    {
        /* through a double, as setNumber takes every argument */
        const float f = static_cast<float>(static_cast<double>(*static_cast<const float*>(argument)));
        memcpy(to, &f, sizeof f);
    }
    static long framed(RF_INSTANCE* g, long row, int column, const void* argument)
    {
        return setNumber(g, row, column, argument, RF_COLTYPE_REAL);
    }
};
struct DecimalKind {
    static constexpr int road = RF_ROAD_DECIMAL;
    static constexpr size_t size = sizeof(PSH_DEC);
    static bool accepts(int type) { return type == RF_COLTYPE_DECIMAL; }
    static void write(void* to, const void* argument, int, const RF_COLUMN& col)
    {
        const PSH_DEC given = *static_cast<const PSH_DEC*>(argument);
        PSH_DEC stored = given;
        RoundDecimal(&stored, &given, col.scale);
        memcpy(to, &stored, sizeof stored);
    }
    static long framed(RF_INSTANCE* g, long row, int column, const void* argument)
    {
        return setNumber(g, row, column, argument, RF_COLTYPE_DECIMAL);
    }
};
/* A date, time or datetime as a column of the type keeps it. */
PSH_TIME trimmedTime(const PSH_TIME* argument, int type)
{
    PSH_TIME t = *argument;
    if (type == RF_COLTYPE_DATETIME && !rfHasTime(t))
        t.hour = t.minute = t.second = 0, t.usec = 0;
    else if (type == RF_COLTYPE_DATE)
        t.hour = PSH_TIME_NO_TIME;
    else if (type == RF_COLTYPE_TIME)
        t.year = PSH_TIME_NO_DATE, t.spare = 0;
    return t;
}

long setDateTime(RF_INSTANCE* g, long row, int column, const PSH_TIME* argument)
{
    return setItem(g, row, column, false, [&](int type, auto alloc, void** value, bool*) {
        if (!isTime(type))
            return false;
        if (argument)
            *value = put(alloc(sizeof(PSH_TIME)), trimmedTime(argument, type));
        return true;
    });
}

struct DateTimeKind {
    static constexpr int road = RF_ROAD_TIME;
    static constexpr size_t size = sizeof(PSH_TIME);
    static bool accepts(int type) { return isTime(type); }
    static void write(void* to, const void* argument, int type, const RF_COLUMN&)
    {
        const PSH_TIME t = trimmedTime(static_cast<const PSH_TIME*>(argument), type);
        memcpy(to, &t, sizeof t);
    }
    static long framed(RF_INSTANCE* g, long row, int column, const void* argument)
    {
        return setDateTime(g, row, column, static_cast<const PSH_TIME*>(argument));
    }
};

/* The setters' frame of a kind, out of line. */
template <class Kind>
__attribute__((noinline)) long setFramed(RF_INSTANCE* g, long row, int column, const void* argument)
{
    return Kind::framed(g, row, column, argument);
}

/* The steps after a store of the direct road where the grid has them: the state table's count
 * of the row's change, and rfAfterSetItem's display step, whose tests the road made so that a
 * grid nothing shows skips the call. */
__attribute__((noinline)) long afterDirectSet(RF_INSTANCE* g, int32_t index, int column)
{
    RF_DEFINITION* def = g->definition;
    if (g->state_table)
        rfStateTableCountStore(g, rfRowHeader(def->buffers[RF_PRIMARY].rows[index]));
    if (!(g->style_flags & RF_WSF_WINDOWLESS) &&
        (def->columns[column].object || def->columns[column].objects || def->current_row == index))
        rfAfterSetItem(g, index, column);
    return RF_OK;
}

template <class Kind>
long setElsewhere(RF_INSTANCE* g, long row, int column, const void* argument);
template <class Kind>
long setProbed(RF_INSTANCE* g, long row, int column, const void* argument);

/* The direct road (see above) of a grid found live, with every step a set may have after the
 * store. */
template <class Kind>
__attribute__((always_inline)) inline long setRoad(RF_INSTANCE* g, long row, int column, const void* argument)
{
    RF_DEFINITION* const def = g->definition;
    const uint32_t state = g->state_flags;
    if (!argument || !def || (state & RF_STATE_QUERY_MODE) || (g->view_flags2 & RF_VIEW2_NESTED_CHILD))
        return setFramed<Kind>(g, row, column, argument);
    /* the road's word bounds the column and says all the definition has to say (RF_DEFINITION.roads) */
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(row) - 1u); /* rows 1 .. count */
    if (static_cast<uint32_t>(column) > RF_SPOT_COLUMNS || !((def->roads[Kind::road] >> column) & 1) ||
        static_cast<uint32_t>(index) >= static_cast<uint32_t>(def->buffers[RF_PRIMARY].count))
        return setElsewhere<Kind>(g, row, column, argument);
    const uint32_t word = def->road_words[column];
    void* const place = overwritePlace(def, static_cast<uint32_t>(index), column, word);
    if (!place) {
        prefetchElsewhere(def, static_cast<uint32_t>(index));
        return setElsewhere<Kind>(g, row, column, argument);
    }
    const RF_COLUMN& col = def->columns[column]; /* read by the kinds that need it */
    Kind::write(place, argument, col.coltype, col);
    /* written only when it changes: a store at every set would make the next set's test of the
     * state wait for it */
    if (!(state & RF_STATE_AGGR_DIRTY))
        g->state_flags = state | RF_STATE_AGGR_DIRTY;
    /* the grid's state allows the quiet case of the next sets (quiet_set.h) but where a state
     * table counts them */
    const uint8_t quiet = g->state_table                         ? RF_QUIET_NONE
                          : (g->style_flags & RF_WSF_WINDOWLESS) ? RF_QUIET_WINDOWLESS
                                                                 : RF_QUIET_UNSHOWN;
    if (quiet == RF_QUIET_NONE) {
        rfQuietSetsOff(g);
    } else {
        /* the quiet case finds the rows' hot records in the buffer's block of them, made before the
         * case opens on it (a block made anew closes the case reading the old one) */
        RF_BUFFER& primary = def->buffers[RF_PRIMARY];
        if (primary.hot.count() <= index)
            rfHotRowsMake(g, primary);
        if (g->quiet_definition != def || def->quiet_kind != quiet || g->quiet_hot != primary.hot.block)
            rfQuietSetsOn(g, quiet);
    }
    if (g->state_table ||
        (!(g->style_flags & RF_WSF_WINDOWLESS) && ((word & RF_ROAD_SHOWN) || def->current_row == index)))
        return afterDirectSet(g, index, column);
    return RF_OK;
}

/* The whole direct road, out of line. */
template <class Kind>
__attribute__((noinline)) long setChecked(RF_INSTANCE* g, long row, int column, const void* argument)
{
    return setRoad<Kind>(g, row, column, argument);
}

/* The direct road as the setters of a decimal and of the date kinds enter it (the others test
 * the same quiet case inline, quiet_set.h): the grid's record tested, then the road's quiet case,
 * where the store is all a set has to do (the aggregates marked dirty already, no state table,
 * nothing shows the item: in a grid with a window a column without a display object, off the
 * current row); every other case leaves for the whole road. */
template <class Kind>
__attribute__((always_inline)) inline long setDirect(RF_INSTANCE* g, long row, int column, const void* argument)
{
    if (!rfIsInstanceRecorded(g))
        return setProbed<Kind>(g, row, column, argument);
    RF_DEFINITION* const def = g->definition;
    if ((g->state_flags & (RF_STATE_QUERY_MODE | RF_STATE_AGGR_DIRTY)) != RF_STATE_AGGR_DIRTY ||
        (g->view_flags2 & RF_VIEW2_NESTED_CHILD) || g->state_table || !argument || !def)
        return setChecked<Kind>(g, row, column, argument);
    const uint32_t index = static_cast<uint32_t>(row) - 1u; /* rows 1 .. count */
    if (static_cast<uint32_t>(column) > RF_SPOT_COLUMNS)
        return setElsewhere<Kind>(g, row, column, argument);
    /* the column's road open; in a grid with a window only for a column no display object shows,
     * outside the current row */
    const uint32_t word = def->road_words[column];
    bool shown = false;
    if (!(g->style_flags & RF_WSF_WINDOWLESS)) {
        if (def->current_row == static_cast<int32_t>(index))
            return setChecked<Kind>(g, row, column, argument);
        shown = word & RF_ROAD_SHOWN;
    }
    if (shown || !((def->roads[Kind::road] >> column) & 1) ||
        index >= static_cast<uint32_t>(def->buffers[RF_PRIMARY].count))
        return setElsewhere<Kind>(g, row, column, argument);
    void* const place = overwritePlace(def, index, column, word);
    if (!place) {
        prefetchElsewhere(def, index);
        return setElsewhere<Kind>(g, row, column, argument);
    }
    const RF_COLUMN& col = def->columns[column];
    Kind::write(place, argument, col.coltype, col);
    return RF_OK;
}

/* The whole direct road of a setter whose quiet case its inline front (quiet_set.h) tested
 * already: the road of a grid this thread found live last, else the probe first. */
template <class Kind>
__attribute__((always_inline)) inline long setWhole(RF_INSTANCE* g, long row, int column, const void* argument)
{
    if (!rfIsInstanceRecorded(g))
        return setProbed<Kind>(g, row, column, argument);
    return setRoad<Kind>(g, row, column, argument);
}

/* The direct road of a grid this thread did not find last: probed, then the road. */
template <class Kind>
__attribute__((noinline)) long setProbed(RF_INSTANCE* g, long row, int column, const void* argument)
{
    if (!rfIsInstanceProbed(g))
        return RF_E_NO_GRID;
    return setRoad<Kind>(g, row, column, argument);
}

/* The direct road's item without a place, a value outside its place, or a row or column out of
 * range (the grid's tests made): written over where overwriteFixedElsewhere can, else stored by
 * the row store as the setters' frame would store it (a first change keeps the original), or,
 * for a row or column out of range, a type refused or rows shared, through the frame. */
/* The first change of a value in its place of a row not new that keeps no original yet, where
 * overwriteFixedElsewhere finds nothing to write over (the row store keeps the original): told
 * from the row's header and hot record, which the road read just before. */
inline bool keepsFirstOriginal(const RF_DEFINITION* def, int32_t index, int column)
{
    const RF_ROW_HEADER* h = rfRowHeader(def->buffers[RF_PRIMARY].rows[index]);
    const RF_ROW_HOT* hot = h->hot;
    return column <= RF_SPOT_COLUMNS && !h->originals && !(hot->status & RF_ROWF_NEW) &&
           (hot->in_place & RF_ROW_HOT::mark(column)) && !(hot->kept & RF_ROW_HOT::mark(column));
}

template <class Kind>
__attribute__((noinline)) long setElsewhere(RF_INSTANCE* g, long row, int column, const void* argument)
{
    RF_DEFINITION* const def = g->definition;
    /* roads not made since the definition changed: made, and the road taken once more */
    if (!def->roads_made) {
        rfDirectRoadsMake(def);
        if (static_cast<uint32_t>(column) <= RF_SPOT_COLUMNS && ((def->roads[Kind::road] >> column) & 1))
            return setChecked<Kind>(g, row, column, argument);
    }
    /* a grid sharing rows, its owner or a sharer, takes the frame: the owner's rows, and the
     * display step of every grid that shows them */
    if (def->share_owner || def->share_list)
        return setFramed<Kind>(g, row, column, argument);
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(row) - 1u);
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(def->buffers[RF_PRIMARY].count) || column < 1 ||
        column >= def->column_limit || !Kind::accepts(def->columns[column].coltype))
        return setFramed<Kind>(g, row, column, argument);
    const RF_COLUMN& col = def->columns[column];
    alignas(8) unsigned char value[Kind::size];
    Kind::write(value, argument, col.coltype, col);
    /* the frame would find the grid its rows' owner, out of query mode and no nested child (the
     * callers' tests), and store the value so; a value the disk storage could not take leaves
     * the item as it was */
    if (!(!keepsFirstOriginal(def, index, column) && overwriteFixedElsewhere(g, index, column, value, Kind::size)) &&
        !rfRowSetFixedItem(g, index, column, value, Kind::size))
        return RF_E_ROW;
    g->state_flags |= RF_STATE_AGGR_DIRTY;
    if (!(g->style_flags & RF_WSF_WINDOWLESS) && (col.object || col.objects || def->current_row == index))
        rfAfterSetItem(g, index, column);
    return RF_OK;
}

} // namespace

/* ---- the display step after a setter */

void rfInvalidateColumnObjects(RF_INSTANCE* g, int column, int32_t index)
{
    const auto invalidate = rfEvalHooks().invalidate_object;
    if (!invalidate)
        return;
    const RF_COLUMN& col = g->definition->columns[column];
    if (col.object)
        invalidate(g, col.object, index);
    /* the column's other objects (a second column object, a computed field that reads it); the
     * list's nodes are walked, not its cursor, which a caller's walk may hold */
    if (col.objects && col.objects->count > (col.object ? 1 : 0))
        for (const shlist_node* n = col.objects->first; n; n = n->next)
            if (n->data != col.object)
                invalidate(g, static_cast<RF_GOB*>(n->data), index);
}

void rfAfterSetItem(RF_INSTANCE* g, int32_t index, int column)
{
    RF_DEFINITION* def = g->definition;
    if ((g->style_flags & RF_WSF_WINDOWLESS) && !def->share_owner && !def->share_list)
        return;
    RF_COLUMN& col = def->columns[column];
    if (col.object || col.objects) /* a computed field that reads the column, with no display object */
        rfInvalidateColumnObjects(g, column, index);
    if (def->current_row == index) {
        RF_GOB_COLUMN* current = rfColumnPart(rfCurrentColumnObject(g));
        if (current && current->column == column)
            rfReloadEditText(g); /* the in-place editor shows the new value */
    }
    if (def->share_owner || def->share_list)
        rfShareItemChanged(rfDataOwner(g), g, index, column);
}

/* ---- getters */

long rfGetItemDateTimeWorker(RF_INSTANCE* g, long row, int column, PSH_TIME* out, long buffer, long original)
{
    return readItem(g, row, column, buffer, original, [&](RF_INSTANCE* inst, const ItemValue& item) -> long {
        if (item.computed) {
            const RF_EXPR_NODE* e = computedExpression(inst, column);
            if (!e)
                return RF_E_COLUMN;
            long type = computedType(inst, column);
            if (!isTime(static_cast<int>(type)))
                return RF_E_TYPE;
            RF_EVAL_CONTEXT c = rfEvalContext(inst, item.index);
            PSH_TIME t = rfExprEvalDateTime(e, &c);
            if (!rfHasDate(t) && !rfHasTime(t))
                return RF_E_NULL;
            *out = t;
            return RF_OK;
        }
        if (!isTime(item.type))
            return RF_E_TYPE;
        if (!item.value)
            return RF_E_NULL;
        *out = *static_cast<const PSH_TIME*>(item.value);
        return RF_OK;
    });
}

long rfGetItemDoubleWorker(RF_INSTANCE* g, long row, int column, double* out, long buffer, long original)
{
    /* captured by value: the road straight from the slot then makes no record of the step */
    return readItem(g, row, column, buffer, original, [=](RF_INSTANCE* inst, const ItemValue& item)
                                                          __attribute__((always_inline)) -> long {
        if (item.computed)
            return computedDouble(inst, column, item.index, out);
        /* the long first: the type a script reads most */
        if (item.type == RF_COLTYPE_LONG) {
            if (!item.value)
                return RF_E_NULL;
            *out = *static_cast<const int32_t*>(item.value);
            return RF_OK;
        }
        if (!isNumeric(item.type))
            return RF_E_TYPE;
        if (!item.value)
            return RF_E_NULL;
        switch (item.type) {
        case RF_COLTYPE_NUMBER: *out = *static_cast<const double*>(item.value); break;
        case RF_COLTYPE_DECIMAL: ConvDecToDouble(out, static_cast<const PSH_DEC*>(item.value)); break;
        case RF_COLTYPE_REAL: *out = *static_cast<const float*>(item.value); break;
        case RF_COLTYPE_LONG: *out = *static_cast<const int32_t*>(item.value); break;
        default: *out = *static_cast<const uint32_t*>(item.value); break;
        }
        return RF_OK;
    });
}

long rfGetItemDecimalWorker(RF_INSTANCE* g, long row, int column, PSH_DEC* out, long buffer, long original)
{
    return readItem(g, row, column, buffer, original, [&](RF_INSTANCE* inst, const ItemValue& item) -> long {
        if (item.computed) {
            double d = 0;
            long r = computedDouble(inst, column, item.index, &d);
            if (r == RF_OK)
                ConvDoubleToDecimal(out, &d);
            return r;
        }
        if (!isNumeric(item.type))
            return RF_E_TYPE;
        if (!item.value)
            return RF_E_NULL;
        switch (item.type) {
        case RF_COLTYPE_NUMBER: ConvDoubleToDecimal(out, static_cast<const double*>(item.value)); break;
        case RF_COLTYPE_DECIMAL: *out = *static_cast<const PSH_DEC*>(item.value); break;
        case RF_COLTYPE_REAL: ConvFloatToDecimal(out, static_cast<const float*>(item.value)); break;
        case RF_COLTYPE_LONG: ConvLongToDecimal(out, *static_cast<const int32_t*>(item.value)); break;
        default: ConvUnsLongToDecimal(out, *static_cast<const uint32_t*>(item.value)); break;
        }
        return RF_OK;
    });
}

long rfGetItemLengthWorker(RF_INSTANCE* g, long row, int column, long buffer, long original)
{
    return readItem(g, row, column, buffer, original, [&](RF_INSTANCE* inst, const ItemValue& item) -> long {
        if (item.computed) {
            const RF_EXPR_NODE* e = computedExpression(inst, column);
            return e ? rfExprWidth(inst->expr_context, e) : RF_E_COLUMN;
        }
        switch (item.type) {
        case RF_COLTYPE_CHAR:
        case RF_COLTYPE_TIMESTAMP:
            return item.value ? static_cast<long>(strlen(static_cast<const char*>(item.value))) : RF_E_NULL;
        case RF_COLTYPE_NUMBER: return 8;
        case RF_COLTYPE_DATETIME:
        case RF_COLTYPE_DATE:
        case RF_COLTYPE_TIME: return 12;
        case RF_COLTYPE_DECIMAL: return 16;
        case RF_COLTYPE_REAL:
        case RF_COLTYPE_LONG:
        case RF_COLTYPE_ULONG: return 4;
        default: return RF_E_COLUMN;
        }
    });
}

namespace {

/* The text of an item for rfGetItemTextAllocWorker. */
long itemText(RF_INSTANCE* inst, const ItemValue& item, int column, char** text, long length, long* out_length,
              qwstg_context* stg, qwstg_subpool* pool)
{
    char* made = nullptr;
    const char* source = nullptr;
    if (item.computed) {
        if (!computedField(inst, column))
            return RF_E_COLUMN;
        made = computedText(inst, column, item.index);
        if (!made)
            return RF_E_NULL;
        source = made;
    } else if (item.type == RF_COLTYPE_CHAR || item.type == RF_COLTYPE_TIMESTAMP) {
        source = static_cast<const char*>(item.value);
    } else if (isNumeric(item.type) || isTime(item.type)) {
        if (item.value)
            source = made = rfValueToDisplayText(inst, item.value, item.type, nullptr);
    } else {
        return RF_E_TYPE;
    }
    if (!source) {
        if (text && length == 0 && stg)
            *text = nullptr;
        else if (text && *text && length > 0)
            (*text)[0] = 0;
        return RF_E_NULL;
    }
    size_t n = strlen(source);
    if (out_length)
        *out_length = static_cast<long>(item.computed ? n : n + 1);
    if (length == 0 && stg && text) {
        *text = static_cast<char*>(qwstg_alc(stg, n + 1, pool));
        if (*text)
            memcpy(*text, source, n + 1);
    } else if (text) {
        copyText(*text, source, n, length);
        if (item.computed && length > 0)
            (*text)[length - 1] = 0;
    }
    qwstg_fee(inst->stg, made);
    return RF_OK;
}

} // namespace

long rfGetItemTextAllocWorker(RF_INSTANCE* g, long row, int column, char** text, long length, long buffer, long original,
                              long* out_length, qwstg_context* stg, qwstg_subpool* pool)
{
    if (length < 0 || (length && !text))
        return RF_E_NO_GRID;
    return readItem(g, row, column, buffer, original, [&](RF_INSTANCE* inst, const ItemValue& item) -> long {
        return itemText(inst, item, column, text, length, out_length, stg, pool);
    });
}

long rfGetItemTextWorker(RF_INSTANCE* g, long row, int column, char* out, long length, long buffer, long original)
{
    if (length < 0)
        return RF_E_NO_GRID;
    return rfGetItemTextAllocWorker(g, row, column, &out, length, buffer, original, nullptr, nullptr, nullptr);
}

long rfGetItemStatusWorker(RF_INSTANCE* g, long row, int column, long buffer)
{
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance || !scope.instance->definition)
        return RF_E_NO_GRID;
    RF_BUFFER* buf = rfBuffer(scope.instance, static_cast<int>(buffer));
    if (!buf)
        return RF_E_NO_GRID;
    if (row < 1 || row > buf->count)
        return RF_E_ROW;
    RF_DEFINITION* def = rfDataOwner(scope.instance)->definition;
    if (column < 0 || column >= def->column_limit)
        return RF_E_COLUMN;
    RF_ROW* r = buf->rows[row - 1];
    RF_ROW_HEADER* h = rfRowHeader(r);
    bool is_new = h->status() & RF_ROWF_NEW, modified = h->status() & RF_ROWF_MODIFIED;
    if (column == 0)
        return is_new ? (modified ? RF_NEW_MODIFIED : RF_NEW) : (modified ? RF_DATA_MODIFIED : RF_NOT_MODIFIED);
    if (is_new)
        return modified && r->items[column] ? 1 : 0;
    return h->originals && h->originals[column] != RF_NO_ORIGINAL ? 1 : 0;
}

long rfGetItemTypeWorker(RF_INSTANCE* g, int column)
{
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance || !scope.instance->definition)
        return RF_E_NO_GRID;
    if (column >= kFirstComputed)
        return computedType(scope.instance, column);
    RF_DEFINITION* def = scope.instance->definition;
    if (column < 1 || column >= def->column_limit)
        return RF_E_COLUMN;
    return def->columns[column].coltype;
}

long rfGetNextModifiedRowWorker(RF_INSTANCE* g, long start, long buffer)
{
    if (start < 0 || !rfIsInstance(g) || (g->state_flags & RF_STATE_QUERY_MODE))
        return RF_E_NO_GRID;
    RF_GRID_SCOPE scope(g, false);
    RF_BUFFER* buf = scope.instance ? rfBuffer(scope.instance, static_cast<int>(buffer)) : nullptr;
    if (!buf)
        return RF_E_NO_GRID;
    for (int32_t i = start; i < buf->count; ++i)
        if (rfRowHeader(buf->rows[i])->status() & RF_ROWF_MODIFIED)
            return i + 1;
    return 0;
}

/* ---- setters */

RF_SET_IN_REGISTERS long rfSetItemDoubleWhole(RF_INSTANCE* g, long row, int column, const double* value)
{
    return setWhole<DoubleKind>(g, row, column, value);
}
long rfSetItemDecimalWorker(RF_INSTANCE* g, long row, int column, const PSH_DEC* value)
{
    return setDirect<DecimalKind>(g, row, column, value);
}
long rfSetItemRealWhole(RF_INSTANCE* g, long row, int column, const float* value)
{
    return setWhole<RealKind>(g, row, column, value);
}
RF_SET_IN_REGISTERS long rfSetItemLongWhole(RF_INSTANCE* g, long row, int column, const long* value)
{
    return setWhole<LongKind>(g, row, column, value);
}
long rfSetItemULongWhole(RF_INSTANCE* g, long row, int column, const unsigned long* value)
{
    return setWhole<ULongKind>(g, row, column, value);
}
RF_SET_IN_REGISTERS long rfSetItemLongValue(RF_INSTANCE* g, long row, int column, long value)
{
    return setWhole<LongKind>(g, row, column, &value);
}
RF_SET_IN_REGISTERS long rfSetItemULongValue(RF_INSTANCE* g, long row, int column, unsigned long value)
{
    return setWhole<ULongKind>(g, row, column, &value);
}
long rfSetItemDateTimeWorker(RF_INSTANCE* g, long row, int column, const PSH_TIME* value)
{
    return setDirect<DateTimeKind>(g, row, column, value);
}

long rfSetItemStringWorker(RF_INSTANCE* g, long row, int column, const char* text)
{
    return setItem(g, row, column, true, [&](int type, auto alloc, void** value, bool*) {
        if (type != RF_COLTYPE_CHAR && type != RF_COLTYPE_TIMESTAMP)
            return false;
        if (text) {
            size_t n = strlen(text) + 1;
            *value = alloc(n);
            if (*value)
                memcpy(*value, text, n);
        }
        return true;
    });
}

long rfSetItemStatusWorker(RF_INSTANCE* g, long row, int column, long buffer, long status)
{
    RF_GRID_SCOPE scope(g, true);
    RF_INSTANCE* inst = scope.instance;
    if (!inst || !inst->definition)
        return RF_E_NO_GRID;
    RF_BUFFER* buf = rfBuffer(inst, static_cast<int>(buffer));
    if (!buf)
        return RF_E_NO_GRID;
    if (row < 1 || row > buf->count)
        return RF_E_ROW;
    RF_DEFINITION* def = inst->definition;
    if (column < 0 || column >= def->column_limit)
        return RF_E_COLUMN;
    RF_ROW* r = buf->rows[row - 1];
    RF_ROW_HEADER* h = rfRowHeader(r);
    int mode = def->storage_mode;
    long answer = RF_OK;
    bool key = column > 0 && def->update_table && (def->columns[column].flags & RF_COLF_KEY);
    auto freeOriginals = [&] { rfRowOriginalsFree(inst, h); };
    if (column == 0) {
        switch (status) {
        case RF_NOT_MODIFIED:
            h->status() &= static_cast<uint16_t>(~(RF_ROWF_MODIFIED | RF_ROWF_KEY_CHANGED));
            freeOriginals();
            break;
        case RF_DATA_MODIFIED:
            h->status() = static_cast<uint16_t>((h->status() & ~RF_ROWF_NEW) | RF_ROWF_MODIFIED);
            break;
        case RF_NEW:
            h->status() = static_cast<uint16_t>((h->status() | RF_ROWF_NEW) & ~RF_ROWF_KEY_CHANGED);
            break;
        case RF_NEW_MODIFIED:
            h->status() = static_cast<uint16_t>((h->status() | RF_ROWF_NEW | RF_ROWF_MODIFIED) &
                                                ~RF_ROWF_KEY_CHANGED);
            break;
        default: answer = RF_E_NO_GRID; break;
        }
    } else if (status == 0) {
        if (h->originals && h->originals[column] != RF_NO_ORIGINAL) {
            rfItemValueFreeStored(inst, h, column, mode, h->originals[column]);
            h->originals[column] = RF_NO_ORIGINAL;
            rfRowKeptMarksClear(inst, h, column);
            if (key)
                h->status() &= static_cast<uint16_t>(~RF_ROWF_KEY_CHANGED);
            bool any = false;
            for (int c = 1; c < def->column_limit; ++c)
                any = any || h->originals[c] != RF_NO_ORIGINAL;
            if (!any) {
                h->status() &= static_cast<uint16_t>(~RF_ROWF_MODIFIED);
                freeOriginals();
            }
        }
    } else if (status == 1) {
        if (!h->originals || h->originals[column] == RF_NO_ORIGINAL) {
            if (!h->originals) {
                h->originals = static_cast<RF_ITEM_SLOT*>(
                    qwstg_alc(inst->stg, sizeof(RF_ITEM_SLOT) * static_cast<size_t>(def->column_limit), inst->stg_pool));
                if (!h->originals)
                    return RF_E_NO_GRID;
                memset(h->originals, 0xFF, sizeof(RF_ITEM_SLOT) * static_cast<size_t>(def->column_limit));
            }
            /* the current item becomes the original (a null keeps a null original); a value the
             * disk storage cannot read or write leaves the item unmarked, with no original: a
             * slot of 0 would read as a null original */
            void* current = rfItemValueFetch(inst, column, mode, r->items[column]);
            void* copy = rfItemValueCopy(inst, column, current);
            rfItemValueRelease(inst, column, mode, current);
            auto slot = reinterpret_cast<RF_ITEM_SLOT>(copy);
            if (copy && onDisk(inst, column, mode)) {
                slot = rfDiskValueWrite(inst, copy, column);
                qwstg_fee(inst->stg, copy);
            }
            if (r->items[column] && !slot)
                return RF_E_ROW;
            h->originals[column] = slot;
            h->status() |= RF_ROWF_MODIFIED;
            if (key)
                h->status() |= RF_ROWF_KEY_CHANGED;
        }
    } else {
        answer = RF_E_NO_GRID;
    }
    if (rfIsNestedChild(inst))
        rfNestSyncChild(inst);
    return answer;
}

/* ---- item texts of the script's string getters */

namespace {

/* Hands a text out in the caller's buffer (cut to length - 1 and terminated) or, with length 0
 * and a storage, in a new block there; its length goes to *out_length. */
long handOut(const char* source, char** text, long length, long* out_length, qwstg_context* stg, qwstg_subpool* pool,
             long size)
{
    size_t n = strlen(source);
    if (length == 0 && stg) {
        length = size;
        *text = static_cast<char*>(qwstg_alc(stg, static_cast<size_t>(length), pool));
        if (!*text)
            return RF_E_NO_GRID;
    }
    if (length > 0 && *text) {
        size_t keep = n < static_cast<size_t>(length - 1) ? n : static_cast<size_t>(length - 1);
        memcpy(*text, source, keep);
        (*text)[keep] = 0;
    }
    if (out_length)
        *out_length = static_cast<long>(n);
    return RF_OK;
}

} // namespace

long rfComputedItemText(RF_INSTANCE* g, long row, int id, char** text, long length, long buffer, long,
                        long* out_length, qwstg_context* stg, qwstg_subpool* pool)
{
    if (length && !text)
        return RF_E_NO_GRID;
    RF_GRID_SCOPE scope(g, false);
    RF_INSTANCE* inst = scope.instance;
    RF_BUFFER* buf = inst ? rfBuffer(inst, static_cast<int>(buffer)) : nullptr;
    if (!buf)
        return RF_E_NO_GRID;
    if (row < 1 || row > buf->count)
        return RF_E_ROW;
    const RF_EXPR_NODE* e = computedExpression(inst, id);
    if (!e)
        return RF_E_COLUMN;
    RF_EXPR_STRING* value = nullptr;
    if (e->code == RF_ROOT_STRING) {
        /* only string expressions are rendered; other roots give an empty text */
        int32_t saved = inst->eval_row;
        inst->eval_row = row - 1;
        RF_EVAL_CONTEXT c = rfEvalContext(inst, row - 1);
        value = rfExprEvalValue(e, &c);
        inst->eval_row = saved;
    }
    const char* source = value ? value->text : "";
    long answer = handOut(source, text, length, out_length, stg, pool, static_cast<long>(strlen(source)) + 1);
    rfStringRelease(inst, value);
    return answer;
}

long rfFormattedItemText(RF_INSTANCE* g, long row, int column, char** text, long length, long buffer, long original,
                         long* out_length, qwstg_context* stg, qwstg_subpool* pool)
{
    if (length && !text)
        return RF_E_NO_GRID;
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance)
        return RF_E_NO_GRID;
    RF_INSTANCE* inst = scope.instance;
    if (column >= kFirstComputed)
        return RF_E_COLUMN;
    Item item(inst, row, column, buffer, original);
    if (item.code)
        return item.code;
    if (item.type != RF_COLTYPE_CHAR && item.type != RF_COLTYPE_TIMESTAMP)
        return RF_E_TYPE;
    if (!item.value) {
        if (text && length == 0)
            *text = nullptr;
        return RF_E_NULL;
    }
    const char* value = static_cast<const char*>(item.value);
    RF_GOB* object = inst->definition->columns[column].object;
    const char* mask = rfObjectFormatMask(inst, object, 1);
    if (!mask)
        return handOut(value, text, length, out_length, stg, pool, static_cast<long>(strlen(value)) + 1);
    long size = static_cast<long>(strlen(value) + strlen(mask)) + 10;
    auto* rendered = static_cast<char*>(qwstg_alc(inst->stg, static_cast<size_t>(size), inst->stg_pool));
    if (!rendered)
        return RF_E_NO_GRID;
    rendered[0] = 0;
    shformatString(rendered, static_cast<int>(size), mask, value, 0);
    long answer = handOut(rendered, text, length, out_length, stg, pool, static_cast<long>(strlen(rendered)) + 1);
    qwstg_fee(inst->stg, rendered);
    return answer;
}
