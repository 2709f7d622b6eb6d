// Serializers of the builder's symbol blocks, lookups, routine lists, prototypes and typedef
// tables, and the fluent class layer, written from the stored layouts alone.
#include "tests/support/qwlib/types_model.h"

#include "tests/support/qwlib/assembler.h"
#include "objects/types/arraydef_layout.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qwlib {

// The pool mapping type of a field reference (the field by name and index).
constexpr uint16_t kMapFieldNamedId = 12;
// The pool mapping type of a call record, as code() builds it: vtable id, class, and the pool
// offset of the routine's name.
constexpr uint16_t kMapRoutineNamedId = 13;

// Writes the 20 bytes of one entry: two 16-bit words, three 32-bit words, two 16-bit words.
// SymBlock::serialize counts 20 bytes an entry, so the two must change together. The entry's own
// name is not read here; the caller has already put it into a pool and passes its offset.
Bytes serialize_lookup_entry(const LookupEntry& e, uint32_t name_offset)
{
    Out out;
    out.u16(e.decl);
    out.u16(e.reserved);
    out.u32(e.bounds);
    out.u32(name_offset);
    out.u32(e.data);
    out.u16(e.flags);
    out.u16(e.type);
    return out.bytes;
}

uint16_t array_item_flags(uint16_t type, bool enumeration)
{
    // Bits 14-15 hold the id space of a class id, and simple type codes leave them clear. Type
    // 0x8003 therefore gives 0x0C01, or 0x0402 when the caller says it is an enumeration; the id
    // alone cannot tell the two apart.
    if (type & 0xC000)
        return enumeration ? 0x0402 : 0x0C01;
    switch (type) {
    case 2: case 10: case 19: return 0x1C00;          // long, ulong, objhandle: 32-bit inline
    case 3: return 0x0800;                            // real
    case 5: return 0x0C3E;                            // decimal: held apart, no declared places
    case 4: case 6: case 11: case 12: case 13: case 14: case 20: return 0x0C00;  // held apart
    case 15: case 16: return 0x1000;                  // cursor, dbproc: constants
    default: return 0x0400;                           // int, boolean, any, uint, char: 16-bit inline
    }
}

Bytes array_definition(uint16_t item_flags, const std::vector<std::pair<int32_t, int32_t>>& bounds)
{
    using namespace qw::types;
    // No bounds: one dimension of the unbounded style, whose pair {1, 0} no reader takes.
    const auto dims = static_cast<uint32_t>(bounds.empty() ? 1 : bounds.size());
    // The buffer gets its full size first, since the header and the pairs are then written into it
    // in place.
    Bytes out(arraydef_size_for(dims));
    arraydef_write_header(out.data(), static_cast<uint16_t>(bounds.empty() ? 1 : dims | kArraydefBounded), item_flags);
    if (bounds.empty())
        arraydef_write_pair(out.data(), 1, 1, 0);
    // Pairs are numbered from 1, the vector from 0. For {{1, 10}, {0, 4}} pair 1 is 1..10 and pair
    // 2 is 0..4. The test for empty bounds matters: dims is 1 in that case too, and bounds[0]
    // would not exist.
    for (uint32_t n = 1; n <= dims && !bounds.empty(); ++n)
        arraydef_write_pair(out.data(), n, bounds[n - 1].first, bounds[n - 1].second);
    return out;
}

// The list of definitions may be shorter than the entries, so an index past its end yields a
// shared empty definition and callers need only test empty(). The reference into the list holds
// until arraydefs changes.
const Bytes& SymBlock::arraydef(size_t entry) const
{
    static const Bytes none;
    return entry < arraydefs.size() ? arraydefs[entry] : none;
}

void add_global_object(SymBlock& shared, const std::string& name, uint16_t class_id, uint16_t reference_symbol)
{
    LookupEntry variable;
    variable.name = name;
    // The same null value that local_entry gives a local of a type not stored inline.
    variable.flags = 0x0D01;
    variable.type = class_id;
    shared.entries.push_back(variable);
    LookupEntry reference;
    reference.name = name;
    reference.data = reference_symbol;
    reference.type = 2;  // long
    shared.entries.push_back(reference);
}

