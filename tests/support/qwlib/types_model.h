// The builder's model of the tables behind a group's constant pool: symbol blocks and lookup
// tables (20-byte entries), the typedef table (16-byte slot descriptors, 32-byte class records,
// class bodies with their routine lists, vtable patches, event maps, module and field lookups,
// instance images, indirect rows and 48-byte prototypes with 12-byte argument records) and
// enumeration items. Each record kind has its serializer; the class record's counts are derived
// from the body.
//
// A fluent layer for tests:
//     qwlib::Typedef t;
//     auto& app = t.cls("app", 0x8000).super(0x406C);     // class id: id space 2, slot 0
//     app.field("ii_count", 2);                          // simple type code 2, long
//     app.event("open", 1).code("SM_RETURN 0 0");        // event id, then its script
//     group.tail = qwlib::tables(shared_block, t);       // behind the group's pool
#ifndef QW_TESTS_SUPPORT_QWLIB_TYPES_MODEL_H
#define QW_TESTS_SUPPORT_QWLIB_TYPES_MODEL_H

#include "tests/support/qwlib/group_model.h"

#include <array>

namespace qwlib {

constexpr uint16_t kNoClass = 0xC000;
constexpr uint16_t kDeclared = 0x0100;  // value-node flag of a lookup entry in use
constexpr uint16_t kDeclIndirectField = 0x0002;  // declaration word: an indirect field
constexpr uint16_t kTypeEntry = 0x1500;  // a class-slot lookup entry of a declared type
constexpr uint16_t kNoEvent = 0xFFFF;    // an event prototype without a system event id
constexpr uint16_t kNoVtable = 0xFFFF;

// Implementation kinds of prototypes (bits 9-11 of the flags).
enum : uint16_t { kImplScript = 0, kImplDll = 2, kImplSystem = 3, kImplSysDll = 5 };

// Slot kinds (bits 1-3 of the slot flags).
enum : uint16_t { kSlotClass = 0, kSlotEnum = 1, kSlotIndirect = 3, kSlotInherited = 5 };

struct LookupEntry {
    std::string name;
    uint16_t decl = 0;
    uint16_t reserved = 0;
    uint32_t bounds = 0x0000FFFF;  // array-bounds descriptor offset, none
    uint32_t data = 0;
    uint16_t flags = kDeclared;
    uint16_t type = 0;
};

// Flags of an array variable or field (array, held apart, declared) and of an instance image's
// array node (array, storage style 4: its data word is the offset of the definition in the
// typedef table's argument pool).
constexpr uint16_t kArrayEntryFlags = 0x2D00;
// Value-node flags of a constant field: 16-bit inline (int, boolean, uint, char), 32-bit inline
// (long, ulong), or held in the group's constant pool at an offset marked with kConstGroupBit.
constexpr uint16_t kConstInline16 = 0x0500;
constexpr uint16_t kConstInline32 = 0x1D00;
constexpr uint16_t kConstPooled = 0x1100;
constexpr uint32_t kConstGroupBit = 0x80000000u;
constexpr uint16_t kDeclConstantField = 0x0004;  // declaration word: a constant
constexpr uint16_t kArrayImageFlags = 0x3100;
constexpr uint16_t kMapArrayDef = 8;  // the pool mapping type of array definitions
constexpr uint16_t kMapInt16 = 1;     // the pool mapping type of 16-bit integers (throws lists)

// The flags the items of an array of `type` start with: by simple type code, 0x0402 for an
// enumeration (`enumeration`), 0x0C01 (a null object) for any other class.
uint16_t array_item_flags(uint16_t type, bool enumeration = false);
// An array definition in the runtime's layout (objects/types/arraydef_layout.h), bounded (style
// 0x4000) with a {lower, upper} pair per dimension, the items' flags as its varinfo. No bounds: a
// dynamic array of one dimension.
Bytes array_definition(uint16_t item_flags, const std::vector<std::pair<int32_t, int32_t>>& bounds = {});
Bytes serialize_lookup_entry(const LookupEntry& e, uint32_t name_offset);

// A symbol block, and the stored form of every lookup table: a 6-byte header of three u16 (lookup
// growth step, pool size, symbol-hash size), the block's pool (holding the names), a u16 byte
// length (entries x 20), the entries.
struct SymBlock {
    uint16_t lookup_step = 16;
    uint16_t pool_size = 50;
    uint16_t hash_size = 8;
    std::vector<LookupEntry> entries;
    // By entry index, an array variable's definition (array_definition): written into the block's
    // pool, its offset becoming the entry's bounds. Missing or empty for the other entries.
    std::vector<Bytes> arraydefs;
    Bytes serialize() const;
    const Bytes& arraydef(size_t entry) const;
};

// A global variable that holds an object (a window, the Message object), as a group's shared
// lookup keeps it: the variable, a null object of its class, then the entry the scripts reach it
// by, with no value of its own (the collection passes it by), naming the global symbol of the
// variable's reference.
void add_global_object(SymBlock& shared, const std::string& name, uint16_t class_id, uint16_t reference_symbol);

// One routine of a class's routine list: its header {state, prototype index} and, in state 1,
// its p-code block, its locals and its constant pool.
struct Routine {
    uint16_t state = 1;
    uint16_t proto = 0xFFFF;
    std::vector<uint16_t> code;
    std::vector<std::pair<uint16_t, uint16_t>> lines;
    uint16_t stack_depth = 0;
    SymBlock locals;
    ConPool pool;
};
Bytes serialize_routine_list(const std::vector<Routine>& routines);

struct Arg {
    std::string name;
    uint16_t type = 0;
    uint16_t flags = 0;  // bit 0 array, bits 1-2 pass mode
};

struct Proto {
    std::string name;  // events are stored with a leading "+"
    std::string signature;
    std::vector<Arg> args;
    // Per argument, the definition of an array argument (array_definition); none when empty.
    std::vector<Bytes> arg_arrays;
    uint16_t vtable_id = 0;
    uint16_t module_id = 0xFFFF;
    uint16_t routine_id = 0xFFFF;
    uint16_t sysfunc = 0;
    uint16_t ret_type = 0;
    uint16_t flags = 0;  // bits 0-7 argument count (set from args), bit 8 event, 9-11 kind
    uint16_t event_id = 0;  // an event's system event id, kNoEvent for none
    uint8_t flags2 = 0;
    std::string library;  // kinds Dll and SysDll
    std::string alias;    // the entry name in the library, empty for none
    std::vector<uint16_t> throws;  // the classes it declares it throws (class ids of its group)
    // The vtable id the class's vtable build must give it (assign_vtables checks), or none.
    uint16_t required_vtable = kNoVtable;
};
// The 48-byte record with its pool offsets already known.
Bytes serialize_proto(const Proto& p, uint32_t name, uint32_t signature, uint32_t args, uint32_t alias = 0xFFFF,
                      uint32_t library = 0, uint32_t throws = 0);
// The 16-byte slot descriptor and the 32-byte class record.
Bytes serialize_slot(uint16_t flags, uint16_t class_id, uint16_t word1, uint16_t word2);

struct ClassBody {
    std::vector<Routine> routines;
    std::vector<std::array<uint16_t, 3>> patches;
    std::vector<std::pair<uint16_t, uint16_t>> event_map;  // {system event id, vtable id}
    SymBlock modules;
    SymBlock fields;
    std::vector<std::array<uint16_t, 4>> image;  // {data low, data high, flags, type}
    // Per image node, the array definition of an array field (empty for other fields): the
    // serializer puts it into the argument pool and writes its offset as the node's data.
    std::vector<Bytes> image_arraydefs;
    std::vector<Bytes> indirect;                 // 16-byte rows
    // Indirect-attribute rows naming their routine, written after `indirect` with the name's
    // offset in the typedef pool: the get (kind 1) or set (kind 2) routine of field entry `field`.
    struct Accessor {
        std::string routine;
        uint32_t field = 0;
        uint16_t kind = 0;
        uint16_t form = 0;
    };
    std::vector<Accessor> accessors;
    std::vector<Proto> protos;
    uint16_t vtable_rows = 0, vtable_functions = 0, vtable_events = 0;
};

struct EnumItem {
    std::string name;
    uint16_t value = 0;
};

struct TypeSlot {
    std::string name;
    uint16_t kind = kSlotClass;
    uint16_t class_id = kNoClass;
    bool present = true;
    bool autoinstantiate = false;
    uint16_t word1 = 0, word2 = 0;
    uint16_t super_id = kNoClass;
    uint16_t nested = kNoClass;
    ClassBody body;
    std::vector<EnumItem> items;
    // kSlotIndirect: a class of another group named by the global symbol of this index. It has a
    // class-slot lookup entry (reference kind indirect) and no slot descriptor.
    uint16_t symbol = 0;
};

class ClassBuilder;

struct Typedef {
    std::vector<TypeSlot> slots;
    // Declares a class slot at the slot of its id (filler slots, not present, before it).
    ClassBuilder cls(const std::string& name, uint16_t class_id);
    // An enumeration, or an indirect reference through global symbol `symbol`, at the slot of
    // its id (filler slots before it).
    TypeSlot& enumeration(const std::string& name, uint16_t class_id, std::vector<EnumItem> items);
    TypeSlot& indirect(const std::string& name, uint16_t class_id, uint16_t symbol);
    Bytes serialize() const;
};

class ClassBuilder {
public:
    ClassBuilder(Typedef& t, size_t slot) : t_(t), slot_(slot) {}
    ClassBuilder& super(uint16_t class_id);
    ClassBuilder& field(const std::string& name, uint16_t type);
    // An indirect field (no slot of its own) served by the class's routines `get` and `set`
    // (empty for none).
    ClassBuilder& indirect_field(const std::string& name, uint16_t type, const std::string& get,
                                 const std::string& set);
    // An array field of items of `type`, with its definition (array_definition).
    ClassBuilder& array_field(const std::string& name, uint16_t type, const Bytes& definition);
    // A constant field: its value node is the entry's data word and flags (kConstInline16,
    // kConstInline32, or kConstPooled with kConstGroupBit | an offset of the group's
    // `constants`).
    ClassBuilder& constant(const std::string& name, uint16_t type, uint16_t flags, uint32_t data);
    // A function or event with a script routine; its vtable id is the next of this class.
    ClassBuilder& function(const std::string& name, uint16_t ret_type);
    ClassBuilder& event(const std::string& name, uint16_t event_id);
    ClassBuilder& arg(const std::string& name, uint16_t type, uint16_t flags = 0);
    // A local variable of the routine, after its arguments and the locals before it.
    ClassBuilder& local(const std::string& name, uint16_t type);
    // The last prototype must land on this vtable id (checked by assign_vtables).
    ClassBuilder& vtable(uint16_t id);
    // The last prototype is implemented by an entry of a library (kind SysDll): no script routine.
    ClassBuilder& sysdll(const std::string& library, const std::string& alias);
    // The last prototype's signature text (one letter per simple type: the return type, then each
    // argument's).
    ClassBuilder& signature(const std::string& text);
    // The last prototype has no routine (a system event, or a function served natively): its name
    // stays in the module lookup.
    ClassBuilder& no_routine();
    // The last routine's code, assembled by the builder (texts go into its own pool).
    ClassBuilder& code(const std::string& listing);
    // The last prototype declares that it throws the class (an id of this group or a system one).
    ClassBuilder& throws(uint16_t class_id);
    TypeSlot& slot() { return t_.slots[slot_]; }

private:
    ClassBuilder& routine(const std::string& name, uint16_t ret_type, bool is_event, uint16_t event_id);
    Typedef& t_;
    size_t slot_;
};

// What follows a group's pool: its shared-variable block, then its typedef table (Group::tail).
inline Bytes tables(const SymBlock& shared, const Typedef& t)
{
    Bytes b = shared.serialize();
    Bytes more = t.serialize();
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

}  // namespace qwlib

#endif
