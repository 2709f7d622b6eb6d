// Constant pools: declaration (adding items, strings stored once), lookup by index or offset,
// and the stored form with its checks on read.
// Relies on the session's entry I/O, the group record and the foundation's storage contexts.
#include "objects/constants/conpool.h"
#include "objects/types/arraydef_layout.h"

#include <string.h>

namespace {

// ---- the mapping types, written once ----

constexpr OB_SWAP_FIELD kU16[] = {{0, 2}};
constexpr OB_SWAP_FIELD kU32[] = {{0, 4}};
constexpr OB_SWAP_FIELD kU64[] = {{0, 8}};
constexpr OB_SWAP_FIELD kDecimal[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}};
constexpr OB_SWAP_FIELD kTime[] = {{0, 4}, {4, 2}};
constexpr OB_SWAP_FIELD kFuncArg[] = {{0, 4}, {4, 4}, {8, 2}, {10, 2}};
constexpr OB_SWAP_FIELD kDbStatement[] = {{0, 2},  {4, 4},  {8, 4},  {12, 4}, {16, 4}, {20, 4},
                                          {24, 4}, {28, 4}, {32, 4}, {36, 2}, {40, 2}, {44, 2},
                                          {48, 4}};
constexpr OB_SWAP_FIELD kPcodeHeader[] = {{0, 2}, {2, 2}, {4, 2}};
constexpr OB_SWAP_FIELD kU32U16U16[] = {{0, 4}, {4, 2}, {6, 2}};
constexpr OB_SWAP_FIELD kU16U16U32[] = {{0, 2}, {2, 2}, {4, 4}};
constexpr OB_SWAP_FIELD kTwoU16[] = {{0, 2}, {2, 2}};
constexpr OB_SWAP_FIELD kU32U16[] = {{0, 4}, {4, 2}};
constexpr OB_SWAP_FIELD kU16U32[] = {{0, 2}, {4, 4}};

// How the items of a type are measured and swapped: fixed layouts, or one of the three
// variable ones.
enum Shape { kNone, kFixed, kText, kArrayDef, kStoredValue, kArrayData };

struct MapType {
    OB_MAP_TYPE_INFO info;
    Shape shape;
    const OB_SWAP_FIELD* fields;
    unsigned long field_count;
};

template <size_t N>
constexpr MapType fixed(const char* name, unsigned long size, const OB_SWAP_FIELD (&f)[N])
{
    return {{name, size}, kFixed, f, N};
}
constexpr MapType shaped(const char* name, unsigned long size, Shape shape)
{
    return {{name, size}, shape, nullptr, 0};
}

constexpr MapType kMapTypes[OB_MAP_TYPE_COUNT] = {
    shaped("string", 0, kText),
    fixed("short", 2, kU16),
    fixed("long", 4, kU32),
    fixed("float", 4, kU32),
    fixed("double", 8, kU64),
    fixed("decimal", 16, kDecimal),
    fixed("time", 12, kTime),
    fixed("function argument", 12, kFuncArg),
    shaped("array definition", 0, kArrayDef),
    fixed("DB statement", 56, kDbStatement),
    fixed("DB out variable", 2, kU16),
    fixed("pcode", 6, kPcodeHeader),
    fixed("field named id", 8, kU32U16U16),
    fixed("routine named id", 8, kU16U16U32),
    fixed("OBINFO", 4, kTwoU16),
    shaped("OBDATA", 8, kStoredValue),
    fixed("function template argument", 8, kU32U16),
    fixed("function template", 16, kFuncArg),
    fixed("class named id", 8, kU32U16),
    shaped("array data", 0, kArrayData),
    fixed("DB variables", 4, kU32),
    fixed("indirect DB statement", 8, kU16U32),
    fixed("", 2, kU16),
    fixed("longlong", 8, kU64),
};