// Builds the block in two passes, because the pool is stored ahead of the entries that point into
// it: first the names and array definitions enter the pool, then the header, the pool and the
// entries are written. Names go in first and in entry order; Typedef::serialize relies on that for
// its enumeration items.
Bytes SymBlock::serialize() const
{
    ConPool pool;
    std::vector<uint32_t> names, bounds;
    for (const LookupEntry& e : entries)
        names.push_back(e.name.empty() ? 0 : pool.text(e.name));
    // An entry without a definition keeps the bounds it came with, by default 0x0000FFFF.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Bytes& d = arraydef(i);
        bounds.push_back(d.empty() ? entries[i].bounds : pool.item(kMapArrayDef, d.data(), d.size()));
    }
    Out out;
    out.u16(lookup_step);
    out.u16(pool_size);
    out.u16(hash_size);
    out.raw(pool.serialize());
    // The length counts bytes, not entries: three entries write 60. A 16-bit length has room for
    // 3276 entries.
    out.u16(static_cast<uint32_t>(entries.size() * 20));
    for (size_t i = 0; i < entries.size(); ++i) {
        // The offset goes into a copy, so the model stays unchanged and can be serialized again.
        LookupEntry e = entries[i];
        e.bounds = bounds[i];
        out.raw(serialize_lookup_entry(e, names[i]));
    }
    return out.bytes;
}

// Stores the headers of the whole list together, then the bodies in the same order. With states 1,
// 0, 1 there are three headers but two bodies, the second belonging to the third routine, so a
// reader needs the states to match bodies to routines.
Bytes serialize_routine_list(const std::vector<Routine>& routines)
{
    Out out;
    out.u16(static_cast<uint32_t>(routines.size()));
    for (const Routine& r : routines) {
        out.u16(r.state);
        out.u16(r.proto);
    }
    for (const Routine& r : routines) {
        if (r.state != 1)
            continue;
        out.raw(serialize_pcode(r.code, r.lines, r.stack_depth));
        out.raw(r.locals.serialize());
        out.raw(r.pool.serialize());
    }
    return out.bytes;
}

// The fields add up to 48 bytes: five offsets, seven 16-bit words, two bytes and three 32-bit
// words. The offsets must belong to the pools that Typedef::serialize writes, as nothing here adds
// to a pool.
Bytes serialize_proto(const Proto& p, uint32_t name, uint32_t signature, uint32_t args, uint32_t alias,
                      uint32_t library, uint32_t throws)
{
    Out out;
    out.u32(name);
    out.u32(signature);
    out.u32(args);
    out.u32(alias);
    out.u32(library);
    out.u16(p.vtable_id);
    out.u16(p.module_id);
    out.u16(p.routine_id);
    out.u16(p.sysfunc);
    out.u16(p.ret_type);
    // The low byte is the argument count, taken from the list whatever the flags hold there: an
    // event (0x0100) with two arguments writes 0x0102. One byte limits the count to 255.
    out.u16((p.flags & 0xFF00u) | (p.args.size() & 0xFFu));
    out.u16(p.event_id);
    out.u8(p.flags2);
    out.u8(static_cast<uint8_t>(p.throws.size()));
    out.u32(0);
    out.u32(0);
    out.u32(throws);
    return out.bytes;
}

Bytes serialize_slot(uint16_t flags, uint16_t class_id, uint16_t word1, uint16_t word2)
{
    Out out;
    out.u16(flags);
    out.u16(class_id);
    out.u16(word1);
    out.u16(word2);
    out.u32(0);
    out.u32(0);
    return out.bytes;
}

namespace {

// Sixteen 16-bit words, 32 bytes. The counts here tell a reader how many rows of each kind follow
// in the class body, so they must agree with what Typedef::serialize writes for it.
Bytes class_record(const TypeSlot& s)
{
    const ClassBody& b = s.body;
    uint16_t functions = 0, events = 0, local_events = 0;
    // Each prototype counts as either a function or an event, and a local event counts twice, as
    // event and as local event. Two functions and three events, one of them local, give 2, 3 and
    // 1.
    for (const Proto& p : b.protos) {
        if (p.flags & 0x0100) {
            ++events;
            if (p.flags2 & 0x02)
                ++local_events;
        } else {
            ++functions;
        }
    }
    Out out;
    out.u16(s.super_id);
    out.u16(s.nested);
    out.u16(static_cast<uint32_t>(b.protos.size()));
    out.u16(functions);
    out.u16(events);
    out.u16(local_events);
    out.u16(0);
    out.u16(0xFFFF);
    out.u16(b.vtable_rows);
    out.u16(b.vtable_functions);
    out.u16(b.vtable_events);
    out.u16(static_cast<uint32_t>(b.event_map.size()));
    out.u16(static_cast<uint32_t>(b.patches.size()));
    // One count covers both lists, since accessors are stored right behind the raw rows in the
    // same 16-byte form.
    out.u16(static_cast<uint32_t>(b.indirect.size() + b.accessors.size()));
    out.u16(static_cast<uint32_t>(b.image.size()));
    out.u16(0);
    return out.bytes;
}

}  // namespace

// Writes the counts, two pools, two lookups, slot descriptors, class records and bodies, in that
// order. Records and bodies carry no slot number of their own, so the passes over the slots must
// keep the same order and the same conditions.
Bytes Typedef::serialize() const
{
    // Two pools with separate offsets: `pool` takes names, aliases, libraries, throws lists and
    // the array definitions of arguments; `arg_pool` takes signatures, argument lists and the
    // array definitions of instance images. An offset from one means nothing in the other.
    ConPool pool, arg_pool;
    // The sizes a new group's table is made with: growth 10 and 20, 12 pool bytes a slot.
    SymBlock slot_lookup, enum_lookup;
    slot_lookup.lookup_step = 10;
    slot_lookup.pool_size = 120;
    slot_lookup.hash_size = 17;
    enum_lookup.lookup_step = 20;
    enum_lookup.pool_size = 240;
    enum_lookup.hash_size = 17;
    // Counts the slots that have a descriptor, absent fillers included and indirect references
    // not. Slots class, indirect, class give the indexes 0 and 1 to the two classes, and a total
    // of 2.
    uint32_t descriptors = 0;
    for (const TypeSlot& s : slots) {
        LookupEntry e;
        e.type = 0;
        if (s.kind == kSlotIndirect) {
            // An indirect reference: reference kind 1 in bits 6-7, its data word the symbol.
            e.name = s.name;
            e.flags = kTypeEntry | 0x0040;
            e.data = s.symbol;
        } else {
            // A declared type's entry: kind 5, reference kind 0, its data word the class-entry index.
            e.name = s.present ? s.name : "";
            e.flags = s.present ? kTypeEntry : 0;
            e.data = descriptors++;
        }
        // Absent slots get an entry too, without a name, so that an entry's position stays equal
        // to its slot number.
        slot_lookup.entries.push_back(e);
        for (const EnumItem& item : s.items)
            enum_lookup.entries.push_back({item.name, 0, 0, 0x0000FFFF, item.value, kDeclared, s.class_id});
    }
    // A scratch pool that is not written itself. It repeats the order in which enum_lookup will
    // add the item names, to learn their offsets before that lookup is serialized.
    ConPool enum_names;
    // Bodies first, so that every name is in the pools before the pools are written.
    Out bodies;
    for (const TypeSlot& s : slots) {
        if (!s.present)
            continue;
        if (s.kind == kSlotEnum) {
            // Item names are in the enumeration lookup's pool, added in the same order as its entries.
            for (const EnumItem& item : s.items) {
                bodies.u32(enum_names.text(item.name));
                bodies.u16(item.value);
                bodies.u16(0);
            }
            continue;
        }
        if (s.kind != kSlotClass)
            continue;
        // The pieces of a body follow one another in a fixed order: routines, patches, event map,
        // modules, fields, image, indirect rows, accessors, prototypes. Moving one shifts what a
        // reader finds after it.
        const ClassBody& b = s.body;
        bodies.raw(serialize_routine_list(b.routines));
        for (const auto& patch : b.patches)
            for (uint16_t w : patch)
                bodies.u16(w);
        for (auto [event, vtable] : b.event_map) {
            bodies.u16(event);
            bodies.u16(vtable);
        }
        bodies.raw(b.modules.serialize());
        bodies.raw(b.fields.serialize());
        for (size_t i = 0; i < b.image.size(); ++i) {
            // Works on a copy of the node. An array's offset is split over the first two words,
            // low half first: 0x00012345 becomes 0x2345 and 0x0001.
            std::array<uint16_t, 4> node = b.image[i];
            if (i < b.image_arraydefs.size() && !b.image_arraydefs[i].empty()) {
                const Bytes& d = b.image_arraydefs[i];
                const uint32_t offset = arg_pool.item(kMapArrayDef, d.data(), d.size());
                node[0] = static_cast<uint16_t>(offset & 0xFFFF);
                node[1] = static_cast<uint16_t>(offset >> 16);
            }
            for (uint16_t w : node)
                bodies.u16(w);
        }
        for (const Bytes& row : b.indirect) {
            // Rows are counted, not measured, so one of another size would shift the rest of the
            // table.
            if (row.size() != 16)
                throw std::invalid_argument("an indirect-attribute row is 16 bytes");
            bodies.raw(row);
        }
        // Also 16 bytes a row: name offset, field index, kind, form and a zero word.
        for (const ClassBody::Accessor& a : b.accessors) {
            bodies.u32(pool.text(a.routine));
            bodies.u32(a.field);
            bodies.u16(a.kind);
            bodies.u16(a.form);
            bodies.u32(0);
        }
        for (const Proto& p : b.protos) {
            Out args;
            for (size_t i = 0; i < p.args.size(); ++i) {
                const Arg& a = p.args[i];
                // arg_arrays may be shorter than args; an argument beyond its end, or with an
                // empty definition, is no array and writes offset 0.
                const Bytes* array = i < p.arg_arrays.size() && !p.arg_arrays[i].empty() ? &p.arg_arrays[i] : nullptr;
                args.u32(a.name.empty() ? 0xFFFF : pool.text(a.name));
                args.u32(array ? pool.item(kMapArrayDef, array->data(), array->size()) : 0);
                args.u16(a.type);
                args.u16(a.flags);
            }
            // The marks for "none" differ by field: 0xFFFF for an alias or an argument name, 0 for
            // the library, the argument list and the throws list.
            const uint32_t name = pool.text(p.name);
            const uint32_t signature = arg_pool.text(p.signature);
            const uint32_t arg_offset = p.args.empty() ? 0
                                                       : arg_pool.item(7, args.bytes.data(), args.bytes.size(),
                                                                       static_cast<uint16_t>(p.args.size()));
            const uint32_t alias = p.alias.empty() ? 0xFFFF : pool.text(p.alias);
            const uint32_t library = p.library.empty() ? 0 : pool.text(p.library);
            // The throws list: 16-bit class ids in the typedef pool.
            const uint32_t throws =
                p.throws.empty() ? 0
                                 : pool.item(kMapInt16, p.throws.data(), p.throws.size() * sizeof(uint16_t),
                                             static_cast<uint16_t>(p.throws.size()));
            bodies.raw(serialize_proto(p, name, signature, arg_offset, alias, library, throws));
        }
    }
    // Counts present classes with the same test that later writes the records; fillers,
    // enumerations and indirect references have none.
    uint16_t records = 0;
    for (const TypeSlot& s : slots)
        records = static_cast<uint16_t>(records + (s.present && s.kind == kSlotClass));
    Out out;
    out.u16(descriptors);
    out.u16(records);
    // From here on the pools must not grow: text added later would have an offset but no stored
    // bytes.
    out.raw(pool.serialize());
    out.raw(arg_pool.serialize());
    out.raw(slot_lookup.serialize());
    out.raw(enum_lookup.serialize());
    for (const TypeSlot& s : slots) {
        if (s.kind == kSlotIndirect)
            continue;
        // Bit 0 is presence, bits 1-3 the kind, bit 8 autoinstantiate. A present enumeration gives
        // 3, a present autoinstantiate class 0x101, a filler 0.
        uint16_t flags = static_cast<uint16_t>((s.present ? 1 : 0) | (s.kind << 1) |
                                               (s.autoinstantiate ? 0x100 : 0));
        uint16_t word1 = s.kind == kSlotEnum ? static_cast<uint16_t>(s.items.size()) : s.word1;
        out.raw(serialize_slot(flags, s.class_id, word1, s.word2));
    }
    for (const TypeSlot& s : slots)
        if (s.present && s.kind == kSlotClass)
            out.raw(class_record(s));
    out.raw(bodies.bytes);
    return out.bytes;
}