constexpr OB_SWAP_FIELD kHeaderFields[] = {{0, 4}, {4, 4}};
constexpr OB_RECORD_LAYOUT kHeaderLayout = {"constant pool header", 8, kHeaderFields, 2};
constexpr OB_SWAP_FIELD kOldHeaderFields[] = {{0, 4}};
constexpr OB_RECORD_LAYOUT kOldHeaderLayout = {"constant pool header (old)", 4, kOldHeaderFields, 1};
constexpr OB_SWAP_FIELD kMapFields[] = {{0, 4}, {4, 2}, {6, 2}};
constexpr OB_RECORD_LAYOUT kMapLayout = {"constant pool mapping record", 8, kMapFields, 3};
static_assert(offsetof(OB_CONPOOL_MAP, offset) == 0 && offsetof(OB_CONPOOL_MAP, type) == 4 &&
                  offsetof(OB_CONPOOL_MAP, count) == 6,
              "mapping record as its layout says");

// Stored header of the pool: {data size, mapping size}.
struct PoolHeader {
    unsigned long data_size;
    unsigned long map_size;
};
static_assert(sizeof(PoolHeader) == kHeaderLayout.size, "pool header");

// ---- items of variable size ----

constexpr unsigned long kArrayDefHead = qw::types::kArraydefHeaderBytes;
constexpr unsigned long kArrayDataHead = 32; // words, value count at 8, pair count at 14
constexpr unsigned long kStoredValueSize = 8;
constexpr unsigned kStorageStyleShift = 10;
constexpr unsigned kStorageStyleMask = 7;

unsigned short read_u16(const unsigned char* p)
{
    unsigned short v;
    memcpy(&v, p, 2);
    return v;
}
unsigned long read_u32(const unsigned char* p)
{
    unsigned long v;
    memcpy(&v, p, 4);
    return v;
}

// 0 when the sizes cannot be represented.
unsigned long array_data_size(const unsigned char* item)
{
    unsigned long long values = read_u32(item + 8);
    unsigned long long pairs = read_u16(item + 14);
    unsigned long long size = kArrayDataHead + 8 * pairs + kStoredValueSize * values;
    return size > 0x7FFFFFFFull ? 0 : static_cast<unsigned long>(size);
}

// A stored value: the flags decide whether its data word is swapped whole, by its low half,
// or not at all. Reading swaps the flags before looking at them, writing after.
void flip_stored_value(unsigned char* v, int to_stored)
{
    if (!to_stored)
        shFlipShort(v + 4);
    unsigned style = (read_u16(v + 4) >> kStorageStyleShift) & kStorageStyleMask;
    if (style == 2 || style == 4 || style == 7)
        shFlipLong(v);
    else if (style == 1 || style == 5)
        shFlipShort(v);
    if (to_stored)
        shFlipShort(v + 4);
    shFlipShort(v + 6);
}

// Size of the item in native order, 0 when it does not fit in `room`.
unsigned long measure(const MapType& t, const unsigned char* item, unsigned long room)
{
    switch (t.shape) {
    case kText: {
        const void* end = memchr(item, 0, room);
        return end ? static_cast<unsigned long>(static_cast<const unsigned char*>(end) - item) + 1 : 0;
    }
    case kArrayDef: {
        if (room < kArrayDefHead)
            return 0;
        unsigned long size = qw::types::arraydef_size(item);
        return size <= room ? size : 0;
    }
    case kArrayData: {
        if (room < kArrayDataHead)
            return 0;
        unsigned long size = array_data_size(item);
        return size && size <= room ? size : 0;
    }
    default:
        return t.info.item_size <= room ? t.info.item_size : 0;
    }
}