namespace {

// Makes the slot of a class id and returns it reset to defaults. The low 14 bits are the index:
// 0x8003 on an empty list creates slots 0 to 3 and returns the last. Declaring an id again
// discards what its slot held. The reference holds until the list grows.
TypeSlot& slot_at(std::vector<TypeSlot>& slots, const std::string& name, uint16_t class_id)
{
    const size_t slot = class_id & 0x3FFF;
    while (slots.size() <= slot) {
        TypeSlot filler;
        filler.present = false;
        // A filler takes the id space of the class being declared and its own index, here 0x8000,
        // 0x8001 and so on.
        filler.class_id = static_cast<uint16_t>((class_id & 0xC000) | slots.size());
        slots.push_back(filler);
    }
    TypeSlot& s = slots[slot];
    s = TypeSlot();
    s.name = name;
    s.class_id = class_id;
    return s;
}

}  // namespace

// The builder keeps the slot's index, not its address, so it goes on working when later
// declarations make the list grow. The Typedef itself must outlive it and stay in place.
ClassBuilder Typedef::cls(const std::string& name, uint16_t class_id)
{
    slot_at(slots, name, class_id);
    return ClassBuilder(*this, class_id & 0x3FFF);
}

// The returned reference is good until another slot is declared, which may move the list.
TypeSlot& Typedef::enumeration(const std::string& name, uint16_t class_id, std::vector<EnumItem> items)
{
    TypeSlot& s = slot_at(slots, name, class_id);
    s.kind = kSlotEnum;
    s.items = std::move(items);
    return s;
}