// Swaps one item and answers its size; 0 when it does not fit (nothing beyond `room` is
// touched). Words that decide the layout are read in native order.
unsigned long flip_item(const MapType& t, unsigned char* item, unsigned long room, int to_stored)
{
    switch (t.shape) {
    case kText:
        return measure(t, item, room);
    case kFixed: {
        unsigned long size = measure(t, item, room);
        if (!size)
            return 0;
        OB_RECORD_LAYOUT layout = {t.info.name, size, t.fields, t.field_count};
        ob_flip_record(item, layout);
        return size;
    }
    case kStoredValue:
        if (room < kStoredValueSize)
            return 0;
        flip_stored_value(item, to_stored);
        return kStoredValueSize;
    case kArrayDef: {
        if (room < kArrayDefHead)
            return 0;
        if (!to_stored)
            shFlipShort(item);
        unsigned long size = qw::types::arraydef_size(item);
        if (size > room) {
            if (!to_stored)
                shFlipShort(item);
            return 0;
        }
        if (to_stored)
            shFlipShort(item);
        shFlipShort(item + 2);
        for (unsigned long off = kArrayDefHead; off < size; off += 4)
            shFlipLong(item + off);
        return size;
    }
    case kArrayData: {
        if (room < kArrayDataHead)
            return 0;
        constexpr OB_SWAP_FIELD head[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 4}, {12, 2}, {14, 2}};
        OB_RECORD_LAYOUT layout = {"array data", kArrayDataHead, head, 7};
        unsigned long size = 0;
        if (!to_stored) {
            ob_flip_record(item, layout);
            size = array_data_size(item);
            if (!size || size > room) {
                ob_flip_record(item, layout);
                return 0;
            }
        } else {
            size = array_data_size(item);
            if (!size || size > room)
                return 0;
        }
        unsigned long pairs_end = kArrayDataHead + 8 * read_u16(item + 14);
        unsigned long values = read_u32(item + 8);
        for (unsigned long off = kArrayDataHead; off < pairs_end; off += 4)
            shFlipLong(item + off);
        for (unsigned long i = 0; i < values; ++i)
            flip_stored_value(item + pairs_end + i * kStoredValueSize, to_stored);
        if (to_stored)
            ob_flip_record(item, layout);
        return size;
    }
    case kNone:
        break;
    }
    return 0;
}

// Walks the items of every mapping record: checks that each lies inside the data area and,
// when `flip` is set, swaps it. False when an item is out of bounds or a type is unknown (a
// damaged pool); otherwise *map_end is where the last record's items end.
bool walk_items(OB_CONPOOL* pool, bool flip, int to_stored, unsigned long* map_end)
{
    unsigned long end = 0;
    for (unsigned long m = 0; m < pool->map_count; ++m) {
        const OB_CONPOOL_MAP& map = pool->maps[m];
        if (map.type >= OB_MAP_TYPE_COUNT || map.offset > pool->size)
            return false;
        const MapType& t = kMapTypes[map.type];
        unsigned long off = map.offset;
        for (unsigned long i = 0; i < map.count; ++i) {
            unsigned long room = pool->size - off;
            unsigned long size = flip ? flip_item(t, pool->data + off, room, to_stored)
                                      : measure(t, pool->data + off, room);
            if (!size)
                return false;
            off += size;
        }
        end = off;
    }
    *map_end = end;
    return true;
}

// ---- declaration ----

bool reserve_data(obthis* s, OB_CONPOOL* pool, unsigned long needed)
{
    if (needed <= pool->capacity)
        return true;
    unsigned long capacity = pool->capacity * 2;
    if (capacity < needed)
        capacity = needed;
    if (capacity > OB_CONPOOL_MAX_DATA)
        capacity = OB_CONPOOL_MAX_DATA;
    if (capacity < needed)
        return false;
    void* grown = qwstg_realc(s->storage, pool->data, capacity, pool->pool);
    if (!grown)
        return false;
    pool->data = static_cast<unsigned char*>(grown);
    pool->capacity = capacity;
    return true;
}

bool reserve_map(obthis* s, OB_CONPOOL* pool)
{
    if (pool->map_count < pool->map_capacity)
        return true;
    unsigned long capacity = pool->map_capacity + pool->step;
    void* grown = qwstg_realc(s->storage, pool->maps, capacity * sizeof(OB_CONPOOL_MAP), pool->pool);
    if (!grown)
        return false;
    pool->maps = static_cast<OB_CONPOOL_MAP*>(grown);
    pool->map_capacity = capacity;
    return true;
}

// The offset of a stored text equal to the given bytes, or OB_CONPOOL_REFUSED. The seed is
// left out, so that offset 0 keeps meaning "none".
unsigned long find_text(const OB_CONPOOL* pool, const unsigned char* text, unsigned long length)
{
    for (unsigned long m = 0; m < pool->map_count; ++m) {
        const OB_CONPOOL_MAP& map = pool->maps[m];
        if (map.type != OB_MAP_STRING)
            continue;
        unsigned long off = map.offset;
        for (unsigned long i = 0; i < map.count && off < pool->size; ++i) {
            const unsigned char* item = pool->data + off;
            const void* end = memchr(item, 0, pool->size - off);
            if (!end)
                break;
            unsigned long size = static_cast<unsigned long>(static_cast<const unsigned char*>(end) - item) + 1;
            if (off != 0 && size == length && memcmp(item, text, length) == 0)
                return off;
            off += size;
        }
    }
    return OB_CONPOOL_REFUSED;
}

unsigned long append(obthis* s, OB_CONPOOL* pool, const void* data, unsigned long kind,
                     unsigned long count, unsigned long length)
{
    // A pool read from a file may already be past the limit: it takes no more items.
    if (pool->size > OB_CONPOOL_MAX_DATA || length > OB_CONPOOL_MAX_DATA - pool->size)
        return OB_CONPOOL_REFUSED;
    if (!reserve_data(s, pool, pool->size + length))
        return OB_CONPOOL_REFUSED;
    unsigned long offset = pool->size;
    OB_CONPOOL_MAP* last = pool->map_count ? &pool->maps[pool->map_count - 1] : nullptr;
    bool extend = last && last->type == kind && pool->map_end == offset &&
                  last->count + count <= 0xFFFFu;
    if (!extend) {
        if (!reserve_map(s, pool))
            return OB_CONPOOL_REFUSED;
        pool->maps[pool->map_count++] = OB_CONPOOL_MAP{offset, static_cast<unsigned short>(kind), 0};
        last = &pool->maps[pool->map_count - 1];
    }
    memcpy(pool->data + offset, data, length);
    last->count = static_cast<unsigned short>(last->count + count);
    pool->size += length;
    pool->map_end = pool->size;
    return offset;
}

void free_pool(obthis* s, OB_CONPOOL* pool)
{
    qwstg_fee(s->storage, pool->data);
    qwstg_fee(s->storage, pool->maps);
    qwstg_fee(s->storage, pool);
}

OB_CONPOOL* new_pool(obthis* s, unsigned long step, unsigned long data_capacity,
                     unsigned long map_capacity, qwstg_subpool* sub)
{
    auto* pool = static_cast<OB_CONPOOL*>(qwstg_alc(s->storage, sizeof(OB_CONPOOL), sub));
    if (!pool)
        return nullptr;
    memset(pool, 0, sizeof *pool);
    pool->pool = sub;
    pool->step = step ? step : 1;
    pool->data = static_cast<unsigned char*>(qwstg_alc(s->storage, data_capacity ? data_capacity : 1, sub));
    pool->maps = static_cast<OB_CONPOOL_MAP*>(
        qwstg_alc(s->storage, (map_capacity ? map_capacity : 1) * sizeof(OB_CONPOOL_MAP), sub));
    if (!pool->data || !pool->maps) {
        free_pool(s, pool);
        return nullptr;
    }
    pool->capacity = data_capacity ? data_capacity : 1;
    pool->map_capacity = map_capacity ? map_capacity : 1;
    return pool;
}

OB_CONPOOL* routine_pool(obthis* s) { return s->decl_routine_pool ? s->decl_routine_pool : s->routine_pool; }

void* address(OB_CONPOOL* pool, unsigned long offset)
{
    return pool && offset < pool->size ? pool->data + offset : nullptr;
}

}  // namespace

const OB_MAP_TYPE_INFO& ob_map_type_info(unsigned type)
{
    static constexpr OB_MAP_TYPE_INFO unknown = {"", 0};
    return type < OB_MAP_TYPE_COUNT ? kMapTypes[type].info : unknown;
}

unsigned long ob_conpool_item_size(unsigned type, const unsigned char* item, unsigned long room)
{
    return type < OB_MAP_TYPE_COUNT && item ? measure(kMapTypes[type], item, room) : 0;
}