TypeSlot& Typedef::indirect(const std::string& name, uint16_t class_id, uint16_t symbol)
{
    TypeSlot& s = slot_at(slots, name, class_id);
    s.kind = kSlotIndirect;
    s.symbol = symbol;
    return s;
}

ClassBuilder& ClassBuilder::super(uint16_t class_id)
{
    slot().super_id = class_id;
    return *this;
}

ClassBuilder& ClassBuilder::field(const std::string& name, uint16_t type)
{
    LookupEntry e;
    e.name = name;
    e.type = type;
    slot().body.fields.entries.push_back(e);
    return *this;
}

ClassBuilder& ClassBuilder::constant(const std::string& name, uint16_t type, uint16_t flags, uint32_t data)
{
    LookupEntry e;
    e.name = name;
    e.type = type;
    e.decl = kDeclConstantField;
    e.flags = flags;
    e.data = data;
    slot().body.fields.entries.push_back(e);
    return *this;
}

// The index is read before the entry is added, so it is the new field's own: after two fields it
// is 2. Accessors name their routines by text alone, so these may be declared before or after the
// field.
ClassBuilder& ClassBuilder::indirect_field(const std::string& name, uint16_t type, const std::string& get,
                                           const std::string& set)
{
    ClassBody& b = slot().body;
    const uint32_t index = static_cast<uint32_t>(b.fields.entries.size());
    LookupEntry e;
    e.name = name;
    e.type = type;
    e.decl = kDeclIndirectField;
    b.fields.entries.push_back(e);
    if (!get.empty())
        b.accessors.push_back({get, index, 1, 0});
    if (!set.empty())
        b.accessors.push_back({set, index, 2, 0});
    return *this;
}

// Definitions are matched to fields by index, so the list is first padded with empty ones for the
// plain fields before this one. After two plain fields the definition lands at index 2. The
// padding must come before the entry is added, or it would be off by one.
ClassBuilder& ClassBuilder::array_field(const std::string& name, uint16_t type, const Bytes& definition)
{
    LookupEntry e;
    e.name = name;
    e.type = type;
    e.flags = kArrayEntryFlags;
    SymBlock& fields = slot().body.fields;
    fields.arraydefs.resize(fields.entries.size());
    fields.arraydefs.push_back(definition);
    fields.entries.push_back(e);
    return *this;
}