void ob_conpool_flip_items(OB_CONPOOL* pool, int to_stored)
{
    unsigned long end = 0;
    if (pool)
        walk_items(pool, true, to_stored, &end);
}

const char* ob_conpool_text(const OB_CONPOOL* pool, unsigned long offset)
{
    unsigned long off = offset & OB_CONST_OFFSET_MASK;
    if (!pool || off >= pool->size || !memchr(pool->data + off, 0, pool->size - off))
        return nullptr;
    return reinterpret_cast<const char*>(pool->data + off);
}

OB_CONPOOL* QWAPI ob_init_conpool(obthis* s, unsigned long size, qwstg_subpool* sub)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_init_conpool");
        // Eight bytes of data per item expected, within the pool's limit.
        unsigned long items = size ? size : 1;
        unsigned long data = items > OB_CONPOOL_MAX_DATA / 8 ? OB_CONPOOL_MAX_DATA : items * 8;
        if (data < OB_CONPOOL_SEED_SIZE)
            data = OB_CONPOOL_SEED_SIZE;
        OB_CONPOOL* pool = new_pool(s, items, data, items < 0x10000 ? items : 0x10000, sub);
        if (!pool)
            return nullptr;
        append(s, pool, OB_CONPOOL_SEED, OB_MAP_STRING, 1, OB_CONPOOL_SEED_SIZE);
        return pool;
    } catch (...) {
        return nullptr;
    }
}

unsigned long QWAPI ob_add_const_data(obthis* s, OB_CONPOOL* pool, const void* data,
                                      unsigned long kind, unsigned long count, unsigned long length)
{
    try {
        if (!s || !pool || !data || kind >= OB_MAP_TYPE_COUNT || length == 0 || count == 0 ||
            count > 0xFFFFu)
            return OB_CONPOOL_REFUSED;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_add_const_data");
        if (kind == OB_MAP_STRING && count == 1) {
            unsigned long found = find_text(pool, static_cast<const unsigned char*>(data), length);
            if (found != OB_CONPOOL_REFUSED)
                return found;
        }
        return append(s, pool, data, kind, count, length);
    } catch (...) {
        return OB_CONPOOL_REFUSED;
    }
}

void QWAPI ob_del_conpool(obthis* s, OB_CONPOOL* pool)
{
    if (!s || !pool)
        return;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_del_conpool");
    free_pool(s, pool);
}

long QWAPI ob_const_write(obthis* s, OB_CONPOOL* pool)
{
    try {
        if (!s || !pool)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_const_write");
        PoolHeader header = {pool->size, pool->map_count * sizeof(OB_CONPOOL_MAP)};
        long status = ob_write_record(s, &header, kHeaderLayout);
        if (status != OB_IO_OK)
            return status;
        // Typed items and mapping records go out in stored order and are put back afterwards.
        bool swap = !shGetFlipDataNative();
        if (swap)
            ob_conpool_flip_items(pool, 1);
        status = ob_write(s, pool->data, static_cast<long>(pool->size));
        if (swap)
            ob_conpool_flip_items(pool, 0);
        if (status != OB_IO_OK)
            return status;
        if (swap)
            for (unsigned long m = 0; m < pool->map_count; ++m)
                ob_flip_record(reinterpret_cast<unsigned char*>(&pool->maps[m]), kMapLayout);
        status = ob_write(s, pool->maps, static_cast<long>(header.map_size));
        if (swap)
            for (unsigned long m = 0; m < pool->map_count; ++m)
                ob_flip_record(reinterpret_cast<unsigned char*>(&pool->maps[m]), kMapLayout);
        return status;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

OB_CONPOOL* QWAPI ob_const_read(obthis* s, unsigned long size, qwstg_subpool* sub, long)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_const_read");
        PoolHeader header;
        if (!ob_take_record(s, &header, kHeaderLayout))
            return nullptr;
        // Sizes come from a file: each must fit in what is left of the entry.
        unsigned long left = ob_read_remaining(s);
        if (header.map_size % sizeof(OB_CONPOOL_MAP) != 0 || header.data_size > left ||
            header.map_size > left - header.data_size || header.data_size > OB_CONST_OFFSET_MASK)
            return nullptr;
        unsigned long map_count = header.map_size / sizeof(OB_CONPOOL_MAP);
        OB_CONPOOL* pool = new_pool(s, size, header.data_size, map_count, sub);
        if (!pool)
            return nullptr;
        bool swap = !shGetFlipDataNative();
        bool ok = ob_take_bytes(s, pool->data, header.data_size) &&
                  ob_take_bytes(s, pool->maps, header.map_size);
        pool->size = header.data_size;
        pool->map_count = map_count;
        if (ok && swap)
            for (unsigned long m = 0; m < map_count; ++m)
                ob_flip_record(reinterpret_cast<unsigned char*>(&pool->maps[m]), kMapLayout);
        // Every pool begins with the seed, so that no constant has offset 0; a stored pool
        // without it (an empty one included) would hand out offset 0 on the next add.
        ok = ok && header.data_size >= OB_CONPOOL_SEED_SIZE &&
             memcmp(pool->data, OB_CONPOOL_SEED, OB_CONPOOL_SEED_SIZE) == 0;
        ok = ok && walk_items(pool, swap, 0, &pool->map_end);
        if (!ok) {
            free_pool(s, pool);
            return nullptr;
        }
        return pool;
    } catch (...) {
        return nullptr;
    }
}