// Adds a prototype together with its vtable row, module entry and routine, linked by index. Those
// indexes are list sizes read before the adding, which is why the prototype itself goes in last.
// The modifiers such as arg(), code() and vtable() then work on the last prototype.
ClassBuilder& ClassBuilder::routine(const std::string& name, uint16_t ret_type, bool is_event, uint16_t event_id)
{
    ClassBody& b = slot().body;
    Proto p;
    p.name = is_event ? "+" + name : name;
    p.ret_type = ret_type;
    p.flags = is_event ? 0x0100 : 0;
    p.event_id = is_event ? event_id : 0;
    p.vtable_id = b.vtable_rows++;
    (is_event ? b.vtable_events : b.vtable_functions)++;
    p.module_id = static_cast<uint16_t>(b.modules.entries.size());
    // Bit 15 marks an event's routine: as the second routine of a class it has id 0x8001, where a
    // function would have 1.
    p.routine_id = static_cast<uint16_t>(b.routines.size() | (is_event ? 0x8000 : 0));
    // The module lookup names the routine's prototype by its index (the class layer finds an
    // event's prototype, and a routine's, through it).
    LookupEntry module;
    module.name = p.name;
    module.data = static_cast<uint32_t>(b.protos.size());
    b.modules.entries.push_back(module);
    Routine r;
    r.proto = static_cast<uint16_t>(b.protos.size());
    b.routines.push_back(std::move(r));
    // An event without a system id still has its vtable row and routine, but no place in the event
    // map.
    if (is_event && event_id != kNoEvent)
        b.event_map.push_back({event_id, p.vtable_id});
    b.protos.push_back(std::move(p));
    return *this;
}

ClassBuilder& ClassBuilder::function(const std::string& name, uint16_t ret_type)
{
    return routine(name, ret_type, false, 0);
}

ClassBuilder& ClassBuilder::event(const std::string& name, uint16_t event_id)
{
    return routine(name, 0, true, event_id);
}

namespace {

// A local variable's lookup entry: the null or zero value of its type.
LookupEntry local_entry(const std::string& name, uint16_t type)
{
    LookupEntry local;
    local.name = name;
    local.type = type;
    const bool narrow = type == 1 || type == 9 || type == 7 || type == 18;  // int, uint, boolean, char
    const bool wide = type == 2 || type == 10;                              // long, ulong
    // Narrow and wide types are stored inline and start at zero; other types start as null. A long
    // (2) gets 0x1D00, a string (6) 0x0D01.
    local.flags = narrow ? 0x0500 : wide ? 0x1D00 : 0x0D01;
    return local;
}

}  // namespace

// Adds to the last prototype and, if it has a routine, to that routine's locals. Call it before
// local(), since arguments must be the first locals. After no_routine() or sysdll() just the
// prototype changes; the last routine then belongs to an earlier member.
ClassBuilder& ClassBuilder::arg(const std::string& name, uint16_t type, uint16_t flags)
{
    ClassBody& b = slot().body;
    if (b.protos.empty())
        throw std::invalid_argument("arg() needs a function or an event first");
    b.protos.back().args.push_back({name, type, flags});
    // A routine takes its arguments as its first locals, in order: each starts as the null or
    // zero value of its type, which the call replaces.
    if (b.protos.back().routine_id != 0xFFFF && !b.routines.empty())
        b.routines.back().locals.entries.push_back(local_entry(name, type));
    return *this;
}

ClassBuilder& ClassBuilder::local(const std::string& name, uint16_t type)
{
    ClassBody& b = slot().body;
    if (b.routines.empty() || b.protos.empty() || b.protos.back().routine_id == 0xFFFF)
        throw std::invalid_argument("local() needs a function or an event with a routine first");
    b.routines.back().locals.entries.push_back(local_entry(name, type));
    return *this;
}

// Records the expected id without assigning it; the prototype keeps the number routine() gave it
// until the vtables are built.
ClassBuilder& ClassBuilder::vtable(uint16_t id)
{
    ClassBody& b = slot().body;
    if (b.protos.empty())
        throw std::invalid_argument("vtable() needs a function or an event first");
    b.protos.back().required_vtable = id;
    return *this;
}

// Drops the routine with its locals and code, but keeps the prototype, its arguments and its
// vtable row.
ClassBuilder& ClassBuilder::no_routine()
{
    ClassBody& b = slot().body;
    if (b.protos.empty() || b.protos.back().routine_id == 0xFFFF)
        throw std::invalid_argument("no_routine() needs a function or an event with a routine first");
    // The routine was the last one added.
    b.routines.pop_back();
    // This mark makes code() and local() refuse and arg() leave the locals alone, so they cannot
    // change the routine of an earlier member.
    b.protos.back().routine_id = 0xFFFF;
    return *this;
}

ClassBuilder& ClassBuilder::signature(const std::string& text)
{
    ClassBody& b = slot().body;
    if (b.protos.empty())
        throw std::invalid_argument("signature() needs a function or an event first");
    b.protos.back().signature = text;
    return *this;
}

ClassBuilder& ClassBuilder::throws(uint16_t class_id)
{
    ClassBody& b = slot().body;
    if (b.protos.empty())
        throw std::invalid_argument("throws() needs a function or an event first");
    b.protos.back().throws.push_back(class_id);
    return *this;
}

ClassBuilder& ClassBuilder::sysdll(const std::string& library, const std::string& alias)
{
    ClassBody& b = slot().body;
    if (b.protos.empty())
        throw std::invalid_argument("sysdll() needs a function or an event first");
    // Tested first because no_routine() throws when the routine is already gone.
    if (b.protos.back().routine_id != 0xFFFF)
        no_routine();
    Proto& p = b.protos.back();
    // Clears the kind in bits 9-11 and keeps the rest: kind 5 is 0x0A00, so an event's flags
    // 0x0100 become 0x0B00.
    p.flags = static_cast<uint16_t>((p.flags & ~0x0E00u) | (kImplSysDll << 9));
    p.library = library;
    p.alias = alias;
    return *this;
}

// Assembles the listing for the last routine. The assembler calls back for its constants, which go
// into the routine's own pool and are returned as offsets. A second call replaces the code, but
// constants of the first stay in the pool.
ClassBuilder& ClassBuilder::code(const std::string& listing)
{
    ClassBody& b = slot().body;
    if (b.routines.empty() || b.protos.empty() || b.protos.back().routine_id == 0xFFFF)
        throw std::invalid_argument("code() needs a function or an event with a routine first");
    Routine& r = b.routines.back();
    Assembled a = assemble(listing, [&](const std::string& kind, const std::string& body) -> uint32_t {
        if (kind == "string")
            return r.pool.text(body);
        if (kind == "hex")
            return r.pool.text(unhex(body));
        if (kind == "double") {
            double d = strtod(body.c_str(), nullptr);
            return r.pool.item(4, &d, sizeof d);
        }
        // Base 0 accepts decimal, 0x hexadecimal and, with a leading zero, octal: "010" is 8.
        if (kind == "longlong") {
            long long v = strtoll(body.c_str(), nullptr, 0);
            return r.pool.item(23, &v, sizeof v);
        }
        if (kind == "field") {
            // The field-reference record: the name's pool offset, the field index, two zero bytes.
            const size_t space = body.find(' ');
            if (space == std::string::npos)
                throw std::invalid_argument("a field constant is field(name index)");
            const uint32_t name = r.pool.text(body.substr(0, space));
            const auto index = static_cast<uint16_t>(strtoul(body.c_str() + space + 1, nullptr, 0));
            // Bytes 0-3 hold the name's offset and 4-5 the index; the initializer leaves 6-7 zero.
            uint8_t record[8] = {};
            memcpy(record, &name, sizeof name);
            memcpy(record + 4, &index, sizeof index);
            return r.pool.item(kMapFieldNamedId, record, sizeof record);
        }
        if (kind == "call") {
            // The call record: the vtable id, the class (0xC000 none), the name's pool offset.
            char name[256] = {};
            unsigned vtable = 0, cls = 0;
            // The vtable id is decimal, the class hexadecimal without need of a prefix: "12 4063
            // create" gives 12, 0x4063 and the name. The width 255 leaves room for the terminator,
            // and the name ends at the first space.
            if (sscanf(body.c_str(), "%u %x %255s", &vtable, &cls, name) != 3)
                throw std::invalid_argument("a call constant is call(vtable-id class-hex name)");
            const uint32_t offset = r.pool.text(name);
            uint8_t record[8] = {};
            const auto id = static_cast<uint16_t>(vtable);
            const auto c = static_cast<uint16_t>(cls);
            memcpy(record, &id, sizeof id);
            memcpy(record + 2, &c, sizeof c);
            memcpy(record + 4, &offset, sizeof offset);
            return r.pool.item(kMapRoutineNamedId, record, sizeof record);
        }
        throw std::invalid_argument("the builder has no " + kind + " constants");
    });
    // Reached once the whole listing is assembled; if that throws, the routine keeps its former
    // code, lines and depth.
    r.code = a.code;
    r.lines = a.lines;
    r.stack_depth = a.stack_depth;
    return *this;
}

}  // namespace qwlib