OB_CONPOOL* ob_const_read_texts(obthis* s, unsigned long version, qwstg_subpool* sub)
{
    if (!s)
        return nullptr;
    ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_const_read_texts");
    PoolHeader header = {0, 0};
    bool ok = version <= OB_FORMAT_POOL_NO_MAP_MAX ? ob_take_record(s, &header.data_size, kOldHeaderLayout)
                                                   : ob_take_record(s, &header, kHeaderLayout);
    unsigned long left = ok ? ob_read_remaining(s) : 0;
    if (!ok || header.data_size > left || header.map_size > left - header.data_size)
        return nullptr;
    OB_CONPOOL* pool = new_pool(s, OB_CONPOOL_ITEMS_GROUP, header.data_size, 1, sub);
    if (!pool)
        return nullptr;
    ob_take_bytes(s, pool->data, header.data_size);
    s->read_pos += header.map_size;
    pool->size = header.data_size;
    pool->map_end = pool->size;
    return pool;
}

void* QWAPI ob_get_const(obthis* s, OB_GROUP* group, unsigned long index)
{
    if (!s)
        return nullptr;
    if (index & OB_CONST_GROUP_BIT)
        return address(group ? group->conpool : nullptr, index & OB_CONST_OFFSET_MASK);
    return address(routine_pool(s), index);
}

void* QWAPI ob_get_const_data_ptr(obthis* s, unsigned short group_id, long offset)
{
    if (!s)
        return nullptr;
    if (offset >= 0)
        return address(routine_pool(s), static_cast<unsigned long>(offset));
    OB_GROUP* group = nullptr;
    if (group_id == OB_NO_GROUP || group_id == s->current_group_id)
        group = s->current_group;
    else if (group_id == s->system_group_id)
        group = s->system_group;
    else if (ob_session_hooks().get_group)
        group = ob_session_hooks().get_group(s, group_id);
    return address(group ? group->conpool : nullptr,
                   static_cast<unsigned long>(offset) & OB_CONST_OFFSET_MASK);
}

unsigned long QWAPI ob_set_const(obthis* s, OB_GROUP* group, const void* data, unsigned long kind,
                                 unsigned long count, unsigned long size)
{
    if (!s)
        return OB_CONPOOL_REFUSED;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_set_const");
    if (s->decl_routine_pool)
        return ob_add_const_data(s, s->decl_routine_pool, data, kind, count, size);
    if (!group || !group->conpool)
        return OB_CONPOOL_REFUSED;
    unsigned long offset = ob_add_const_data(s, group->conpool, data, kind, count, size);
    return offset == OB_CONPOOL_REFUSED ? offset : (offset | OB_CONST_GROUP_BIT);
}
